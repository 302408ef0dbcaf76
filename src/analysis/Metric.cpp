#include "analysis/Metric.h"

#include <array>
#include <stdexcept>
#include <string>

#include "core/Scores.h"

namespace kestar {

namespace {

void CheckOrder(int maxN) {
  if (maxN < 1 || maxN > kMaxOrder) {
    throw std::invalid_argument("n-gram order " + std::to_string(maxN) + " is outside 1.." + std::to_string(kMaxOrder));
  }
}

}  // namespace

void StatsMatrix::AppendRow(std::span<const double> row) {
  if (row.size() != width_) {
    throw std::invalid_argument("a row of " + std::to_string(row.size()) + " statistics in a matrix of width " +
                                std::to_string(width_));
  }
  values_.insert(values_.end(), row.begin(), row.end());
}

std::vector<double> StatsMatrix::ColumnSums() const {
  std::vector<double> sums(width_, 0.0);
  for (size_t i = 0, rows = Rows(); i < rows; ++i) {
    const double* row = values_.data() + i * width_;
    for (size_t k = 0; k < width_; ++k) sums[k] += row[k];
  }
  return sums;
}

double CorpusScore(const Metric& metric, const StatsMatrix& matrix) {
  if (matrix.Width() != metric.width) {
    throw std::invalid_argument("statistics of width " + std::to_string(matrix.Width()) + " for the metric " +
                                metric.name + " of width " + std::to_string(metric.width));
  }
  const std::vector<double> sums = matrix.ColumnSums();
  return metric.score(sums);
}

size_t BleuWidth(int maxN) {
  CheckOrder(maxN);
  return 2 * static_cast<size_t>(maxN) + 2;
}

double BleuFromSums(std::span<const double> sums, int maxN, BleuSmoothing smoothing) {
  const auto n = static_cast<size_t>(maxN);
  const std::array<double, kMaxOrder> weights = UniformWeights(maxN);
  return BleuScore(sums.first(n), sums.subspan(n, n), std::span<const double>(weights).first(n), sums[2 * n],
                   sums[2 * n + 1], smoothing);
}

Metric BleuMetric(int maxN, BleuSmoothing smoothing) {
  return Metric{"score", BleuWidth(maxN),
                [maxN, smoothing](std::span<const double> sums) { return BleuFromSums(sums, maxN, smoothing); }};
}

StatsMatrix BleuStatistics(std::span<const SentenceStats> sentences, int maxN) {
  const size_t width = BleuWidth(maxN);
  const auto n = static_cast<size_t>(maxN);
  StatsMatrix matrix(sentences.size(), width);
  for (size_t i = 0; i < sentences.size(); ++i) {
    const SentenceStats& s = sentences[i];
    std::span<double> row = matrix.Row(i);
    for (size_t k = 0; k < n; ++k) {
      row[k] = s.matches[k + 1];
      row[n + k] = s.candidateNgrams[k + 1];
    }
    row[2 * n] = s.candidateLength;
    row[2 * n + 1] = s.referenceLength;
  }
  return matrix;
}

double MeteorFromSums(std::span<const double> sums, double alpha, double beta, double gamma) {
  return MeteorScore(sums[0], sums[1], sums[2], sums[3], sums[4], alpha, beta, gamma);
}

Metric MeteorMetric(double alpha, double beta, double gamma) {
  return Metric{"meteorScore", kMeteorWidth, [alpha, beta, gamma](std::span<const double> sums) {
                  return MeteorFromSums(sums, alpha, beta, gamma);
                }};
}

StatsMatrix MeteorStatistics(std::span<const SentenceStats> sentences) {
  StatsMatrix matrix(sentences.size(), kMeteorWidth);
  for (size_t i = 0; i < sentences.size(); ++i) {
    const SentenceStats& s = sentences[i];
    std::span<double> row = matrix.Row(i);
    row[0] = s.meteorMatches;
    row[1] = s.meteorReferenceMatches;
    row[2] = s.meteorCandidateWords;
    row[3] = s.meteorReferenceWords;
    row[4] = s.meteorChunks;
  }
  return matrix;
}

Metric TerMetric() {
  Metric metric{"ter", kTerWidth, [](std::span<const double> sums) {
                  return TerScore(TerStats{static_cast<int64_t>(sums[0]), sums[1]});
                }};
  metric.lowerIsBetter = true;
  return metric;
}

StatsMatrix TerStatistics(std::span<const TerStats> sentences) {
  StatsMatrix matrix(sentences.size(), kTerWidth);
  for (size_t i = 0; i < sentences.size(); ++i) {
    std::span<double> row = matrix.Row(i);
    row[0] = static_cast<double>(sentences[i].edits);
    row[1] = sentences[i].referenceLength;
  }
  return matrix;
}

}  // namespace kestar
