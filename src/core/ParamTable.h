// ParamTable: the one description of every field of ScorerParams: its value
// range, its profile key, its command-line flag, its names in `profile show`,
// the JSON settings, the report's settings table and the signature, and the
// dialog's control. Every one of those outputs walks this table, so a new
// parameter is one row here.
//
// Rows are in the order of the command line and the JSON settings. The other
// outputs keep the orders they have always had: each row carries its
// position there. Rows that share a name in an output make one entry of it
// (the four relation penalties are one JSON array, one report line, one
// signature field); an entry whose first row is a switch reads "no" while
// the switch is off.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ScorerParams.h"

namespace kestar {

enum class ParamId : unsigned char {
  kUsePunctuation,
  kMaxN,
  kMatchType,
  kFeasiblePairs,
  kUseSynonyms,
  kSynonymPenalty,    // relationPenalty[0]
  kHypernym1Penalty,  // relationPenalty[1]
  kHypernym2Penalty,  // relationPenalty[2]
  kHypernym3Penalty,  // relationPenalty[3]
  kOnlyRootMatchPenalty,
  kReplaceWithReferences,
  kDistanceThreshold,
  kLogClosestRefNgrams,
  kCalcMeteor,
  kMeteorAlpha,
  kMeteorBeta,
  kMeteorGamma,
  kLengthTies,
  kRoots,
};

// How a value is held, and so how every output writes it.
enum class ParamKind : unsigned char {
  kSwitch,      // bool: "1"/"0" in a profile, --x/--no-x, yes/no
  kInteger,     // whole number within the range
  kReal,        // real within the range
  kScheme,      // matchType code; "surface|root|fine"; a profile stores the dialog's list position
  kLengthTies,  // "earlier|shorter"; a profile stores 1 for shorter
  kPairs,       // the active feasible pairs: a count and a hash where shown; their rows live in the pairs data file
  kRoots,       // text: "" (the words' own roots, shown "none" and left out of the JSON and report) or "stem:LANG"
};

// How a profile file writes a value.
enum class ProfileForm : unsigned char { kBool, kInteger, kReal, kText };

// Valid values of a number, and the dialog's spin box over them.
struct ParamRange {
  double low = 0;
  double high = 0;
  double step = 0;  // the spin box's step
  int decimals = 0;
};

struct ParamInfo {
  ParamId id;
  const char* field;  // the ScorerParams member ("relationPenalty[1]")
  ParamKind kind;
  ParamRange range;  // kInteger, kReal
  struct {
    const char* section;  // null: not in the profile file
    const char* key;      // also the name `profile show` gives it
    ProfileForm form;     // "Max N" is written as a real although it is whole
    int position;         // order of the keys in the file
    bool optional;        // written only when set or already in the file, so that older profiles keep their bytes
  } profile;
  struct {
    const char* flag;      // "--max-n"; a switch "--x" also has "--no-x"; rows sharing a flag take a list
    const char* help;      // without the range and default, which the table adds
    const char* typeName;  // null: the parser's own ("INT", "FLOAT")
  } option;
  const char* jsonKey;  // kPairs: the count's key; its hash follows as "pairsHash"
  struct {
    const char* name;    // null: not listed
    int position;        // order in the settings table
    const char* prefix;  // before the value; a switch heading an entry: its text when on
  } report;
  struct {
    const char* name;  // null: not in the signature
    int position;      // order of the fields
  } signature;
  // Whether the value takes part in scoring under the other parameters; the
  // signature leaves out what does not, and an option given without effect
  // is noted. Null: always.
  bool (*inEffect)(const ScorerParams&);
  const char* withoutEffect;  // when inEffect is false, in the note's words: "without --repair"
};

// Every row, in ParamId order.
std::span<const ParamInfo> ParamTable();
const ParamInfo& ParamOf(ParamId id);
// The rows an output lists, in its order.
std::vector<const ParamInfo*> ParamsInProfileOrder();
std::vector<const ParamInfo*> ParamsInReportOrder();
std::vector<const ParamInfo*> ParamsInSignatureOrder();
// Consecutive rows that share a name in an output, one entry each.
std::vector<std::vector<const ParamInfo*>> EntriesOf(const std::vector<const ParamInfo*>& rows,
                                                     const char* (*name)(const ParamInfo&));

// A value as a number: a switch 0/1, the scheme's code, ties 1 for shorter,
// the pairs' count, roots 1 when stems are asked for.
double ParamValue(const ScorerParams& params, ParamId id);
// Sets a value from a number (not kPairs, kRoots); numbers are brought into the
// range, whole kinds rounded.
void SetParamValue(ScorerParams& params, ParamId id, double value);
// Brings every number into its range, and an unknown scheme to surface.
void ClampParams(ScorerParams& params);
bool InEffect(const ParamInfo& row, const ScorerParams& params);

// A value's text for the names shown: "surface|root|fine", "earlier|shorter".
const char* LengthTiesName(LengthTies ties);
// A row's value as the outputs write it: "yes"/"no", a whole number, the
// shortest form of a real, a scheme's or tie rule's short name; the pairs as
// their count; the roots as "stem:LANG" or "none".
std::string ParamText(const ParamInfo& row, const ScorerParams& params);

// The JSON settings: (key, value) in order, rows sharing a key as one array.
using SettingValue = std::variant<bool, int64_t, double, std::vector<double>, std::string>;
struct Setting {
  const char* key;
  SettingValue value;
};
std::vector<Setting> JsonSettings(const ScorerParams& params);

// First 8 hex digits (lower case) of the 64-bit FNV-1a hash of `text`.
std::string ShortHash(std::string_view text);
// ShortHash of the pairs' canonical text (one line per pair in table order:
// pair1, pair2, penalty, part of speech, separated by tabs); "none" for no pair.
std::string PairsHash(const std::vector<FeasiblePair>& pairs);

// A feasible pair's penalty: a credit factor, within 0..1 (the grid's spin column).
constexpr ParamRange kPairPenaltyRange{0, 1, 0.1, 2};

}  // namespace kestar
