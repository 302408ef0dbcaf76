#include "pipeline/ScorerSetup.h"

#include <utility>

#include "engine/BLEUMod2.h"
#include "engine/EvalLog.h"

namespace kestar {

std::unique_ptr<TBLEUMod2> MakeScorer(const EvaluationRequest& request) {
  auto scorer = std::make_unique<TBLEUMod2>();
  scorer->SetParams(request.params);
  scorer->OnGetPOS = request.lookups.getPOS;
  scorer->OnIsSynonym = request.lookups.isSynonym;
  scorer->OnHypernymLevel = request.lookups.hypernymLevel;
  scorer->jobs = request.jobs;
  scorer->corpusSmoothing = ParseBleuSmoothing(request.corpusSmoothing).value_or(BleuSmoothing::kNone);
  scorer->onError = [](const std::string&) {};
  scorer->onNote = [](const std::string&) {};
  return scorer;
}

RunResult RunWithLog(TBLEUMod2& scorer, const CorpusLines& corpus, const std::string& logFile,
                     const std::string& profileName, LogOutcome& outcome, WrittenSentences written) {
  if (logFile.empty()) return scorer.Evaluate(corpus);
  LogSettings settings{.profileName = profileName};
  settings.writtenCandidates = written.candidate;
  settings.writtenReferences = written.reference;
  RunLog log(logFile, std::move(settings));
  scorer.AddObserver(&log);
  RunResult run = scorer.Evaluate(corpus);
  scorer.RemoveObserver(&log);
  if (!run.HasScore()) return run;  // the staged file goes with the log
  try {
    log.Finish();
    outcome.file = logFile;
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  return run;
}

}  // namespace kestar
