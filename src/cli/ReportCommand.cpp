#include "cli/ReportCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "platform/TextFile.h"
#include "report/ReportWriter.h"

namespace kestar {

namespace {

struct ReportOptions {
  EvaluationOptions evaluation;
  std::string output;
};

Evaluation EvaluateForReport(const PreparedEvaluation& prepared) {
  EvaluationRequest request = prepared.request;
  request.reportData = true;
  TerminalProgress progress;
  return RunEvaluation(std::move(request), &progress);
}

int RunReport(ReportOptions& options) {
  options.evaluation.reportFile = options.output;  // checked against the inputs and the log
  const PreparedEvaluation prepared = PrepareEvaluation(options.evaluation);
  const Evaluation evaluation = EvaluateForReport(prepared);
  if (!evaluation.report) {
    ReportLogFailure(evaluation);
    return kExitNoResult;
  }
  if (options.output == "-") {
    StagedFile out(options.output);  // standard output
    WriteReport(*evaluation.report, out.stream());
    out.Commit();
  } else {
    WriteReport(*evaluation.report, options.output);
    std::cerr << "kestar: wrote " << options.output << '\n';
  }
  return ReportLogFailure(evaluation) ? kExitNoResult : kExitOk;
}

}  // namespace

ReportData MakeReport(EvaluationOptions& options) {
  Evaluation evaluation = EvaluateForReport(PrepareEvaluation(options));
  return evaluation.report ? std::move(*evaluation.report) : ReportData();
}

void AddReportCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ReportOptions>();
  CLI::App* command =
      app.add_subcommand("report", "Write the evaluation as one HTML page: systems, intervals, charts, sentences");
  AddEvaluationOptions(*command, options->evaluation);
  options->evaluation.reportData = true;
  AddAnalysisOptions(*command, options->evaluation);
  command->add_option("-o,--output", options->output, "The HTML file to write ('-': standard output)")->required();
  command->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunReport(*options); }); });
}

}  // namespace kestar
