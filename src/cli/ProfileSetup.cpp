#include "cli/ProfileSetup.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <stdexcept>

#include "platform/ProgramDir.h"
#include "platform/TextFile.h"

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
}

LoadResult LoadNamedProfile(const std::string& home, const std::string& name, Profile& profile, WordNet* database) {
  const std::string path = ProfilePath(home, name);
  if (!IsExistingFile(path)) throw FileError("No profile \"" + name + "\" in " + home + " (no file " + path + ")");
  const LoadResult result = LoadProfile(profile, path, home, database);
  if (result.wordnetMissing) {
    std::cerr << "kestar: warning: WordNET file can not be found! ("
              << ResolveWordnetFile(profile.wordnetFile, home) << ")\n";
  }
  return result;
}

std::unique_ptr<WordNet> ApplyProfileRunOptions(const ProfileRunOptions& options, TBLEUMod2& scorer) {
  std::unique_ptr<WordNet> database;
  if (!options.profile.empty() || !options.wordnet.empty()) database = std::make_unique<WordNet>();
  if (!options.profile.empty()) {
    Profile profile;
    LoadNamedProfile(FindKestarHome(options.home), options.profile, profile,
                     options.wordnet.empty() ? database.get() : nullptr);
    CompToVar(profile, scorer);
    scorer.profileName = options.profile;
  }
  if (!options.wordnet.empty()) {
    if (!IsExistingFile(options.wordnet)) throw FileError("WordNET file can not be found! (" + options.wordnet + ")");
    database->Load(options.wordnet);
  }
  if (database) InstallLexicalLookups(*database, scorer);
  return database;
}

void ApplyScorerOptions(const ScorerOptions& options, Profile& profile) {
  if (options.punctuation) profile.usePunctuation = *options.punctuation;
  if (options.maxN) profile.maxN = *options.maxN;
  if (options.matchType) profile.matchIndex = IndexOfMatchType(*options.matchType);
  if (options.pairsFile) profile.SetFeasiblePairs(options.pairRows);
  if (options.synonyms) profile.useSynonyms = *options.synonyms;
  if (options.synonymPenalty) profile.relationPenalty[0] = *options.synonymPenalty;
  if (options.hypernymPenalties) {
    for (int level = 1; level <= 3; ++level) profile.relationPenalty[level] = (*options.hypernymPenalties)[level - 1];
  }
  if (options.rootPenalty) profile.onlyRootMatchPenalty = *options.rootPenalty;
  if (options.repair) profile.replaceWithReferences = *options.repair;
  if (options.threshold) profile.distanceThreshold = *options.threshold;
  if (options.logClosest) profile.logClosestRefNgrams = *options.logClosest;
  if (options.meteor) profile.calcMeteor = *options.meteor;
  if (options.alpha) profile.meteorAlpha = *options.alpha;
  if (options.beta) profile.meteorBeta = *options.beta;
  if (options.gamma) profile.meteorGamma = *options.gamma;
  profile.Clamp();
}

}  // namespace kestar
