// Per-sentence working state of TBLEUMod2: every distinct word of the
// sentence (candidate tokens, reference tokens, words of n-grams) gets an id,
// its root and morpheme codes are found once, and word credits and word
// distances are memoized by id pair. All views point into strings that stay
// put for the sentence (token lists and n-gram tables).
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/BLEUMod.h"
#include "core/NLPLib.h"
#include "engine/BLEUMod2.h"
#include "engine/PairCache.h"

namespace kestar {

struct TBLEUMod2::Alignment {
  int chunks = 0;
  int matches = 0;
  int candidateWords = 0;
  int referenceWords = 0;
  std::string candidateMarkup;
  std::string referenceMarkup;
};

struct TBLEUMod2::Sentence {
  struct Word {
    std::string_view text;
    std::string_view root;
    std::vector<int> morphemes;  // sentence-wide morpheme codes, in order
    bool morphemesFound = false;
  };

  void Clear() {
    words.clear();
    wordIds.clear();
    morphemeIds.clear();
    credits.Clear();
    distances.Clear();
    for (int n = 1; n <= kMaxOrder; ++n) {
      referenceNgramWordsFound[n].clear();
    }
    for (int n = 1; n <= kMaxOrder; ++n) {
      candidateNgrams[n].clear();
      candidateNgramWordCount[n] = 0;
    }
    referenceTokensFound.clear();
  }

  int Intern(std::string_view text) {
    const auto [it, added] = wordIds.try_emplace(text, static_cast<int>(words.size()));
    if (added) words.push_back(Word{text, RootOf(text), {}, false});
    return it->second;
  }

  void Intern(const StringList& tokens, std::vector<int>& ids) {
    ids.clear();
    for (const std::string& token : tokens) ids.push_back(Intern(token));
  }

  int InternMorpheme(std::string_view morpheme) {
    return morphemeIds.try_emplace(morpheme, static_cast<int>(morphemeIds.size()) + 1).first->second;
  }

  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using ViewMap = std::unordered_map<std::string_view, int, ViewHash, std::equal_to<>>;

  std::vector<Word> words;
  ViewMap wordIds;
  ViewMap morphemeIds;
  PairCache<double> credits;  // WordScore of (candidate word, reference word)
  PairCache<int> distances;   // MorphemeDistance of (candidate word, reference word)

  // The candidate sentence.
  StringList candidateTokens;
  std::vector<int> candidateTokenIds;
  // Distinct n-grams of each order, kept for the whole sentence because words
  // point into their keys. The inner vectors are reused between sentences.
  PerOrder<NgramTable> candidateNgrams;
  PerOrder<std::vector<std::vector<int>>> candidateNgramWords;  // word ids of each n-gram
  PerOrder<int> candidateNgramWordCount{};                      // entries in use
  std::vector<double> counts;   // occurrences of each distinct n-gram of the current order
  std::vector<double> nCredits; // credit of each distinct n-gram of the current order

  // Word ids of each reference n-gram, found when first needed.
  PerOrder<std::vector<std::vector<int>>> referenceNgramWords;
  PerOrder<std::vector<char>> referenceNgramWordsFound;

  // Reference token lists for the METEOR alignments, made when first needed;
  // the lists are reused between sentences.
  std::vector<StringList> referenceTokens;
  std::vector<std::vector<int>> referenceTokenIds;
  std::vector<char> referenceTokensFound;

  Alignment firstAlignment;  // with the first reference, made for the log
};


}  // namespace kestar
