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

std::optional<double> Precision(const RunResult& run, int maxN, int n) {
  if (n > maxN || run.candidateNgrams[n] == 0) return std::nullopt;
  return run.matches[n] / static_cast<double>(run.candidateNgrams[n]);
}

std::optional<double> BrevityPenalty(const RunResult& run) {
  if (run.candidateLength == 0) return std::nullopt;
  return std::exp(std::min(0.0, 1 - static_cast<double>(run.referenceLength) /
                                        static_cast<double>(run.candidateLength)));
}

std::vector<int64_t> Orders(const PerOrder<int64_t>& counters) {
  return std::vector<int64_t>(counters.begin() + 1, counters.end());
}

// The one place that writes a run's results as JSON.
void WriteJson(std::ostream& out, const RunResult& run, const ScorerParams& params, const std::string& logFile) {
  JsonWriter json(out);
  json.Number("score", run.score);
  std::vector<std::optional<double>> precisions;
  std::vector<std::optional<double>> matches;
  for (int n = 1; n <= kMaxOrder; ++n) {
    precisions.push_back(Precision(run, params.maxN, n));
    matches.emplace_back(run.matches[n]);
  }
  json.Numbers("precisions", precisions);
  json.Number("brevityPenalty", BrevityPenalty(run).value_or(NAN));
  json.Numbers("matches", matches);
  json.Integers("candidateNgrams", Orders(run.candidateNgrams));
  json.Integer("candidateLength", run.candidateLength);
  json.Integer("referenceLength", run.referenceLength);
  json.Integer("referenceCount", run.referenceCount);
  json.Integer("sentenceCount", run.sentenceCount);
  json.Integer("currentSentence", run.currentSentence);
  json.Integer("referenceWords", run.referenceWords);
  json.Integer("referencePunctuation", run.referencePunctuation);
  json.Integers("fullMatches", Orders(run.fullMatches));
  json.Integers("partialMatches", Orders(run.partialMatches));
  json.Integers("repairedMatches", Orders(run.repairedMatches));
  json.Integer("candidateWords", run.candidateWords);
  json.Integer("candidatePunctuation", run.candidatePunctuation);
  json.Number("meteorScore", params.calcMeteor ? run.meteorScore : NAN);
  json.Integer("meteorMatches", run.meteorMatches);
  json.Integer("meteorReferenceMatches", run.meteorReferenceMatches);
  json.Integer("meteorCandidateWords", run.meteorCandidateWords);
  json.Integer("meteorReferenceWords", run.meteorReferenceWords);
  json.Integer("meteorChunks", run.meteorChunks);
  const bool logWritten = !logFile.empty() && run.HasScore();
  json.Text("logFile", logWritten ? std::optional<std::string>(logFile) : std::nullopt);
  json.Text("error", run.error.empty() ? std::nullopt : std::optional<std::string>(run.error));
}

void WriteReadable(std::ostream& out, const RunResult& run, const ScorerParams& params) {
  const bool standard = params.matchType == kSurfaceMatch && !params.replaceWithReferences;
  char line[160];
  std::snprintf(line, sizeof line, "%-13s %.4f\n", standard ? "BLEU" : "Kestar", run.score);
  out << line;
  for (int n = 1; n <= params.maxN; ++n) {
    const auto precision = Precision(run, params.maxN, n);
    if (precision) {
      std::snprintf(line, sizeof line, "precision %d   %.4f\n", n, *precision);
    } else {
      std::snprintf(line, sizeof line, "precision %d   -\n", n);
    }
    out << line;
  }
  std::snprintf(line, sizeof line, "BP            %.4f\n", BrevityPenalty(run).value_or(NAN));
  out << line;
  out << "r             " << run.referenceLength << '\n';
  out << "c             " << run.candidateLength << '\n';
  if (params.calcMeteor) {
    std::snprintf(line, sizeof line, "METEOR        %.4f\n", run.meteorScore);
    out << line;
  }
}

int RunEvaluate(EvaluateOptions& options) {
  options.scorer.Load();
  RunSetup setup = PrepareRun(options.profileRun, options.scorer);
  TBLEUMod2 scorer;
  ApplyRunSetup(setup, scorer);
  scorer.onError = [](const std::string& message) { std::cerr << "kestar: " << message << '\n'; };
  const bool showProgress = isatty(STDERR_FILENO) != 0;
  if (showProgress) {
    // Progress on a terminal only, so that scripts get clean standard error.
    scorer.onYield = [&scorer] {
      const int sentence = scorer.progressSentence;
      if (sentence % 1000 == 0) {
        std::cerr << "\rsentence " << sentence << " of " << scorer.progressTotal << std::flush;
      }
    };
  }
  scorer.logFileName = options.logFile;
  scorer.keepLog = !options.logFile.empty();
  const RunResult run = scorer.Evaluate(options.candidate, options.references);
  if (showProgress && run.sentenceCount >= 1000) std::cerr << "\r\033[K" << std::flush;
  if (options.json) {
    WriteJson(std::cout, run, scorer.params(), options.logFile);
  } else if (run.HasScore()) {
    WriteReadable(std::cout, run, scorer.params());
  }
  std::cout.flush();
  if (!std::cout) throw FileError("Cannot write the results to standard output");
  return run.HasScore() ? kExitOk : kExitNoResult;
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
  command->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunEvaluate(*options); }); });
}

}  // namespace kestar
