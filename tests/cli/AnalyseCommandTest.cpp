// kestar analyse as a user runs it: each format over the example corpus,
// and its own options refused when wrong.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliTestUtil.h"

namespace kestar {
namespace {

using test::RunKestar;

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";
const std::string kInputs = "-c " + kExamples + "candidate.txt " + kExamples + "reference1.txt --names A,B -r " +
                            kExamples + "reference0.txt " + kExamples + "reference1.txt --profile example --home " +
                            kExamples + "home --repair";

TEST(AnalyseCommand, TextHasEverySection) {
  const auto result = RunKestar("analyse " + kInputs);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* heading :
       {"Sentence Kestar by closest reference length", "Word F-measure by word frequency in the references",
        "Root F-measure by root frequency", "N-grams B matches more often than A",
        "N-grams A matches more often than B", "Where the credit of A comes from",
        "The feasible pairs that earn most for A", "signature: kestar:"}) {
    EXPECT_NE(result.out.find(heading), std::string::npos) << heading;
  }
  EXPECT_NE(result.out.find("ratio = (m_S + 1) / (m_B + 1)"), std::string::npos);
  EXPECT_NE(result.out.find("clipped counts"), std::string::npos);
}

TEST(AnalyseCommand, JsonAndTsvCarryTheSameFigures) {
  const auto json = RunKestar("analyse --json " + kInputs);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  EXPECT_EQ(parsed["lengthBuckets"], nlohmann::json::array({10, 20, 30, 40, 50, 60}));
  ASSERT_EQ(parsed["systems"].size(), 2u);
  const auto tsv = RunKestar("analyse --format tsv " + kInputs);
  ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')), "section\tsystem\tbaseline\titem\torder\tmeasure\tvalue");
  // The first length bucket's count of A, in both.
  const int64_t sentences = parsed["systems"][0]["lengthBuckets"][0]["sentences"];
  EXPECT_NE(tsv.out.find("length\tA\t\t1-10\t\tsentences\t" + std::to_string(sentences) + "\n"), std::string::npos);
  // Every n-gram B wins, in both.
  const auto& wins = parsed["comparisons"][0]["systemWins"];
  EXPECT_EQ(wins.size(), parsed["comparisons"][0]["systemWinsCount"].get<size_t>());
  size_t rows = 0;
  for (size_t at = tsv.out.find("\nsystemWins\t"); at != std::string::npos; at = tsv.out.find("\nsystemWins\t", at + 1))
    ++rows;
  EXPECT_EQ(rows, 3 * wins.size());  // systemMatches, baselineMatches, ratio
}

TEST(AnalyseCommand, OwnOptionsAndTheirErrors) {
  const auto buckets = RunKestar("analyse --json --length-buckets 5,15 " + kInputs);
  ASSERT_EQ(buckets.exitCode, 0) << buckets.err;
  const auto first = nlohmann::json::parse(buckets.out)["systems"][0]["lengthBuckets"];
  ASSERT_EQ(first.size(), 3u);  // 1-5, 6-15, 16+
  EXPECT_EQ(first[2]["low"], 16);
  EXPECT_TRUE(first[2]["high"].is_null());
  for (const char* bad : {"--length-buckets 10,5", "--length-buckets x", "--frequency-file -"}) {
    const auto refused = RunKestar(std::string("analyse ") + bad + " " + kInputs);
    EXPECT_EQ(refused.exitCode, 2) << bad;
  }
  const auto missing = RunKestar("analyse --frequency-file /nonexistent/corpus.txt " + kInputs);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("/nonexistent/corpus.txt"), std::string::npos);
}

}  // namespace
}  // namespace kestar
