// SeparatingNgrams: the n-grams that one system matches in the references
// far more often than another.
//
// A system's matched count of an n-gram g is summed over the sentences:
//   m(g) = sum over sentences of min(h(g), max_j r_j(g)),
// h(g) its occurrences in the system's sentence, r_j(g) in reference j's, so
// an occurrence counts when the clipped reference counts of its sentence
// credit it (BLEU's clipping, on the tokens as scored, identical n-grams
// only). Two systems S and B are compared by the smoothed ratio
//   ratio(g) = (m_S(g) + 1) / (m_B(g) + 1);
// the n-grams S wins (m_S > m_B) rank by it, highest first, those B wins by
// its inverse; ties by the total m_S + m_B, highest first, then by the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/Buckets.h"

namespace kestar {

// One system's matched counts by n-gram (tokens joined by one space).
struct NgramMatches {
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, int64_t, Hash, std::equal_to<>> matched;  // looked up by views too
};

// Adds a sentence's matched n-grams of orders 1..maxN.
void AddMatchedNgrams(const SentenceTokens& sentence, int maxN, NgramMatches& matches);
// The same for order n alone (orders may be counted apart, on other threads,
// and their matches merged: n-grams of different orders never share a text).
void AddMatchedNgramsOfOrder(const SentenceTokens& sentence, int n, NgramMatches& matches);

struct SeparatingNgram {
  std::string ngram;  // tokens joined by one space
  int order = 0;
  int64_t systemMatches = 0;    // m_S
  int64_t baselineMatches = 0;  // m_B
  double ratio = 0;             // the winner's smoothed ratio: (m_win + 1) / (m_lose + 1)
};

struct SeparatingNgrams {
  std::vector<SeparatingNgram> systemWins;    // m_S > m_B, ranked
  std::vector<SeparatingNgram> baselineWins;  // m_B > m_S, ranked
};

SeparatingNgrams SeparateSystems(const NgramMatches& baseline, const NgramMatches& system);

}  // namespace kestar
