#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestUtil.h"
#include "engine/BLEUMod2.h"

namespace kestar {
namespace {

struct AlignCase {
  const char* name;
  const char* candidate;
  const char* reference;
  const char* candidateMarkup;
  const char* referenceMarkup;
  int matches;
  int chunks;
  double score;  // with the default parameters
};

class MeteorAlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(MeteorAlignTest, MarkupAndFigures) {
  const AlignCase& c = GetParam();
  const TBLEUMod2 scorer;
  std::string candidateMarkup;
  std::string referenceMarkup;
  int matches = 0;
  int candidateWords = 0;
  int referenceWords = 0;
  const int chunks = scorer.MeteorAlign(c.candidate, c.reference, candidateMarkup, referenceMarkup, matches,
                                        candidateWords, referenceWords);
  EXPECT_EQ(candidateMarkup, c.candidateMarkup);
  EXPECT_EQ(referenceMarkup, c.referenceMarkup);
  EXPECT_EQ(matches, c.matches);
  EXPECT_EQ(chunks, c.chunks);
  EXPECT_NEAR(scorer.MeteorScore(matches, candidateWords, referenceWords, chunks), c.score, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeteorAlignTest,
    ::testing::Values(
        AlignCase{"Identical", "w0 w1 w2 w3", "w0 w1 w2 w3", "(w0 w1 w2 w3)", "(w0 w1 w2 w3)", 4, 1, 0.9475},
        AlignCase{"Reversed", "a b c d", "d c b a", "(a) (b) (c)  (d)", "(d) (c) (b)  (a)", 4, 4, 0.79},
        AlignCase{"LeadingMiss", "x y z", "y z", "x (y z)", "(y z)", 2, 1,
                  (2.0 / 3 * 1 / (0.82 * 2.0 / 3 + 0.18)) * (1 - 0.21 * 0.5)},
        AlignCase{"RepeatedWord", "w w", "w", "(w)  (w)", " (w)", 2, 2,
                  (1 * 2 / (0.82 * 1 + 0.18 * 2)) * (1 - 0.21 * 1)},
        AlignCase{"NothingMatches", "q", "w", " q", " w", 0, 0, 0},
        AlignCase{"MiddleGap", "a x b c", "a b c", "(a) x (b c)", "(a) (b c)", 3, 2,
                  (0.75 * 1 / (0.82 * 0.75 + 0.18)) * (1 - 0.21 * 2.0 / 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeteorAlign, UsesTheSchemesWordCredit) {
  TBLEUMod2 scorer;
  scorer.matchType = kOnlyRootMatch;
  std::string candidateMarkup;
  std::string referenceMarkup;
  int matches = 0;
  int nc = 0;
  int nr = 0;
  EXPECT_EQ(scorer.MeteorAlign("ev+dA kal+DH", "ev+yA kal+Hyor", candidateMarkup, referenceMarkup, matches, nc, nr), 1);
  EXPECT_EQ(candidateMarkup, "(ev+dA kal+DH)");
  EXPECT_THROW(scorer.MeteorAlign(" , ", "a", candidateMarkup, referenceMarkup, matches, nc, nr), std::exception);
}

TEST(MeteorScore, Parameters) {
  TBLEUMod2 scorer;
  EXPECT_EQ(scorer.MeteorScore(0, 4, 4, 0), 0);
  EXPECT_EQ(scorer.MeteorScore(2, 0, 4, 1), 0);
  scorer.meteorBeta = 0;  // the penalty is gamma whatever the fragmentation
  EXPECT_NEAR(scorer.MeteorScore(4, 4, 4, 1), 0.79, 1e-12);
  EXPECT_NEAR(scorer.MeteorScore(4, 4, 4, 4), 0.79, 1e-12);
}

class MeteorRun : public test::ScorerRun {};

TEST_F(MeteorRun, CorpusScoreFromSummedFiguresOfTheBestReference) {
  // Sentence 2 matches nothing in either reference and adds nothing.
  Run("a b c d\nq\n", {"a b x d\nw\n", "a b c d\nv\n"});
  EXPECT_EQ(scorer.meteorMatches, 4);
  EXPECT_EQ(scorer.meteorCandidateWords, 4);
  EXPECT_EQ(scorer.meteorReferenceWords, 4);
  EXPECT_EQ(scorer.meteorChunks, 1);
  EXPECT_NEAR(scorer.meteorScore, 0.9475, 1e-12);
}

TEST_F(MeteorRun, OffKeepsThePreviousScoreButStillAligns) {
  Run("a b c d\n", {"a b c d\n"});
  scorer.calcMeteor = false;
  Run("a b\n", {"b a\n"});
  EXPECT_NEAR(scorer.meteorScore, 0.9475, 1e-12);
  EXPECT_EQ(scorer.meteorMatches, 0);
  EXPECT_EQ(scorer.logLines[4], "  <FRAGMENTATION> 2 / 2 = 1.00  </FRAGMENTATION>");
}

TEST_F(MeteorRun, EmptyLinesEndTheRunNamingTheLine) {
  EXPECT_TRUE(std::isnan(Run("a\n\n", {"a\nb\n"})));
  EXPECT_EQ(errors, std::vector<std::string>{"Candidate line 2 has no words"});
  EXPECT_TRUE(std::isnan(scorer.meteorScore));

  // An empty line of the second reference matters only with METEOR on.
  errors.clear();
  EXPECT_TRUE(std::isnan(Run("a\nb\n", {"a\nb\n", "a\n. ,\n"})));
  EXPECT_EQ(errors, std::vector<std::string>{"Reference 2, line 2 has no words"});
  scorer.calcMeteor = false;
  EXPECT_FALSE(std::isnan(Run("a\nb\n", {"a\nb\n", "a\n\n"})));
  errors.clear();
  EXPECT_TRUE(std::isnan(Run("a\nb\n", {"a\n\n", "a\nb\n"})));
  EXPECT_EQ(errors, std::vector<std::string>{"Reference 1, line 2 has no words"});
}

TEST_F(MeteorRun, LongSentences) {
  std::string line;
  for (int k = 0; k < 400; ++k) line += "w" + std::to_string(k) + " ";
  Run(line + "\n", {line + "\n"});
  EXPECT_EQ(scorer.meteorMatches, 400);
  EXPECT_EQ(scorer.meteorChunks, 1);
}

}  // namespace
}  // namespace kestar
