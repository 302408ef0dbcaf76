// Scores: each score formula of the system, written once. The scorer, the
// analysis layer, the command line, the windows and the report all call
// these, so a figure is the same floating-point operations in the same order
// wherever it is computed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/RunResult.h"
#include "core/ScorerParams.h"

namespace kestar {

// Precision of one order: matches / candidateNgrams.
inline double Precision(double matches, double candidateNgrams) { return matches / candidateNgrams; }
// The same in percent as the windows show it (100 x matches first, then the division).
inline double PrecisionPercent(double matches, double candidateNgrams) { return 100 * matches / candidateNgrams; }

// The brevity term min(0, 1 - r/c) of the score's exponent; c > 0.
double LengthTerm(double referenceLength, double candidateLength);
// BP = exp(min(0, 1 - r/c)); c > 0.
double BrevityPenalty(double referenceLength, double candidateLength);

// Uniform weights 1/maxN for orders 1..maxN (slot k is order k + 1).
std::array<double, kMaxOrder> UniformWeights(int maxN);

// How an order without a match counts, as Chen and Cherry (2014) define and
// the field's tools compute it. Under every method a candidate without any
// match, or an order without any candidate n-gram, still scores 0.
enum class BleuSmoothing {
  kExp,    // method 3: the k-th order without a match counts 1 / (2^k * candidate n-grams)
  kFloor,  // method 1: an order without a match counts kFloorEpsilon / candidate n-grams
  kAddK,   // method 2: orders above 1 add kAddK to matches and to candidate n-grams
  kNone,   // an order without a match makes the score 0
};
inline constexpr double kFloorEpsilon = 0.1;
inline constexpr double kAddK = 1;

// "exp", "floor", "add-k", "none".
std::string_view SmoothingName(BleuSmoothing smoothing);
// The method named `name`; nothing for an unknown name.
std::optional<BleuSmoothing> ParseBleuSmoothing(std::string_view name);

// The precision of order n (1-based) with `matches` of `candidateNgrams`
// under `smoothing`, add-k's additions included; `ordersWithoutMatch` counts
// exp's orders without a match so far and is advanced by this one. None
// when the order has no candidate n-gram (after add-k's); 0 when it has no
// match and the method gives none.
std::optional<double> SmoothedPrecision(double matches, double candidateNgrams, int n, BleuSmoothing smoothing,
                                        int& ordersWithoutMatch);

// Corpus BLEU (and the Kestar score) over the orders of `weights`, slot k
// being order k + 1: exp(sum of w_n log(p_n) + min(0, 1 - r/c)) with p_n the
// order's SmoothedPrecision (m_n / t_n without smoothing); 0 when the
// candidate is empty or has no match, or a precision is 0.
double BleuScore(std::span<const double> matches, std::span<const double> candidateNgrams,
                 std::span<const double> weights, double candidateLength, double referenceLength,
                 BleuSmoothing smoothing = BleuSmoothing::kNone);

// Corpus smoothing takes part in the surface scheme only, where the score is
// the field's BLEU; the root and fine schemes' Kestar score stays unsmoothed.
bool CorpusSmoothingApplies(const ScorerParams& params);
// `asked` when it applies under `params`, none otherwise.
BleuSmoothing CorpusSmoothingInEffect(const ScorerParams& params, BleuSmoothing asked);

// The name every output gives the score: "BLEU" under the surface scheme
// (repair or not), "Kestar" under the root and fine schemes.
inline const char* ScoreName(const ScorerParams& params) {
  return params.matchType == kSurfaceMatch ? "BLEU" : "Kestar";
}

// METEOR from its counts: precision matches / candidate words, recall
// reference matches / reference words, Fmean = PR / (alpha P + (1 - alpha) R),
// score Fmean (1 - gamma (chunks / matches)^beta); 0 when a count is 0.
double MeteorScore(double matches, double referenceMatches, double candidateWords, double referenceWords, double chunks,
                   double alpha, double beta, double gamma);

// Candidate n-grams without credit: full + partial + repaired + no match = total.
int64_t NoMatch(int64_t total, int64_t full, int64_t partial, int64_t repaired);

// A run's figures by the formulas above.
// The precision of order n; none above maxN or without candidate n-grams.
std::optional<double> OrderPrecision(const RunResult& run, int maxN, int n);
// BP of the run; none without candidate tokens.
std::optional<double> RunBrevityPenalty(const RunResult& run);
// BLEU of a run's counters over orders 1..maxN.
double RunBleuScore(const RunResult& run, int maxN, BleuSmoothing smoothing = BleuSmoothing::kNone);

}  // namespace kestar
