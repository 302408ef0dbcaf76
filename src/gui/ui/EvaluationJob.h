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
#pragma once

#include <QObject>
#include <QRunnable>

#include <chrono>
#include <string>

#include "pipeline/Evaluation.h"

namespace kestar {

struct EvaluationOutcome {
  RunResult result;      // of the one system; its error when the run could not start
  std::string logError;  // why the log could not be written; empty when it was, or when there was none
  std::chrono::nanoseconds elapsed{};
  std::optional<ReportData> report;            // when the run has a score and the request asked for it
  std::optional<CreditSources> creditSources;  // likewise
};

class EvaluationJob : public QObject, public QRunnable {
  Q_OBJECT
 public:
  explicit EvaluationJob(EvaluationRequest request);

  void run() override;
  // Valid once `finished` was emitted; the caller may move it away.
  EvaluationOutcome& outcome() { return outcome_; }

  void RequestStop() { run_.RequestStop(); }
  int progressSentence() const { return run_.progressSentence(); }
  int progressTotal() const { return run_.progressTotal(); }

 signals:
  // Emitted on the worker thread as the job's last act.
  void finished();

 private:
  EvaluationRun run_;
  EvaluationOutcome outcome_;
};

}  // namespace kestar
