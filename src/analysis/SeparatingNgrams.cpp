#include "analysis/SeparatingNgrams.h"

#include <algorithm>

namespace kestar {

namespace {

// A sentence's n-grams of one order as texts (tokens joined by one space),
// sorted, each once with its count. The texts live in one buffer kept from
// sentence to sentence, so a sentence costs no allocation per n-gram.
struct SortedNgrams {
  std::string arena;
  std::vector<size_t> ends;
  std::vector<std::string_view> all;
  std::vector<std::string_view> texts;
  std::vector<int64_t> counts;

  void Build(const std::vector<std::string_view>& tokens, int n) {
    arena.clear();
    ends.clear();
    all.clear();
    texts.clear();
    counts.clear();
    const auto order = static_cast<size_t>(n);
    for (size_t i = 0; i + order <= tokens.size(); ++i) {
      for (size_t k = 0; k < order; ++k) {
        if (k) arena += ' ';
        arena += tokens[i + k];
      }
      ends.push_back(arena.size());
    }
    size_t start = 0;
    for (const size_t end : ends) {  // views once the buffer no longer moves
      all.emplace_back(arena.data() + start, end - start);
      start = end;
    }
    std::sort(all.begin(), all.end());
    for (const std::string_view text : all) {
      if (!texts.empty() && texts.back() == text) {
        ++counts.back();
      } else {
        texts.push_back(text);
        counts.push_back(1);
      }
    }
  }
};

// Best first: the higher ratio, then the higher total, then the text.
bool Ranked(const SeparatingNgram& a, const SeparatingNgram& b) {
  if (a.ratio != b.ratio) return a.ratio > b.ratio;
  const int64_t totalA = a.systemMatches + a.baselineMatches;
  const int64_t totalB = b.systemMatches + b.baselineMatches;
  if (totalA != totalB) return totalA > totalB;
  return a.ngram < b.ngram;
}

int OrderOf(const std::string& ngram) { return 1 + static_cast<int>(std::count(ngram.begin(), ngram.end(), ' ')); }

}  // namespace

void AddMatchedNgramsOfOrder(const SentenceTokens& sentence, int n, NgramMatches& matches) {
  // Scratch kept per thread from sentence to sentence.
  thread_local SortedNgrams hypothesis;
  thread_local SortedNgrams reference;
  thread_local std::vector<int64_t> most;
  hypothesis.Build(sentence.hypothesis, n);
  if (hypothesis.texts.empty()) return;
  most.assign(hypothesis.texts.size(), 0);
  for (const auto& tokens : sentence.references) {
    reference.Build(tokens, n);
    // Both sorted: one walk finds the n-grams they share.
    size_t h = 0;
    size_t r = 0;
    while (h < hypothesis.texts.size() && r < reference.texts.size()) {
      const int order = hypothesis.texts[h].compare(reference.texts[r]);
      if (order < 0) {
        ++h;
      } else if (order > 0) {
        ++r;
      } else {
        most[h] = std::max(most[h], std::min(reference.counts[r], hypothesis.counts[h]));
        ++h;
        ++r;
      }
    }
  }
  for (size_t h = 0; h < most.size(); ++h) {
    if (most[h] == 0) continue;
    const auto found = matches.matched.find(hypothesis.texts[h]);
    if (found != matches.matched.end()) {
      found->second += most[h];
    } else {
      matches.matched.emplace(std::string(hypothesis.texts[h]), most[h]);
    }
  }
}

void AddMatchedNgrams(const SentenceTokens& sentence, int maxN, NgramMatches& matches) {
  for (int n = 1; n <= maxN && static_cast<size_t>(n) <= sentence.hypothesis.size(); ++n) {
    AddMatchedNgramsOfOrder(sentence, n, matches);
  }
}

SeparatingNgrams SeparateSystems(const NgramMatches& baseline, const NgramMatches& system) {
  SeparatingNgrams result;
  const auto add = [&](const std::string& ngram, int64_t s, int64_t b) {
    if (s == b) return;
    SeparatingNgram entry{ngram, OrderOf(ngram), s, b, 0};
    if (s > b) {
      entry.ratio = static_cast<double>(s + 1) / static_cast<double>(b + 1);
      result.systemWins.push_back(std::move(entry));
    } else {
      entry.ratio = static_cast<double>(b + 1) / static_cast<double>(s + 1);
      result.baselineWins.push_back(std::move(entry));
    }
  };
  for (const auto& [ngram, s] : system.matched) {
    const auto found = baseline.matched.find(ngram);
    add(ngram, s, found == baseline.matched.end() ? 0 : found->second);
  }
  for (const auto& [ngram, b] : baseline.matched) {
    if (!system.matched.contains(ngram)) add(ngram, 0, b);
  }
  std::sort(result.systemWins.begin(), result.systemWins.end(), Ranked);
  std::sort(result.baselineWins.begin(), result.baselineWins.end(), Ranked);
  return result;
}

}  // namespace kestar
