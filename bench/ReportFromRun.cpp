#include "ReportFromRun.h"

#include "cli/ReportCommand.h"

namespace kestar {

ReportData ReportFromRun(const ReportRunOptions& options) {
  EvaluationOptions evaluation;
  evaluation.systems = options.candidates;
  evaluation.references = options.references;
  evaluation.profileRun.profile = options.profile;
  evaluation.profileRun.home = options.home;
  evaluation.analysis = options.analysis;
  const int matchType = options.matchType;
  const bool logClosest = options.logClosest;
  evaluation.scorer.edits.push_back([matchType, logClosest](ScorerParams& p) {
    if (matchType >= 0) p.matchType = static_cast<unsigned char>(matchType);
    if (logClosest) p.logClosestRefNgrams = true;
  });
  return MakeReport(evaluation);
}

}  // namespace kestar
