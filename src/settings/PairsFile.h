// The feasible pairs table and its data file: a tab-separated table with the
// header use, pair1, pair2, penalty, appliesToPOS, one row per line in table
// order. `use` is 1 or 0; the penalty is written in the shortest form that
// reads back exactly.
#pragma once

#include <string>
#include <vector>

#include "core/ScorerParams.h"

namespace kestar {

struct FeasiblePairRow {
  int RecId = 0;      // row number kept by the table; not stored
  bool use = true;    // the pair takes part in scoring
  std::string pair1;  // at most kPairWidth characters
  std::string pair2;  // at most kPairWidth characters
  double penalty = 1;
  std::string appliesToPOS;  // at most kPosListWidth characters
  bool operator==(const FeasiblePairRow&) const = default;
};

constexpr size_t kPairWidth = 40;
constexpr size_t kPosListWidth = 20;

// Throws FileError naming the file and line of a malformed row. Row numbers
// (RecId) run from 1 in file order.
std::vector<FeasiblePairRow> ReadPairsFile(const std::string& path);
void WritePairsFile(const std::string& path, const std::vector<FeasiblePairRow>& rows);
// The text WritePairsFile writes.
std::string PairsFileText(const std::vector<FeasiblePairRow>& rows);

// The rows whose `use` is set, in order, as the scorer takes them.
std::vector<FeasiblePair> ActivePairs(const std::vector<FeasiblePairRow>& rows);

}  // namespace kestar
