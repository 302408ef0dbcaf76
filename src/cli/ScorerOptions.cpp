#include "cli/ScorerOptions.h"

#include <CLI/CLI.hpp>

#include <map>

namespace kestar {

namespace {

// --name and --no-name set one optional Boolean.
void AddSwitch(CLI::App& command, const std::string& name, std::optional<bool>& value, const std::string& help) {
  command.add_flag_callback("--" + name, [&value] { value = true; }, help);
  command.add_flag_callback("--no-" + name, [&value] { value = false; }, "Turn off --" + name);
}

template <typename T>
void AddValue(CLI::App& command, const std::string& name, std::optional<T>& value, const std::string& help,
              T low, T high) {
  command
      .add_option_function<T>(name, [&value](const T& v) { value = v; }, help)
      ->check(CLI::Range(low, high));
}

}  // namespace

void AddScorerOptions(CLI::App& command, ScorerOptions& options) {
  AddSwitch(command, "punctuation", options.punctuation, "Punctuation tokens take part in matching");
  AddValue(command, "--max-n", options.maxN, "Highest n-gram order (1..5)", 1, kMaxOrder);
  const std::map<std::string, int> schemes{{"surface", kSurfaceMatch}, {"root", kOnlyRootMatch},
                                           {"fine", kFineGrainedMatch}};
  command
      .add_option_function<int>("--scheme", [&options](const int& code) { options.matchType = code; },
                                "Match scheme: surface, root (only root) or fine (fine grained)")
      ->transform(CLI::CheckedTransformer(schemes, CLI::ignore_case));
  command.add_option_function<std::string>(
      "--pairs", [&options](const std::string& file) { options.pairsFile = file; },
      "Feasible pairs data file (tab-separated: use, pair1, pair2, penalty, appliesToPOS)");
  AddSwitch(command, "synonyms", options.synonyms, "Roots may match as synonyms or hypernyms");
  AddValue(command, "--synonym-penalty", options.synonymPenalty, "Credit of a synonym root (0..1)", 0.0, 1.0);
  command
      .add_option_function<std::vector<double>>(
          "--hypernym-penalties",
          [&options](const std::vector<double>& v) { options.hypernymPenalties = std::array<double, 3>{v[0], v[1], v[2]}; },
          "Credits of hypernym levels 1, 2 and 3 (X,Y,Z; each 0..1)")
      ->delimiter(',')
      ->expected(3)
      ->check(CLI::Range(0.0, 1.0));
  AddValue(command, "--root-penalty", options.rootPenalty, "Only root match contribution (0..1)", 0.0, 1.0);
  AddSwitch(command, "repair", options.repair, "Repair near-miss n-grams from the closest reference (oracle score)");
  AddValue(command, "--threshold", options.threshold, "Morpheme edits allowed per word for repair (1..5)", 1, 5);
  AddSwitch(command, "log-closest", options.logClosest, "Log the closest reference n-gram of a mismatch");
  AddSwitch(command, "meteor", options.meteor, "Compute the METEOR score");
  AddValue(command, "--alpha", options.alpha, "METEOR alpha (0..1)", 0.0, 1.0);
  AddValue(command, "--beta", options.beta, "METEOR beta (0..100)", 0.0, 100.0);
  AddValue(command, "--gamma", options.gamma, "METEOR gamma (0..1)", 0.0, 1.0);
}

void ScorerOptions::Load() {
  if (pairsFile) pairRows = ReadPairsFile(*pairsFile);
}

void ApplyScorerOptions(const ScorerOptions& options, TBLEUMod2& scorer) {
  if (options.punctuation) scorer.usePunctuation = *options.punctuation;
  if (options.maxN) scorer.SetMaxN(*options.maxN);
  if (options.matchType) scorer.matchType = static_cast<unsigned char>(*options.matchType);
  if (options.pairsFile) {
    scorer.ClearFeasiblePairs();
    for (FeasiblePair& pair : ActivePairs(options.pairRows)) scorer.AddFeasiblePair(std::move(pair));
  }
  if (options.synonyms) scorer.useSynonyms = *options.synonyms;
  if (options.synonymPenalty) scorer.relationPenalty[0] = *options.synonymPenalty;
  if (options.hypernymPenalties) {
    for (int level = 1; level <= 3; ++level) scorer.relationPenalty[level] = (*options.hypernymPenalties)[level - 1];
  }
  if (options.rootPenalty) scorer.onlyRootMatchPenalty = *options.rootPenalty;
  if (options.repair) scorer.replaceWithReferences = *options.repair;
  if (options.threshold) scorer.distanceThreshold = *options.threshold;
  if (options.logClosest) scorer.logClosestRefNgrams = *options.logClosest;
  if (options.meteor) scorer.calcMeteor = *options.meteor;
  if (options.alpha) scorer.meteorAlpha = *options.alpha;
  if (options.beta) scorer.meteorBeta = *options.beta;
  if (options.gamma) scorer.meteorGamma = *options.gamma;
}

}  // namespace kestar
