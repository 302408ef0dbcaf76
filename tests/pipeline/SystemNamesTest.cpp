// The short names of a run's systems, made from their paths.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pipeline/SystemNames.h"

namespace kestar {
namespace {

struct NamesCase {
  const char* what;
  std::vector<std::string> paths;
  std::vector<std::string> names;
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.what; }

class SystemNamesOf : public ::testing::TestWithParam<NamesCase> {};

TEST_P(SystemNamesOf, ArePathSuffixesWithoutTheSharedParts) {
  EXPECT_EQ(SystemNames(GetParam().paths), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SystemNamesOf,
    ::testing::Values(
        NamesCase{"one", {"wmt/newstest2021.en-cs.hyp.Facebook-AI.cs"}, {"newstest2021.en-cs.hyp.Facebook-AI.cs"}},
        NamesCase{"stdin", {"-"}, {"stdin"}},
        NamesCase{"shared_parts",
                  {"wmt/newstest2021.en-cs.hyp.Facebook-AI.cs", "wmt/newstest2021.en-cs.hyp.CUNI-DocTransformer.cs"},
                  {"Facebook-AI", "CUNI-DocTransformer"}},
        // The shared start ends at a separator: "hyp.A" and "hyp.AB" keep their "A".
        NamesCase{"whole_words", {"hyp.A.txt", "hyp.AB.txt"}, {"A", "AB"}},
        NamesCase{"nothing_shared", {"a/first", "b/second"}, {"first", "second"}},
        NamesCase{"one_inside_another", {"a.b", "a.b.c"}, {"b", "b.c"}},
        NamesCase{"equal_file_names", {"runs/base/hyp.txt", "runs/new/hyp.txt"}, {"base", "new"}},
        NamesCase{"equal_file_names_deeper", {"x/a/out/hyp", "y/a/out/hyp", "b/out/hyp"}, {"x/a", "y/a", "b"}},
        NamesCase{"absolute_and_dot", {"/tmp/sys1.txt", "./sys2.txt"}, {"sys1", "sys2"}},
        NamesCase{"stdin_shares_nothing", {"hyp.a.txt", "-", "hyp.b.txt"}, {"a", "stdin", "b"}},
        // Taking the shared parts away would make two names one.
        NamesCase{"shortened_names_stay_unique",
                  {"hyp.stdin.txt", "hyp.x.txt", "-"},
                  {"hyp.stdin.txt", "hyp.x.txt", "stdin"}},
        // Nothing tells them apart but the paths as given.
        NamesCase{"stdin_and_a_file_called_stdin", {"-", "stdin"}, {"-", "stdin"}},
        NamesCase{"same_file_two_ways", {"a/x", "a/./x"}, {"a/x", "a/./x"}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.what); });

TEST(SystemNames, TenSystemsOfWmtGetUniqueShortNames) {
  const std::vector<std::string> teams{"CUNI-DocTransformer",
                                       "CUNI-Marian-Baselines",
                                       "CUNI-Transformer",
                                       "Facebook-AI",
                                       "Online-A",
                                       "Online-B",
                                       "Online-G",
                                       "Online-W",
                                       "Online-Y",
                                       "eTranslation"};
  std::vector<std::string> paths;
  for (const std::string& team : teams) paths.push_back("wmt21/sys/newstest2021.en-cs.hyp." + team + ".cs");
  EXPECT_EQ(SystemNames(paths), teams);
}

}  // namespace
}  // namespace kestar
