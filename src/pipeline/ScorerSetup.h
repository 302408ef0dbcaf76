// How the pipeline sets up its scorer and puts the XML log on it: one
// function each, so that the scorer's interface can change under them.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "core/BLEUMod.h"
#include "core/RunResult.h"
#include "pipeline/Evaluation.h"

namespace kestar {

class TBLEUMod2;

// The scorer of a request: its parameters, lookups and jobs. It reports
// nothing itself; the pipeline hands failures to its observer.
std::unique_ptr<TBLEUMod2> MakeScorer(const EvaluationRequest& request);

// Scores `corpus`, with the XML log of `logFile` (empty: none) streamed to
// a staged file while the run goes and moved into place when it ends with a
// score. A log that cannot be written costs the log alone: `outcome.error`
// says why. The log is added after the scorer's other observers. With
// `written` (TextLines::written of the candidate and the first reference),
// the log shows each sentence as written too.
struct WrittenSentences {
  std::span<const std::string> candidate;
  std::span<const std::string> reference;
};
RunResult RunWithLog(TBLEUMod2& scorer, const CorpusLines& corpus, const std::string& logFile,
                     const std::string& profileName, LogOutcome& outcome, WrittenSentences written = {});

}  // namespace kestar
