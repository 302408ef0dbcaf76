#include "analysis/Buckets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kestar {

std::vector<LengthBucket> SentenceScoresByLength(std::span<const double> scores,
                                                 std::span<const int32_t> referenceLengths,
                                                 std::span<const int> bounds) {
  if (scores.size() != referenceLengths.size()) throw std::invalid_argument("a score per sentence is needed");
  for (size_t b = 0; b < bounds.size(); ++b) {
    if (bounds[b] <= 0 || (b && bounds[b] <= bounds[b - 1]))
      throw std::invalid_argument("length buckets must be ascending positive lengths");
  }
  std::vector<LengthBucket> buckets;
  const bool anyEmpty = std::find(referenceLengths.begin(), referenceLengths.end(), 0) != referenceLengths.end();
  if (anyEmpty) buckets.push_back({0, 0});
  int low = 1;
  for (const int bound : bounds) {
    buckets.push_back({low, bound});
    low = bound + 1;
  }
  buckets.push_back({low, -1});
  std::vector<double> sums(buckets.size());
  for (size_t i = 0; i < scores.size(); ++i) {
    const int length = referenceLengths[i];
    size_t b = 0;
    while (buckets[b].high >= 0 && length > buckets[b].high) ++b;
    ++buckets[b].sentences;
    sums[b] += scores[i];  // in sentence order, so the means do not depend on the jobs
  }
  for (size_t b = 0; b < buckets.size(); ++b) {
    if (buckets[b].sentences) buckets[b].meanScore = sums[b] / static_cast<double>(buckets[b].sentences);
  }
  return buckets;
}

std::vector<int> ParseLengthBounds(std::string_view text) {
  std::vector<int> bounds;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value <= 0 ||
        (!bounds.empty() && value <= bounds.back()))
      throw std::invalid_argument("length buckets must be ascending positive lengths, e.g. 10,20,30");
    bounds.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    if (text.empty()) throw std::invalid_argument("length buckets must be ascending positive lengths, e.g. 10,20,30");
  }
  if (bounds.empty()) throw std::invalid_argument("length buckets must be ascending positive lengths, e.g. 10,20,30");
  return bounds;
}

int64_t WordFrequencies::Of(std::string_view word) const {
  const auto found = counts_.find(word);
  return found == counts_.end() ? 0 : found->second;
}

std::vector<FrequencyBucket> EmptyFrequencyBuckets() {
  return {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 9}, {10, 99}, {100, 999}, {1000, -1}};
}

namespace {

size_t BucketOf(const std::vector<FrequencyBucket>& buckets, int64_t frequency) {
  size_t b = 0;
  while (buckets[b].high >= 0 && frequency > buckets[b].high) ++b;
  return b;
}

// A sentence's words and their counts, sorted (so a long line costs n log n).
struct Counts {
  std::vector<std::string_view> words;
  std::vector<int64_t> counts;
  int64_t Of(std::string_view word) const {
    const auto at = std::lower_bound(words.begin(), words.end(), word);
    return at == words.end() || *at != word ? 0 : counts[static_cast<size_t>(at - words.begin())];
  }
};

Counts CountsOf(const std::vector<std::string_view>& tokens, std::string_view (*key)(std::string_view)) {
  std::vector<std::string_view> sorted;
  sorted.reserve(tokens.size());
  for (const std::string_view token : tokens) sorted.push_back(key(token));
  std::sort(sorted.begin(), sorted.end());
  Counts counts;
  for (const std::string_view word : sorted) {
    if (!counts.words.empty() && counts.words.back() == word) {
      ++counts.counts.back();
    } else {
      counts.words.push_back(word);
      counts.counts.push_back(1);
    }
  }
  return counts;
}

}  // namespace

void AddSentenceWords(const SentenceTokens& sentence, const WordFrequencies& frequencies,
                      std::string_view (*key)(std::string_view), std::vector<FrequencyBucket>& buckets) {
  const Counts hypothesis = CountsOf(sentence.hypothesis, key);
  std::vector<Counts> references;
  references.reserve(sentence.references.size());
  for (const auto& reference : sentence.references) references.push_back(CountsOf(reference, key));
  for (size_t w = 0; w < hypothesis.words.size(); ++w) {
    int64_t most = 0;
    for (const Counts& reference : references) most = std::max(most, reference.Of(hypothesis.words[w]));
    FrequencyBucket& bucket = buckets[BucketOf(buckets, frequencies.Of(hypothesis.words[w]))];
    bucket.hypothesisWords += hypothesis.counts[w];
    bucket.matchedHypothesisWords += std::min(hypothesis.counts[w], most);
  }
  for (const Counts& reference : references) {
    for (size_t w = 0; w < reference.words.size(); ++w) {
      FrequencyBucket& bucket = buckets[BucketOf(buckets, frequencies.Of(reference.words[w]))];
      bucket.referenceWords += reference.counts[w];
      bucket.matchedReferenceWords += std::min(reference.counts[w], hypothesis.Of(reference.words[w]));
    }
  }
}

void FinishFrequencyBuckets(std::vector<FrequencyBucket>& buckets) {
  for (FrequencyBucket& b : buckets) {
    b.precision =
        b.hypothesisWords ? static_cast<double>(b.matchedHypothesisWords) / b.hypothesisWords : RunResult::kNaN;
    b.recall = b.referenceWords ? static_cast<double>(b.matchedReferenceWords) / b.referenceWords : RunResult::kNaN;
    const double sum = b.precision + b.recall;
    b.fMeasure = std::isnan(sum) ? RunResult::kNaN : sum == 0 ? 0 : 2 * b.precision * b.recall / sum;
  }
}

std::string_view SurfaceWord(std::string_view token) { return token; }

}  // namespace kestar
