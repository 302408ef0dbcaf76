#include "analysis/SeparatingNgrams.h"

#include <algorithm>

namespace kestar {

namespace {

using SentenceCounts = std::unordered_map<std::string, int64_t>;

void CountNgrams(const std::vector<std::string_view>& tokens, int n, SentenceCounts& counts) {
  std::string key;
  for (size_t i = 0; i + static_cast<size_t>(n) <= tokens.size(); ++i) {
    key.assign(tokens[i]);
    for (int k = 1; k < n; ++k) {
      key += ' ';
      key += tokens[i + static_cast<size_t>(k)];
    }
    ++counts[key];
  }
}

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

void AddMatchedNgrams(const SentenceTokens& sentence, int maxN, NgramMatches& matches) {
  // Kept from order to order, so that their buckets are made once.
  SentenceCounts hypothesis;
  SentenceCounts most;
  SentenceCounts counts;
  for (int n = 1; n <= maxN; ++n) {
    hypothesis.clear();
    CountNgrams(sentence.hypothesis, n, hypothesis);
    if (hypothesis.empty()) break;
    most.clear();
    for (const auto& reference : sentence.references) {
      counts.clear();
      CountNgrams(reference, n, counts);
      for (const auto& [ngram, count] : counts) {
        const auto found = hypothesis.find(ngram);
        if (found == hypothesis.end()) continue;
        int64_t& m = most[ngram];
        m = std::max(m, std::min(count, found->second));
      }
    }
    for (const auto& [ngram, count] : most) matches.matched[ngram] += count;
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
