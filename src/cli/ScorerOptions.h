// The command-line options of the scorer's parameters: one table shared by
// `kestar evaluate` and `kestar profile save`, with the defaults of
// ScorerParams shown in --help. An option given on the command line edits
// the parameters a run starts from (the defaults or a loaded profile); those
// not given leave them as they are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ScorerParams.h"
#include "settings/PairsFile.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace kestar {

struct ScorerOptions {
  // Edits of a preset (--preset), made before those of the options given wherever these stand.
  std::vector<std::function<void(ScorerParams&)>> presetEdits;
  // Edits of the options given, in command-line order.
  std::vector<std::function<void(ScorerParams&)>> edits;
  std::vector<std::string> given;         // long names of the options given ("--repair", ...)
  std::string pairsFile;                  // --pairs FILE; empty: not given
  std::vector<FeasiblePairRow> pairRows;  // rows read from pairsFile by Load(), inactive ones included

  // Reads the files the options name; throws FileError.
  void Load();
  bool Given(const std::string& name) const;
  // The preset and then the given options over `params`; the pairs as their active rows.
  void ApplyTo(ScorerParams& params) const;
};

void AddScorerOptions(CLI::App& command, ScorerOptions& options);

// The one rule for numeric option values: a decimal number as a person
// writes it (an optional sign, digits with at most one point, an optional
// exponent; a whole number: an optional sign and digits) within [low, high],
// shown in messages as `shownRange`. Hexadecimal, "inf", "nan", blanks and
// values a double cannot hold are refused. A whole number is passed on in
// its plain decimal form, so that a leading 0 never reads as octal.
CLI::Validator DecimalRange(long double low, long double high, bool whole, const std::string& shownRange);

}  // namespace kestar
