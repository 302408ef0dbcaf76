// Shared set-up for the scorer's tests.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "engine/BLEUMod2.h"

namespace kestar::test {

inline FeasiblePair Pair(std::string pair1, std::string pair2, double penalty, std::string pos = "") {
  return FeasiblePair{std::move(pair1), std::move(pair2), penalty, std::move(pos)};
}

// Random lines of morphological analyses, for the tests that score random
// corpora two ways: tokens are roots with up to maxMorphemes morphemes each.
struct SentenceShape {
  std::vector<const char*> roots;
  std::vector<const char*> morphemes = {"+lAr", "+dA", "+yA", "+DH", "+Hm", "+HmHz", "+sH"};
  unsigned maxMorphemes = 3;
  bool tabs = false;  // one separator in nine is a tab
};

inline std::string RandomTokens(std::mt19937& random, int length, const SentenceShape& shape) {
  std::string sentence;
  for (int t = 0; t < length; ++t) {
    if (t) sentence += shape.tabs && random() % 9 == 0 ? "\t" : " ";
    sentence += shape.roots[random() % shape.roots.size()];
    for (unsigned m = random() % (shape.maxMorphemes + 1); m > 0; --m) {
      sentence += shape.morphemes[random() % shape.morphemes.size()];
    }
  }
  return sentence;
}

// The scorer's fixed locale forms, so that logs compare byte for byte.
inline void FixLocaleForms(TBLEUMod2& scorer) {
  scorer.timestamp = [] { return std::string("22.12.2026 10:00:00"); };
  scorer.decimalSeparator = ".";
  scorer.codeSet = "UTF-8";
}

// The default parameters with an edit: Params([](ScorerParams& p) { p.maxN = 2; }).
template <typename Edit>
ScorerParams Params(Edit&& edit) {
  ScorerParams params;
  edit(params);
  return params;
}

// A TBLEUMod2 run with `params` over texts written to a scratch directory;
// errors are collected and the result kept.
class ScorerRun : public ::testing::Test {
 protected:
  ScorerRun() {
    scorer.onError = [this](const std::string& message) { errors.push_back(message); };
    FixLocaleForms(scorer);
  }
  double Run(const std::string& candidate, const std::vector<std::string>& references) {
    std::vector<std::string> files;
    for (size_t k = 0; k < references.size(); ++k) {
      files.push_back(dir.Write("ref" + std::to_string(k), references[k]));
    }
    return RunFiles(dir.Write("cand", candidate), files);
  }
  double RunFiles(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) {
    scorer.SetParams(params);
    result = scorer.Evaluate(candidateFile, referenceFiles);
    return result.score;
  }
  // The log of the last run holds this line.
  bool Logged(const std::string& line) const {
    for (const auto& entry : scorer.logLines()) {
      if (entry == line) return true;
    }
    return false;
  }

  ScratchDir dir;
  ScorerParams params;
  TBLEUMod2 scorer;
  RunResult result;
  std::vector<std::string> errors;
};

}  // namespace kestar::test
