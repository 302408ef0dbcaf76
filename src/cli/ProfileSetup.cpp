#include "cli/ProfileSetup.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "engine/BLEUMod2.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "platform/UsageError.h"

namespace kestar {

void AddHomeOption(CLI::App& command, std::string& home) {
  command.add_option("--home", home,
                     "Kestar home holding the profiles (default: $KESTAR_HOME, else $XDG_DATA_HOME/kestar, "
                     "else ~/.local/share/kestar)");
}

void AddProfileRunOptions(CLI::App& command, ProfileRunOptions& options) {
  command.add_option("--profile", options.profile, "Start from the saved profile NAME (NAME.prof in the home)");
  AddHomeOption(command, options.home);
  command.add_option("--wordnet", options.wordnet,
                     "Lexical database file (word;senseNo;synsetID;pos;hypernymID) for this run");
  AddSkipBadRowsOption(command, options.skipBadRows);
}

void AddSkipBadRowsOption(CLI::App& command, bool& skipBadRows) {
  command.add_flag("--skip-bad-rows", skipBadRows,
                   "Skip rows of the lexical database with a wrong number of fields or an empty word or synsetID "
                   "(they are counted on standard error) instead of refusing the file");
}

void LoadDatabaseFile(WordNet& database, const std::string& file) {
  if (!IsExistingFile(file)) throw FileError("WordNET file can not be found! (" + file + ")");
  for (const std::string& warning : database.Load(file).warnings) std::cerr << "kestar: warning: " << warning << '\n';
}

LoadResult LoadNamedProfile(const std::string& home, const std::string& name, Profile& profile, WordNet* database) {
  const std::string path = ProfilePath(home, name);
  RecoverProfile(home, name);  // a first save cut short may yet make the file
  // A name that names no profile is a usage error, as a name that cannot be one.
  if (!IsExistingFile(path)) {
    throw UsageError("No profile \"" + name + "\" in " + home + " (no file " + path + ")");
  }
  const LoadResult result = LoadProfile(profile, path, home, database);
  for (const std::string& warning : result.warnings) std::cerr << "kestar: warning: " << warning << '\n';
  return result;
}

std::vector<std::string> ProfileFiles(const std::string& home, const std::string& name, const std::string& dataFile) {
  const std::filesystem::path profile = ProfilePath(home, name);
  std::vector<std::string> files{profile.string(), FileInDirectory(home, name + ".data")};
  // The load takes only the file name from the profile.
  if (!dataFile.empty()) files.push_back(FileInDirectory(home, std::filesystem::path(dataFile).filename().string()));
  files.push_back(std::filesystem::path(profile).replace_extension(".exs").string());
  return files;
}

bool NeedsLexicalDatabase(const ScorerParams& p, bool posInInput) {
  if (p.matchType == kSurfaceMatch) return false;
  if (p.useSynonyms) return true;
  return !posInInput && p.matchType == kFineGrainedMatch &&
         std::any_of(p.feasiblePairs.begin(), p.feasiblePairs.end(),
                     [](const FeasiblePair& pair) { return !pair.appliesToPOS.empty(); });
}

RunSetup PrepareRun(const ProfileRunOptions& options, const ScorerOptions& scorer) {
  RunSetup setup;
  std::string databaseFile;
  if (!options.profile.empty()) {
    const std::string home = FindKestarHome(options.home);
    Profile profile;
    if (options.wordnet.empty()) {
      setup.database = std::make_unique<WordNet>();
      setup.database->skipBadRows = options.skipBadRows;
    }
    const LoadResult loaded = LoadNamedProfile(home, options.profile, profile, setup.database.get());
    if (!loaded.wordnetLoaded) setup.database.reset();
    if (loaded.wordnetLoaded) setup.databaseFile = ResolveWordnetFile(profile.wordnetFile, home);
    if (loaded.wordnetMissing) databaseFile = ResolveWordnetFile(profile.wordnetFile, home);
    setup.params = ToParams(profile);
    setup.profileName = options.profile;
    setup.profileFiles = ProfileFiles(home, options.profile, loaded.dataFile);
  }
  if (!options.wordnet.empty()) {
    setup.database = std::make_unique<WordNet>();
    setup.database->skipBadRows = options.skipBadRows;
    LoadDatabaseFile(*setup.database, options.wordnet);
    setup.databaseFile = options.wordnet;
  }
  scorer.ApplyTo(setup.params);
  const bool needed = NeedsLexicalDatabase(setup.params, options.posInInput);
  if (!needed && !databaseFile.empty()) {
    std::cerr << "kestar: warning: WordNET file can not be found! (" << databaseFile << ")\n";
  }
  if (!setup.database && needed) {
    throw FileError(databaseFile.empty()
                        ? std::string("This run needs a lexical database (synonyms, or pairs with POS constraints): "
                                      "give --wordnet FILE or a profile that names one")
                        : "WordNET file can not be found! (" + databaseFile + ")");
  }
  return setup;
}

void ApplyRunSetup(RunSetup& setup, TBLEUMod2& scorer) {
  scorer.SetParams(setup.params);
  if (setup.database) InstallLexicalLookups(*setup.database, scorer);
}

void ApplyScorerOptions(const ScorerOptions& options, Profile& profile) {
  for (const auto& edit : options.edits) edit(profile.params);
  if (!options.pairsFile.empty()) profile.SetFeasiblePairs(options.pairRows);
  profile.Clamp();
}

}  // namespace kestar
