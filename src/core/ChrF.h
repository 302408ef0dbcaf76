// chrF and chrF++: F-score of character n-grams (orders 1..6) and, for
// chrF++, word n-grams (orders 1..wordOrder, at most 2), recall weighted by β.
//
// Characters are UTF-8 code points of the line with every Unicode blank
// removed (n-grams run across word boundaries); a byte that starts no valid
// sequence counts as one character. Words are the pieces between Unicode
// blanks, and a word of two characters or more loses one ASCII punctuation
// character, its last if that is one, else its first, which becomes a word of
// its own.
//
// ChrfStats holds, per order, the hypothesis n-grams, the reference n-grams
// and the matches (clipped by the reference's count). Statistics are summed
// over sentences; the corpus score is the score of the sum, and a sentence's
// score is the score of its own statistics. With several references a
// sentence keeps the statistics of the reference that gives it the highest
// score (the earliest on a tie).
//
// The score averages precision and recall over the effective orders (those
// where both hypothesis and reference have n-grams) and returns the F-score of
// the averages, 0 when there is no effective order or both averages are 0.
// ChrfSmoothing::kEpsilon instead averages the F-scores of all orders, an
// order without n-grams taking 1e-16 for its precision or recall.
//
// Thread-safe: the scratch tables are per thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

constexpr int kChrfCharOrder = 6;
constexpr int kChrfMaxWordOrder = 2;
constexpr int kChrfSlots = kChrfCharOrder + kChrfMaxWordOrder;
constexpr double kChrfBeta = 2;

enum class ChrfSmoothing { kEffectiveOrder, kEpsilon };

struct ChrfStats {
  // Slot k < 6: character n-grams of order k+1; slot 6 + k: word n-grams of order k+1.
  std::array<int64_t, kChrfSlots> hypothesisNgrams{};
  std::array<int64_t, kChrfSlots> referenceNgrams{};
  std::array<int64_t, kChrfSlots> matches{};

  ChrfStats& operator+=(const ChrfStats& other);
  bool operator==(const ChrfStats&) const = default;
};

// Statistics of one hypothesis against the best of its references (all zero
// without a reference). wordOrder is 0 (chrF) .. 2 (chrF++); word slots above
// it stay zero. Throws std::invalid_argument for another word order.
ChrfStats ChrfSentenceStats(std::string_view hypothesis, const std::vector<std::string>& references, int wordOrder,
                            double beta = kChrfBeta, ChrfSmoothing smoothing = ChrfSmoothing::kEffectiveOrder);
ChrfStats ChrfSentenceStats(std::string_view hypothesis, const std::vector<std::string_view>& references, int wordOrder,
                            double beta = kChrfBeta, ChrfSmoothing smoothing = ChrfSmoothing::kEffectiveOrder);

// ChrfSentenceStats of every hypothesis against the same line of each
// reference, on `threads` threads (0: one per core) in blocks of lines; the
// statistics are those of one call per line. Every reference holds at least
// as many lines as the hypotheses.
std::vector<ChrfStats> ChrfSentencesStats(std::span<const std::string_view> hypotheses,
                                          std::span<const std::span<const std::string_view>> references, int wordOrder,
                                          int threads);

// The score of (summed) statistics, 0..1.
double ChrfScore(const ChrfStats& stats, int wordOrder, double beta = kChrfBeta,
                 ChrfSmoothing smoothing = ChrfSmoothing::kEffectiveOrder);

// The words of chrF++ (see above) as views into `line`, appended to `words`.
void ChrfWords(std::string_view line, std::vector<std::string_view>& words);

}  // namespace kestar
