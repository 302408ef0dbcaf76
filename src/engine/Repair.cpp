// Morpheme-level edit distance of words and n-grams, used by oracle repair.
#include <unordered_map>

#include "engine/BLEUMod2.h"

namespace kestar {

int TBLEUMod2::MorphemeDistance(std::string_view word1, std::string_view word2) const {
  if (!RootsEqual(word1, word2)) return kNoDistance;
  // Morpheme table of the two words: a morpheme's code is its position.
  std::unordered_map<std::string_view, int> table;
  std::vector<int> codes1;
  std::vector<int> codes2;
  auto encode = [&](std::string_view word, std::vector<int>& codes) {
    morphemeMatcher_.ForEachMatch(word, [&](std::string_view morpheme) {
      codes.push_back(table.try_emplace(morpheme, static_cast<int>(table.size()) + 1).first->second);
    });
  };
  encode(word1, codes1);
  encode(word2, codes2);
  distanceCalculator_.substitutionCost = 1;
  return distanceCalculator_.Distance(std::span<const int>(codes1), std::span<const int>(codes2));
}

int TBLEUMod2::NgramDistance(std::string_view candidateNgram, std::string_view referenceNgram) const {
  const std::vector<std::string_view> candidateWords = wordMatcher_.Matches(candidateNgram);
  const std::vector<std::string_view> referenceWords = wordMatcher_.Matches(referenceNgram);
  if (candidateWords.size() != referenceWords.size()) return kNoDistance;
  int sum = 0;
  for (size_t k = 0; k < candidateWords.size(); ++k) {
    const int distance = MorphemeDistance(candidateWords[k], referenceWords[k]);
    if (distance == kNoDistance) return kNoDistance;
    sum += distance;
  }
  return sum;
}

}  // namespace kestar
