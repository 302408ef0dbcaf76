// SentenceBleu: the BLEU or Kestar score of one sentence from its statistics.
//
// A sentence alone often has an order without a match, which makes plain BLEU
// 0; the smoothing methods of Chen and Cherry (2014) give such a sentence a
// graded score. Every method uses the effective order, as sentence BLEU does
// in the field: orders for which the sentence has no candidate n-gram (orders
// above its length) are left out of the geometric mean. A sentence without
// any match scores 0 under every method, as in the field. Scores are 0..1.
#pragma once

#include <optional>
#include <string_view>

#include "core/RunResult.h"

namespace kestar {

enum class SentenceSmoothing {
  kExp,    // method 3: the k-th order without a match counts 1 / (2^k * candidate n-grams); the default
  kFloor,  // method 1: an order without a match counts 0.1 / candidate n-grams
  kAddK,   // method 2: orders above 1 add 1 to matches and to candidate n-grams
  kNone,   // an order without a match makes the score 0
};

inline constexpr SentenceSmoothing kDefaultSentenceSmoothing = SentenceSmoothing::kExp;
inline constexpr double kFloorEpsilon = 0.1;
inline constexpr double kAddK = 1;

// "exp", "floor", "add-k", "none".
std::string_view SmoothingName(SentenceSmoothing smoothing);
// The method named `name`; nothing for an unknown name.
std::optional<SentenceSmoothing> ParseSentenceSmoothing(std::string_view name);

struct SentenceBleuResult {
  double score = 0;               // 0..1
  PerOrder<double> precisions{};  // smoothed precisions of orders 1..effectiveOrder; 0 above
  double brevityPenalty = 0;      // exp(min(0, 1 - r/c)); 0 for an empty candidate
  int effectiveOrder = 0;         // orders that enter the mean; 0 for an empty candidate
};

// The score of `stats` over orders 1..maxN (1..kMaxOrder; throws
// std::invalid_argument otherwise).
SentenceBleuResult SentenceBleuDetails(const SentenceStats& stats, int maxN,
                                       SentenceSmoothing smoothing = kDefaultSentenceSmoothing);
double SentenceBleu(const SentenceStats& stats, int maxN, SentenceSmoothing smoothing = kDefaultSentenceSmoothing);

}  // namespace kestar
