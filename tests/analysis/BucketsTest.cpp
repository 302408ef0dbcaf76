// The buckets of sentence scores and of words, against figures computed by hand.
#include "analysis/Buckets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/NLPLib.h"

namespace kestar {
namespace {

TEST(BucketsTest, SentenceScoresByLengthCountsAndAverages) {
  // Bucket 0 appears for the empty reference; 10 falls in 1-10 and 11 in 11-20.
  const std::vector<double> scores{0.5, 0.1, 0.3, 0.9, 0.2};
  const std::vector<int32_t> lengths{3, 10, 11, 25, 0};
  const std::vector<int> bounds{10, 20};
  const std::vector<LengthBucket> buckets = SentenceScoresByLength(scores, lengths, bounds);
  ASSERT_EQ(buckets.size(), 4u);
  const struct {
    int low, high;
    int64_t sentences;
    double mean;
  } expected[] = {{0, 0, 1, 0.2}, {1, 10, 2, 0.3}, {11, 20, 1, 0.3}, {21, -1, 1, 0.9}};
  for (size_t b = 0; b < buckets.size(); ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(buckets[b].low, expected[b].low);
    EXPECT_EQ(buckets[b].high, expected[b].high);
    EXPECT_EQ(buckets[b].sentences, expected[b].sentences);
    EXPECT_DOUBLE_EQ(buckets[b].meanScore, expected[b].mean);
  }
  // The default buckets: no sentence above 60 leaves the last without a mean.
  const auto defaults = SentenceScoresByLength(scores, lengths, kDefaultLengthBounds);
  ASSERT_EQ(defaults.size(), 8u);  // 0, 1-10, ..., 51-60, 61+
  EXPECT_EQ(defaults.back().low, 61);
  EXPECT_EQ(defaults.back().sentences, 0);
  EXPECT_TRUE(std::isnan(defaults.back().meanScore));
}

TEST(BucketsTest, ParseLengthBoundsTakesAscendingPositiveLengths) {
  EXPECT_EQ(ParseLengthBounds("10,20,30"), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(ParseLengthBounds("5"), (std::vector<int>{5}));
  for (const char* bad : {"", "10,", ",10", "10,10", "20,10", "0,5", "-3", "1x", "10,,20"}) {
    EXPECT_THROW(ParseLengthBounds(bad), std::invalid_argument) << bad;
  }
}

struct Expected {
  int64_t low, hypothesis, matchedHypothesis, reference, matchedReference;
  double precision, recall, f;  // NaN: none
};

struct WordCase {
  const char* name;
  const char* hypothesis;
  std::vector<const char*> references;
  bool roots;
  std::vector<Expected> buckets;  // the buckets with words; every other stays empty
};

const double kNone = std::nan("");

// Frequencies from the references. Case "clipped": a:3 b:1 c:1 d:1 e:0; the
// hypothesis holds a three times, the references at most twice, so 2 of its
// 3 are matched; reference A's two and B's one are all matched.
const WordCase kWordCases[] = {
    {"clipped",
     "a a a b e",
     {"a b a c", "a d"},
     false,
     {{0, 1, 0, 0, 0, 0.0, kNone, kNone}, {1, 1, 1, 3, 1, 1.0, 1.0 / 3, 0.5}, {3, 3, 2, 3, 3, 2.0 / 3, 1.0, 0.8}}},
    // Surface words with other suffixes are never seen in the references ...
    {"surface",
     "ev+lAr ev+lAr git",
     {"ev+dA ev git+Hyor"},
     false,
     {{0, 3, 0, 0, 0, 0.0, kNone, kNone}, {1, 0, 0, 3, 0, kNone, 0.0, kNone}}},
    // ... while their roots are: ev twice, git once.
    {"roots",
     "ev+lAr ev+lAr git",
     {"ev+dA ev git+Hyor"},
     true,
     {{1, 1, 1, 1, 1, 1.0, 1.0, 1.0}, {2, 2, 2, 2, 2, 1.0, 1.0, 1.0}}},
};

class WordBucketsTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordBucketsTest, MatchesByClippedCounts) {
  const WordCase& c = GetParam();
  std::vector<std::vector<std::string_view>> references;
  for (const char* reference : c.references) references.push_back(TokenViews(reference));
  const auto key = c.roots ? RootOf : SurfaceWord;
  WordFrequencies frequencies;
  for (const auto& reference : references) {
    for (const std::string_view token : reference) frequencies.Add(key(token));
  }
  std::vector<FrequencyBucket> buckets = EmptyFrequencyBuckets();
  AddSentenceWords({TokenViews(c.hypothesis), references}, frequencies, key, buckets);
  FinishFrequencyBuckets(buckets);
  for (const FrequencyBucket& bucket : buckets) {
    SCOPED_TRACE(bucket.low);
    const Expected* e = nullptr;
    for (const Expected& candidate : c.buckets) e = candidate.low == bucket.low ? &candidate : e;
    const Expected none{bucket.low, 0, 0, 0, 0, kNone, kNone, kNone};
    if (!e) e = &none;
    EXPECT_EQ(bucket.hypothesisWords, e->hypothesis);
    EXPECT_EQ(bucket.matchedHypothesisWords, e->matchedHypothesis);
    EXPECT_EQ(bucket.referenceWords, e->reference);
    EXPECT_EQ(bucket.matchedReferenceWords, e->matchedReference);
    for (const auto& [got, want] : {std::pair{bucket.precision, e->precision}, std::pair{bucket.recall, e->recall},
                                    std::pair{bucket.fMeasure, e->f}}) {
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
      } else {
        EXPECT_DOUBLE_EQ(got, want);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WordBucketsTest, testing::ValuesIn(kWordCases),
                         [](const testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST(BucketsTest, FrequencyBucketBounds) {
  const std::vector<FrequencyBucket> buckets = EmptyFrequencyBuckets();
  const std::vector<std::pair<int64_t, int64_t>> expected{{0, 0}, {1, 1},   {2, 2},     {3, 4},
                                                          {5, 9}, {10, 99}, {100, 999}, {1000, -1}};
  ASSERT_EQ(buckets.size(), expected.size());
  for (size_t b = 0; b < buckets.size(); ++b) {
    EXPECT_EQ(buckets[b].low, expected[b].first);
    EXPECT_EQ(buckets[b].high, expected[b].second);
  }
}

}  // namespace
}  // namespace kestar
