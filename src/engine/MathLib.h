#pragma once

#include <span>

namespace kestar {

// count / (sum of 1/values[k] over the first count values). Callers pass
// positive values and a count of at least 1.
inline double HarmonicMean(std::span<const double> values, int count) {
  double reciprocalSum = 0;
  for (int k = 0; k < count; ++k) reciprocalSum += 1 / values[static_cast<size_t>(k)];
  return count / reciprocalSum;
}

}  // namespace kestar
