// How a command-line run takes its parameters: the defaults or a saved
// profile, then the scorer options given, and the lexical database.
//
// `evaluate --profile NAME` loads NAME.prof from the Kestar home with its
// pairs file and lexical database, as the parameters dialog's OK does; the
// scorer options given on the command line are applied afterwards and
// override it. `--wordnet FILE` loads a lexical database for the run instead
// of the profile's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/ScorerOptions.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace CLI {
class App;
}

namespace kestar {

struct ProfileRunOptions {
  std::string profile;       // --profile NAME; empty: the defaults
  std::string home;          // --home DIR; empty: $KESTAR_HOME, $XDG_DATA_HOME/kestar ...
  std::string wordnet;       // --wordnet FILE; empty: the profile's database, if any
  bool skipBadRows = false;  // --skip-bad-rows: bad rows of the database are skipped and counted
  bool posInInput = false;   // the input's analyses give parts of speech (--input-format sak|oflazer)
};

void AddHomeOption(CLI::App& command, std::string& home);
void AddProfileRunOptions(CLI::App& command, ProfileRunOptions& options);
void AddSkipBadRowsOption(CLI::App& command, bool& skipBadRows);

// Loads the lexical database file (--wordnet FILE) with its warnings on
// standard error. Throws FileError, also when there is no such file.
void LoadDatabaseFile(WordNet& database, const std::string& file);

// What a run starts from.
struct RunSetup {
  ScorerParams params;
  std::unique_ptr<WordNet> database;  // serves the lexical lookups; null when the run has none
  std::string databaseFile;           // the file it was read from
  std::string profileName;
  std::vector<std::string> profileFiles;  // the profile's files: ProfileFiles with its "Data File"
};

// The files of profile `name` in `home` that a run reads: N.prof, N.data (and
// `dataFile`, the data file its "Data File" names, when another) and N.exs.
std::vector<std::string> ProfileFiles(const std::string& home, const std::string& name,
                                      const std::string& dataFile = {});

// Loads what the options name and applies the scorer options (call
// scorer.Load() first). Throws FileError, or UsageError for a bad
// or absent profile name. A run that needs the lexical database (synonyms in a root
// scheme, or POS constraints in active pairs of the fine-grained scheme)
// without one is an error.
RunSetup PrepareRun(const ProfileRunOptions& options, const ScorerOptions& scorer);
// Whether a run with these parameters looks roots up in the lexical database;
// with `posInInput` only synonyms need it.
bool NeedsLexicalDatabase(const ScorerParams& params, bool posInInput = false);
// The parameters and lookups of a setup on a scorer.
void ApplyRunSetup(RunSetup& setup, TBLEUMod2& scorer);

// Loads NAME.prof from the home into `profile`; an absent profile is an
// error here, unlike in the dialog, since the name was typed: a usage error
// (UsageError), as a name that cannot be a profile's. Warnings of
// the load go to standard error.
LoadResult LoadNamedProfile(const std::string& home, const std::string& name, Profile& profile, WordNet* database);

// The options given, over a working copy (`profile save`); call
// options.Load() first. The pairs file replaces the whole table.
void ApplyScorerOptions(const ScorerOptions& options, Profile& profile);

}  // namespace kestar
