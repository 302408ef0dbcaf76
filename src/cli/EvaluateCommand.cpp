// kestar evaluate: one scoring run from the command line.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/ProfileSetup.h"
#include "cli/ScorerOptions.h"
#include "engine/BLEUMod2.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

struct EvaluateOptions {
  std::string candidate;
  std::vector<std::string> references;
  ScorerOptions scorer;
  ProfileRunOptions profileRun;
  std::string logFile;
  bool json = false;
};

std::optional<double> Precision(const TBLEU& scorer, int n) {
  if (n > scorer.maxN || scorer.candidateNgrams[n] == 0) return std::nullopt;
  return scorer.matches[n] / static_cast<double>(scorer.candidateNgrams[n]);
}

std::optional<double> BrevityPenalty(const TBLEU& scorer) {
  if (scorer.candidateLength == 0) return std::nullopt;
  return std::exp(std::min(0.0, 1 - static_cast<double>(scorer.referenceLength) /
                                        static_cast<double>(scorer.candidateLength)));
}

std::vector<int64_t> Orders(const PerOrder<int64_t>& counters) {
  return std::vector<int64_t>(counters.begin() + 1, counters.end());
}

// The one place that writes a run's results as JSON.
void WriteJson(std::ostream& out, const TBLEUMod2& scorer, const std::string& error, const std::string& logFile) {
  JsonWriter json(out);
  json.Number("score", scorer.score);
  std::vector<std::optional<double>> precisions;
  std::vector<std::optional<double>> matches;
  for (int n = 1; n <= kMaxOrder; ++n) {
    precisions.push_back(Precision(scorer, n));
    matches.emplace_back(scorer.matches[n]);
  }
  json.Numbers("precisions", precisions);
  json.Number("brevityPenalty", BrevityPenalty(scorer).value_or(NAN));
  json.Numbers("matches", matches);
  json.Integers("candidateNgrams", Orders(scorer.candidateNgrams));
  json.Integer("candidateLength", scorer.candidateLength);
  json.Integer("referenceLength", scorer.referenceLength);
  json.Integer("referenceCount", scorer.referenceCount);
  json.Integer("sentenceCount", scorer.sentenceCount);
  json.Integer("currentSentence", scorer.currentSentence);
  json.Integer("referenceWords", scorer.referenceWords);
  json.Integer("referencePunctuation", scorer.referencePunctuation);
  json.Integers("fullMatches", Orders(scorer.fullMatches));
  json.Integers("partialMatches", Orders(scorer.partialMatches));
  json.Integers("repairedMatches", Orders(scorer.repairedMatches));
  json.Integer("candidateWords", scorer.candidateWords);
  json.Integer("candidatePunctuation", scorer.candidatePunctuation);
  json.Number("meteorScore", scorer.calcMeteor ? scorer.meteorScore : NAN);
  json.Integer("meteorMatches", scorer.meteorMatches);
  json.Integer("meteorCandidateWords", scorer.meteorCandidateWords);
  json.Integer("meteorReferenceWords", scorer.meteorReferenceWords);
  json.Integer("meteorChunks", scorer.meteorChunks);
  const bool logWritten = !logFile.empty() && !std::isnan(scorer.score);
  json.Text("logFile", logWritten ? std::optional<std::string>(logFile) : std::nullopt);
  json.Text("error", error.empty() ? std::nullopt : std::optional<std::string>(error));
}

void WriteReadable(std::ostream& out, const TBLEUMod2& scorer) {
  const bool standard = scorer.matchType == kSurfaceMatch && !scorer.replaceWithReferences;
  char line[160];
  std::snprintf(line, sizeof line, "%-13s %.4f\n", standard ? "BLEU" : "Kestar", scorer.score);
  out << line;
  for (int n = 1; n <= scorer.maxN; ++n) {
    const auto precision = Precision(scorer, n);
    if (precision) {
      std::snprintf(line, sizeof line, "precision %d   %.4f\n", n, *precision);
    } else {
      std::snprintf(line, sizeof line, "precision %d   -\n", n);
    }
    out << line;
  }
  std::snprintf(line, sizeof line, "BP            %.4f\n", BrevityPenalty(scorer).value_or(NAN));
  out << line;
  out << "r             " << scorer.referenceLength << '\n';
  out << "c             " << scorer.candidateLength << '\n';
  if (scorer.calcMeteor) {
    std::snprintf(line, sizeof line, "METEOR        %.4f\n", scorer.meteorScore);
    out << line;
  }
}

int RunEvaluate(EvaluateOptions& options) {
  TBLEUMod2 scorer;
  std::unique_ptr<WordNet> lexicon;  // serves the scorer's lookups during the run
  scorer.onError = [](const std::string& message) { std::cerr << "kestar: " << message << '\n'; };
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  if (showProgress) {
    // Progress on a terminal only, so that scripts get clean standard error.
    scorer.onYield = [&scorer] {
      if (scorer.currentSentence % 1000 == 0) {
        std::cerr << "\rsentence " << scorer.currentSentence << " of " << scorer.sentenceCount << std::flush;
      }
    };
  }
  std::string error;
  try {
    options.scorer.Load();
    lexicon = ApplyProfileRunOptions(options.profileRun, scorer);
    ApplyScorerOptions(options.scorer, scorer);
    scorer.logFileName = options.logFile;
    scorer.keepLog = !options.logFile.empty();
    scorer.Evaluate(options.candidate, options.references);
    error = scorer.lastError;
  } catch (const std::exception& failure) {
    scorer.score = NAN;
    error = failure.what();
    std::cerr << "kestar: " << error << '\n';
  }
  if (showProgress && scorer.sentenceCount >= 1000) std::cerr << "\r\033[K" << std::flush;
  const bool scored = !std::isnan(scorer.score);
  if (options.json) {
    WriteJson(std::cout, scorer, error, options.logFile);
  } else if (scored) {
    WriteReadable(std::cout, scorer);
  }
  return scored ? kExitOk : kExitNoResult;
}

}  // namespace

void AddEvaluateCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<EvaluateOptions>();
  CLI::App* command = app.add_subcommand("evaluate", "Score a candidate file against reference files");
  command->add_option("-c,--candidate", options->candidate, "Candidate translations file")->required();
  command->add_option("-r,--references", options->references, "Reference translations files")->required();
  AddScorerOptions(*command, options->scorer);
  AddProfileRunOptions(*command, options->profileRun);
  command->add_option("--log", options->logFile, "Write the XML evaluation log to this file");
  command->add_flag("--json", options->json, "Write the results as one JSON object");
  command->callback([options, &exitCode] { exitCode = RunEvaluate(*options); });
}

}  // namespace kestar
