// The n-grams that separate two systems, on sentences where each wins known n-grams.
#include "analysis/SeparatingNgrams.h"

#include <gtest/gtest.h>

#include "core/NLPLib.h"

namespace kestar {
namespace {

NgramMatches Matches(const std::vector<std::string>& hypotheses, const std::vector<std::string>& references) {
  NgramMatches matches;
  for (size_t i = 0; i < hypotheses.size(); ++i) {
    const std::vector<std::vector<std::string_view>> refs{TokenViews(references[i])};
    AddMatchedNgrams({TokenViews(hypotheses[i]), refs}, 4, matches);
  }
  return matches;
}

TEST(SeparatingNgramsTest, EachSideWinsItsNgrams) {
  const std::vector<std::string> references{"the cat sat on the mat", "a dog barks"};
  const NgramMatches baseline = Matches({"a cat sat on a mat", "a dog barks"}, references);
  const NgramMatches system = Matches({"the cat sat on the mat", "the dog barks"}, references);
  // "the" twice in the first sentence (the second's reference has none): (2 + 1) / (0 + 1).
  EXPECT_EQ(system.matched.at("the"), 2);
  const SeparatingNgrams result = SeparateSystems(baseline, system);
  ASSERT_FALSE(result.systemWins.empty());
  const SeparatingNgram& top = result.systemWins.front();
  EXPECT_EQ(top.ngram, "the");
  EXPECT_EQ(top.order, 1);
  EXPECT_EQ(top.systemMatches, 2);
  EXPECT_EQ(top.baselineMatches, 0);
  EXPECT_DOUBLE_EQ(top.ratio, 3.0);
  // Then the ratio-2 n-grams, of equal totals, by their text.
  EXPECT_EQ(result.systemWins[1].ngram, "cat sat on the");
  EXPECT_DOUBLE_EQ(result.systemWins[1].ratio, 2.0);
  for (size_t i = 2; i < result.systemWins.size(); ++i) {
    EXPECT_EQ(result.systemWins[i].ratio, 2.0);
    EXPECT_LT(result.systemWins[i - 1].ngram, result.systemWins[i].ngram);
  }
  // Every n-gram of the first sentence that holds "the": "the"; "the cat", "on the",
  // "the mat"; "the cat sat", "sat on the", "on the mat"; "the cat sat on",
  // "cat sat on the", "sat on the mat".
  EXPECT_EQ(result.systemWins.size(), 10u);
  // The baseline wins the n-grams of "a" in the second sentence; "dog barks" is a tie.
  ASSERT_EQ(result.baselineWins.size(), 3u);
  const char* const expected[] = {"a", "a dog", "a dog barks"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.baselineWins[i].ngram, expected[i]);
    EXPECT_EQ(result.baselineWins[i].order, static_cast<int>(i + 1));
    EXPECT_EQ(result.baselineWins[i].baselineMatches, 1);
    EXPECT_EQ(result.baselineWins[i].systemMatches, 0);
    EXPECT_DOUBLE_EQ(result.baselineWins[i].ratio, 2.0);
  }
}

TEST(SeparatingNgramsTest, CountsAreClippedByTheMostAnyReferenceHolds) {
  NgramMatches matches;
  const std::vector<std::vector<std::string_view>> references{TokenViews("x y x"), TokenViews("x x x y")};
  AddMatchedNgrams({TokenViews("x x x x x"), references}, 4, matches);
  EXPECT_EQ(matches.matched.at("x"), 3);    // 5 in the hypothesis, at most 3 in a reference
  EXPECT_EQ(matches.matched.at("x x"), 2);  // the second reference's two
  EXPECT_EQ(matches.matched.at("x x x"), 1);
  EXPECT_FALSE(matches.matched.contains("x x x x"));
  EXPECT_FALSE(matches.matched.contains("y"));
}

TEST(SeparatingNgramsTest, TiesGoByTotalThenText) {
  NgramMatches baseline;
  NgramMatches system;
  system.matched = {{"b", 3}, {"a", 1}, {"c", 1}};
  baseline.matched = {{"b", 1}, {"c", 0}};
  // b: (3+1)/(1+1) = 2, total 4; a and c: (1+1)/(0+1) = 2, total 1.
  const SeparatingNgrams result = SeparateSystems(baseline, system);
  ASSERT_EQ(result.systemWins.size(), 3u);
  EXPECT_EQ(result.systemWins[0].ngram, "b");
  EXPECT_EQ(result.systemWins[1].ngram, "a");
  EXPECT_EQ(result.systemWins[2].ngram, "c");
  EXPECT_TRUE(result.baselineWins.empty());
}

}  // namespace
}  // namespace kestar
