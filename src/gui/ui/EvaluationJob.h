// EvaluationJob: the main window's evaluation run, on a worker thread.
//
// The pipeline's request in, its Evaluation out. The job owns nothing of the
// window: the request carries copies of the parameters and the lexical
// lookups, and the window touches neither the lookups' database nor the
// files until `finished` arrives. While it runs, the window may ask it to
// stop and read its progress (both thread-safe).
//
// The log streams to its file while the run goes, as on the command line; a
// home that cannot be written then costs the log, not the score.
//
// Progress: the files are read, the sentences are scored, then the log is
// finished (its last records flushed, the staged file moved into place) and
// the report's data are made; each phase is told apart, so that the window's
// bar never stands at 100 % while work goes on.
#pragma once

#include <QObject>
#include <QRunnable>

#include <atomic>
#include <chrono>
#include <string>

#include "pipeline/Evaluation.h"
#include "platform/NumberFormat.h"

namespace kestar {

enum class RunPhase { kReading, kSentences, kWritingLog, kPreparingReport, kFinishing };

struct RunProgress {
  RunPhase phase = RunPhase::kReading;
  int done = 0;  // sentences scored
  int total = 0;
  double seconds = 0;  // since the first sentence was scored
};

// "1,234 of 100,000 sentences, about 12 s left", "Writing the log...", ...
std::string ProgressText(const RunProgress& progress, const NumberSeparators& separators);

struct EvaluationOutcome {
  RunResult result;      // of the one system; its error when the run could not start
  std::string logError;  // why the log could not be written; empty when it was, or when there was none
  std::chrono::nanoseconds elapsed{};
  std::optional<ReportData> report;            // when the run has a score and the request asked for it
  std::optional<CreditSources> creditSources;  // likewise
  std::vector<std::string> warnings;           // the input looks wrong for the scheme (Evaluation::warnings)
};

class EvaluationJob : public QObject, public QRunnable, private EvaluationObserver {
  Q_OBJECT
 public:
  explicit EvaluationJob(EvaluationRequest request);

  void run() override;
  // Valid once `finished` was emitted; the caller may move it away.
  EvaluationOutcome& outcome() { return outcome_; }

  void RequestStop() { run_.RequestStop(); }
  int progressSentence() const { return run_.progressSentence(); }
  int progressTotal() const { return run_.progressTotal(); }
  RunProgress progress() const;

 signals:
  // Emitted on the worker thread as the job's last act.
  void finished();
  // Emitted on the worker thread when the run enters another phase (a RunPhase).
  void phaseChanged(int phase);

 private:
  void Sentence(int sentence, int total) override;
  void SystemEnd(size_t system, const SystemResult& result) override;
  void Enter(RunPhase phase);

  EvaluationRun run_;
  EvaluationOutcome outcome_;
  std::atomic<RunPhase> phase_{RunPhase::kReading};
  std::atomic<int> done_{0};
  std::atomic<int> total_{0};
  std::atomic<std::chrono::steady_clock::rep> firstSentence_{0};  // steady clock ticks; 0 before it
};

}  // namespace kestar
