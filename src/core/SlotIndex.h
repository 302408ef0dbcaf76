// SlotIndex: an open-addressing index from hashes to the slots of a table
// its owner keeps (keys in a vector, slot k the k-th key added). Clear is
// constant time: entries carry a generation, and an entry of an older
// generation is an empty place. The index stays at most three quarters full
// (probing reads the hashes side by side, a few to a cache line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestar {

class SlotIndex {
 public:
  explicit SlotIndex(size_t capacity = 64) : entries_(capacity) {}

  // The slot with this hash for which same(slot) holds, or -1. With
  // `place`, the empty place where such a slot would go, for Insert.
  template <typename Same>
  int Find(uint64_t hash, Same&& same, size_t* place = nullptr) const {
    size_t i = hash & Mask();
    for (;; i = (i + 1) & Mask()) {
      const Entry& entry = entries_[i];
      if (entry.generation != generation_) break;
      if (entry.hash == hash && same(entry.slot)) return entry.slot;
    }
    if (place) *place = i;
    return -1;
  }

  // Records `slot` at the place the last Find gave, the table then holding
  // `count` keys.
  void InsertAt(size_t place, uint64_t hash, int slot, size_t count) {
    entries_[place] = Entry{hash, slot, generation_};
    if (4 * count > 3 * entries_.size()) Grow();
  }
  // Records `slot` at the first empty place of its hash.
  void Insert(uint64_t hash, int slot, size_t count) { InsertAt(EmptyPlace(hash), hash, slot, count); }

  // Asks for the memory a Find of `hash` reads first, ahead of it.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(&entries_[hash & Mask()]); }
  // The slot of the first entry with this hash, which a Find most likely
  // returns, or -1; for asking ahead for what the slot's look-up reads.
  int Peek(uint64_t hash) const {
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Entry& entry = entries_[i];
      if (entry.generation != generation_) return -1;
      if (entry.hash == hash) return entry.slot;
    }
  }

  // Room for `count` keys without growing on the way.
  void Reserve(size_t count) {
    size_t capacity = entries_.size();
    while (4 * count > 3 * capacity) capacity *= 2;
    if (capacity != entries_.size()) Rehash(capacity);
  }

  void Clear() {
    if (++generation_ == 0) {  // wrapped: old marks could look current
      for (Entry& entry : entries_) entry.generation = 0;
      generation_ = 1;
    }
  }

 private:
  struct Entry {
    uint64_t hash = 0;
    int slot = 0;
    uint32_t generation = 0;
  };
  size_t Mask() const { return entries_.size() - 1; }
  size_t EmptyPlace(uint64_t hash) const {
    size_t i = hash & Mask();
    while (entries_[i].generation == generation_) i = (i + 1) & Mask();
    return i;
  }
  void Grow() { Rehash(entries_.size() * 2); }
  void Rehash(size_t capacity) {
    std::vector<Entry> old(capacity);
    old.swap(entries_);
    for (const Entry& entry : old) {
      if (entry.generation == generation_) entries_[EmptyPlace(entry.hash)] = entry;
    }
  }

  std::vector<Entry> entries_;
  uint32_t generation_ = 1;
};

}  // namespace kestar
