#include "report/ReportTokens.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/NLPLib.h"

namespace kestar {

Tokens ScoredTokens(std::string_view text, bool usePunctuation) {
  Tokens tokens;
  int punctuation = 0;
  int words = 0;
  TokenizeViews(text, tokens, !usePunctuation, punctuation, words);
  return tokens;
}

namespace {

// The markup the METEOR step writes for these words and chunk states.
std::string MarkupOf(const Tokens& words, std::string_view states) {
  std::string out;
  const size_t count = words.size();
  for (size_t i = 0; i + 1 < count; ++i) {
    switch (states[i]) {
      case 'm':
        out += ' ';
        out.append(words[i]);
        break;
      case 'e':
        out += ' ';
        out.append(words[i]);
        out += ") ";
        break;
      case 'b':
        out += '(';
        out.append(words[i]);
        break;
      case 's':
        out += '(';
        out.append(words[i]);
        out += ") ";
        break;
      default:
        out.append(words[i]);
        out += ' ';
    }
  }
  if (count > 0) {
    const char last = states[count - 1];
    out += last == 's' ? " (" : " ";
    out.append(words[count - 1]);
    if (last == 's' || last == 'e') out += ')';
  }
  return out;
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
  if (fits && word == words.size() && MarkupOf(words, states) == markup) return states;
  return "=" + std::string(markup);
}

DerivedSentence::DerivedSentence(const Tokens& candidate, std::span<const Tokens> references)
    : candidate_(candidate), references_(references) {
  std::unordered_map<std::string_view, uint32_t> ids;
  const auto idsOf = [&ids](const Tokens& tokens) {
    std::vector<uint32_t> out;
    out.reserve(tokens.size());
    for (const std::string_view token : tokens) {
      out.push_back(ids.try_emplace(token, static_cast<uint32_t>(ids.size())).first->second);
    }
    return out;
  };
  candidateIds_ = idsOf(candidate);
  for (const Tokens& reference : references) referenceIds_.push_back(idsOf(reference));
  distinctTokens_ = ids.size();
}

namespace {

// Keys that are equal exactly when the n-grams are: up to four ids of 16 bits
// packed in one number, else the ids themselves.
template <typename Key, typename MakeKey>
std::vector<DerivedCredit> Credits(const std::vector<uint32_t>& candidate,
                                   const std::vector<std::vector<uint32_t>>& references, int n, MakeKey key) {
  const auto size = static_cast<size_t>(n);
  std::vector<DerivedCredit> out;
  if (candidate.size() < size) return out;
  std::vector<std::pair<Key, int>> keys;  // key, start
  for (size_t p = 0; p + size <= candidate.size(); ++p) keys.emplace_back(key(candidate, p), static_cast<int>(p));
  std::sort(keys.begin(), keys.end());
  std::vector<std::pair<Key, DerivedCredit>> distinct;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (k > 0 && keys[k].first == keys[k - 1].first) {
      ++distinct.back().second.count;
    } else {
      distinct.push_back({keys[k].first, DerivedCredit{keys[k].second, 1, 0}});
    }
  }
  std::vector<Key> held;
  for (const std::vector<uint32_t>& reference : references) {
    held.clear();
    for (size_t p = 0; p + size <= reference.size(); ++p) held.push_back(key(reference, p));
    std::sort(held.begin(), held.end());
    for (auto& [k, credit] : distinct) {
      const auto range = std::equal_range(held.begin(), held.end(), k);
      const int count = static_cast<int>(range.second - range.first);
      credit.credit = std::max(credit.credit, std::min(count, credit.count));
    }
  }
  out.reserve(distinct.size());
  for (const auto& entry : distinct) out.push_back(entry.second);
  std::sort(out.begin(), out.end(), [](const DerivedCredit& a, const DerivedCredit& b) { return a.start < b.start; });
  return out;
}

}  // namespace

std::vector<DerivedCredit> DerivedSentence::Order(int n) const {
  if (n <= 0) return {};
  const auto size = static_cast<size_t>(n);
  if (n <= 4 && distinctTokens_ <= 0xFFFF) {
    return Credits<uint64_t>(candidateIds_, referenceIds_, n, [size](const std::vector<uint32_t>& ids, size_t p) {
      uint64_t key = 0;
      for (size_t k = 0; k < size; ++k) key = key << 16 | ids[p + k];
      return key;
    });
  }
  return Credits<std::vector<uint32_t>>(
      candidateIds_, referenceIds_, n, [size](const std::vector<uint32_t>& ids, size_t p) {
        return std::vector<uint32_t>(ids.begin() + static_cast<std::ptrdiff_t>(p),
                                     ids.begin() + static_cast<std::ptrdiff_t>(p + size));
      });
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
