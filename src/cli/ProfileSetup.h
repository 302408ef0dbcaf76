// How a command-line run takes its parameters from a saved profile and a
// lexical database, and how scorer options fill a working copy.
//
// `evaluate --profile NAME` loads NAME.prof from the Kestar home with its
// pairs file and lexical database, applies it as the parameters dialog's OK
// does (CompToVar, lookups installed); the scorer options given on the
// command line are applied afterwards and override it. `--wordnet FILE`
// loads a lexical database for the run instead of the profile's.
#pragma once

#include <memory>
#include <string>

#include "cli/ScorerOptions.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace CLI {
class App;
}

namespace kestar {

struct ProfileRunOptions {
  std::string profile;  // --profile NAME; empty: the scorer's own defaults
  std::string home;     // --home DIR; empty: $KESTAR_HOME, $XDG_DATA_HOME/kestar ...
  std::string wordnet;  // --wordnet FILE; empty: the profile's database, if any
};

void AddHomeOption(CLI::App& command, std::string& home);
void AddProfileRunOptions(CLI::App& command, ProfileRunOptions& options);

// Loads and applies what the options name. Returns the database the
// scorer's lookups now use (it must outlive the run), or null when the run
// has none. Throws FileError or std::invalid_argument with a message for
// the user; warns on standard error when the profile's database is missing.
std::unique_ptr<WordNet> ApplyProfileRunOptions(const ProfileRunOptions& options, TBLEUMod2& scorer);

// Loads NAME.prof from the home into `profile`; an absent profile is an
// error here, unlike in the dialog, since the name was typed.
LoadResult LoadNamedProfile(const std::string& home, const std::string& name, Profile& profile, WordNet* database);

// The options given, over a working copy (`profile save`); call
// options.Load() first.
void ApplyScorerOptions(const ScorerOptions& options, Profile& profile);

}  // namespace kestar
