// The working copy of every evaluation parameter, and its profile files.
//
// A profile named N is three files: N.prof (INI, sections "General",
// "METEOR", "Root Match", "Feasible Pairs"), the pairs data file named by its
// "Data File" key (always N.data, taken from the program's directory) and
// N.exs beside the .prof file (the exceptional synonyms: a tab-separated
// table word1, word2, pos).
//
// Profile holds what the parameters dialog's controls and tables hold. Its
// initial values are the dialog's, not the scorer's. Numeric values keep to
// the controls' ranges: a value set from outside becomes the nearest bound
// (Clamp). matchIndex is the position in the scheme list "Surface Form
// Match", "Kestar (Only Root Match)", "Kestar (Fine Grained Match)", or -1
// when no scheme is chosen; the scorer's codes differ (0, 2, 1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/PairsFile.h"

namespace kestar {

class TBLEUMod2;
class WordNet;

struct ExceptSynRow {
  int RecId = 0;      // row number kept by the table; not stored
  std::string word1;  // at most kExceptWordWidth characters
  std::string word2;  // at most kExceptWordWidth characters
  std::string pos;    // at most kExceptPosWidth characters
  bool operator==(const ExceptSynRow&) const = default;
};

constexpr size_t kExceptWordWidth = 40;
constexpr size_t kExceptPosWidth = 2;

// Ranges of the dialog's numeric controls.
struct ControlRange {
  double low;
  double high;
};
constexpr ControlRange kMaxNRange{1, 5};
constexpr ControlRange kThresholdRange{1, 5};
constexpr ControlRange kPenaltyRange{0, 1};  // root, synonym and hypernym penalties, alpha, gamma
constexpr ControlRange kBetaRange{0, 100};

extern const char* const kSchemeNames[3];

struct Profile {
  bool usePunctuation = false;            // "Use Punctuation"
  int maxN = 4;                           // "Max N", 1..5
  int matchIndex = 0;                     // "Match Type": 0..2, -1 none chosen
  bool logClosestRefNgrams = false;       // "Log Closest Reference N-Grams"
  int distanceThreshold = 4;              // "Levenshtein Distance Threshold", 1..5
  bool replaceWithReferences = false;     // "Replace With Reference N-Grams"
  bool calcMeteor = false;                // "Calculate METEOR Score"
  double meteorAlpha = 0.82;              // "Alpha", 0..1
  double meteorBeta = 1;                  // "Beta", 0..100
  double meteorGamma = 0.21;              // "Gamma", 0..1
  double onlyRootMatchPenalty = 1;        // "Root Match Penalty", 0..1
  bool useSynonyms = false;               // "Use Synonyms"
  std::string wordnetFile;                // "WordNET File", as entered; relative: from the program's directory
  double relationPenalty[4] = {1, 1, 1, 1};  // synonym, hypernym levels 1..3; each 0..1
  std::vector<FeasiblePairRow> feasiblePairs;  // in table order, RecId 1..n
  std::vector<ExceptSynRow> exceptSyn;          // ordered by word1

  // Brings every number into its control's range; a scheme index outside 0..2 becomes -1.
  void Clamp();
  // Replaces the tables' rows, cutting texts and numbering the rows;
  // exceptSyn is then ordered by word1 (equal words in the given order).
  void SetFeasiblePairs(std::vector<FeasiblePairRow> rows);
  void SetExceptSyn(std::vector<ExceptSynRow> rows);

  bool operator==(const Profile&) const = default;
};

// Scheme code of the scorer for a list index, and back; -1 when none.
int MatchTypeOfIndex(int index);
int IndexOfMatchType(int matchType);

// What a load found besides the values.
struct LoadResult {
  std::string dataFile;        // the "Data File" value
  bool pairsLoaded = false;    // "Data File" named a file and its rows replaced feasiblePairs
  bool wordnetLoaded = false;  // the lexical database was reloaded
  bool wordnetMissing = false; // "WordNET File" is set but names no file ("WordNET file can not be found!")
};

// Writes the profile file at `path` (other keys in it stay), then the pairs
// data file in `programDir`, then the .exs file beside `path`. Creates
// `programDir` when missing. All three are written to temporary files and
// renamed only when every one was written, so a failure (FileError naming the
// file) leaves the saved profile as it was. A control character in the file
// name or the WordNET path is refused with std::invalid_argument.
void SaveProfile(const Profile& profile, const std::string& path, const std::string& programDir,
                 char decimalSeparator = '.');

// Reads the profile file at `path` into `profile`; a missing or unreadable
// key keeps the current value. Then replaces the pairs from the "Data File"
// in `programDir` (when the key is set), reloads `database` from the
// "WordNET File" when it names a file (skipped when database is null), and
// replaces exceptSyn from the .exs file (emptied when there is none).
// Throws FileError naming the file; an unreadable pairs file stops the load
// after the values are read.
LoadResult LoadProfile(Profile& profile, const std::string& path, const std::string& programDir,
                       WordNet* database, char decimalSeparator = '.');

// The path the "WordNET File" value names: relative paths are taken from
// the program's directory.
std::string ResolveWordnetFile(const std::string& wordnetFile, const std::string& programDir);

// Scorer's Parameter set -> working copy (every pair row active) and back
// (active rows only, in order; maxN through SetMaxN).
void VarToComp(const TBLEUMod2& scorer, Profile& profile);
void CompToVar(const Profile& profile, TBLEUMod2& scorer);

// Profile names become file names: an empty name, or one holding "/", "\",
// ".." or a control character, is refused with std::invalid_argument.
void CheckProfileName(std::string_view name);
std::string ProfilePath(const std::string& programDir, std::string_view name);
// Names of the .prof files in the directory (without the extension), in
// alphabetical order; none when the directory is missing.
std::vector<std::string> ListProfiles(const std::string& programDir);
// Removes N.prof and N.data; N.exs stays. False when there was no N.prof.
// Throws FileError, removing nothing, when N.prof is not a file, N.data is a
// directory or the directory does not allow removing.
bool DeleteProfile(const std::string& programDir, std::string_view name);

// The exceptional synonyms file.
std::vector<ExceptSynRow> ReadExceptSynFile(const std::string& path);
void WriteExceptSynFile(const std::string& path, const std::vector<ExceptSynRow>& rows);

}  // namespace kestar
