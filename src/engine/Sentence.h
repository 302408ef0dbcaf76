// Per-sentence working state of TBLEUMod2. Every distinct word of the
// sentence (candidate tokens, reference tokens, words of n-grams) gets an id;
// its root and morpheme codes are found once, and word credits and word
// distances are memoized by id pair. Word views point into the token lists or
// into ownedWords, which stay put for the whole sentence.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/BLEUMod.h"
#include "core/NLPLib.h"
#include "core/NgramIds.h"
#include "core/SlotIndex.h"
#include "engine/BLEUMod2.h"
#include "engine/PairCache.h"

namespace kestar {

// A memo of a value per (word id, word id): a dense square for the ids known
// when it is first used, a hash map beyond.
template <typename Value>
class WordPairMemo {
 public:
  static constexpr size_t kMaxDense = 1024;

  void Clear() {
    dimension_ = 0;
    started_ = false;
    overflow_.Clear();
  }
  // Fixes the dense part to ids below `dimension`; later ids go to the map.
  void Start(size_t dimension) {
    dimension_ = std::min(dimension, kMaxDense);
    dense_.assign(dimension_ * dimension_, Unknown());
    started_ = true;
  }
  bool started() const { return started_; }

  const Value* Find(int a, int b) const {
    if (Dense(a, b)) {
      const Value& value = dense_[static_cast<size_t>(a) * dimension_ + static_cast<size_t>(b)];
      return IsUnknown(value) ? nullptr : &value;
    }
    return overflow_.Find(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  }
  void Insert(int a, int b, Value value) {
    if (Dense(a, b)) {
      dense_[static_cast<size_t>(a) * dimension_ + static_cast<size_t>(b)] = value;
    } else {
      overflow_.Insert(static_cast<uint32_t>(a), static_cast<uint32_t>(b), value);
    }
  }

 private:
  bool Dense(int a, int b) const { return static_cast<size_t>(a) < dimension_ && static_cast<size_t>(b) < dimension_; }
  static Value Unknown() {
    if constexpr (std::is_floating_point_v<Value>) {
      return std::numeric_limits<Value>::quiet_NaN();
    } else {
      return -1;
    }
  }
  static bool IsUnknown(const Value& value) {
    if constexpr (std::is_floating_point_v<Value>) {
      return std::isnan(value);
    } else {
      return value == -1;
    }
  }

  std::vector<Value> dense_;
  size_t dimension_ = 0;
  bool started_ = false;
  PairCache<Value> overflow_;
};

// Word ids of each n-gram of a table, in slot order.
class NgramWords {
 public:
  void Clear() {
    ids_.clear();
    start_.assign(1, 0);
  }
  int size() const { return static_cast<int>(start_.size()) - 1; }
  void Add(std::span<const int> ids) {
    ids_.insert(ids_.end(), ids.begin(), ids.end());
    start_.push_back(static_cast<int>(ids_.size()));
  }
  std::span<const int> operator[](int slot) const {
    const auto begin = static_cast<size_t>(start_[static_cast<size_t>(slot)]);
    const auto end = static_cast<size_t>(start_[static_cast<size_t>(slot) + 1]);
    return std::span<const int>(ids_).subspan(begin, end - begin);
  }

 private:
  std::vector<int> ids_;
  std::vector<int> start_ = std::vector<int>(1, 0);
};

// Reference n-gram slots of one sequence of roots, with the most each can
// still give, min(1, remaining count), in a tree of maxima: the earliest slot
// of the highest value is found in log time, and kept up as credit is taken.
class RootGroup {
 public:
  std::vector<int> slots;  // ascending

  bool built() const { return leaves_ != 0; }
  void Build(const std::vector<double>& remaining) {
    leaves_ = 1;
    while (leaves_ < slots.size()) leaves_ *= 2;
    tree_.assign(2 * leaves_, -1.0);
    for (size_t k = 0; k < slots.size(); ++k) tree_[leaves_ + k] = Value(remaining, k);
    for (size_t node = leaves_ - 1; node >= 1; --node) tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
  }
  // The place in `slots` of the earliest slot with the highest value, and that value.
  std::pair<size_t, double> Best() const {
    size_t node = 1;
    while (node < leaves_) node = tree_[2 * node] >= tree_[node] ? 2 * node : 2 * node + 1;
    return {node - leaves_, tree_[1]};
  }
  void Update(const std::vector<double>& remaining, size_t k) {
    size_t node = leaves_ + k;
    tree_[node] = Value(remaining, k);
    for (node /= 2; node >= 1; node /= 2) tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
  }

 private:
  double Value(const std::vector<double>& remaining, size_t k) const {
    return std::min(1.0, remaining[static_cast<size_t>(slots[k])]);
  }
  std::vector<double> tree_;
  size_t leaves_ = 0;
};

struct TBLEUMod2::Alignment {
  int chunks = 0;
  int matches = 0;           // aligned candidate words
  int referenceMatches = 0;  // aligned reference words
  int candidateWords = 0;
  int referenceWords = 0;
  std::string candidateMarkup;
  std::string referenceMarkup;
};

// The states SuffixScore may pass through on one side, as keys; overflow:
// too many to list, so the suffix is matched by comparing.
struct TBLEUMod2::Reach {
  std::vector<uint64_t> keys;  // each once, in no order
  bool overflow = false;
};

struct TBLEUMod2::SuffixCredit {
  double credit = 0;
  int rules = -1;  // index into rules, -1: none
};

// Values by 64-bit keys: (key, value) pairs sorted, with a directory by the
// keys' top bits, so that a look-up reads about one slot.
class SortedKeyIndex {
 public:
  std::vector<std::pair<uint64_t, int>> entries;  // filled, then Build

  // Sorted by the directory's top bits first (counted and placed), then
  // each slot's few entries on their own: the order of std::sort.
  void Build() {
    int bits = 1;
    while (bits < 30 && (size_t{1} << bits) < entries.size()) ++bits;
    shift_ = 64 - bits;
    const size_t slots = size_t{1} << bits;
    directory_.assign(slots + 1, 0);
    for (const auto& entry : entries) ++directory_[(entry.first >> shift_) + 1];
    for (size_t slot = 1; slot <= slots; ++slot) directory_[slot] += directory_[slot - 1];
    {
      // directory_[slot] walks to the slot's end while placing, then moves back one.
      std::vector<std::pair<uint64_t, int>> placed(entries.size());
      for (const auto& entry : entries) placed[directory_[entry.first >> shift_]++] = entry;
      entries.swap(placed);
    }
    for (size_t slot = slots; slot > 0; --slot) directory_[slot] = directory_[slot - 1];
    directory_[0] = 0;
    for (size_t slot = 0; slot < slots; ++slot) {
      const auto first = entries.begin() + directory_[slot];
      const auto last = entries.begin() + directory_[slot + 1];
      if (last - first < 2) continue;
      if (last - first > 16) {
        std::sort(first, last);
        continue;
      }
      for (auto at = first + 1; at != last; ++at) {
        const auto entry = *at;
        auto to = at;
        for (; to != first && entry < *(to - 1); --to) *to = *(to - 1);
        *to = entry;
      }
    }
  }
  // The entries of `key`: they lie side by side, values ascending. A long
  // run of one key is passed over by galloping, not entry by entry.
  std::span<const std::pair<uint64_t, int>> Range(uint64_t key) const {
    if (directory_.empty()) return {};
    const size_t slot = key >> shift_;
    const uint32_t end = directory_[slot + 1];
    const uint32_t at = PassOver(directory_[slot], end, [key](uint64_t k) { return k < key; });
    if (at == end || entries[at].first != key) return {};
    const uint32_t last = PassOver(at, end, [key](uint64_t k) { return k == key; });
    return std::span<const std::pair<uint64_t, int>>(entries).subspan(at, last - at);
  }
  // Asks for the directory place of `key`, then (once that is near) for its first entries.
  void Prefetch(uint64_t key) const {
    if (!directory_.empty()) __builtin_prefetch(&directory_[key >> shift_]);
  }
  void PrefetchEntries(uint64_t key) const {
    if (!directory_.empty()) __builtin_prefetch(entries.data() + directory_[key >> shift_]);
  }
  template <typename Visit>
  void ForEach(uint64_t key, Visit&& visit) const {
    if (directory_.empty()) return;
    const size_t slot = key >> shift_;
    for (uint32_t at = directory_[slot]; at < directory_[slot + 1]; ++at) {
      if (entries[at].first == key) visit(entries[at].second);
    }
  }
  static uint64_t Mix(uint64_t a, uint64_t b) {
    uint64_t x = a ^ (b * 0x9E3779B97F4A7C15ULL);
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ULL;
    return x ^ (x >> 29);
  }

 private:
  // The first place in [at, end) where before(key) fails; it holds for a prefix.
  template <typename Before>
  uint32_t PassOver(uint32_t at, uint32_t end, Before&& before) const {
    if (at == end || !before(entries[at].first)) return at;
    size_t low = at;  // before holds here
    size_t step = 1;
    size_t high = low + step;
    while (high < end && before(entries[high].first)) {
      low = high;
      step *= 2;
      high = low + step;
    }
    high = std::min<size_t>(high, end);
    while (low + 1 < high) {  // before holds at low, fails at high (or high is end)
      const size_t middle = low + (high - low) / 2;
      (before(entries[middle].first) ? low : high) = middle;
    }
    return static_cast<uint32_t>(high);
  }

  std::vector<uint32_t> directory_;  // first entry of each top-bits value, and the end
  int shift_ = 63;
};

// Words by 64-bit keys, counted and then placed: a directory by the key's
// top bits and, in each slot, entries of the key's low 32 bits and the word.
// Keys that share both are taken for one another: for the reference words by
// the keys of their reach, a word met so is only tried, not credited.
class WordsByKey {
 public:
  // First Count every key, then Place each, then Finish. About four
  // entries a slot: the directory stays small, a slot's entries share a line.
  void Start(size_t count) {
    int bits = 1;
    while (bits < 31 && (size_t{1} << (bits + 2)) < count) ++bits;
    shift_ = 64 - bits;
    directory_.assign((size_t{1} << bits) + 1, 0);
    entries_.resize(count);
  }
  void Count(uint64_t key) { ++directory_[(key >> shift_) + 1]; }
  // Asks for what Count or Place of `key` writes (while placing, the
  // directory slot only: the entry's place is known once it has come).
  void PrefetchPlace(uint64_t key) const { __builtin_prefetch(&directory_[(key >> shift_) + (placing_ ? 0 : 1)], 1); }
  void Place(uint64_t key, int word) {
    if (!placing_) {
      for (size_t slot = 1; slot < directory_.size(); ++slot) directory_[slot] += directory_[slot - 1];
      placing_ = true;
    }
    // directory_[slot] walks to the slot's end while placing; Finish moves it back.
    entries_[directory_[key >> shift_]++] = (key << 32) | static_cast<uint32_t>(word);
  }
  void Finish() {
    if (!placing_) return;
    for (size_t slot = directory_.size() - 1; slot > 0; --slot) directory_[slot] = directory_[slot - 1];
    directory_[0] = 0;
  }
  // Asks ahead for what ForEach(key) reads: its directory slot, then (once
  // that has come) the entries it points to.
  void PrefetchSlot(uint64_t key) const {
    if (!directory_.empty()) __builtin_prefetch(&directory_[key >> shift_]);
  }
  void PrefetchEntries(uint64_t key) const {
    if (!entries_.empty())
      __builtin_prefetch(&entries_[std::min<size_t>(directory_[key >> shift_], entries_.size() - 1)]);
  }
  template <typename Visit>
  void ForEach(uint64_t key, Visit&& visit) const {
    if (directory_.empty()) return;
    const size_t slot = key >> shift_;
    const uint64_t low = key << 32;
    for (uint32_t at = directory_[slot]; at < directory_[slot + 1]; ++at) {
      if ((entries_[at] & ~uint64_t{0xffffffff}) == low) visit(static_cast<int>(static_cast<uint32_t>(entries_[at])));
    }
  }

 private:
  std::vector<uint32_t> directory_;  // first entry of each top-bits value, and the end
  std::vector<uint64_t> entries_;
  int shift_ = 63;
  bool placing_ = false;
};

// Reference words of clean roots by (root, key of their suffix's reach).
struct TBLEUMod2::WordKeyIndex {
  WordsByKey byKey;
  std::unordered_map<int, std::vector<int>> unindexed;  // by root: words whose reach has too many states
};

struct TBLEUMod2::Sentence {
  struct Word {
    std::string_view text;
    std::string_view root;
    int rootId = 0;              // index into roots
    std::vector<int> morphemes;  // sentence-wide morpheme codes, in order
    bool morphemesFound = false;
    int suffix = kUnknown;  // id of the text after a clean root, kNoSuffix when the root is not clean
  };
  static constexpr int kUnknown = -2;
  static constexpr int kNoSuffix = -1;

  // Reference n-gram slots of one order by their word at each place, each
  // word's slots ascending.
  struct SlotsByWords {
    std::vector<std::vector<uint32_t>> begin;  // per place, by word id (one more at the end): into slots
    std::vector<std::vector<int>> slots;       // per place: the slots by word, each word's ascending
    // Per place, beside slots: the slot's word at the next place (at the last place, the one before), or -1.
    std::vector<std::vector<int>> neighbours;
    bool built = false;
  };
  // Reference n-gram slots of n words ordered by their roots, then
  // ascending: byKey holds the [first, last) of the roots of the first
  // keyedPlaces places, rootBits each; roots[k], beside the slots, the root
  // at place k (from 2).
  struct SlotsByRoots {
    struct Range {
      uint32_t first = 0;
      uint32_t last = 0;
    };
    PairCache<Range> byKey;
    size_t keyedPlaces = 2;
    int rootBits = 32;
    std::vector<std::vector<int>> roots;
    std::vector<int> slots;
    bool built = false;
  };

  void Clear() {
    words.clear();
    wordRoots.clear();
    wordIds.Clear();
    roots.clear();
    rootIds.clear();
    relatedRoots.clear();
    for (int n = 1; n <= kMaxOrder; ++n) {
      ngramsByRoots[n] = SortedKeyIndex();
      ngramsByFirstRoot[n] = SortedKeyIndex();
    }
    ngramIndexFound = false;
    for (int n = 1; n <= kMaxOrder; ++n) {
      rootGroupAt[n].clear();
      rootGroupLists[n].clear();
      rootsKeyBits[n] = 0;
    }
    morphemeIds.clear();
    ownedWords.clear();
    credits.Clear();
    distances.Clear();
    ruleTexts.Clear();
    rules.clear();
    for (int n = 1; n <= kMaxOrder; ++n) {
      candidateNgrams[n].clear();
      candidateNgramWords[n].Clear();
      candidateCounts[n].clear();
      referenceNgramWords[n].Clear();
    }
    referenceNgramWordsFound = false;
    referenceTokensFound = false;
    shareSuffixes = false;
    suffixIds.clear();
    suffixTexts.clear();
    rootPos.clear();
    posIds.clear();
    posTexts.clear();
    suffixSides.clear();
    posAllowed.clear();
    posAllowedBits.clear();
    pairMarkBits.clear();
    pairSideBits.clear();
    suffixCredits.Clear();
    rootCredits.Clear();
    reaches.clear();
    referenceWordsByRoot.clear();
    referenceWordsByRootFound = false;
    matching.clear();
    matchingWordPool.clear();
    matchingCreditPool.clear();
    wordKeyIndexes.clear();
    referenceSuffixes.clear();
    foundMarks.clear();
    placeMarks.clear();
    for (int n = 1; n <= kMaxOrder; ++n) {
      slotsByWords[n].begin.clear();
      slotsByWords[n].slots.clear();
      slotsByWords[n].neighbours.clear();
      slotsByWords[n].built = false;
      slotsByRoots[n] = SlotsByRoots();
      slotsByMorphemes[n] = SortedKeyIndex();
      slotsByMorphemesFound[n] = false;
    }
  }

  // The id of the word, or -1; `place` is where it would go.
  int FindWord(std::string_view text, uint64_t hash, size_t* place = nullptr) const {
    return wordIds.Find(
        hash, [&](int id) { return words[static_cast<size_t>(id)].text == text; }, place);
  }

  int Intern(std::string_view text) { return InternHashed(text, HashBytes(text)); }

  int InternHashed(std::string_view text, uint64_t hash) {
    size_t place = 0;
    const int found = FindWord(text, hash, &place);
    if (found >= 0) return found;
    const int id = static_cast<int>(words.size());
    const std::string_view root = RootOf(text);
    const auto [r, newRoot] = rootIds.try_emplace(root, static_cast<int>(roots.size()));
    if (newRoot) roots.push_back(root);
    words.push_back(Word{text, root, r->second, {}, false, kUnknown});
    wordRoots.push_back(r->second);
    wordIds.InsertAt(place, hash, id, words.size());
    return id;
  }

  void Intern(const StringList& tokens, std::vector<int>& ids, size_t lookAheadTokens = SIZE_MAX) {
    ids.clear();
    if (tokens.size() < lookAheadTokens) {
      for (const std::string& token : tokens) ids.push_back(Intern(token));
      return;
    }
    // A long line: room for its words at once, and each word's place asked
    // for ahead, as the table outgrows the caches.
    wordIds.Reserve(words.size() + tokens.size() / 4);
    hashes.clear();
    for (const std::string& token : tokens) hashes.push_back(HashBytes(token));
    constexpr size_t kAhead = 32;
    for (size_t k = 0; k < std::min(kAhead, tokens.size()); ++k) wordIds.Prefetch(hashes[k]);
    // Then, once the index's memory is near, the word a look-up most likely
    // finds, then its text's bytes.
    const auto near = [&](size_t k, bool bytes) {
      const int id = wordIds.Peek(hashes[k]);
      if (id < 0) return;
      const Word& word = words[static_cast<size_t>(id)];
      __builtin_prefetch(bytes ? static_cast<const void*>(word.text.data()) : static_cast<const void*>(&word));
    };
    for (size_t k = 0; k < tokens.size(); ++k) {
      if (k + kAhead < tokens.size()) wordIds.Prefetch(hashes[k + kAhead]);
      if (k + kAhead / 2 < tokens.size()) near(k + kAhead / 2, false);
      if (k + kAhead / 4 < tokens.size()) near(k + kAhead / 4, true);
      ids.push_back(InternHashed(tokens[k], hashes[k]));
    }
  }

  // Interns a copy of a word that lives in a scratch buffer.
  int InternCopy(std::string_view text) {
    const uint64_t hash = HashBytes(text);
    const int found = FindWord(text, hash);
    if (found >= 0) return found;
    return InternHashed(ownedWords.emplace_back(text), hash);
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
  std::vector<int> wordRoots;           // rootId by word id, side by side for the long lines' hot loops
  SlotIndex wordIds;                    // word ids by text (the texts are in words)
  std::vector<uint64_t> hashes;         // scratch: HashBytes of a long line's tokens
  std::vector<std::string_view> roots;  // distinct roots of the words, by root id
  ViewMap rootIds;
  // Roots a candidate root relates to (itself, synonyms, hypernyms), made
  // when needed, with the number of roots known then.
  std::unordered_map<int, std::pair<size_t, std::vector<int>>> relatedRoots;
  // Reference n-gram slots, ascending, by the roots of all their words and by
  // the root of their first word; made for long sentences only.
  PerOrder<SortedKeyIndex> ngramsByRoots;      // by RootsKey
  PerOrder<SortedKeyIndex> ngramsByFirstRoot;  // by FirstRootKey
  bool ngramIndexFound = false;
  // Bits per root of each order's exact RootsKey, 0 where the key is a hash
  // (TBLEUMod2::OrderRootsKey).
  PerOrder<int> rootsKeyBits{};
  // The slots of ngramsByRoots split by their exact roots, made when first
  // asked; by the place of the key's first entry: 1 + index into
  // rootGroupLists, 0 until made.
  PerOrder<std::vector<uint32_t>> rootGroupAt;
  PerOrder<std::vector<std::vector<RootGroup>>> rootGroupLists;
  ViewMap morphemeIds;
  std::deque<std::string> ownedWords;
  WordPairMemo<double> credits;  // WordScore of (candidate word, reference word)
  WordPairMemo<int> distances;   // MorphemeDistance of (candidate word, reference word)
  // Rules text of a credited word pair, kept only while observers listen.
  PairCache<int> ruleTexts;  // index into rules
  std::vector<std::string> rules;

  // The candidate sentence and its distinct n-grams of every order.
  StringList candidateTokens;
  std::vector<int> candidateTokenIds;
  PerOrder<NgramTable> candidateNgrams;
  PerOrder<NgramWords> candidateNgramWords;
  PerOrder<std::vector<double>> candidateCounts;
  std::vector<double> orderCredits;  // credit of each distinct n-gram of the order being scored

  // Word ids of the reference n-grams (refNgrams), made when first needed.
  PerOrder<NgramWords> referenceNgramWords;
  bool referenceNgramWordsFound = false;

  // Tokens of every reference line, made when first needed.
  std::vector<StringList> referenceTokens;
  std::vector<std::vector<int>> referenceTokenIds;
  bool referenceTokensFound = false;

  Alignment firstAlignment;  // with the first reference, for the observers and METEOR

  // Fine scheme on long sentences. Where no feasible pair can reach into a
  // root, the suffix credit of two words depends on their suffixes and the
  // part of speech of the candidate's root alone: words share it, and the
  // reference words that can match a candidate word are found through keys
  // of the states the suffix comparison may reach, not by trying each.
  bool shareSuffixes = false;
  ViewMap suffixIds;
  std::vector<std::string> suffixTexts;  // by suffix id: the placeholder root and the suffix
  std::vector<int> rootPos;              // pos id by root id, kUnknown until asked
  std::unordered_map<std::string, int> posIds;
  std::vector<std::string> posTexts;
  std::vector<std::vector<uint64_t>> suffixSides;     // by suffix id: two bits per pair, its sides occur in the text
  std::vector<std::vector<char>> posAllowed;          // by pos id: per pair, the part of speech allows it
  std::vector<std::vector<uint64_t>> posAllowedBits;  // by pos id: as posAllowed, bit 2k of word k / 32
  std::vector<uint64_t> pairMarkBits;                 // bit 2k of word k / 32: pair k marks ("$" or "^")
  std::string compareTexts[2];                        // the two texts of a shared suffix comparison
  std::vector<std::pair<uint64_t, uint64_t>> pairSideBits;    // per pair: byte-pair bits of its two sides
  PairCache<SuffixCredit> suffixCredits;                      // by (pos and candidate suffix, reference suffix)
  PairCache<double> rootCredits;                              // RootScore by (candidate root, reference root)
  std::unordered_map<uint64_t, Reach> reaches;                // by (pos, suffix, side)
  std::vector<std::unique_ptr<WordKeyIndex>> wordKeyIndexes;  // by pos id
  std::vector<int> referenceSuffixes;                         // by word id: SuffixIdOf of the keyed reference words
  std::vector<uint8_t> foundMarks;                            // by word id, 0 between uses
  std::unordered_map<int, std::vector<int>> referenceWordsByRoot;  // ascending word ids
  bool referenceWordsByRootFound = false;
  // Per candidate word: its reference words of credit other than 0,
  // ascending, and their credits, at [begin, begin + size) of the pools.
  struct MatchingList {
    uint32_t begin = 0;
    uint32_t size = 0;
    double best = 0;  // the highest credit
    bool found = false;
  };
  std::vector<MatchingList> matching;  // by word id
  std::vector<int> matchingWordPool;
  std::vector<double> matchingCreditPool;
  std::span<const int> MatchingWordsOf(int word) const {
    const MatchingList& list = matching[static_cast<size_t>(word)];
    return std::span<const int>(matchingWordPool).subspan(list.begin, list.size);
  }
  std::span<const double> MatchingCreditsOf(int word) const {
    const MatchingList& list = matching[static_cast<size_t>(word)];
    return std::span<const double>(matchingCreditPool).subspan(list.begin, list.size);
  }
  PerOrder<SlotsByWords> slotsByWords;
  PerOrder<SlotsByRoots> slotsByRoots;
  std::vector<uint8_t> placeMarks;  // by word id, 0 between uses: places of the candidate n-gram a word matches
  // Reference n-gram slots by MorphemesKey, for repair within distance 0.
  PerOrder<SortedKeyIndex> slotsByMorphemes;
  PerOrder<bool> slotsByMorphemesFound{};
  bool firstAligned = false;
};

}  // namespace kestar
