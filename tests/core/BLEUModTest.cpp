#include "core/BLEUMod.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestUtil.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

// Runs a TBLEU over texts written to a scratch directory.
class BleuRun : public ::testing::Test {
 protected:
  BleuRun() {
    scorer.onError = [this](const std::string& message) { errors.push_back(message); };
  }
  double Run(const std::string& candidate, const std::vector<std::string>& references) {
    std::vector<std::string> files;
    for (size_t k = 0; k < references.size(); ++k) {
      files.push_back(dir.Write("ref" + std::to_string(k), references[k]));
    }
    return scorer.Evaluate(dir.Write("cand", candidate), files);
  }

  test::ScratchDir dir;
  TBLEU scorer;
  std::vector<std::string> errors;
};

TEST_F(BleuRun, IdenticalCandidateScoresOne) {
  EXPECT_DOUBLE_EQ(Run("a b c d e\nf g h i\n", {"a b c d e\nf g h i\n"}), 1.0);
  EXPECT_EQ(scorer.candidateLength, 9);
  EXPECT_EQ(scorer.referenceLength, 9);
  EXPECT_EQ(scorer.sentenceCount, 2);
  EXPECT_EQ(scorer.currentSentence, 2);
  EXPECT_EQ(scorer.referenceCount, 1);
}

TEST_F(BleuRun, OrdersWithoutMatchesAreLeftOut) {
  EXPECT_DOUBLE_EQ(Run("a b c\n", {"x y z\n"}), 1.0);
  EXPECT_NEAR(Run("a b\n", {"x y z w\n"}), std::exp(1 - 4.0 / 2), 1e-15);
  // maxN 2 and no bigram match: exp(0.5 ln p1 + lengthTerm).
  scorer.SetMaxN(2);
  EXPECT_NEAR(Run("a x b y\n", {"a q b r s\n"}), std::exp(0.5 * std::log(0.5) + (1 - 5.0 / 4)), 1e-15);
}

TEST_F(BleuRun, ClipsByTheLargestCountInOneReference) {
  Run("w w w\n", {"w a\n", "w w\n"});
  EXPECT_EQ(scorer.matches[1], 2);
  EXPECT_EQ(scorer.candidateNgrams[1], 3);
}

TEST_F(BleuRun, ClosestLengthTieKeepsTheEarlierReference) {
  const std::string candidate = "1 2 3 4 5 6 7 8 9 10\n";
  Run(candidate, {"1 2 3 4 5 6 7 8 9\n", "1 2 3 4 5 6 7 8 9 10 11\n"});
  EXPECT_EQ(scorer.referenceLength, 9);
  Run(candidate, {"1 2 3 4 5 6 7 8 9 10 11\n", "1 2 3 4 5 6 7 8 9\n"});
  EXPECT_EQ(scorer.referenceLength, 11);
}

TEST_F(BleuRun, PunctuationTakesPartOnlyWhenAsked) {
  Run("a , b .\n", {"a b\n"});
  EXPECT_EQ(scorer.candidateLength, 2);
  EXPECT_EQ(scorer.referenceWords, 2);
  scorer.usePunctuation = true;
  scorer.referenceWords = scorer.referencePunctuation = 0;
  Run("a , b .\n", {"a , b\n"});
  EXPECT_EQ(scorer.candidateLength, 4);
  EXPECT_EQ(scorer.referenceLength, 3);
  EXPECT_EQ(scorer.referenceWords, 2);
  EXPECT_EQ(scorer.referencePunctuation, 1);
}

TEST_F(BleuRun, UnequalLineCountsEndWithoutScore) {
  EXPECT_TRUE(std::isnan(Run("a\nb\n", {"a\n"})));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], TBLEU::kUnequalLinesMessage);
  EXPECT_NE(errors[0].find("with \r\nthe number"), std::string::npos);
}

TEST_F(BleuRun, NoReferencesEndWithoutScore) {
  EXPECT_TRUE(std::isnan(Run("a\n", {})));
  EXPECT_EQ(errors, std::vector<std::string>{"No reference files"});
}

TEST_F(BleuRun, EmptyCandidateCorpusIsAnArithmeticError) {
  EXPECT_TRUE(std::isnan(Run("\n\n", {"a\nb\n"})));
  EXPECT_EQ(errors, std::vector<std::string>{"Floating point division by zero"});
  errors.clear();
  EXPECT_TRUE(std::isnan(Run("", {""})));
  EXPECT_EQ(errors, std::vector<std::string>{"Invalid floating point operation"});
}

TEST_F(BleuRun, UnreadableFileThrowsNamingIt) {
  try {
    scorer.Evaluate(dir.File("nothing"), std::vector<std::string>{dir.Write("r", "a")});
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("nothing"), std::string::npos);
  }
  EXPECT_TRUE(std::isnan(scorer.score));
}

TEST_F(BleuRun, StopBeforeSecondSentenceKeepsFirstSentenceCounters) {
  scorer.onYield = [this] { scorer.stopRequested = true; };
  EXPECT_TRUE(std::isnan(Run("a b\nc d\n", {"a b\nc d\n"})));
  EXPECT_TRUE(std::isnan(scorer.score));
  EXPECT_EQ(scorer.matches[1], 2);
  EXPECT_EQ(scorer.candidateLength, 2);
  EXPECT_EQ(scorer.currentSentence, 2);
  EXPECT_FALSE(scorer.stopRequested);
}

TEST_F(BleuRun, GrowsBeyondTwoHundredFiftyDistinctNgrams) {
  std::string line;
  for (int k = 0; k < 600; ++k) {
    line += 'w';
    line += std::to_string(k);
    line += ' ';
  }
  EXPECT_DOUBLE_EQ(Run(line + "\n", {line + "\n"}), 1.0);
  EXPECT_EQ(scorer.matches[1], 600);
  EXPECT_EQ(scorer.matches[4], 597);
}

TEST(TBLEU, SetMaxNCapsAtFive) {
  TBLEU scorer;
  EXPECT_EQ(scorer.maxN, 4);
  EXPECT_DOUBLE_EQ(scorer.weights[1], 0.25);
  scorer.SetMaxN(7);
  EXPECT_EQ(scorer.maxN, 5);
  EXPECT_DOUBLE_EQ(scorer.weights[5], 0.2);
}

TEST(TBLEU, ReferenceTablesKeepFirstAppearanceAndMaximumCounts) {
  TBLEU scorer;
  scorer.SetMaxN(2);
  scorer.referenceLines = {"a b a", "b a a a"};
  scorer.BuildReferenceTables();
  ASSERT_EQ(scorer.refNgramCount[1], 2);
  EXPECT_EQ(scorer.refNgrams[1][0], "a");
  EXPECT_EQ(scorer.refNgrams[1][1], "b");
  EXPECT_EQ(scorer.maxRefCounts[1], (std::vector<double>{3, 1}));
  EXPECT_EQ(scorer.refNgrams[2][2], "a a");
  EXPECT_EQ(scorer.maxRefCounts[2], (std::vector<double>{1, 1, 2}));
  EXPECT_EQ(scorer.referenceLengths, (std::vector<int>{3, 4}));
  EXPECT_EQ(scorer.FindNgram("b a", scorer.refNgrams[2], scorer.refNgramCount[2]), 1);
  EXPECT_EQ(scorer.FindNgram("b a", scorer.refNgrams[2], 1), -1);
  EXPECT_EQ(scorer.FindNgram("B a", scorer.refNgrams[2], 3), -1);
}

TEST(TBLEU, NgramKeysTrimControlCharactersAtTheirEdges) {
  std::string key;
  const StringList tokens{"\x01" "a", "b", "c\x02", "\x03"};
  BuildNgramKey(tokens, 0, 2, key);
  EXPECT_EQ(key, "a b");
  BuildNgramKey(tokens, 1, 2, key);
  EXPECT_EQ(key, "b c");
  BuildNgramKey(tokens, 3, 1, key);
  EXPECT_EQ(key, "");
  BuildNgramKey(tokens, 1, 1, key);
  EXPECT_EQ(key, "b");
}

class ReferencePrefix : public ::testing::Test {
 protected:
  test::ScratchDir dir;
  std::string Prefix() const { return dir.File("ref"); }
};

TEST_F(ReferencePrefix, NumberedFilesWithGapsUpToTen) {
  for (const int k : {0, 2, 10, 11}) dir.Write("ref" + std::to_string(k), "x\n");
  EXPECT_EQ(TBLEU::FindReferenceFiles(Prefix()),
            (std::vector<std::string>{dir.File("ref0"), dir.File("ref2"), dir.File("ref10")}));
}

TEST_F(ReferencePrefix, FileNamedLikeThePrefixIsTheOnlyReference) {
  dir.Write("ref0", "x\n");
  dir.Write("ref", "x\n");
  EXPECT_EQ(TBLEU::FindReferenceFiles(Prefix()), std::vector<std::string>{Prefix()});
}

TEST_F(ReferencePrefix, PrefixFormEvaluates) {
  dir.Write("ref0", "a b\n");
  dir.Write("ref2", "a c\n");
  TBLEU scorer;
  scorer.Evaluate(dir.Write("cand", "a c\n"), Prefix());
  EXPECT_EQ(scorer.referenceCount, 2);
  EXPECT_EQ(scorer.matches[2], 1);
}

}  // namespace
}  // namespace kestar

namespace kestar {
namespace {

TEST_F(BleuRun, BinaryAndVeryLongLinesAreJustBytes) {
  std::string binary;
  for (int k = 0; k < 4096; ++k) binary += static_cast<char>((k * 131 + 7) % 256);
  // A score, or a run that ends with a message: never a crash.
  EXPECT_TRUE(!std::isnan(Run(binary, {binary})) || !errors.empty());
  std::string longLine;
  for (int k = 0; k < 200000; ++k) {
    longLine += 'w';
    longLine += std::to_string(k % 5000);
    longLine += ' ';
  }
  EXPECT_DOUBLE_EQ(Run(longLine + "\n", {longLine + "\n"}), 1.0);
  EXPECT_EQ(scorer.candidateLength, 200000);
}

}  // namespace
}  // namespace kestar
