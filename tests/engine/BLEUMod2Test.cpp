#include "engine/BLEUMod2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestUtil.h"

namespace kestar {
namespace {

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";

TEST(TBLEUMod2, DefaultsOfTheScorer) {
  const TBLEUMod2 scorer;
  EXPECT_EQ(scorer.maxN, 4);
  EXPECT_FALSE(scorer.usePunctuation);
  EXPECT_EQ(scorer.matchType, kSurfaceMatch);
  EXPECT_TRUE(scorer.calcMeteor);
  EXPECT_DOUBLE_EQ(scorer.meteorAlpha, 0.82);
  EXPECT_DOUBLE_EQ(scorer.meteorBeta, 1.0);
  EXPECT_DOUBLE_EQ(scorer.meteorGamma, 0.21);
  EXPECT_EQ(scorer.feasiblePairCount, 0);
}

// Under the surface scheme without repair the Kestar scorer is standard BLEU.
class SurfaceEqualsStandard : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(SurfaceEqualsStandard, SameFigures) {
  const auto [maxN, punctuation] = GetParam();
  const std::string candidate = kExamples + "candidate.txt";
  const std::vector<std::string> references{kExamples + "reference0.txt", kExamples + "reference1.txt"};
  TBLEU standard;
  TBLEUMod2 kestar;
  for (TBLEU* scorer : {static_cast<TBLEU*>(&standard), static_cast<TBLEU*>(&kestar)}) {
    scorer->SetMaxN(maxN);
    scorer->usePunctuation = punctuation;
  }
  EXPECT_EQ(kestar.Evaluate(candidate, references), standard.Evaluate(candidate, references));
  for (int n = 1; n <= kMaxOrder; ++n) {
    EXPECT_EQ(kestar.matches[n], standard.matches[n]) << n;
    EXPECT_EQ(kestar.candidateNgrams[n], standard.candidateNgrams[n]) << n;
    EXPECT_EQ(static_cast<double>(kestar.fullMatches[n]), standard.matches[n]) << n;
    EXPECT_EQ(kestar.partialMatches[n], 0);
  }
  EXPECT_EQ(kestar.candidateLength, standard.candidateLength);
  EXPECT_EQ(kestar.referenceLength, standard.referenceLength);
  EXPECT_EQ(kestar.referenceWords, standard.referenceWords);
}

INSTANTIATE_TEST_SUITE_P(Orders, SurfaceEqualsStandard,
                         ::testing::Combine(::testing::Values(1, 2, 4, 5), ::testing::Bool()));

class ScoreSentenceRun : public test::ScorerRun {};

TEST_F(ScoreSentenceRun, PartialCreditsAreLimitedByWhatFullMatchesLeft) {
  scorer.matchType = kOnlyRootMatch;
  scorer.calcMeteor = false;
  scorer.SetMaxN(2);
  Run("x y x y x y x+lAr y\n", {"x y x y\n"});
  // "x y" three times against twice: credit 2. "y x" once. The two partial
  // bigrams find their reference bigrams used up.
  EXPECT_EQ(scorer.fullMatches[2], 3);
  EXPECT_EQ(scorer.partialMatches[2], 2);
  EXPECT_EQ(scorer.matches[2], 3);
  EXPECT_EQ(scorer.candidateNgrams[2], 7);
  // Unigram "x+lAr" matches "x" partially, whose count 2 full matches used up.
  EXPECT_EQ(scorer.partialMatches[1], 1);
  EXPECT_EQ(scorer.matches[1], 4);
}

TEST_F(ScoreSentenceRun, FirstPositiveReferenceNgramWinsNotTheBest) {
  scorer.matchType = kFineGrainedMatch;
  scorer.calcMeteor = false;
  scorer.SetMaxN(1);
  scorer.AddFeasiblePair(test::Pair("+dA", "+yA", 0.5));
  scorer.AddFeasiblePair(test::Pair("+dA", "+DA", 0.9));
  Run("ev+dA\n", {"ev+yA ev+DA\n"});
  EXPECT_DOUBLE_EQ(scorer.matches[1], 0.5);
  EXPECT_EQ(scorer.partialMatches[1], 1);
}

TEST_F(ScoreSentenceRun, CountsWordsAndPunctuation) {
  scorer.calcMeteor = false;
  Run("a , b .\nc !\n", {"a b\nc\n"});
  EXPECT_EQ(scorer.candidateWords, 3);
  EXPECT_EQ(scorer.candidatePunctuation, 3);
  EXPECT_EQ(scorer.candidateLength, 3);
}

TEST_F(ScoreSentenceRun, OrdersAboveTheSentenceLengthAreEmpty) {
  scorer.SetMaxN(5);
  Run("a b c d e\na b\n", {"a b c d e\na b\n"});
  EXPECT_EQ(scorer.candidateNgrams[5], 1);
  EXPECT_EQ(scorer.matches[5], 1);
  EXPECT_EQ(scorer.candidateNgrams[3], 3);
}

TEST_F(ScoreSentenceRun, StopLeavesNoScoreAndZeroTotals) {
  scorer.matchType = kOnlyRootMatch;
  scorer.replaceWithReferences = true;
  scorer.distanceThreshold = 2;
  scorer.onYield = [this] { scorer.stopRequested = true; };
  EXPECT_TRUE(std::isnan(Run("a+x b c\nd e\n", {"a b c\nd e\n"})));
  EXPECT_TRUE(std::isnan(scorer.score));
  EXPECT_TRUE(std::isnan(scorer.meteorScore));
  for (int n = 1; n <= kMaxOrder; ++n) {
    EXPECT_EQ(scorer.fullMatches[n], 0);
    EXPECT_EQ(scorer.partialMatches[n], 0);
    EXPECT_EQ(scorer.repairedMatches[n], 0);
    EXPECT_EQ(scorer.matches[n], 0);
    EXPECT_EQ(scorer.candidateNgrams[n], 0);
  }
  EXPECT_EQ(scorer.candidateWords + scorer.candidatePunctuation + scorer.referenceWords, 0);
  EXPECT_EQ(scorer.meteorMatches + scorer.meteorCandidateWords + scorer.meteorReferenceWords + scorer.meteorChunks, 0);
  EXPECT_EQ(scorer.candidateLength, 3);  // what the stopped run added stays
}

TEST_F(ScoreSentenceRun, LogIsSavedOnlyWithAScore) {
  scorer.logFileName = dir.File("log.xml");
  Run("a\nb\n", {"a\n"});
  EXPECT_FALSE(std::filesystem::exists(scorer.logFileName));
  Run("a\n", {"a\n"});
  EXPECT_TRUE(std::filesystem::exists(scorer.logFileName));
}

}  // namespace
}  // namespace kestar

namespace kestar {
namespace {

TEST_F(ScoreSentenceRun, ControlCharactersAtTokenEdgesFollowTheTrimmedKeys) {
  scorer.matchType = kOnlyRootMatch;
  scorer.SetMaxN(2);
  // The unigram key of "\x01ev+dA" is "ev+dA", which matches "ev+yA" by its
  // root; inside the bigram key, and for METEOR, which compares tokens, the
  // control character stays and the roots differ.
  Run("git \x01" "ev+dA\n", {"git ev+yA\n"});
  EXPECT_EQ(scorer.partialMatches[1], 1);
  EXPECT_EQ(scorer.matches[1], 2);
  EXPECT_EQ(scorer.partialMatches[2], 0);
  EXPECT_EQ(scorer.meteorMatches, 1);
}

}  // namespace
}  // namespace kestar
