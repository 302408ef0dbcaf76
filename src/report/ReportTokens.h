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
void ScoredTokens(std::string_view text, bool usePunctuation, Tokens& tokens);  // into a reused list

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
// Reused from sentence to sentence, so a run allocates nothing per sentence.
class DerivedSentence {
 public:
  DerivedSentence() = default;
  DerivedSentence(const Tokens& candidate, std::span<const Tokens> references) { Reset(candidate, references); }
  void Reset(const Tokens& candidate, std::span<const Tokens> references);
  // Valid until the next call.
  const std::vector<DerivedCredit>& Order(int n);

 private:
  uint32_t IdOf(std::string_view token);

  std::vector<uint32_t> candidateIds_;  // per token, the same id for the same text
  std::vector<std::vector<uint32_t>> referenceIds_;
  size_t references_ = 0;
  uint32_t distinctTokens_ = 0;
  // Open addressing: texts to ids, the slots in use listed for clearing.
  std::vector<std::pair<std::string_view, uint32_t>> slots_;
  std::vector<uint32_t> used_;
  std::vector<int> table_;                      // slot: index into keys_, -1 free
  std::vector<std::pair<uint64_t, int>> keys_;  // distinct keys and their slots
  std::vector<uint32_t> held_;
  std::vector<DerivedCredit> out_;
};

// Whether tokens [start, start + n) joined by blanks are `text`.
bool NgramIs(const Tokens& tokens, int start, int n, std::string_view text);

// Whether the page can take the text as is: valid UTF-8 (the page shows
// U+FFFD for anything else, which could make two tokens alike).
bool IsValidUtf8(std::string_view text);

}  // namespace kestar
