#include "cli/ReportCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "analysis/Signature.h"
#include "analysis/Version.h"
#include "cli/Commands.h"
#include "engine/CreditEvents.h"
#include "platform/Encoding.h"
#include "platform/TextFile.h"
#include "report/ReportCollector.h"
#include "report/ReportOfRun.h"
#include "report/ReportWriter.h"

namespace kestar {

namespace {

// Hands the events of system k's run to collector k.
class SystemSwitch : public CreditObserver {
 public:
  explicit SystemSwitch(std::vector<std::unique_ptr<ReportCollector>>& collectors) : collectors_(collectors) {}
  void Select(size_t system) { current_ = collectors_[system].get(); }
  void SentenceStart(int sentence, const SentenceAlignment& alignment) override {
    current_->SentenceStart(sentence, alignment);
  }
  void OrderStart(int order) override { current_->OrderStart(order); }
  void Credit(const CreditEvent& event) override { current_->Credit(event); }
  void OrderEnd(int order) override { current_->OrderEnd(order); }
  void SentenceEnd(int sentence) override { current_->SentenceEnd(sentence); }

 private:
  std::vector<std::unique_ptr<ReportCollector>>& collectors_;
  ReportCollector* current_ = nullptr;
};

std::vector<std::pair<std::string, std::string>> Settings(const ScorerParams& p, const EvaluationOptions& o) {
  auto settings = ReportSettingsOf(p, o.profileRun.profile);
  settings.insert(settings.end(), {{"tokenize", o.tokenize},
                                   {"lower case", o.lowercase ? "yes" : "no"},
                                   {"chrF", o.chrf ? (o.chrfWordOrder ? "chrF++" : "chrF") : "no"},
                                   {"sentence smoothing", o.smoothing},
                                   {"seed", std::to_string(o.seed)}});
  return settings;
}

ReportScore ScoreOf(const SystemResult& system, const std::string& name, double value) {
  ReportScore score;
  score.name = name;
  score.value = value;
  const auto found = system.figures.find(name);
  if (found == system.figures.end()) return score;
  const ScoreFigures& f = found->second;
  if (f.confidence)
    score.confidence =
        ScoreConfidence{f.confidence->mean, f.confidence->halfWidth, f.confidence->low, f.confidence->high};
  if (f.pairedBootstrap) {
    const Confidence& c = f.pairedBootstrap->confidence;
    score.paired = PairedFigures{f.pairedBootstrap->pValue, c.mean, c.halfWidth};
  }
  if (f.randomizationPValue) score.randomisation = RandomisationFigures{*f.randomizationPValue};
  return score;
}

struct ReportOptions {
  EvaluationOptions evaluation;
  std::string output;
};

int RunReport(ReportOptions& options) {
  RefuseOutputOverInput(options.evaluation, options.output, "The report");
  const ReportData data = MakeReport(options.evaluation);
  if (data.systems.empty()) return kExitNoResult;
  WriteReport(data, options.output);
  std::cerr << "kestar: wrote " << options.output << '\n';
  return kExitOk;
}

}  // namespace

ReportData MakeReport(EvaluationOptions& options) {
  std::vector<std::unique_ptr<ReportCollector>> collectors;
  SystemSwitch observer(collectors);
  const std::string codeSet = UserCodeSet();  // the scorer's, in which the texts are
  const Evaluation evaluation = RunEvaluation(options, &observer, [&](size_t system, const ScorerParams& used) {
    while (collectors.size() <= system) collectors.push_back(std::make_unique<ReportCollector>(used, codeSet));
    observer.Select(system);
  });
  ReportData data;
  if (!evaluation.HasScores()) return data;
  data.maxN = evaluation.params.maxN;
  data.usePunctuation = evaluation.params.usePunctuation;
  data.sentenceScoreName = "score";

  ReportHeader& header = data.header;
  header.signature = evaluation.signature;
  header.date = IsoDate();
  header.version = std::string(kVersion);
  for (size_t k = 0; k < evaluation.systems.size(); ++k) {
    header.files.push_back(ReportFileOf("candidate", evaluation.systems[k].name, evaluation.systemLines[k].size()));
  }
  for (size_t j = 0; j < evaluation.referenceNames.size(); ++j) {
    header.files.push_back(
        ReportFileOf("reference", evaluation.referenceNames[j], evaluation.referenceLines[j].size()));
  }
  header.settings = Settings(evaluation.params, options);

  const size_t sentences = evaluation.referenceLines.empty() ? 0 : evaluation.referenceLines.front().size();
  data.references.resize(sentences);
  for (size_t i = 0; i < sentences; ++i) {
    for (const TextLines& reference : evaluation.referenceLines) data.references[i].emplace_back(reference[i]);
  }
  for (size_t k = 0; k < evaluation.systems.size(); ++k) {
    const SystemResult& result = evaluation.systems[k];
    ReportSystem& system = data.systems.emplace_back(ReportSystemOf(
        result.name, result.run, evaluation.params.maxN, evaluation.smoothing,
        std::vector<std::string>(evaluation.systemLines[k].lines.begin(), evaluation.systemLines[k].lines.end()),
        k < collectors.size() ? collectors[k]->Take() : SystemCredits()));
    system.scores.push_back(ScoreOf(result, "score", result.run.score));
    if (evaluation.params.calcMeteor) system.scores.push_back(ScoreOf(result, "meteorScore", result.run.meteorScore));
    if (options.chrf) system.scores.push_back(ScoreOf(result, "chrf", result.chrf));
  }
  return data;
}

void AddReportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReportOptions>();
  CLI::App* command =
      app.add_subcommand("report", "Write the evaluation as one HTML page: systems, intervals, charts, sentences");
  AddEvaluationOptions(*command, options->evaluation);
  command->add_option("-o,--output", options->output, "The HTML file to write")->required();
  command->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunReport(*options); }); });
}

}  // namespace kestar
