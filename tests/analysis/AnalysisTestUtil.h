// Sentence statistics of plain BLEU computed in the tests from text, so that
// the analysis can be held against outside figures before any scorer records
// them: clipped n-gram matches of whitespace-split tokens, one reference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "core/RunResult.h"
#include "platform/TextFile.h"

namespace kestar::test {

// Sentence statistics from their figures: matches and candidate n-grams of
// orders 1, 2, ..., candidate and reference length.
inline SentenceStats StatsOf(std::vector<double> matches, std::vector<int32_t> ngrams, int32_t c, int32_t r) {
  SentenceStats s;
  for (size_t k = 0; k < matches.size(); ++k) s.matches[k + 1] = matches[k];
  for (size_t k = 0; k < ngrams.size(); ++k) s.candidateNgrams[k + 1] = ngrams[k];
  s.candidateLength = c;
  s.referenceLength = r;
  return s;
}

enum class Blanks {
  kSpaceTab,  // the scorer's token delimiters
  kUnicode,   // every blank of Python's str.split, as the peer tool splits
};

// The byte length of the blank code point starting at `text[i]`, 0 when none.
inline size_t BlankAt(std::string_view text, size_t i, Blanks blanks) {
  const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned c = byte(i);
  if (c == ' ' || c == '\t') return 1;
  if (blanks == Blanks::kSpaceTab) return 0;
  if ((c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
  if (c == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;
  if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    const unsigned d = byte(i + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;  // U+2000..200A, 2028, 2029, 202F
  }
  if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

inline std::vector<std::string> SplitTokens(std::string_view line, Blanks blanks) {
  std::vector<std::string> tokens;
  std::string current;
  for (size_t i = 0; i < line.size();) {
    if (const size_t blank = BlankAt(line, i, blanks)) {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
      i += blank;
    } else {
      current += line[i++];
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

inline std::unordered_map<std::string, int> CountNgrams(const std::vector<std::string>& tokens, size_t n) {
  std::unordered_map<std::string, int> counts;
  for (size_t i = 0; i + n <= tokens.size(); ++i) {
    std::string key = tokens[i];
    for (size_t k = 1; k < n; ++k) key += ' ' + tokens[i + k];
    ++counts[key];
  }
  return counts;
}

inline SentenceStats BleuStats(const std::vector<std::string>& candidate, const std::vector<std::string>& reference,
                               int maxN = 4) {
  SentenceStats stats;
  stats.candidateLength = static_cast<int32_t>(candidate.size());
  stats.referenceLength = static_cast<int32_t>(reference.size());
  for (int n = 1; n <= maxN; ++n) {
    const auto order = static_cast<size_t>(n);
    stats.candidateNgrams[n] = candidate.size() >= order ? static_cast<int32_t>(candidate.size() - order + 1) : 0;
    const auto referenceCounts = CountNgrams(reference, order);
    int matched = 0;
    for (const auto& [ngram, count] : CountNgrams(candidate, order)) {
      const auto found = referenceCounts.find(ngram);
      if (found != referenceCounts.end()) matched += std::min(count, found->second);
    }
    stats.matches[n] = matched;
  }
  return stats;
}

inline SentenceStats BleuStats(std::string_view candidate, std::string_view reference, Blanks blanks, int maxN = 4) {
  return BleuStats(SplitTokens(candidate, blanks), SplitTokens(reference, blanks), maxN);
}

// Statistics of every line of two files of equal length.
inline std::vector<SentenceStats> FileStats(const std::string& candidateFile, const std::string& referenceFile,
                                            Blanks blanks, int maxN = 4) {
  const std::vector<std::string> candidate = ReadTextLines(candidateFile);
  const std::vector<std::string> reference = ReadTextLines(referenceFile);
  EXPECT_EQ(candidate.size(), reference.size()) << candidateFile;
  std::vector<SentenceStats> stats;
  for (size_t i = 0; i < candidate.size() && i < reference.size(); ++i) {
    stats.push_back(BleuStats(candidate[i], reference[i], blanks, maxN));
  }
  return stats;
}

inline std::string SharedData(std::string_view relative) {
  return (std::filesystem::path(KESTAR_SHARED_DATA) / relative).string();
}
inline bool HaveSharedData() { return std::filesystem::exists(SharedData("peer-figures/significance.json")); }

}  // namespace kestar::test
