// kestar report: the evaluation of `kestar evaluate`, written as one
// self-contained HTML page with every sentence's credit.
#pragma once

#include "cli/Evaluation.h"
#include "report/ReportData.h"

namespace kestar {

// Runs the evaluation with a credit collector per system and gathers what
// the page shows. Throws as RunEvaluation does.
ReportData MakeReport(EvaluationOptions& options);

}  // namespace kestar
