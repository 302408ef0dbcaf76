// The parts of ReportData that come straight from a run: one system's
// figures and sentences, a file's entry, the settings. `kestar report` and
// the desktop program's "Open Report" both build their page from these.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/SentenceBleu.h"
#include "core/RunResult.h"
#include "core/ScorerParams.h"
#include "report/ReportData.h"

namespace kestar {

// A system's orders, sentence scores (smoothed sentence BLEU or Kestar) and
// lengths from its run, with its lines as scored and its collected credits.
// The scores are left for the caller.
ReportSystem ReportSystemOf(std::string name, const RunResult& run, int maxN, SentenceSmoothing smoothing,
                            std::vector<std::string> lines, SystemCredits credits);

// A file's entry: name, line count and SHA-256 prefix ("-" for standard input).
ReportFile ReportFileOf(const std::string& role, const std::string& path, size_t lines);

// The scorer's settings as the page lists them.
std::vector<std::pair<std::string, std::string>> ReportSettingsOf(const ScorerParams& params,
                                                                  const std::string& profile);

// The page of one run as the desktop program made it: the candidate and
// references are read again for their texts (they must not have changed),
// the scores are the run's BLEU or Kestar and METEOR, without intervals.
ReportData ReportOfRun(const RunResult& run, const ScorerParams& params, const std::string& candidateFile,
                       const std::vector<std::string>& referenceFiles, const std::string& profileName,
                       SystemCredits credits);

}  // namespace kestar
