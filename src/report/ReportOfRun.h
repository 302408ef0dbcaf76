// The parts of ReportData that come straight from a run: one system's
// figures and sentences, a file's entry, the settings. The evaluation
// pipeline builds every report from these.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/SentenceBleu.h"
#include "core/RunResult.h"
#include "core/ScorerParams.h"
#include "report/ReportData.h"

namespace kestar {

// A system's name (SystemNameOf the file), orders, sentence scores (smoothed sentence BLEU or Kestar) and
// lengths from its run, with its lines as scored and its collected credits.
// The scores are left for the caller.
ReportSystem ReportSystemOf(std::string file, const RunResult& run, int maxN, SentenceSmoothing smoothing,
                            std::vector<std::string> lines, SystemCredits credits);

// A file's entry: name, line count and the SHA-256 prefix of its bytes as read.
ReportFile ReportFileOf(const std::string& role, const std::string& name, size_t lines, std::string_view bytes);

// The heading of the score, as every output names it (ScoreName).
std::string ScoreLabelOf(const ScorerParams& params);

// The scorer's settings as the page lists them.
std::vector<std::pair<std::string, std::string>> ReportSettingsOf(const ScorerParams& params,
                                                                  const std::string& profile);

}  // namespace kestar
