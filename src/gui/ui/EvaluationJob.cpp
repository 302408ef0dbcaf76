#include "gui/ui/EvaluationJob.h"

#include <cmath>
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
    Evaluation evaluation = run_.Run(this);
    if (!evaluation.systems.empty()) {
      outcome_.result = std::move(evaluation.systems.front().run);
      outcome_.creditSources = std::move(evaluation.systems.front().creditSources);
    }
    outcome_.logError = evaluation.log.error;
    outcome_.report = std::move(evaluation.report);
    outcome_.warnings = std::move(evaluation.warnings);
  } catch (const std::exception& error) {
    outcome_.result = RunResult();
    outcome_.result.error = error.what();
  }
  outcome_.elapsed = std::chrono::steady_clock::now() - start;
  emit finished();
}

// On the running thread, once per sentence: the sentence's records are in
// the log by then, so after the last one the log is being finished.
void EvaluationJob::Sentence(int sentence, int total) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  if (firstSentence_.load(std::memory_order_relaxed) == 0) firstSentence_.store(now, std::memory_order_relaxed);
  done_.store(sentence, std::memory_order_relaxed);
  total_.store(total, std::memory_order_relaxed);
  if (sentence < total) {
    Enter(RunPhase::kSentences);
  } else {
    Enter(run_.request().logFile.empty() ? RunPhase::kFinishing : RunPhase::kWritingLog);
  }
}

void EvaluationJob::SystemEnd(size_t, const SystemResult& result) {
  const bool report = run_.request().reportData && result.run.HasScore();
  Enter(report ? RunPhase::kPreparingReport : RunPhase::kFinishing);
}

void EvaluationJob::Enter(RunPhase phase) {
  if (phase_.exchange(phase, std::memory_order_relaxed) != phase) emit phaseChanged(static_cast<int>(phase));
}

RunProgress EvaluationJob::progress() const {
  RunProgress progress;
  progress.phase = phase_.load(std::memory_order_relaxed);
  progress.done = done_.load(std::memory_order_relaxed);
  progress.total = total_.load(std::memory_order_relaxed);
  const auto first = firstSentence_.load(std::memory_order_relaxed);
  if (first != 0) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::duration(now - first)).count();
  }
  return progress;
}

std::string ProgressText(const RunProgress& progress, const NumberSeparators& separators) {
  switch (progress.phase) {
    case RunPhase::kReading:
      return "Reading the files...";
    case RunPhase::kWritingLog:
      return "Writing the log...";
    case RunPhase::kPreparingReport:
      return "Preparing the report...";
    case RunPhase::kFinishing:
      return "Finishing...";
    case RunPhase::kSentences:
      break;
  }
  std::string text = FormatFloat(",0", progress.done, separators) + " of " +
                     FormatFloat(",0", progress.total, separators) + " sentences";
  // The rate so far, once a second of it is known.
  if (progress.done > 0 && progress.seconds >= 1 && progress.done < progress.total) {
    const double left = progress.seconds * (progress.total - progress.done) / progress.done;
    if (left < 60) {
      text += ", about " + std::to_string(std::max(1, static_cast<int>(std::ceil(left)))) + " s left";
    } else {
      text += ", about " + std::to_string(static_cast<int>(std::lround(left / 60))) + " min left";
    }
  }
  return text;
}

}  // namespace kestar
