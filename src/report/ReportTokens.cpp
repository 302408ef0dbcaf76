#include "report/ReportTokens.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/NLPLib.h"

namespace kestar {

Tokens ScoredTokens(std::string_view text, bool usePunctuation) {
  Tokens tokens;
  ScoredTokens(text, usePunctuation, tokens);
  return tokens;
}

void ScoredTokens(std::string_view text, bool usePunctuation, Tokens& tokens) {
  int punctuation = 0;
  int words = 0;
  TokenizeViews(text, tokens, !usePunctuation, punctuation, words);
}

namespace {

// Whether `markup` is what the METEOR step writes for these words and chunk
// states: "(" before a chunk's first word, ")" after its last, one blank
// between words and two around a chunk, compared as it would be written.
bool IsMarkupOf(const Tokens& words, std::string_view states, std::string_view markup) {
  size_t at = 0;
  const auto put = [&](std::string_view piece) {
    if (markup.substr(at, piece.size()) != piece) return false;
    at += piece.size();
    return true;
  };
  const size_t count = words.size();
  for (size_t i = 0; i + 1 < count; ++i) {
    bool fits = true;
    switch (states[i]) {
      case 'm':
        fits = put(" ") && put(words[i]);
        break;
      case 'e':
        fits = put(" ") && put(words[i]) && put(") ");
        break;
      case 'b':
        fits = put("(") && put(words[i]);
        break;
      case 's':
        fits = put("(") && put(words[i]) && put(") ");
        break;
      default:
        fits = put(words[i]) && put(" ");
    }
    if (!fits) return false;
  }
  if (count > 0) {
    const char last = states[count - 1];
    if (!put(last == 's' ? " (" : " ") || !put(words[count - 1])) return false;
    if ((last == 's' || last == 'e') && !put(")")) return false;
  }
  return at == markup.size();
}

}  // namespace

std::string MarkupStates(const Tokens& words, std::string_view markup) {
  if (markup.empty()) return {};
  std::string states;
  size_t word = 0;
  bool inChunk = false;
  bool fits = true;
  size_t start = 0;
  for (size_t i = 0; i <= markup.size() && fits; ++i) {
    if (i < markup.size() && markup[i] != ' ') continue;
    std::string_view piece = markup.substr(start, i - start);
    start = i + 1;
    if (piece.empty()) continue;
    const bool opens = piece.front() == '(';
    if (opens) piece.remove_prefix(1);
    const bool closes = !piece.empty() && piece.back() == ')';
    if (closes) piece.remove_suffix(1);
    if (word >= words.size() || piece != words[word]) fits = false;
    ++word;
    if (opens && closes) {
      states += 's';
    } else if (opens) {
      states += 'b';
      inChunk = true;
    } else if (closes) {
      states += 'e';
      inChunk = false;
    } else {
      states += inChunk ? 'm' : 'u';
    }
  }
  if (fits && word == words.size() && IsMarkupOf(words, states, markup)) return states;
  return "=" + std::string(markup);
}

namespace {

// A quick hash of a short text, eight bytes at a time.
uint64_t TokenHash(std::string_view text) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  uint64_t rest = 0;
  std::memcpy(&rest, text.data() + i, text.size() - i);
  hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

}  // namespace

uint32_t DerivedSentence::IdOf(std::string_view token) {
  const size_t mask = slots_.size() - 1;
  size_t at = static_cast<size_t>(TokenHash(token)) & mask;
  for (;; at = (at + 1) & mask) {
    auto& slot = slots_[at];
    if (slot.second == 0) {
      slot = {token, ++distinctTokens_};
      used_.push_back(static_cast<uint32_t>(at));
      return distinctTokens_;
    }
    if (slot.first == token) return slot.second;
  }
}

void DerivedSentence::Reset(const Tokens& candidate, std::span<const Tokens> references) {
  for (const uint32_t at : used_) slots_[at].second = 0;
  used_.clear();
  distinctTokens_ = 0;
  size_t tokens = candidate.size();
  for (const Tokens& reference : references) tokens += reference.size();
  size_t capacity = 64;
  while (capacity < 2 * tokens) capacity *= 2;
  if (slots_.size() < capacity) slots_.assign(capacity, {std::string_view(), 0});
  candidateIds_.clear();
  for (const std::string_view token : candidate) candidateIds_.push_back(IdOf(token));
  references_ = references.size();
  if (referenceIds_.size() < references_) referenceIds_.resize(references_);
  for (size_t j = 0; j < references_; ++j) {
    referenceIds_[j].clear();
    for (const std::string_view token : references[j]) referenceIds_[j].push_back(IdOf(token));
  }
}

const std::vector<DerivedCredit>& DerivedSentence::Order(int n) {
  out_.clear();
  const auto size = static_cast<size_t>(n);
  if (n <= 0 || candidateIds_.size() < size) return out_;
  // Ids are 1..distinctTokens_: up to four of 16 bits pack into one exact
  // key; longer n-grams are numbered as they come.
  const bool packed = n <= 4 && distinctTokens_ <= 0xFFFF;
  std::vector<std::vector<uint32_t>> wide;
  const auto keyOf = [&](const std::vector<uint32_t>& ids, size_t p) -> uint64_t {
    if (packed) {
      uint64_t key = 0;
      for (size_t k = 0; k < size; ++k) key = key << 16 | ids[p + k];
      return key;
    }
    const std::vector<uint32_t> ngram(ids.begin() + static_cast<std::ptrdiff_t>(p),
                                      ids.begin() + static_cast<std::ptrdiff_t>(p + size));
    const auto found = std::find(wide.begin(), wide.end(), ngram);
    if (found != wide.end()) return static_cast<uint64_t>(found - wide.begin());
    wide.push_back(ngram);
    return wide.size() - 1;
  };
  // Distinct candidate n-grams in order of first appearance, through an
  // open-addressing table of their keys (cleared slot by slot).
  size_t capacity = 64;
  while (capacity < 2 * candidateIds_.size()) capacity *= 2;
  if (table_.size() < capacity) table_.assign(capacity, -1);
  const size_t mask = capacity - 1;
  const auto slotOf = [&](uint64_t key) {
    size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
    while (table_[at] >= 0 && keys_[static_cast<size_t>(table_[at])].first != key) at = (at + 1) & mask;
    return at;
  };
  keys_.clear();
  out_.clear();
  for (size_t p = 0; p + size <= candidateIds_.size(); ++p) {
    const uint64_t key = keyOf(candidateIds_, p);
    const size_t at = slotOf(key);
    if (table_[at] >= 0) {
      ++out_[static_cast<size_t>(table_[at])].count;
      continue;
    }
    table_[at] = static_cast<int>(keys_.size());
    keys_.emplace_back(key, static_cast<int>(at));
    out_.push_back(DerivedCredit{static_cast<int>(p), 1, 0});
  }
  held_.resize(out_.size());
  for (size_t j = 0; j < references_; ++j) {
    const std::vector<uint32_t>& reference = referenceIds_[j];
    std::fill(held_.begin(), held_.end(), 0);
    for (size_t p = 0; p + size <= reference.size(); ++p) {
      const int found = table_[slotOf(keyOf(reference, p))];
      if (found >= 0) ++held_[static_cast<size_t>(found)];
    }
    for (size_t k = 0; k < out_.size(); ++k) {
      DerivedCredit& credit = out_[k];
      credit.credit = std::max(credit.credit, std::min(static_cast<int>(held_[k]), credit.count));
    }
  }
  for (const auto& entry : keys_) table_[static_cast<size_t>(entry.second)] = -1;
  return out_;
}

bool NgramIs(const Tokens& tokens, int start, int n, std::string_view text) {
  for (int k = start; k < start + n; ++k) {
    if (k < 0 || static_cast<size_t>(k) >= tokens.size()) return false;
    if (k > start) {
      if (text.empty() || text.front() != ' ') return false;
      text.remove_prefix(1);
    }
    const std::string_view token = tokens[static_cast<size_t>(k)];
    if (text.substr(0, token.size()) != token) return false;
    text.remove_prefix(token.size());
  }
  return text.empty();
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= text.size()) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07u;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = code << 6 | (next & 0x3Fu);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace kestar
