#include "cli/OptionEffects.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/ProfileSetup.h"
#include "core/ParamTable.h"
#include "core/Scores.h"

namespace kestar {

namespace {

bool Resampled(const EvaluationRequest& r) { return r.confidence || r.pairedBootstrap || r.pairedRandomization; }

// The research options, and the scorer's whose effect is not a matter of the parameters alone.
std::vector<OptionEffect> ResearchEffects() {
  return {
      {"--length-ties", [](const EvaluationRequest& r) { return r.references.size() > 1; }, "with one reference"},
      {"--wordnet", [](const EvaluationRequest& r) { return NeedsLexicalDatabase(r.params); },
       "without --synonyms (root or fine scheme) or POS-constrained pairs (fine scheme)"},
      {"--skip-bad-rows", [](const EvaluationRequest& r) { return !r.lexicalDatabaseFile.empty(); },
       "without a lexical database"},
      {"--home", [](const EvaluationRequest& r) { return !r.profileName.empty(); }, "without --profile"},
      {"--chrf-word-order", [](const EvaluationRequest& r) { return r.chrf; }, "without --chrf"},
      {"--ter-normalized", [](const EvaluationRequest& r) { return r.ter; }, "without --ter"},
      {"--ter-no-punct", [](const EvaluationRequest& r) { return r.ter; }, "without --ter"},
      {"--ter-case-sensitive", [](const EvaluationRequest& r) { return r.ter; }, "without --ter"},
      {"--ter-asian-support",
       [](const EvaluationRequest& r) { return r.ter && (r.terOptions.normalized || r.terOptions.noPunct); },
       "without --ter and --ter-normalized or --ter-no-punct"},
      // The report shows sentence scores too.
      {"--sentence-smoothing", [](const EvaluationRequest& r) { return !r.sentencesFile.empty() || r.reportData; },
       "without --sentences"},
      {"--seed", Resampled, "without --confidence, --paired-bs or --paired-ar"},
      {"--corpus-smoothing", [](const EvaluationRequest& r) { return CorpusSmoothingApplies(r.params); },
       "with --scheme root or fine"},
  };
}

std::vector<OptionEffect> MakeEffects() {
  std::vector<OptionEffect> effects;
  for (const ParamInfo& row : ParamTable()) {
    if (!row.inEffect || !row.option.flag) continue;
    const auto inEffect = [&row](const EvaluationRequest& r) { return InEffect(row, r.params); };
    const std::string flag = row.option.flag;
    // Rows sharing a flag (the hypernym credits) share its rule.
    if (!effects.empty() && effects.back().option == flag) continue;
    effects.push_back({flag, inEffect, row.withoutEffect});
    if (row.kind == ParamKind::kSwitch) effects.push_back({"--no-" + flag.substr(2), inEffect, row.withoutEffect});
  }
  for (OptionEffect& effect : ResearchEffects()) effects.push_back(std::move(effect));
  return effects;
}

}  // namespace

const std::vector<OptionEffect>& OptionEffects() {
  static const std::vector<OptionEffect> effects = MakeEffects();
  return effects;
}

std::vector<std::string> GivenOptions(const CLI::App& command) {
  std::vector<std::string> given;
  for (const CLI::Option* option : command.get_options()) {
    if (option->count() > 0 && !option->get_lnames().empty()) given.push_back("--" + option->get_lnames().front());
  }
  return given;
}

std::vector<std::string> OptionsWithoutEffect(const std::vector<std::string>& given, const EvaluationRequest& request) {
  std::vector<std::string> notes;
  std::vector<std::string> noted;
  for (const OptionEffect& effect : OptionEffects()) {
    if (std::find(given.begin(), given.end(), effect.option) == given.end()) continue;
    if (effect.inEffect(request) || std::find(noted.begin(), noted.end(), effect.option) != noted.end()) continue;
    noted.push_back(effect.option);
    notes.push_back(effect.option + " changes nothing " + effect.withoutEffect);
  }
  return notes;
}

}  // namespace kestar
