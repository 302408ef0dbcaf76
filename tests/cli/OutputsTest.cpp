// Where the command line's outputs go: never over an input or another
// output, "-" as standard output, failures of standard output, and the
// results of the systems that could be scored.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "CliTestUtil.h"
#include "TestUtil.h"

namespace kestar {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using Result = test::CliResult;

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";

// Runs `kestar arguments` in `dir` (the arguments may end in a redirection);
// standard error apart.
Result RunIn(const test::ScratchDir& dir, const std::string& arguments) {
  return test::RunKestar(arguments, false, dir.path().string());
}

// A working copy of the examples: systems, references, a pairs file, a
// lexical database and a home with the example profile.
struct Corpus {
  test::ScratchDir dir;
  Corpus() {
    for (const char* file : {"candidate.txt", "reference0.txt", "reference1.txt", "pairs.data"})
      fs::copy_file(kExamples + file, dir.File(file));
    fs::copy(kExamples + "home", dir.File("home"));
    fs::copy_file(kExamples + "home/wordnet.csv", dir.File("wn.csv"));
    fs::create_hard_link(dir.File("reference0.txt"), dir.File("hard.txt"));
    fs::create_symlink(dir.File("pairs.data"), dir.File("soft.data"));
    fs::create_directory(dir.File("sub"));
  }
  // Every file's bytes, by name, links followed.
  std::vector<std::pair<std::string, std::string>> Snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) files.emplace_back(entry.path().string(), test::ReadAll(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

const std::string kRun = " -c candidate.txt -r reference0.txt reference1.txt";

// Every output over an input, or over another output, is refused before
// anything is written: exit 2, every file as it was, no file added.
TEST(Outputs, AnOutputOverAnInputOrAnotherOutputIsRefused) {
  const std::string profile = " --home home --profile example";
  const std::vector<std::string> cases{
      "evaluate --log pairs.data --scheme fine --pairs pairs.data" + kRun,
      "evaluate --sentences wn.csv --scheme root --synonyms --wordnet wn.csv" + kRun,
      "report -o home/example.prof" + profile + kRun,
      "report -o home/example.data" + profile + kRun,
      "evaluate --log home/example.exs" + profile + kRun,
      "evaluate --sentences home/wordnet.csv" + profile + kRun,
      "evaluate --log hard.txt" + kRun,                                          // a hard link of a reference
      "evaluate --sentences soft.data --scheme fine --pairs pairs.data" + kRun,  // a symbolic link to the pairs
      "report -o sub/../candidate.txt" + kRun,
      "evaluate --log x.xml --sentences x.xml" + kRun,  // two outputs, neither there yet
      "evaluate --log x.xml --sentences sub/../x.xml" + kRun,
      "report --log page.html -o ./page.html" + kRun,
      "report --log - -o -" + kRun,
      "evaluate --log - --sentences -" + kRun,
  };
  for (const std::string& arguments : cases) {
    Corpus corpus;
    const auto before = corpus.Snapshot();
    const Result result = RunIn(corpus.dir, arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments << "\n" << result.err;
    EXPECT_NE(result.err.find("kestar: "), std::string::npos) << arguments;
    EXPECT_EQ(result.out, "") << arguments;
    EXPECT_TRUE(corpus.Snapshot() == before) << arguments << ": a file changed or was added";
  }
}

// "-" is standard output for the log and the report; the results then go to
// standard error, and no file named "-" is made.
TEST(Outputs, DashIsStandardOutput) {
  Corpus corpus;
  const Result report = RunIn(corpus.dir, "report -o -" + kRun);
  EXPECT_EQ(report.exitCode, 0) << report.err;
  EXPECT_NE(report.out.find("Kestar evaluation report"), std::string::npos);
  EXPECT_EQ(report.out.find("<!DOCTYPE html>"), 0u) << report.out.substr(0, 80);
  const Result log = RunIn(corpus.dir, "evaluate --log -" + kRun);
  EXPECT_EQ(log.exitCode, 0) << log.err;
  EXPECT_EQ(log.out.find("<?xml"), 0u) << log.out.substr(0, 80);
  EXPECT_NE(log.out.find("</DOCUMENT>"), std::string::npos);
  EXPECT_NE(log.err.find("signature "), std::string::npos) << log.err;
  EXPECT_FALSE(fs::exists(corpus.dir.File("-")));
}

// A full device on standard output is a failure with its reason, for every
// command that writes there.
TEST(Outputs, AFullStandardOutputIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  Corpus corpus;
  const std::vector<std::string> cases{"--help",
                                       "--version",
                                       "evaluate --help",
                                       "profile list --home home",
                                       "profile show example --home home",
                                       "evaluate" + kRun,
                                       "evaluate --json" + kRun,
                                       "report -o -" + kRun,
                                       "evaluate --log -" + kRun,
                                       "evaluate --sentences -" + kRun};
  for (const std::string& arguments : cases) {
    const Result result = RunIn(corpus.dir, arguments + " >/dev/full");
    EXPECT_EQ(result.exitCode, 1) << arguments << "\n" << result.err;
    EXPECT_NE(result.err.find("standard output: No space left on device"), std::string::npos) << arguments << "\n"
                                                                                              << result.err;
  }
  const Result results = RunIn(corpus.dir, "evaluate" + kRun + " >/dev/full");
  EXPECT_NE(results.err.find("Cannot write the results to standard output: No space left on device"), std::string::npos)
      << results.err;
}

// One system that cannot be read among three: every format shows the others'
// results, and the run exits 1.
TEST(Outputs, TheOtherSystemsResultsWhenOneIsMissing) {
  Corpus corpus;
  const std::string run = " -c candidate.txt missing.txt reference1.txt -r reference0.txt reference1.txt";
  for (const std::string format : {"text", "tsv", "latex", "json"}) {
    const Result result = RunIn(corpus.dir, "evaluate --format " + format + run);
    EXPECT_EQ(result.exitCode, 1) << format << "\n" << result.err;
    EXPECT_NE(result.err.find("missing.txt"), std::string::npos) << format << "\n" << result.err;
    // Each row names its system; TSV and JSON give the file beside the name.
    const bool files = format == "tsv" || format == "json";
    for (const char* system : {"candidate", "missing", "reference1"}) {
      EXPECT_NE(result.out.find(system + std::string(files ? ".txt" : "")), std::string::npos) << format << "\n"
                                                                                               << result.out;
    }
    // reference1.txt scored against itself among the references.
    EXPECT_NE(result.out.find(format == "json" ? "\"score\": 1," : "1.0000"), std::string::npos) << format << "\n"
                                                                                                 << result.out;
    EXPECT_NE(result.out.find("signature"), std::string::npos) << format << "\n" << result.out;
  }
  const auto systems = nlohmann::json::parse(RunIn(corpus.dir, "evaluate --json" + run).out);
  ASSERT_EQ(systems.size(), 3u);
  EXPECT_TRUE(systems[1]["error"].is_string());
  EXPECT_TRUE(systems[0]["error"].is_null());
}

// A report shows the sentence scores itself: --sentences is evaluate's.
TEST(Outputs, ReportRefusesSentences) {
  Corpus corpus;
  const Result result = RunIn(corpus.dir, "report --sentences s.jsonl -o page.html" + kRun);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find("--sentences"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(corpus.dir.File("page.html")));
  EXPECT_FALSE(fs::exists(corpus.dir.File("s.jsonl")));
}

}  // namespace
}  // namespace kestar
