#include "cli/ScorerOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/IniFile.h"

namespace kestar {

namespace {

const ScorerParams kDefaults;

std::string Shown(double value) { return FormatIniFloat(value, '.'); }
std::string Shown(int value) { return std::to_string(value); }

// --name and --no-name set one Boolean parameter.
void AddSwitch(CLI::App& command, ScorerOptions& options, const std::string& name, bool ScorerParams::*field,
               const std::string& help) {
  const std::string shownDefault = std::string(" (default: ") + (kDefaults.*field ? "on" : "off") + ")";
  for (const bool value : {true, false}) {
    const std::string flag = (value ? "--" : "--no-") + name;
    command.add_flag_callback(
        flag,
        [&options, field, value, flag] {
          options.edits.push_back([field, value](ScorerParams& p) { p.*field = value; });
          options.given.push_back(flag);
        },
        value ? help + shownDefault : "Turn off --" + name);
  }
}

// Numbers within [low, high]; NaN and infinity are refused.
CLI::Validator FiniteRange(double low, double high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        double value = 0;
        try {
          size_t used = 0;
          value = std::stod(text, &used);
          if (used != text.size()) return "not a number: " + text;
        } catch (...) {
          return "not a number: " + text;
        }
        if (!std::isfinite(value)) return "not a finite number: " + text;
        if (value < low || value > high) return "outside " + Shown(low) + ".." + Shown(high) + ": " + text;
        return {};
      },
      "", "");
}

// A numeric parameter within [low, high].
template <typename T>
void AddNumber(CLI::App& command, ScorerOptions& options, const std::string& name, T ScorerParams::*field,
               const std::string& help, T low, T high) {
  command
      .add_option_function<T>(
          name,
          [&options, field, name](const T& v) {
            options.edits.push_back([field, v](ScorerParams& p) { p.*field = v; });
            options.given.push_back(name);
          },
          help + " (" + Shown(low) + ".." + Shown(high) + ")")
      ->check(FiniteRange(low, high))
      ->default_str(Shown(kDefaults.*field));
}

const std::map<std::string, int> kSchemes{
    {"surface", kSurfaceMatch}, {"root", kOnlyRootMatch}, {"fine", kFineGrainedMatch}};

}  // namespace

void AddScorerOptions(CLI::App& command, ScorerOptions& options) {
  AddSwitch(command, options, "punctuation", &ScorerParams::usePunctuation,
            "Punctuation tokens take part in matching and lengths");
  AddNumber(command, options, "--max-n", &ScorerParams::maxN, "Highest n-gram order", 1, kMaxOrder);
  command
      .add_option_function<std::string>(
          "--scheme",
          [&options](const std::string& name) {
            const auto code = static_cast<unsigned char>(kSchemes.at(name));
            options.edits.push_back([code](ScorerParams& p) { p.matchType = code; });
            options.given.push_back("--scheme");
          },
          "Match scheme: surface (standard BLEU), root (only root) or fine (fine grained)")
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            return kSchemes.count(name) ? std::string() : "unknown scheme \"" + name + "\": use surface, root or fine";
          },
          "", ""))
      ->type_name("surface|root|fine")
      ->default_str(SchemeShortName(kDefaults.matchType));
  command.add_option_function<std::string>(
      "--pairs",
      [&options](const std::string& file) {
        options.pairsFile = file;
        options.given.push_back("--pairs");
      },
      "Feasible pairs data file (tab-separated: use, pair1, pair2, penalty, appliesToPOS; default: none)");
  AddSwitch(command, options, "synonyms", &ScorerParams::useSynonyms, "Roots may match as synonyms or hypernyms");
  command
      .add_option_function<double>(
          "--synonym-penalty",
          [&options](const double& v) {
            options.edits.push_back([v](ScorerParams& p) { p.relationPenalty[0] = v; });
            options.given.push_back("--synonym-penalty");
          },
          "Credit of a synonym root (0..1)")
      ->type_name("X")
      ->check(FiniteRange(0.0, 1.0))
      ->default_str(Shown(kDefaults.relationPenalty[0]));
  command
      .add_option_function<std::vector<double>>(
          "--hypernym-penalties",
          [&options](const std::vector<double>& v) {
            const std::array<double, 3> levels{v[0], v[1], v[2]};
            options.edits.push_back(
                [levels](ScorerParams& p) { std::copy(levels.begin(), levels.end(), p.relationPenalty.begin() + 1); });
            options.given.push_back("--hypernym-penalties");
          },
          "Credits of hypernym levels 1, 2 and 3 (each 0..1)")
      ->type_name("X,Y,Z")
      ->delimiter(',')
      ->expected(3)
      ->check(FiniteRange(0.0, 1.0))
      ->default_str(Shown(kDefaults.relationPenalty[1]) + "," + Shown(kDefaults.relationPenalty[2]) + "," +
                    Shown(kDefaults.relationPenalty[3]));
  AddNumber(command, options, "--root-penalty", &ScorerParams::onlyRootMatchPenalty,
            "Kept with a profile; the scoring does not use it", 0.0, 1.0);
  AddSwitch(command, options, "repair", &ScorerParams::replaceWithReferences,
            "Repair near-miss n-grams from the closest reference n-gram (oracle score)");
  AddNumber(command, options, "--threshold", &ScorerParams::distanceThreshold,
            "Morpheme edits allowed per word for repair", 1, 5);
  AddSwitch(command, options, "log-closest", &ScorerParams::logClosestRefNgrams,
            "Log the closest reference n-gram of a mismatch");
  AddSwitch(command, options, "meteor", &ScorerParams::calcMeteor, "Compute the METEOR score");
  AddNumber(command, options, "--alpha", &ScorerParams::meteorAlpha, "METEOR alpha", 0.0, 1.0);
  AddNumber(command, options, "--beta", &ScorerParams::meteorBeta, "METEOR beta", 0.0, 100.0);
  AddNumber(command, options, "--gamma", &ScorerParams::meteorGamma, "METEOR gamma", 0.0, 1.0);
  command
      .add_option_function<std::string>(
          "--length-ties",
          [&options](const std::string& name) {
            const LengthTies ties = name == "shorter" ? LengthTies::kShorter : LengthTies::kEarlier;
            options.edits.push_back([ties](ScorerParams& p) { p.lengthTies = ties; });
            options.given.push_back("--length-ties");
          },
          "Which of two equally close reference lengths counts: the earlier reference, or the shorter one "
          "(as the field's other tools do)")
      ->check(CLI::IsMember({"earlier", "shorter"}).description(""))
      ->type_name("earlier|shorter")
      ->default_str("earlier");
}

void ScorerOptions::Load() {
  if (!pairsFile.empty()) pairRows = ReadPairsFile(pairsFile);
}

bool ScorerOptions::Given(const std::string& name) const {
  return std::find(given.begin(), given.end(), name) != given.end();
}

void ScorerOptions::ApplyTo(ScorerParams& params) const {
  for (const auto& edit : edits) edit(params);
  if (!pairsFile.empty()) params.feasiblePairs = ActivePairs(pairRows);
}

}  // namespace kestar
