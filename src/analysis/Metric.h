// Metric and StatsMatrix: a corpus score as a function of summed sentence
// statistics, which is all that resampling needs.
//
// A system's statistics for one metric are a dense row-major matrix, one row
// of `width` numbers per sentence. The corpus score is the metric's function
// of the column sums; a resample sums other rows (bootstrap) or exchanges
// rows between two systems (randomisation) and applies the same function, so
// no text is ever scored again. Any score of this form plugs in (BLEU, the
// Kestar score, METEOR, chrF, TER) by filling rows and naming the function.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/RunResult.h"
#include "core/Scores.h"
#include "core/Ter.h"

namespace kestar {

struct Metric {
  std::string name;  // the score's key in outputs: "score", "meteorScore", "chrf", "ter"
  size_t width = 0;  // statistics per sentence
  // The score of a summed row of `width` statistics; must be finite.
  std::function<double(std::span<const double>)> score;
  bool lowerIsBetter = false;  // an error rate (TER): a negative difference is a gain
};

class StatsMatrix {
 public:
  explicit StatsMatrix(size_t width = 0) : width_(width) {}
  StatsMatrix(size_t rows, size_t width) : width_(width), values_(rows * width) {}

  size_t Rows() const { return width_ == 0 ? 0 : values_.size() / width_; }
  size_t Width() const { return width_; }
  std::span<double> Row(size_t i) { return {values_.data() + i * width_, width_}; }
  std::span<const double> Row(size_t i) const { return {values_.data() + i * width_, width_}; }
  const std::vector<double>& Values() const { return values_; }

  // Appends one sentence; throws std::invalid_argument unless row has Width() values.
  void AppendRow(std::span<const double> row);
  // Sums of every column, in sentence order.
  std::vector<double> ColumnSums() const;

 private:
  size_t width_;
  std::vector<double> values_;
};

// The metric's score of the whole matrix: metric.score(matrix.ColumnSums()).
// Throws std::invalid_argument when the widths differ.
double CorpusScore(const Metric& metric, const StatsMatrix& matrix);

// BLEU and the Kestar score over orders 1..maxN. A row is matches[1..maxN],
// candidateNgrams[1..maxN], candidateLength, referenceLength; the score is the
// corpus formula (BleuScore): exp(sum of log(p_n) / maxN + min(0, 1 - r/c)),
// without smoothing 0 when an order has no match or the candidate is empty.
// The smoothing is the one in effect for the corpus score, so that resampled
// scores are the same function as the score.
size_t BleuWidth(int maxN);
Metric BleuMetric(int maxN, BleuSmoothing smoothing = BleuSmoothing::kNone);
double BleuFromSums(std::span<const double> sums, int maxN, BleuSmoothing smoothing = BleuSmoothing::kNone);
StatsMatrix BleuStatistics(std::span<const SentenceStats> sentences, int maxN);

// METEOR with the engine's formula: precision meteorMatches / candidate words,
// recall meteorReferenceMatches / reference words, Fmean = PR / (alpha P +
// (1 - alpha) R), score Fmean * (1 - gamma (chunks / meteorMatches)^beta); 0
// without a match. A row is meteorMatches, meteorReferenceMatches,
// meteorCandidateWords, meteorReferenceWords, meteorChunks.
inline constexpr size_t kMeteorWidth = 5;
Metric MeteorMetric(double alpha, double beta, double gamma);
double MeteorFromSums(std::span<const double> sums, double alpha, double beta, double gamma);
StatsMatrix MeteorStatistics(std::span<const SentenceStats> sentences);

// TER (Ter.h): edits over the mean reference length; lower is better. A row
// is edits, mean reference length.
inline constexpr size_t kTerWidth = 2;
Metric TerMetric();
StatsMatrix TerStatistics(std::span<const TerStats> sentences);

}  // namespace kestar
