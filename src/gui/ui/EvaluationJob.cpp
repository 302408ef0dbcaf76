#include "gui/ui/EvaluationJob.h"

#include <filesystem>

#include "engine/BLEUMod2.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"

namespace kestar {

EvaluationJob::EvaluationJob(TBLEUMod2& engine, EvaluationRequest request)
    : engine_(engine), request_(std::move(request)) {
  setAutoDelete(false);
}

void EvaluationJob::run() {
  const auto start = std::chrono::steady_clock::now();
  engine_.SetParams(request_.params);
  engine_.profileName = request_.profileName;
  engine_.logFileName.clear();
  engine_.keepLog = !request_.logFileName.empty();
  ReportCollector collector(request_.params, engine_.codeSet);
  engine_.ClearObservers();
  engine_.AddObserver(&collector);
  outcome_.result = engine_.Evaluate(request_.candidateFile, request_.referenceFiles);
  engine_.ClearObservers();
  if (outcome_.result.HasScore()) outcome_.credits = collector.Take();
  if (outcome_.result.HasScore() && engine_.keepLog) {
    try {
      const std::filesystem::path folder = std::filesystem::path(request_.logFileName).parent_path();
      if (!folder.empty()) CreateKestarHome(folder.string());
      WriteFileAtomically(request_.logFileName, [this](std::ostream& out) { engine_.WriteLog(out); });
    } catch (const std::exception& error) {
      outcome_.logError = error.what();
    }
  }
  outcome_.elapsed = std::chrono::steady_clock::now() - start;
  emit finished();
}

}  // namespace kestar
