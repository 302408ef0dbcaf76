// The scorer memoizes word credits and distances and takes the words of
// n-grams from token ids. This test scores random corpora both that way and
// by a plain walk over the public word and n-gram functions, and requires the
// same figures to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "EngineTestUtil.h"
#include "engine/BLEUMod2.h"

namespace kestar {
namespace {

struct Totals {
  PerOrder<double> matches{};
  PerOrder<int64_t> full{}, partial{}, repaired{}, ngrams{};
  int64_t meteor[4] = {0, 0, 0, 0};  // matches, candidate words, reference words, chunks
};

// METEOR figures of the best reference, from the public alignment.
void AlignPlainly(const TBLEUMod2& s, const std::string& candidate, const StringList& references, Totals& totals) {
  double best = 0;
  int figures[4] = {0, 0, 0, 0};
  for (const std::string& reference : references) {
    std::string candidateMarkup;
    std::string referenceMarkup;
    int f[4];
    f[3] = s.MeteorAlign(candidate, reference, candidateMarkup, referenceMarkup, f[0], f[1], f[2]);
    const double score = s.MeteorScore(f[0], f[1], f[2], f[3]);
    if (score > best) {
      best = score;
      std::copy(f, f + 4, figures);
    }
  }
  for (int k = 0; k < 4; ++k) totals.meteor[k] += figures[k];
}

// One sentence scored step by step with the public operations.
void ScorePlainly(TBLEUMod2& s, const std::string& candidate, const StringList& references, Totals& totals) {
  s.referenceLines = references;
  s.referenceLengths.clear();
  s.BuildReferenceTables();
  StringList tokens;
  Tokenize(candidate, tokens, !s.usePunctuation);
  const int c = static_cast<int>(tokens.size());
  for (int n = 1; n <= s.maxN; ++n) {
    NgramTable distinct;
    std::vector<double> counts;
    std::string key;
    for (int p = 0; p + n <= c; ++p) {
      BuildNgramKey(tokens, p, n, key);
      const int k = distinct.Find(key);
      if (k == -1) {
        distinct.Add(key);
        counts.push_back(1);
      } else {
        counts[static_cast<size_t>(k)] += 1;
      }
      ++totals.ngrams[n];
    }
    std::vector<double>& remaining = s.maxRefCounts[n];
    std::vector<double> credits(counts.size(), 0.0);
    for (int k = 0; k < distinct.size(); ++k) {
      const int x = s.FindNgram(distinct[k], s.refNgrams[n], s.refNgramCount[n]);
      if (x == -1) continue;
      credits[static_cast<size_t>(k)] = std::min(counts[static_cast<size_t>(k)], remaining[static_cast<size_t>(x)]);
      remaining[static_cast<size_t>(x)] -= credits[static_cast<size_t>(k)];
      totals.full[n] += std::llround(credits[static_cast<size_t>(k)]);
    }
    double sum = 0;
    for (int k = 0; k < distinct.size(); ++k) {
      double& credit = credits[static_cast<size_t>(k)];
      if (credit == 0) {
        std::string rules;
        int chosen = -1;
        double score = 0;
        for (int x = 0; x < s.refNgramCount[n] && chosen == -1; ++x) {
          score = s.NgramScore(distinct[k], s.refNgrams[n][x], rules);
          if (score > 0) chosen = x;
        }
        if (chosen != -1) {
          credit = std::min(score, remaining[static_cast<size_t>(chosen)]);
          remaining[static_cast<size_t>(chosen)] -= credit;
          ++totals.partial[n];
        } else {
          int best = TBLEUMod2::kNoDistance;
          int closest = -1;
          for (int x = 0; x < s.refNgramCount[n]; ++x) {
            const int d = s.NgramDistance(distinct[k], s.refNgrams[n][x]);
            if (d < best) {
              best = d;
              closest = x;
            }
          }
          if (s.replaceWithReferences && best <= s.distanceThreshold * n && best != TBLEUMod2::kNoDistance) {
            credit = remaining[static_cast<size_t>(closest)];
            ++totals.repaired[n];
          }
        }
      }
      sum += credit;
    }
    totals.matches[n] += sum;
  }
}

std::string RandomSentence(std::mt19937& random, int maxTokens) {
  static const char* const roots[] = {"ev", "git", "sev", "beğen", "okul", "kitap", "\x01" "ev", "a\x02"};
  static const char* const morphemes[] = {"+lAr", "+dA", "+yA", "+DH", "+Hm", "+HmHz", "+sH"};
  std::string sentence;
  const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(maxTokens));
  for (int t = 0; t < length; ++t) {
    if (t) sentence += ' ';
    sentence += roots[random() % 8];
    const unsigned extra = random() % 4;
    for (unsigned m = 0; m < extra; ++m) sentence += morphemes[random() % 7];
  }
  return sentence;
}

class Equivalence : public test::ScorerRun, public ::testing::WithParamInterface<unsigned char> {};

TEST_P(Equivalence, MemoizedRunEqualsPlainWalk) {
  std::mt19937 random(20261222u + GetParam());
  auto configure = [this](TBLEUMod2& s) {
    s.matchType = GetParam();
    s.SetMaxN(4);
    s.useSynonyms = true;
    s.relationPenalty[0] = 0.7;
    s.relationPenalty[2] = 0.4;
    s.OnIsSynonym = [](std::string_view a, std::string_view b) { return a.size() + b.size() == 8; };
    s.OnHypernymLevel = [](std::string_view a, std::string_view b) { return a < b ? 2 : 0; };
    s.OnGetPOS = [](std::string_view root) { return std::string(root.size() > 3 ? "n" : "v"); };
    s.AddFeasiblePair(test::Pair("+dA", "+yA", 0.8));
    s.AddFeasiblePair(test::Pair("+lAr$", "$", 0.5, "n"));
    s.AddFeasiblePair(test::Pair("+Hm", "+HmHz", 0.9, "v"));
    s.replaceWithReferences = true;
    s.distanceThreshold = 1;
  };
  configure(scorer);
  TBLEUMod2 plain;
  configure(plain);
  std::string candidate;
  std::vector<std::string> references(2);
  Totals totals;
  for (int line = 0; line < 200; ++line) {
    const std::string c = RandomSentence(random, 12);
    const StringList r{RandomSentence(random, 12), RandomSentence(random, 12)};
    candidate += c + "\n";
    for (size_t j = 0; j < 2; ++j) references[j] += r[j] + "\n";
    ScorePlainly(plain, c, r, totals);
    AlignPlainly(plain, c, r, totals);
  }
  Run(candidate, references);
  ASSERT_TRUE(errors.empty()) << errors.front();
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(scorer.matches[n], totals.matches[n]) << n;
    EXPECT_EQ(scorer.fullMatches[n], totals.full[n]) << n;
    EXPECT_EQ(scorer.partialMatches[n], totals.partial[n]) << n;
    EXPECT_EQ(scorer.repairedMatches[n], totals.repaired[n]) << n;
    EXPECT_EQ(scorer.candidateNgrams[n], totals.ngrams[n]) << n;
  }
  EXPECT_EQ(scorer.meteorMatches, totals.meteor[0]);
  EXPECT_EQ(scorer.meteorCandidateWords, totals.meteor[1]);
  EXPECT_EQ(scorer.meteorReferenceWords, totals.meteor[2]);
  EXPECT_EQ(scorer.meteorChunks, totals.meteor[3]);
  EXPECT_GT(totals.partial[1] + totals.repaired[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Equivalence,
                         ::testing::Values(kSurfaceMatch, kFineGrainedMatch, kOnlyRootMatch),
                         [](const auto& info) {
                           return std::string(info.param == kSurfaceMatch     ? "Surface"
                                              : info.param == kOnlyRootMatch ? "OnlyRoot"
                                                                              : "FineGrained");
                         });

}  // namespace
}  // namespace kestar
