#include "engine/EvalLog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "EngineTestUtil.h"
#include "XmlCheck.h"
#include "engine/BLEUMod2.h"
#include "settings/PairsFile.h"

namespace kestar {
namespace {

const std::string kLogData = std::string(KESTAR_TEST_DATA) + "/log/";

std::vector<FeasiblePair> ActivePairsOf(const std::string& file) { return ActivePairs(ReadPairsFile(file)); }

class GoldenLog : public test::ScorerRun, public ::testing::WithParamInterface<bool> {};

// A small run with every kind of n-gram line, compared byte for byte.
TEST_P(GoldenLog, MatchesTheStoredLog) {
  const bool meteor = GetParam();
  scorer.calcMeteor = meteor;
  scorer.SetMaxN(2);
  scorer.matchType = kFineGrainedMatch;
  scorer.AddFeasiblePair(test::Pair("+dA", "+yA", 0.8));
  scorer.replaceWithReferences = true;
  scorer.distanceThreshold = 1;
  scorer.logClosestRefNgrams = true;
  scorer.profileName = "demo & <test>";
  scorer.logFileName = dir.File("KestarLog1.xml");
  scorer.Evaluate(kLogData + "candidate.txt", std::vector<std::string>{kLogData + "reference.txt"});
  ASSERT_TRUE(errors.empty()) << errors.front();
  const std::string expected = test::ReadAll(kLogData + (meteor ? "meteor-on.xml" : "meteor-off.xml"));
  EXPECT_EQ(test::ReadAll(scorer.logFileName), expected);
  std::ostringstream inMemory;
  scorer.WriteLog(inMemory);
  EXPECT_EQ(inMemory.str(), expected);
  std::string message;
  if (test::HaveProgram("xmllint")) {
    EXPECT_TRUE(test::IsWellFormedXml(scorer.logFileName, &message)) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Meteor, GoldenLog, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

class ExampleLog : public test::ScorerRun {};

// The log of a fine-grained run with repair on the bundled example is
// well-formed and renders with the style sheet, every sentence included.
TEST_F(ExampleLog, RendersWithTheStyleSheet) {
  if (!test::HaveProgram("xmllint") || !test::HaveProgram("xsltproc")) GTEST_SKIP() << "xmllint or xsltproc missing";
  const std::string examples = std::string(KESTAR_SOURCE_DIR) + "/examples/";
  scorer.matchType = kFineGrainedMatch;
  for (const auto& pair : ActivePairsOf(examples + "pairs.data")) scorer.AddFeasiblePair(pair);
  scorer.replaceWithReferences = true;
  scorer.distanceThreshold = 2;
  scorer.logFileName = dir.File("log.xml");
  scorer.Evaluate(examples + "candidate.txt",
                  std::vector<std::string>{examples + "reference0.txt", examples + "reference1.txt"});
  ASSERT_TRUE(errors.empty());
  std::string message;
  EXPECT_TRUE(test::IsWellFormedXml(scorer.logFileName, &message)) << message;
  std::string html;
  ASSERT_TRUE(test::RendersWithLogXsl(scorer.logFileName, &html)) << html;
  for (const char* text : {"okul+yA", "sinema+yA", "kitap+yH"}) EXPECT_NE(html.find(text), std::string::npos) << text;
}

TEST(EvalLogLines, EscapingAndNumberForms) {
  EXPECT_EQ(evallog::PartialMatch(2.0 / 3, "/-/(\"x" + std::string(TBLEUMod2::kRulesSeparatorUtf8) + "+yA)/",
                                  "a \"b\"", "a <c>", ","),
            "    <PARTIALMATCH w=\"0,67\" rules=\"/-/(''x\xC2\xAB\xC2\xBB+yA)/\">\r\n"
            "      <CANDIDATE> a \"b\" </CANDIDATE>\r\n"
            "      <MATCHWITH> a &lt;c&gt; </MATCHWITH>\r\n"
            "   </PARTIALMATCH>");
  EXPECT_EQ(evallog::FullMatch(2, "\"q\" & r", "."), "    <FULLMATCH c=\"2\"> \"q\" &amp; r </FULLMATCH>");
  EXPECT_EQ(evallog::NoMatch(4, "a \"b", "c"), "    <NOMATCH d=\"4\" mismatch=\"a ''b\"> c </NOMATCH>");
  EXPECT_EQ(evallog::Fragmentation(0, 0, "."), "  <FRAGMENTATION> 0 / 0 = ???  </FRAGMENTATION>");
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  for (const Case& c : {Case{0.125, 2, "0.13"}, Case{2.0 / 3, 2, "0.67"}, Case{1.005, 2, "1.00"},
                        Case{0.995, 2, "0.99"}, Case{0.99999, 2, "1.00"}, Case{9.99995, 4, "10.0000"},
                        Case{0, 2, "0.00"}, Case{0.23449999999999999, 4, "0.2345"}, Case{1, 4, "1.0000"}}) {
    EXPECT_EQ(evallog::FormatFixed(c.value, c.decimals, "."), c.text) << c.value;
  }
}

TEST(EvalLogLines, TripleQuotesBecomeTwoAndTextBecomesSafeUtf8) {
  std::ostringstream out;
  evallog::WriteEntry(out, "a\"\"\"\"b", "UTF-8");
  evallog::WriteEntry(out, std::string_view("x\x01y\xFFz", 5), "UTF-8");
  EXPECT_EQ(out.str(), "a\"\"\"b\r\nx\xEF\xBF\xBDy\xEF\xBF\xBDz\r\n");
}

TEST(EvalLogLines, DocumentTagWithoutMeteorHasTwoBlanks) {
  evallog::DocumentValues values;
  values.score = 0.23449;
  values.maxN = 4;
  values.profile = "p\"1";
  values.references = 2;
  values.sentences = 10;
  values.timestamp = "t";
  EXPECT_EQ(evallog::DocumentTag(values, "."),
            "<DOCUMENT KESTAR=\"0.2345\"  N=\"4\" PROFILE=\"p&quot;1\" REFERENCES=\"2\" SENTENCES=\"10\" "
            "PUNCTUATION=\"NO\" SCHEME=\"Standard BLEU\" TIMESTAMP=\"t\">");
}

}  // namespace
}  // namespace kestar
