#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "engine/BLEUMod2.h"

namespace kestar {
namespace {

TEST(MorphemeDistance, EditsOfMorphemeSequences) {
  struct Case {
    const char* word1;
    const char* word2;
    int distance;
  };
  const TBLEUMod2 scorer;
  for (const Case& c :
       {Case{"ev+lAr+HmHz+dA", "ev+HmHz+yA", 2}, Case{"ev+lAr+dA", "ev+dA+lAr", 2}, Case{"ev+lAr", "ev+lAr", 0},
        Case{"ev", "ev+lAr", 1}, Case{"ev+dA", "okul+dA", 9999}, Case{"ev", "ev", 0}}) {
    EXPECT_EQ(scorer.MorphemeDistance(c.word1, c.word2), c.distance) << c.word1 << " / " << c.word2;
  }
}

TEST(MorphemeDistance, SynonymRootsDoNotCount) {
  TBLEUMod2 scorer(test::Params([](ScorerParams& p) {
    p.useSynonyms = true;
    p.relationPenalty[0] = 1;
  }));
  scorer.OnIsSynonym = [](std::string_view, std::string_view) { return true; };
  EXPECT_EQ(scorer.MorphemeDistance("sev+DH", "beğen+DH"), 9999);
}

TEST(MorphemeDistance, ManyDistinctMorphemes) {
  std::string word1 = "ev";
  std::string word2 = "ev";
  for (int k = 0; k < 300; ++k) {
    word1 += "+m" + std::to_string(k);
    word2 += "+m" + std::to_string(k + 1);
  }
  EXPECT_EQ(TBLEUMod2().MorphemeDistance(word1, word2), 2);
}

TEST(NgramDistance, SumsWordDistances) {
  const TBLEUMod2 scorer;
  EXPECT_EQ(scorer.NgramDistance("ev+lAr+dA git+DH", "ev+dA git+Hyor"), 2);
  EXPECT_EQ(scorer.NgramDistance("ev+dA git", "okul+dA git"), 9999);
  EXPECT_EQ(scorer.NgramDistance("ev", "ev git"), 9999);
}

class RepairRun : public test::ScorerRun {
 protected:
  RepairRun() {
    params.calcMeteor = false;
    params.maxN = 3;
    params.replaceWithReferences = true;
    params.distanceThreshold = 1;
  }
};

TEST_F(RepairRun, ThresholdScalesWithTheOrder) {
  // The trigram is 3 morpheme edits from the reference trigram: within 1 x 3.
  Run("a+x b+x c+x\n", {"a b c\n"});
  EXPECT_EQ(result.repairedMatches[3], 1);
  EXPECT_EQ(result.repairedMatches[2], 2);
  EXPECT_EQ(result.repairedMatches[1], 3);
  EXPECT_EQ(result.matches[3], 1);
  EXPECT_TRUE(Logged("    <REPAIRED_MATCH d=\"3\" original=\"a+x b+x c+x\"> a b c </REPAIRED_MATCH>"));

  // Four edits: not repaired; logged with its distance when asked.
  params.logClosestRefNgrams = true;
  Run("a+x+y b+x c+x\n", {"a b c\n"});
  EXPECT_EQ(result.repairedMatches[3], 0);
  EXPECT_EQ(result.matches[3], 0);
  EXPECT_TRUE(Logged("    <NOMATCH d=\"4\" mismatch=\"a b c\"> a+x+y b+x c+x </NOMATCH>"));
}

TEST_F(RepairRun, DifferentRootsAreNeverRepaired) {
  params.logClosestRefNgrams = true;
  Run("q+x b\n", {"a b\n"});
  EXPECT_EQ(result.repairedMatches[2], 0);
  EXPECT_TRUE(Logged("    <NOMATCH> q+x b </NOMATCH>"));
  // Without repair a mismatch within the threshold gets the plain line too.
  params.replaceWithReferences = false;
  Run("a+x b\n", {"a b\n"});
  EXPECT_TRUE(Logged("    <NOMATCH> a+x b </NOMATCH>"));
}

TEST_F(RepairRun, CreditIsTheWholeRemainingCountAndNotUsedUp) {
  params.maxN = 1;
  // Two candidate words repair towards the same reference word "a" (count 2),
  // after the full match "a" took one of its two.
  Run("a a+x a+y\n", {"a a b\n"});
  EXPECT_EQ(result.fullMatches[1], 1);
  EXPECT_EQ(result.repairedMatches[1], 2);
  EXPECT_EQ(result.matches[1], 1 + 1 + 1);
}

TEST_F(RepairRun, UsedUpReferenceGivesZeroCredit) {
  params.maxN = 1;
  Run("a a+x\n", {"a\n"});
  EXPECT_EQ(result.repairedMatches[1], 1);
  EXPECT_EQ(result.matches[1], 1);
}

TEST_F(RepairRun, TieKeepsTheEarlierReferenceNgram) {
  params.maxN = 1;
  Run("a+x\n", {"a+y a+z\n"});
  EXPECT_TRUE(Logged("    <REPAIRED_MATCH d=\"1\" original=\"a+x\"> a+y </REPAIRED_MATCH>"));
}

}  // namespace
}  // namespace kestar
