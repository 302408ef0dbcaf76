// The tokens of a sentence as the scorer and the page see them, and what
// the page works out from them alone: the METEOR chunk states of a markup
// and the credits of a full-match-only order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

using Tokens = std::vector<std::string_view>;

// The tokens the scorer saw, as views into text: blank- and tab-separated,
// edges trimmed, punctuation tokens dropped unless usePunctuation.
Tokens ScoredTokens(std::string_view text, bool usePunctuation);

// One state letter per word (u unaligned, s a chunk of one word, b, m, e the
// first, a middle and the last word of a longer chunk) when the markup is
// exactly what the METEOR step writes for these words; otherwise "=" and the
// markup as it stands. Empty for an empty markup.
std::string MarkupStates(const Tokens& words, std::string_view markup);

// The credits of a sentence's orders when only identical reference n-grams
// earn credit: per distinct candidate n-gram, in order of first appearance,
// its count clipped to the most any one reference holds (0: no match).
struct DerivedCredit {
  int start = 0;  // token of its first occurrence in the candidate
  int count = 0;  // occurrences in the candidate
  int credit = 0;
};
class DerivedSentence {
 public:
  DerivedSentence(const Tokens& candidate, std::span<const Tokens> references);
  std::vector<DerivedCredit> Order(int n) const;

 private:
  const Tokens& candidate_;
  std::span<const Tokens> references_;
  std::vector<uint32_t> candidateIds_;  // per token, the same id for the same text
  std::vector<std::vector<uint32_t>> referenceIds_;
  size_t distinctTokens_ = 0;
};

// Whether tokens [start, start + n) joined by blanks are `text`.
bool NgramIs(const Tokens& tokens, int start, int n, std::string_view text);

// Whether the page can take the text as is: valid UTF-8 (the page shows
// U+FFFD for anything else, which could make two tokens alike).
bool IsValidUtf8(std::string_view text);

}  // namespace kestar
