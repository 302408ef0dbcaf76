// kestar evaluate: one scoring run from the command line.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "core/BLEUMod.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

struct EvaluateOptions {
  std::string candidate;
  std::vector<std::string> references;
  int maxN = 4;
  bool punctuation = false;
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

void WriteJson(std::ostream& out, const TBLEU& scorer, const std::string& error) {
  JsonWriter json(out);
  json.Number("score", scorer.score);
  std::vector<std::optional<double>> precisions;
  std::vector<std::optional<double>> matches;
  std::vector<int64_t> candidateNgrams;
  for (int n = 1; n <= kMaxOrder; ++n) {
    precisions.push_back(Precision(scorer, n));
    matches.emplace_back(scorer.matches[n]);
    candidateNgrams.push_back(scorer.candidateNgrams[n]);
  }
  json.Numbers("precisions", precisions);
  json.Number("brevityPenalty", BrevityPenalty(scorer).value_or(NAN));
  json.Numbers("matches", matches);
  json.Integers("candidateNgrams", candidateNgrams);
  json.Integer("candidateLength", scorer.candidateLength);
  json.Integer("referenceLength", scorer.referenceLength);
  json.Integer("referenceCount", scorer.referenceCount);
  json.Integer("sentenceCount", scorer.sentenceCount);
  json.Integer("currentSentence", scorer.currentSentence);
  json.Integer("referenceWords", scorer.referenceWords);
  json.Integer("referencePunctuation", scorer.referencePunctuation);
  json.Text("error", error.empty() ? std::nullopt : std::optional<std::string>(error));
}

void WriteReadable(std::ostream& out, const TBLEU& scorer) {
  char line[128];
  std::snprintf(line, sizeof line, "BLEU          %.4f\n", scorer.score);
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
}

int RunEvaluate(const EvaluateOptions& options) {
  TBLEU scorer;
  scorer.usePunctuation = options.punctuation;
  scorer.SetMaxN(options.maxN);
  scorer.onError = [](const std::string& message) { std::cerr << "kestar: " << message << '\n'; };
  std::string error;
  try {
    scorer.Evaluate(options.candidate, options.references);
    error = scorer.lastError;
  } catch (const FileError& failure) {
    error = failure.what();
    std::cerr << "kestar: " << error << '\n';
  }
  const bool scored = !std::isnan(scorer.score);
  if (options.json) {
    WriteJson(std::cout, scorer, error);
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
  command->add_option("-r,--references", options->references, "Reference translations files")
      ->required();
  command->add_option("--max-n", options->maxN, "Highest n-gram order (1..5)")
      ->check(CLI::Range(1, kMaxOrder));
  command->add_flag("--punctuation", options->punctuation, "Punctuation tokens take part in matching");
  command->add_flag("--json", options->json, "Write the results as one JSON object");
  command->callback([options, &exitCode] { exitCode = RunEvaluate(*options); });
}

}  // namespace kestar
