#include "core/ChrF.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>

#include "core/Tokenizers.h"

namespace kestar {
namespace {

using Counts = std::array<int64_t, kChrfSlots>;
using Refs = std::vector<std::string>;

TEST(ChrfStats, CountsCharacterNgramsWithBlanksRemoved) {
  // "ab c" is "abc" to the character n-grams.
  const ChrfStats stats = ChrfSentenceStats("ab", Refs{"ab c"}, 0);
  EXPECT_EQ(stats.hypothesisNgrams, (Counts{2, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats.referenceNgrams, (Counts{3, 2, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats.matches, (Counts{2, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ChrfSentenceStats("a\xC2\xA0"
                              "b",
                              Refs{"abc"}, 0),
            ChrfSentenceStats("ab", Refs{"abc"}, 0));
}

TEST(ChrfStats, MatchesAreClippedByTheReferenceCount) {
  const ChrfStats stats = ChrfSentenceStats("aaa", Refs{"a a"}, 0);
  EXPECT_EQ(stats.hypothesisNgrams, (Counts{3, 2, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats.matches, (Counts{2, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(ChrfStats, CharactersAreCodePointsAndStrayBytesCountOnce) {
  const ChrfStats stats = ChrfSentenceStats("p\xC3\xA4\xFF", Refs{"\xC3\xA4\xFF"}, 0);
  EXPECT_EQ(stats.hypothesisNgrams, (Counts{3, 2, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stats.matches, (Counts{2, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(ChrfStats, WordNgramsOnlyUpToTheWordOrder) {
  const ChrfStats chrfpp = ChrfSentenceStats("the cat.", Refs{"the cat sat"}, 2);
  // Words: the, cat, "." against the, cat, sat.
  EXPECT_EQ(chrfpp.hypothesisNgrams[6], 3);
  EXPECT_EQ(chrfpp.hypothesisNgrams[7], 2);
  EXPECT_EQ(chrfpp.referenceNgrams[6], 3);
  EXPECT_EQ(chrfpp.referenceNgrams[7], 2);
  EXPECT_EQ(chrfpp.matches[6], 2);
  EXPECT_EQ(chrfpp.matches[7], 1);
  const ChrfStats unigrams = ChrfSentenceStats("the cat.", Refs{"the cat sat"}, 1);
  EXPECT_EQ(unigrams.matches[6], 2);
  EXPECT_EQ(unigrams.hypothesisNgrams[7], 0);
  const ChrfStats chrf = ChrfSentenceStats("the cat.", Refs{"the cat sat"}, 0);
  EXPECT_EQ(chrf.hypothesisNgrams[6], 0);
  EXPECT_EQ(chrf.matches, (Counts{chrfpp.matches[0], chrfpp.matches[1], chrfpp.matches[2], chrfpp.matches[3],
                                  chrfpp.matches[4], chrfpp.matches[5], 0, 0}));
}

struct WordsCase {
  const char* line;
  std::vector<std::string_view> words;
};

class ChrfWordsTest : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ChrfWordsTest, SplitsOnePunctuationCharacterOffAWord) {
  std::vector<std::string_view> words;
  ChrfWords(GetParam().line, words);
  EXPECT_EQ(words, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChrfWordsTest,
                         ::testing::Values(WordsCase{"Hello, world!", {"Hello", ",", "world", "!"}},
                                           // The last character first; only one per word.
                                           WordsCase{"(hi) (hi ...", {"(hi", ")", "(", "hi", "..", "."}},
                                           WordsCase{", 'tis", {",", "'", "tis"}},
                                           // Only ASCII punctuation; a one-character word stays whole.
                                           WordsCase{"\xC2\xAB"
                                                     "a\xC2\xBB \xC3\xA4, \xE2\x82\xAC",
                                                     {"\xC2\xAB"
                                                      "a\xC2\xBB",
                                                      "\xC3\xA4", ",", "\xE2\x82\xAC"}},
                                           WordsCase{"a\xC2\xA0"
                                                     "b\t c ",
                                                     {"a", "b", "c"}},
                                           WordsCase{"", {}}));

TEST(ChrfScore, IdenticalScoresOneAndDisjointZero) {
  for (const int wordOrder : {0, 1, 2}) {
    EXPECT_DOUBLE_EQ(ChrfScore(ChrfSentenceStats("Hyv\xC3\xA4\xC3\xA4 p\xC3\xA4iv\xC3\xA4\xC3\xA4!",
                                                 Refs{"Hyv\xC3\xA4\xC3\xA4 p\xC3\xA4iv\xC3\xA4\xC3\xA4!"}, wordOrder),
                               wordOrder),
                     1.0);
    EXPECT_EQ(ChrfScore(ChrfSentenceStats("abc def", Refs{"xyz"}, wordOrder), wordOrder), 0.0);
    EXPECT_EQ(ChrfScore(ChrfSentenceStats("", Refs{"xyz"}, wordOrder), wordOrder), 0.0);
    EXPECT_EQ(ChrfScore(ChrfSentenceStats("abc", Refs{""}, wordOrder), wordOrder), 0.0);
    EXPECT_EQ(ChrfScore(ChrfStats{}, wordOrder), 0.0);
  }
}

TEST(ChrfScore, AveragesPrecisionAndRecallOverEffectiveOrders) {
  // Orders 1 and 2 are effective: precision (1 + 1) / 2, recall (2/3 + 1/2) / 2 = 7/12.
  const ChrfStats stats = ChrfSentenceStats("ab", Refs{"abc"}, 0);
  const double p = 1;
  const double r = 7.0 / 12;
  EXPECT_NEAR(ChrfScore(stats, 0), 5 * p * r / (4 * p + r), 1e-15);
  EXPECT_NEAR(ChrfScore(stats, 0, 1.0), 2 * p * r / (p + r), 1e-15);
}

TEST(ChrfScore, EpsilonSmoothingAveragesTheFScoresOfAllOrders) {
  // Order 1: F2 of (1, 2/3) = 5/7; order 2: of (1, 1/2) = 5/9; order 3: no
  // hypothesis n-gram, recall 0, F 0; orders 4..6: neither side, 1e-16 each.
  const ChrfStats stats = ChrfSentenceStats("ab", Refs{"abc"}, 0, kChrfBeta, ChrfSmoothing::kEpsilon);
  EXPECT_NEAR(ChrfScore(stats, 0, kChrfBeta, ChrfSmoothing::kEpsilon), (5.0 / 7 + 5.0 / 9 + 3e-16) / 6, 1e-16);
  // With no n-gram at all every order is 1e-16, and so is the score.
  EXPECT_NEAR(ChrfScore(ChrfStats{}, 0, kChrfBeta, ChrfSmoothing::kEpsilon), 1e-16, 1e-30);
  EXPECT_EQ(ChrfScore(ChrfStats{}, 0), 0.0);
}

TEST(ChrfStats, KeepsTheBestReferenceWholeNotAMixture) {
  const std::string hypothesis = "kissa istuu matolla";
  const ChrfStats nearer = ChrfSentenceStats(hypothesis, Refs{"kissa istui matolla"}, 2);
  const ChrfStats farther = ChrfSentenceStats(hypothesis, Refs{"koira makaa lattialla"}, 2);
  ASSERT_GT(ChrfScore(nearer, 2), ChrfScore(farther, 2));
  EXPECT_EQ(ChrfSentenceStats(hypothesis, Refs{"koira makaa lattialla", "kissa istui matolla"}, 2), nearer);
  EXPECT_EQ(ChrfSentenceStats(hypothesis, Refs{"kissa istui matolla", "koira makaa lattialla"}, 2), nearer);
  const std::vector<std::string_view> views{"koira makaa lattialla", "kissa istui matolla"};
  EXPECT_EQ(ChrfSentenceStats(hypothesis, views, 2), nearer);
  EXPECT_EQ(ChrfSentenceStats(hypothesis, Refs{}, 2), ChrfStats{});
}

TEST(ChrfStats, SumsSlotBySlotAndTheCorpusScoreIsTheScoreOfTheSum) {
  const ChrfStats first = ChrfSentenceStats("ab", Refs{"abc"}, 2);
  const ChrfStats second = ChrfSentenceStats("the cat.", Refs{"the cat sat"}, 2);
  ChrfStats total = first;
  total += second;
  for (size_t k = 0; k < kChrfSlots; ++k) {
    EXPECT_EQ(total.hypothesisNgrams[k], first.hypothesisNgrams[k] + second.hypothesisNgrams[k]);
    EXPECT_EQ(total.referenceNgrams[k], first.referenceNgrams[k] + second.referenceNgrams[k]);
    EXPECT_EQ(total.matches[k], first.matches[k] + second.matches[k]);
  }
  const double mean = (ChrfScore(first, 2) + ChrfScore(second, 2)) / 2;
  EXPECT_GT(std::abs(ChrfScore(total, 2) - mean), 1e-3) << "the corpus score is not a mean of sentence scores";
}

TEST(ChrfScore, RefusesWordOrdersOutsideZeroToTwo) {
  for (const int wordOrder : {-1, 3}) {
    EXPECT_THROW(ChrfScore(ChrfStats{}, wordOrder), std::invalid_argument);
    EXPECT_THROW(ChrfSentenceStats("a", Refs{"a"}, wordOrder), std::invalid_argument);
  }
}

// Character n-gram statistics counted the plain way: characters as byte
// strings, n-grams in ordered maps. The best reference as ChrfSentenceStats
// picks it (by chrF, the earliest on a tie).
ChrfStats PlainCharacterStats(std::string_view hypothesis, const std::vector<std::string_view>& references) {
  const auto characters = [](std::string_view line) {
    std::vector<std::string> out;
    char32_t c = 0;
    for (size_t pos = 0; pos < line.size();) {
      const size_t length = NextCharacter(line, pos, c);
      if (!IsUnicodeBlank(c)) out.emplace_back(line.substr(pos, length));
      pos += length;
    }
    return out;
  };
  const auto ngrams = [](const std::vector<std::string>& chars, size_t n) {
    std::map<std::string, int64_t> counts;
    for (size_t i = 0; i + n <= chars.size(); ++i) {
      std::string key;
      for (size_t j = i; j < i + n; ++j) key += chars[j] + '\0';  // no two character lists meet
      ++counts[key];
    }
    return counts;
  };
  const std::vector<std::string> h = characters(hypothesis);
  ChrfStats best;
  double bestScore = -1;
  for (const std::string_view reference : references) {
    const std::vector<std::string> r = characters(reference);
    ChrfStats stats;
    for (size_t n = 1; n <= kChrfCharOrder; ++n) {
      const auto hc = ngrams(h, n);
      const auto rc = ngrams(r, n);
      stats.hypothesisNgrams[n - 1] = h.size() >= n ? static_cast<int64_t>(h.size() - n + 1) : 0;
      stats.referenceNgrams[n - 1] = r.size() >= n ? static_cast<int64_t>(r.size() - n + 1) : 0;
      for (const auto& [key, count] : rc) {
        const auto found = hc.find(key);
        if (found != hc.end()) stats.matches[n - 1] += std::min(count, found->second);
      }
    }
    const double score = ChrfScore(stats, 0);
    if (score > bestScore) {
      bestScore = score;
      best = stats;
    }
  }
  return best;
}

// Random lines over few characters (so that long n-grams repeat and match):
// ASCII, blanks of one and more bytes, two- to four-byte characters, U+FFFD
// and stray bytes that must not be taken for it or for each other.
std::string RandomLine(std::mt19937& random, size_t length) {
  static const std::vector<std::string> pieces{"a",
                                               "b",
                                               "c",
                                               "a",
                                               " ",
                                               "\t",
                                               "\xC2\xA0",
                                               "\xE3\x80\x80",
                                               "\xC3\xA4",
                                               "\xE2\x82\xAC",
                                               "\xF0\x9F\x98\x80",
                                               "\xEF\xBF\xBD",
                                               "\xFF",
                                               "\xC3",
                                               "\x80",
                                               "\xE2\x82",
                                               "\x1F",
                                               "."};
  std::string line;
  for (size_t i = 0; i < length; ++i) line += pieces[random() % pieces.size()];
  return line;
}

TEST(ChrfStats, CharacterNgramsAreThoseCountedThePlainWay) {
  std::mt19937 random(20261225u);
  for (int round = 0; round < 400; ++round) {
    const std::string hypothesis = RandomLine(random, random() % 40);
    std::vector<std::string> refs;
    for (unsigned j = 0; j < 1 + random() % 3; ++j) refs.push_back(RandomLine(random, random() % 40));
    const std::vector<std::string_view> views(refs.begin(), refs.end());
    const ChrfStats plain = PlainCharacterStats(hypothesis, views);
    const ChrfStats fast = ChrfSentenceStats(hypothesis, views, 0);
    EXPECT_EQ(fast, plain) << "round " << round;
  }
}

// More distinct characters in one sentence than the fast counting numbers:
// counted as strings, with the same figures.
TEST(ChrfStats, ASentenceOfThousandsOfDistinctCharactersCountsAsAnother) {
  std::string hypothesis;
  std::string reference;
  for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) {
    const std::string character{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                static_cast<char>(0x80 | (c & 0x3F))};
    hypothesis += character;
    if (c % 10 != 0) reference += character;
    if (c % 7 == 0) reference += character;
  }
  const std::vector<std::string_view> refs{reference, std::string_view(hypothesis).substr(0, 300)};
  const ChrfStats stats = ChrfSentenceStats(hypothesis, refs, 0);
  EXPECT_EQ(stats, PlainCharacterStats(hypothesis, refs));
  EXPECT_GT(stats.matches[5], 0);
}

// Statistics of every line on any number of threads: those of one call per line.
TEST(ChrfStats, EveryLineOnEveryThreadCountIsOneCallPerLine) {
  std::mt19937 random(7u);
  std::vector<std::string> hypotheses;
  std::vector<std::string> references[2];
  for (int i = 0; i < 2000; ++i) {  // several blocks of lines
    hypotheses.push_back(RandomLine(random, random() % 30));
    for (auto& reference : references) reference.push_back(RandomLine(random, random() % 30));
  }
  const std::vector<std::string_view> h(hypotheses.begin(), hypotheses.end());
  const std::vector<std::string_view> r0(references[0].begin(), references[0].end());
  const std::vector<std::string_view> r1(references[1].begin(), references[1].end());
  const std::vector<std::span<const std::string_view>> refs{r0, r1};
  std::vector<ChrfStats> serial;
  for (size_t i = 0; i < h.size(); ++i)
    serial.push_back(ChrfSentenceStats(h[i], std::vector<std::string_view>{r0[i], r1[i]}, 2));
  for (const int threads : {1, 3, 8, 0}) {
    EXPECT_TRUE(ChrfSentencesStats(h, refs, 2, threads) == serial) << threads << " threads";
  }
  EXPECT_TRUE(ChrfSentencesStats({}, refs, 2, 4).empty());
}

}  // namespace
}  // namespace kestar
