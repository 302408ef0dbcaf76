// Token ids and n-gram tables keyed by id sequences: the scorer's hot path.
//
// TokenVocabulary gives every distinct token of a sentence a dense id, so
// that a token is hashed once where it is read and an n-gram is compared as
// up to five integers. The key of an n-gram is the n-gram's text key (tokens
// joined by blanks, then trimmed: see AppendToNgramKey) split at blanks,
// each piece as its id: two n-grams of one order have equal keys exactly when
// their text keys are equal. For n-grams whose first token starts and whose
// every token ends with a byte above 0x20 (nearly all), the pieces are the
// tokens themselves and the key is made without building any text.
// The exact condition is in TBLEU::MakeKey.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScorerParams.h"
#include "core/SlotIndex.h"

namespace kestar {

static_assert(std::endian::native == std::endian::little, "text hashes read words little-endian");

namespace text_hash {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kOnes = 0x0101010101010101ULL;

inline uint64_t Word(uint64_t hash, uint64_t word) {
  hash = (hash ^ word) * kMultiplier;
  return hash ^ (hash >> 29);
}
// `tail`: the 0..7 bytes after the last whole word, zero-padded.
inline uint64_t Finish(uint64_t hash, uint64_t tail, size_t size) {
  hash = (((hash ^ tail) * kMultiplier) ^ size) * 0xc4ceb9fe1a85ec53ULL;
  return hash ^ (hash >> 32);
}
inline uint64_t Load8(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}
// Bit 7 of each byte of `word` that is a blank or a tab; the lowest set bit
// is exact (the bits above it may not be).
inline uint64_t DelimiterBits(uint64_t word) {
  const auto zero = [](uint64_t x) { return (x - kOnes) & ~x & (kOnes << 7); };
  return zero(word ^ (kOnes * ' ')) | zero(word ^ (kOnes * '\t'));
}

}  // namespace text_hash

// The hash of a text: whole 8-byte words, then the zero-padded tail. The
// tail is put together from loads of fixed size, each one instruction, where
// a copy of variable length would be a call.
inline uint64_t HashBytes(std::string_view text) {
  using namespace text_hash;
  const char* data = text.data();
  const size_t size = text.size();
  uint64_t hash = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) hash = Word(hash, Load8(data + i));
  const size_t rest = size - i;
  uint64_t tail = 0;
  if (rest > 0 && size >= 8) {
    tail = Load8(data + size - 8) >> (8 * (8 - rest));
  } else if (rest >= 4) {
    uint32_t low;
    uint32_t high;
    std::memcpy(&low, data, 4);
    std::memcpy(&high, data + rest - 4, 4);
    tail = uint64_t{low} | (uint64_t{high} << (8 * (rest - 4)));
  } else if (rest > 0) {
    const auto byte = [data](size_t k) { return uint64_t{static_cast<unsigned char>(data[k])} << (8 * k); };
    tail = byte(0) | byte(rest / 2) | byte(rest - 1);
  }
  return Finish(hash, tail, size);
}

// Calls visit(token, HashBytes(token)) for every token of `text`, split as
// TokenizeViews splits it: the line trimmed of bytes 0x20 and below, tokens
// separated by blanks and tabs. One pass finds the delimiters and hashes the
// bytes, eight at a time.
template <typename Visit>
void ForEachHashedToken(std::string_view text, Visit&& visit) {
  using namespace text_hash;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && static_cast<unsigned char>(*p) <= 0x20) ++p;
  while (end > p && static_cast<unsigned char>(end[-1]) <= 0x20) --end;
  while (p < end) {
    if (*p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    const char* const start = p;
    uint64_t hash = 0;
    uint64_t tail = 0;
    bool ended = false;  // the delimiter was found in a whole word
    while (!ended && end - p >= 8) {
      const uint64_t word = Load8(p);
      const uint64_t found = DelimiterBits(word);
      if (found == 0) {
        hash = Word(hash, word);
        p += 8;
        continue;
      }
      const int before = std::countr_zero(found) / 8;  // bytes before the delimiter
      tail = before == 0 ? 0 : word & ((uint64_t{1} << (8 * before)) - 1);
      p += before;
      ended = true;
    }
    for (int k = 0; !ended && p < end && *p != ' ' && *p != '\t'; ++k, ++p) {
      tail |= uint64_t{static_cast<unsigned char>(*p)} << (8 * k);
    }
    const auto size = static_cast<size_t>(p - start);
    visit(std::string_view(start, size), Finish(hash, tail, size));
  }
}

// The distinct tokens (and pieces) of one sentence's candidate, with ids
// 0, 1, ...; reference tokens are only looked up, since a reference n-gram
// with a token the candidate lacks matches nothing. Small enough to stay in
// the fastest cache; Clear is constant time.
class TokenVocabulary {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;        // no token: unused places of a key
  static constexpr uint32_t kAbsent = UINT32_MAX - 1;  // a token the candidate lacks

  // The id of `text`, adding it when new; the text must stay valid until Clear.
  uint32_t Id(std::string_view text) { return Lookup(text, Hash(text), true); }
  uint32_t IdHashed(std::string_view text, uint64_t hash) { return Lookup(text, hash, true); }
  // The id of `text`, or kAbsent. A filter by first byte and length turns
  // most absent texts away before the table is probed.
  uint32_t Find(std::string_view text) { return Passes(text) ? Lookup(text, Hash(text), false) : kAbsent; }
  uint32_t FindHashed(std::string_view text, uint64_t hash) {
    return Passes(text) ? Lookup(text, hash, false) : kAbsent;
  }
  // As Id, for a text that does not outlive the call.
  uint32_t IdOfCopy(std::string_view text) {
    const uint32_t id = Find(text);
    return id != kAbsent ? id : Id(copies_.emplace_back(text));
  }
  // Asks for the memory a look-up of the hash reads first, ahead of it.
  void Prefetch(uint64_t hash) const { index_.Prefetch(hash); }
  // Later steps, once the index's memory is near: the view of the text a
  // look-up most likely finds, then its bytes.
  void PrefetchText(uint64_t hash) const {
    const int id = index_.Peek(hash);
    if (id >= 0) __builtin_prefetch(&texts_[static_cast<size_t>(id)]);
  }
  void PrefetchBytes(uint64_t hash) const {
    const int id = index_.Peek(hash);
    if (id >= 0) __builtin_prefetch(texts_[static_cast<size_t>(id)].data());
  }
  // Room for `count` texts without growing on the way.
  void Reserve(size_t count) { index_.Reserve(count); }
  size_t size() const { return texts_.size(); }
  void Clear() {
    texts_.clear();
    copies_.clear();
    filter_ = {};
    index_.Clear();
  }

  static uint64_t Hash(std::string_view text) { return HashBytes(text); }

 private:
  static unsigned FilterBit(std::string_view text) {
    const unsigned first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    return (first * 7 + static_cast<unsigned>(text.size()) * 131) & 255;
  }
  bool Passes(std::string_view text) const {
    const unsigned bit = FilterBit(text);
    return (filter_[bit >> 6] & (uint64_t{1} << (bit & 63))) != 0;
  }
  uint32_t Lookup(std::string_view text, uint64_t hash, bool add) {
    size_t place = 0;
    const int found = index_.Find(
        hash, [&](int id) { return texts_[static_cast<size_t>(id)] == text; }, &place);
    if (found >= 0) return static_cast<uint32_t>(found);
    if (!add) return kAbsent;
    const auto id = static_cast<uint32_t>(texts_.size());
    texts_.push_back(text);
    index_.InsertAt(place, hash, static_cast<int>(id), texts_.size());
    const unsigned bit = FilterBit(text);
    filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
    return id;
  }

  std::vector<std::string_view> texts_;  // by id
  std::deque<std::string> copies_;       // texts made for the sentence (pieces)
  SlotIndex index_;
  std::array<uint64_t, 4> filter_{};  // bits of FilterBit of every text with an id
};

// The key of one n-gram: its order and the ids of its pieces, unused places
// holding kNone.
struct NgramKey {
  std::array<uint32_t, kMaxOrder> ids;
  int order = 0;
  bool operator==(const NgramKey& other) const {
    bool equal = order == other.order;
    for (size_t k = 0; k < kMaxOrder; ++k) equal &= ids[k] == other.ids[k];
    return equal;
  }
};

// Rolling hash over the pieces of a key; Finish mixes in the order.
inline uint64_t NgramHashStep(uint64_t hash, uint32_t id) {
  hash = (hash ^ id) * 0xff51afd7ed558ccdULL;
  return hash ^ (hash >> 31);
}
inline uint64_t NgramHashFinish(uint64_t hash, int order) {
  hash = (hash ^ static_cast<uint64_t>(order)) * 0xc4ceb9fe1a85ec53ULL;
  return hash ^ (hash >> 29);
}
inline uint64_t NgramHashOf(const NgramKey& key) {
  uint64_t hash = 0;
  for (int k = 0; k < kMaxOrder && key.ids[static_cast<size_t>(k)] != TokenVocabulary::kNone; ++k) {
    hash = NgramHashStep(hash, key.ids[static_cast<size_t>(k)]);
  }
  return NgramHashFinish(hash, key.order);
}

// Distinct n-gram keys of all orders in order of first appearance, with an
// open-addressing index; clearing is constant time and keeps the storage.
class NgramIdTable {
  auto Same(const NgramKey& key) const {
    return [this, &key](int slot) { return keys_[static_cast<size_t>(slot)] == key; };
  }

 public:
  int Find(const NgramKey& key, uint64_t hash) const { return index_.Find(hash, Same(key)); }
  // The slot of key, appended when new (added tells which).
  int FindOrAdd(const NgramKey& key, uint64_t hash, bool& added) {
    size_t place = 0;
    const int found = index_.Find(hash, Same(key), &place);
    added = found == -1;
    if (!added) return found;
    const int slot = size_++;
    if (static_cast<size_t>(slot) < keys_.size()) {
      keys_[static_cast<size_t>(slot)] = key;
    } else {
      keys_.push_back(key);
    }
    index_.InsertAt(place, hash, slot, static_cast<size_t>(size_));
    return slot;
  }
  const NgramKey& operator[](int slot) const { return keys_[static_cast<size_t>(slot)]; }
  int size() const { return size_; }
  void clear() {
    size_ = 0;
    index_.Clear();
  }

 private:
  std::vector<NgramKey> keys_;  // slots 0 .. size_-1 in use; the rest keep their storage
  SlotIndex index_{256};
  int size_ = 0;
};

// The distinct n-grams of one candidate sentence as a trie over token ids:
// node k below the number of unigrams is the unigram of token id k, and an
// n-gram of a higher order is the child of its (n-1)-prefix by its last
// token. When every token is its own piece (IdTokens::allClean), two n-grams
// are equal exactly when their nodes are, and going up one order is one probe
// with an integer key. Reset is constant time but for the unigrams' orders.
class NgramTrie {
 public:
  void Reset(int unigrams) {
    orders_.assign(static_cast<size_t>(unigrams), 1);
    if (++generation_ == 0) {  // wrapped: old marks could look current
      for (Entry& entry : entries_) entry.generation = 0;
      generation_ = 1;
    }
    children_ = 0;
  }
  // Room for this many children without growing (the n-grams of a long
  // line); right after Reset, while the trie holds no child.
  void Reserve(size_t children) {
    size_t capacity = entries_.size();
    int shift = shift_;
    while (2 * children > capacity) {
      capacity *= 2;
      --shift;
    }
    if (capacity == entries_.size()) return;
    entries_.assign(capacity, Entry{});
    shift_ = shift;
  }
  // Asks for the memory a look-up of the child reads first, ahead of it.
  void Prefetch(int node, uint32_t token) const { __builtin_prefetch(&entries_[Place(Key(node, token))]); }
  // The child of `node` by `token`, or -1.
  int Child(int node, uint32_t token) const {
    const uint64_t key = Key(node, token);
    for (size_t i = Place(key);; i = (i + 1) & Mask()) {
      const Entry& entry = entries_[i];
      if (entry.generation != generation_) return -1;
      if (entry.key == key) return entry.node;
    }
  }
  // The child of `node` by `token`, added as the next node when new.
  int AddChild(int node, uint32_t token, bool& added) {
    const uint64_t key = Key(node, token);
    size_t i = Place(key);
    for (;; i = (i + 1) & Mask()) {
      const Entry& entry = entries_[i];
      if (entry.generation != generation_) break;
      if (entry.key == key) {
        added = false;
        return entry.node;
      }
    }
    added = true;
    const int child = size();
    orders_.push_back(static_cast<unsigned char>(orders_[static_cast<size_t>(node)] + 1));
    entries_[i] = Entry{key, child, generation_};
    if (2 * ++children_ > entries_.size()) Grow();
    return child;
  }
  int size() const { return static_cast<int>(orders_.size()); }
  int order(int node) const { return orders_[static_cast<size_t>(node)]; }

 private:
  struct Entry {
    uint64_t key = 0;
    int node = 0;
    uint32_t generation = 0;
  };
  static uint64_t Key(int node, uint32_t token) { return (static_cast<uint64_t>(node) << 32) | token; }
  size_t Mask() const { return entries_.size() - 1; }
  size_t Place(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_); }
  void Grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    --shift_;
    for (const Entry& entry : old) {
      if (entry.generation != generation_) continue;
      size_t i = Place(entry.key);
      while (entries_[i].generation == generation_) i = (i + 1) & Mask();
      entries_[i] = entry;
    }
  }

  std::vector<unsigned char> orders_;  // by node
  std::vector<Entry> entries_ = std::vector<Entry>(kInitialCapacity);
  int shift_ = 64 - kInitialBits;  // Place takes the hash's top log2(capacity) bits
  size_t children_ = 0;
  uint32_t generation_ = 1;
  static constexpr int kInitialBits = 8;
  static constexpr size_t kInitialCapacity = size_t{1} << kInitialBits;
};

// The tokens of one line as views and ids.
struct IdTokens {
  std::vector<std::string_view> text;
  std::vector<uint32_t> ids;
  bool allClean = true;  // every token starts and ends with a byte above 0x20: each is its own piece
};

}  // namespace kestar
