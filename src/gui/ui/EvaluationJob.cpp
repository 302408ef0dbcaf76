#include "gui/ui/EvaluationJob.h"

#include <filesystem>

#include "platform/ProgramDir.h"

namespace kestar {

EvaluationJob::EvaluationJob(EvaluationRequest request) : run_(std::move(request)) { setAutoDelete(false); }

void EvaluationJob::run() {
  const auto start = std::chrono::steady_clock::now();
  const std::string& logFile = run_.request().logFile;
  try {
    // The log goes into the Kestar home, made on first use; when it cannot
    // be made, the log's own failure says why.
    const std::filesystem::path folder = std::filesystem::path(logFile).parent_path();
    if (!logFile.empty() && !folder.empty()) CreateKestarHome(folder.string());
  } catch (const std::exception&) {
  }
  try {
    Evaluation evaluation = run_.Run();
    if (!evaluation.systems.empty()) {
      outcome_.result = std::move(evaluation.systems.front().run);
      outcome_.creditSources = std::move(evaluation.systems.front().creditSources);
    }
    outcome_.logError = evaluation.log.error;
    outcome_.report = std::move(evaluation.report);
  } catch (const std::exception& error) {
    outcome_.result = RunResult();
    outcome_.result.error = error.what();
  }
  outcome_.elapsed = std::chrono::steady_clock::now() - start;
  emit finished();
}

}  // namespace kestar
