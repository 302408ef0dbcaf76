// Shared set-up for the scorer's tests.
#pragma once

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/BLEUMod2.h"

namespace kestar::test {

inline FeasiblePair Pair(std::string pair1, std::string pair2, double penalty, std::string pos = "") {
  return FeasiblePair{std::move(pair1), std::move(pair2), penalty, std::move(pos)};
}

// A TBLEUMod2 run over texts written to a scratch directory; errors are collected.
class ScorerRun : public ::testing::Test {
 protected:
  ScorerRun() {
    scorer.onError = [this](const std::string& message) { errors.push_back(message); };
    scorer.timestamp = [] { return std::string("22.12.2026 10:00:00"); };
    scorer.decimalSeparator = ".";
    scorer.codeSet = "UTF-8";
  }
  double Run(const std::string& candidate, const std::vector<std::string>& references) {
    std::vector<std::string> files;
    for (size_t k = 0; k < references.size(); ++k) {
      files.push_back(dir.Write("ref" + std::to_string(k), references[k]));
    }
    return scorer.Evaluate(dir.Write("cand", candidate), files);
  }

  ScratchDir dir;
  TBLEUMod2 scorer;
  std::vector<std::string> errors;
};

}  // namespace kestar::test
