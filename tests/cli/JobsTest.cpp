// kestar evaluate --jobs N: the JSON and the log are the same bytes for
// every N (the log's time stamp aside), on the bundled example scored with
// every step on, and on a larger generated corpus.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "CliTestUtil.h"
#include "TestUtil.h"

namespace kestar {
namespace {

std::string WithoutTimestamp(std::string log) {
  return std::regex_replace(log, std::regex("TIMESTAMP=\"[^\"]*\""), "TIMESTAMP=\"\"");
}

TEST(Jobs, JsonAndLogAreTheSameForEveryThreadCount) {
  test::ScratchDir dir;
  std::mt19937 random(17);
  const char* const words[] = {"okul+yA", "okul+dA", "kitap+yH", "ev", "ev+lAr", "git+DH", ",", "sinema+yA"};
  std::string candidate;
  std::string references[2];
  for (int i = 0; i < 700; ++i) {
    for (std::string* line : {&candidate, &references[0], &references[1]}) {
      for (int t = static_cast<int>(random() % 12); t > 0; --t) *line += std::string(words[random() % 8]) + " ";
      *line += "\n";
    }
  }
  const std::string examples = std::string(KESTAR_SOURCE_DIR) + "/examples/";
  const std::string corpora[][3] = {
      {examples + "candidate.txt", examples + "reference0.txt", examples + "reference1.txt"},
      {dir.Write("c", candidate), dir.Write("r0", references[0]), dir.Write("r1", references[1])}};
  for (const auto& corpus : corpora) {
    const std::string log = dir.File("log.xml");
    const std::string common = "evaluate --json --scheme fine --pairs " + test::Quoted(examples + "pairs.data") +
                               " --repair --threshold 2 --log-closest --meteor --punctuation -c " +
                               test::Quoted(corpus[0]) + " -r " + test::Quoted(corpus[1]) + " " +
                               test::Quoted(corpus[2]) + " --log " + test::Quoted(log);
    const test::CliResult serial = test::RunKestar(common + " --jobs 1");
    ASSERT_EQ(serial.exitCode, 0) << serial.err;
    const std::string serialLog = WithoutTimestamp(test::ReadAll(log));
    ASSERT_NE(serialLog.find("</DOCUMENT>"), std::string::npos);
    for (const char* jobs : {"2", "3", "8", "0"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      const test::CliResult parallel = test::RunKestar(common + " --jobs " + jobs);
      ASSERT_EQ(parallel.exitCode, 0) << parallel.err;
      EXPECT_EQ(parallel.out, serial.out);
      EXPECT_TRUE(WithoutTimestamp(test::ReadAll(log)) == serialLog) << "the logs differ";
    }
  }
}

}  // namespace
}  // namespace kestar
