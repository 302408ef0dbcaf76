#include "analysis/Metric.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisTestUtil.h"

namespace kestar {
namespace {

using test::StatsOf;

TEST(BleuMetric, CorpusScoreOfSummedSentences) {
  const std::vector<SentenceStats> sentences{StatsOf({3, 1}, {4, 3}, 4, 5), StatsOf({2, 0.5}, {3, 2}, 3, 4)};
  const StatsMatrix m = BleuStatistics(sentences, 2);
  ASSERT_EQ(m.Rows(), 2u);
  ASSERT_EQ(m.Width(), 6u);
  EXPECT_EQ(m.ColumnSums(), (std::vector<double>{5, 1.5, 7, 5, 7, 9}));
  const double expected = std::exp(0.5 * std::log(5.0 / 7) + 0.5 * std::log(1.5 / 5) + (1 - 9.0 / 7));
  EXPECT_DOUBLE_EQ(CorpusScore(BleuMetric(2), m), expected);
}

TEST(BleuMetric, AnOrderWithoutMatchOrAnEmptyCandidateScoresZero) {
  EXPECT_EQ(BleuFromSums(std::vector<double>{5, 0, 7, 5, 7, 7}, 2), 0);
  EXPECT_EQ(BleuFromSums(std::vector<double>{0, 0, 0, 0, 0, 3}, 2), 0);
  // No brevity penalty when the candidate is longer.
  EXPECT_DOUBLE_EQ(BleuFromSums(std::vector<double>{1, 1, 2, 1, 2, 1}, 2), std::sqrt(0.5));
}

TEST(BleuMetric, OrderOutsideOneToFiveIsRefused) {
  EXPECT_THROW(BleuMetric(0), std::invalid_argument);
  EXPECT_THROW(BleuMetric(kMaxOrder + 1), std::invalid_argument);
}

TEST(MeteorMetric, EngineFormulaWithRecallOfAlignedReferenceWords) {
  SentenceStats s;
  s.meteorMatches = 4;
  s.meteorReferenceMatches = 3;
  s.meteorCandidateWords = 5;
  s.meteorReferenceWords = 6;
  s.meteorChunks = 2;
  const std::vector<SentenceStats> sentences{s, s};
  const StatsMatrix m = MeteorStatistics(sentences);
  const double p = 8.0 / 10;
  const double r = 6.0 / 12;
  const double fmean = p * r / (0.82 * p + 0.18 * r);
  EXPECT_DOUBLE_EQ(CorpusScore(MeteorMetric(0.82, 1, 0.21), m), fmean * (1 - 0.21 * (4.0 / 8)));
  EXPECT_EQ(CorpusScore(MeteorMetric(0.82, 1, 0.21), StatsMatrix(3, kMeteorWidth)), 0);
}

TEST(StatsMatrix, RowsOfTheWrongWidthAreRefused) {
  StatsMatrix m(3);
  EXPECT_THROW(m.AppendRow(std::vector<double>{1, 2}), std::invalid_argument);
  m.AppendRow(std::vector<double>{1, 2, 3});
  EXPECT_EQ(m.Rows(), 1u);
  EXPECT_THROW(CorpusScore(BleuMetric(1), m), std::invalid_argument);
  EXPECT_EQ(StatsMatrix().Rows(), 0u);
}

// The corpus BLEU of the shared test set, from the README of the data.
TEST(BleuMetric, SumsOfSentenceStatisticsGiveTheCorpusBleuOfWmt17) {
  if (!test::HaveSharedData()) GTEST_SKIP() << "no shared data at " << KESTAR_SHARED_DATA;
  const std::string reference = test::SharedData("wmt17-enfi/newstest2017-enfi.ref.A.fi");
  const auto hnmt =
      test::FileStats(test::SharedData("wmt17-enfi/hyp.hnmt-run105-106-ens.fi"), reference, test::Blanks::kSpaceTab);
  const auto pbsmt =
      test::FileStats(test::SharedData("wmt17-enfi/hyp.HY-pbsmt-constrained.fi"), reference, test::Blanks::kSpaceTab);
  EXPECT_NEAR(CorpusScore(BleuMetric(4), BleuStatistics(hnmt, 4)), 0.1422203197467824, 1e-15);
  EXPECT_NEAR(CorpusScore(BleuMetric(4), BleuStatistics(pbsmt, 4)), 0.11495225215153106, 1e-15);
}

}  // namespace
}  // namespace kestar
