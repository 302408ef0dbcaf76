// Random: the one random stream of the resampling tests.
//
// xoshiro256** seeded through splitmix64, with our own range reduction, so
// that a seed gives the same draws with every compiler and standard library
// (the distributions of <random> differ between libraries). Not for secrets.
#pragma once

#include <cstdint>

namespace kestar {

class RandomStream {
 public:
  explicit RandomStream(uint64_t seed) {
    // splitmix64 spreads any seed, 0 included, over the whole state.
    for (uint64_t& word : state_) {
      seed += 0x9E3779B97F4A7C15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      word = z ^ (z >> 31);
    }
  }

  // 64 uniform bits.
  uint64_t Next() {
    const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return result;
  }

  // Uniform in [0, bound), bound >= 1, without bias: the high half of a
  // 32 x 32 bit product, redrawing the few values that would favour some
  // results (Lemire's method).
  uint32_t Below(uint32_t bound) {
    uint64_t product = (Next() >> 32) * bound;
    auto low = static_cast<uint32_t>(product);
    if (low < bound) {
      const uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
      while (low < threshold) {
        product = (Next() >> 32) * bound;
        low = static_cast<uint32_t>(product);
      }
    }
    return static_cast<uint32_t>(product >> 32);
  }

 private:
  static uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t state_[4];
};

}  // namespace kestar
