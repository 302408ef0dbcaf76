// A small open-addressing hash map from a pair of 32-bit ids to a value,
// emptied in constant time. The scorer keeps the word credits and word
// distances of one sentence in it.
#pragma once

#include <cstdint>
#include <vector>

namespace kestar {

template <typename Value>
class PairCache {
 public:
  PairCache() : slots_(kInitialCapacity) {}

  void Clear() {
    ++generation_;
    size_ = 0;
    if (generation_ == 0) {  // wrapped: old marks could look current
      for (Slot& slot : slots_) slot.generation = 0;
      generation_ = 1;
    }
  }

  const Value* Find(uint32_t a, uint32_t b) const {
    const uint64_t key = Key(a, b);
    for (size_t i = Hash(key) & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (slot.generation != generation_) return nullptr;
      if (slot.key == key) return &slot.value;
    }
  }

  // Asks for the memory Find(a, b) reads first, ahead of the look-up.
  void Prefetch(uint32_t a, uint32_t b) const { __builtin_prefetch(&slots_[Hash(Key(a, b)) & Mask()]); }

  void Insert(uint32_t a, uint32_t b, const Value& value) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    Place(Key(a, b), value);
  }

 private:
  static constexpr size_t kInitialCapacity = 1024;
  struct Slot {
    uint64_t key = 0;
    uint32_t generation = 0;
    Value value{};
  };

  static uint64_t Key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
  static size_t Hash(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<size_t>(key);
  }
  size_t Mask() const { return slots_.size() - 1; }

  void Place(uint64_t key, const Value& value) {
    size_t i = Hash(key) & Mask();
    while (slots_[i].generation == generation_ && slots_[i].key != key) i = (i + 1) & Mask();
    if (slots_[i].generation != generation_) ++size_;
    slots_[i] = Slot{key, generation_, value};
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const uint32_t current = generation_;
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.generation == current) Place(slot.key, slot.value);
    }
  }

  std::vector<Slot> slots_;
  uint32_t generation_ = 1;
  size_t size_ = 0;
};

}  // namespace kestar
