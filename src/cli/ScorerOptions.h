// Command-line options for the scorer's Parameter set, shared by
// `kestar evaluate` and `kestar profile save`. Every value is optional: an
// option given on the command line overrides what the run starts from (the
// scorer's defaults or a loaded profile).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/BLEUMod2.h"
#include "settings/PairsFile.h"

namespace CLI {
class App;
}

namespace kestar {

struct ScorerOptions {
  std::optional<bool> punctuation;
  std::optional<int> maxN;                   // 1..5
  std::optional<int> matchType;              // scheme code: 0 surface, 1 fine grained, 2 only root
  std::optional<std::string> pairsFile;      // feasible pairs data file
  std::optional<bool> synonyms;
  std::optional<double> synonymPenalty;      // relationPenalty[0]
  std::optional<std::array<double, 3>> hypernymPenalties;  // relationPenalty[1..3]
  std::optional<double> rootPenalty;         // onlyRootMatchPenalty
  std::optional<bool> repair;                // replaceWithReferences
  std::optional<int> threshold;              // distanceThreshold, 1..5
  std::optional<bool> logClosest;            // logClosestRefNgrams
  std::optional<bool> meteor;                // calcMeteor
  std::optional<double> alpha, beta, gamma;  // METEOR parameters

  // Rows read from pairsFile by Load(); all rows, inactive ones included.
  std::vector<FeasiblePairRow> pairRows;
  // Reads the files the options name; throws FileError.
  void Load();
};

void AddScorerOptions(CLI::App& command, ScorerOptions& options);

// Sets the scorer fields whose options were given.
void ApplyScorerOptions(const ScorerOptions& options, TBLEUMod2& scorer);

}  // namespace kestar
