// Buckets: where in the corpus a system does well, from the figures of each
// sentence and the tokens as scored.
//
// Sentence scores are grouped by the sentence's closest reference length.
// Words are grouped by how often they occur in a frequency source (the
// references, or a text corpus), and each group gets a precision, a recall
// and an F-measure, as the field's analysis tools compute them:
//   precision = matched hypothesis words / hypothesis words of the bucket,
//   recall    = matched reference words / reference words of the bucket,
//   F         = 2PR / (P + R)  (0 when P + R is 0; NaN without words).
// Words match within their sentence by clipped counts: of a word w that the
// hypothesis holds h times, min(h, max_j r_j) occurrences are matched, r_j its
// count in reference j; of reference j's r_j occurrences, min(r_j, h) are.
// Every reference counts its own words, so with several references recall
// is over all of them. All of a word's occurrences fall into one bucket.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/RunResult.h"

namespace kestar {

// The upper bounds of the default reference-length buckets: 1–10, 11–20, …, 51–60 and 61+.
inline const std::vector<int> kDefaultLengthBounds{10, 20, 30, 40, 50, 60};

struct LengthBucket {
  int low = 0;                         // shortest reference length of the bucket
  int high = -1;                       // longest; -1: no bound
  int64_t sentences = 0;               // sentences whose closest reference length is in low..high
  double meanScore = RunResult::kNaN;  // mean sentence score; NaN without sentences
};

// The buckets of ascending `bounds` (each > 0): 1..b1, b1+1..b2, …, and above the last;
// a bucket 0 first when some sentence has an empty reference. Throws
// std::invalid_argument for bounds not ascending or not positive.
std::vector<LengthBucket> SentenceScoresByLength(std::span<const double> scores,
                                                 std::span<const int32_t> referenceLengths,
                                                 std::span<const int> bounds);

// Parses "10,20,30": ascending positive integers; throws std::invalid_argument otherwise.
std::vector<int> ParseLengthBounds(std::string_view text);

// How often each word occurs in a frequency source.
class WordFrequencies {
 public:
  void Add(std::string_view word) { ++counts_[std::string(word)]; }
  int64_t Of(std::string_view word) const;
  size_t size() const { return counts_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, int64_t, Hash, std::equal_to<>> counts_;
};

struct FrequencyBucket {
  int64_t low = 0;   // lowest frequency of the bucket
  int64_t high = 0;  // highest; -1: no bound
  int64_t hypothesisWords = 0;
  int64_t matchedHypothesisWords = 0;
  int64_t referenceWords = 0;
  int64_t matchedReferenceWords = 0;
  double precision = RunResult::kNaN;  // NaN without hypothesis words
  double recall = RunResult::kNaN;     // NaN without reference words
  double fMeasure = RunResult::kNaN;   // NaN when either is NaN
};

// The frequency buckets: 0 (never seen), 1, 2, 3–4, 5–9, 10–99, 100–999, 1000+.
std::vector<FrequencyBucket> EmptyFrequencyBuckets();

// One sentence's tokens: the hypothesis and each reference's.
struct SentenceTokens {
  std::vector<std::string_view> hypothesis;
  std::span<const std::vector<std::string_view>> references;  // one per reference
};

// Adds a sentence's words to `buckets` (from EmptyFrequencyBuckets) by the
// clipped-count rule above; `key` maps a token to the word counted (itself,
// or its root), `frequencies` are of those words.
void AddSentenceWords(const SentenceTokens& sentence, const WordFrequencies& frequencies,
                      std::string_view (*key)(std::string_view), std::vector<FrequencyBucket>& buckets);
// Sets precision, recall and F of every bucket from its counts.
void FinishFrequencyBuckets(std::vector<FrequencyBucket>& buckets);

// A token as itself (the surface word).
std::string_view SurfaceWord(std::string_view token);

}  // namespace kestar
