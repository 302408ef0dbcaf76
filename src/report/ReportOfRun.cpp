#include "report/ReportOfRun.h"

#include "core/Scores.h"

#include <cstdint>
#include <string>

#include "analysis/Signature.h"
#include "core/ParamTable.h"
#include "report/Sha256.h"

namespace kestar {

ReportSystem ReportSystemOf(std::string file, const RunResult& run, int maxN, SentenceSmoothing smoothing,
                            std::vector<std::string> lines, SystemCredits credits) {
  ReportSystem system;
  system.name = SystemNameOf(file);
  system.file = std::move(file);
  system.orders = OrderFiguresOf(run, maxN);
  system.sentenceScores.reserve(run.sentences.size());
  for (const SentenceStats& stats : run.sentences) {
    system.sentenceScores.push_back(SentenceBleu(stats, maxN, smoothing));
    system.candidateLengths.push_back(stats.candidateLength);
    system.referenceLengths.push_back(stats.referenceLength);
  }
  system.candidates = std::move(lines);
  system.credits = std::move(credits);
  return system;
}

ReportFile ReportFileOf(const std::string& role, const std::string& name, size_t lines, std::string_view bytes) {
  return {role, name, static_cast<int64_t>(lines), Sha256Prefix(bytes)};
}

std::string ScoreLabelOf(const ScorerParams& params) { return ScoreName(params); }

std::vector<std::pair<std::string, std::string>> ReportSettingsOf(const ScorerParams& p, const std::string& profile) {
  std::vector<std::pair<std::string, std::string>> settings{{"profile", profile.empty() ? "(defaults)" : profile}};
  // Rows sharing a name are one line, their values joined by ", "; a line
  // headed by a switch says "no" while it is off, else its prefix and the
  // values of the rows after it.
  for (const auto& entry : EntriesOf(ParamsInReportOrder(), [](const ParamInfo& r) { return r.report.name; })) {
    const ParamInfo& head = *entry.front();
    if (head.kind == ParamKind::kRoots && !InEffect(head, p)) continue;  // listed when stems are in use
    const bool headed = head.kind == ParamKind::kSwitch && entry.size() > 1;
    std::vector<std::string> parts;
    if (headed && ParamValue(p, head.id) == 0) {
      parts.emplace_back("no");
    } else {
      if (headed && head.report.prefix && *head.report.prefix) parts.emplace_back(head.report.prefix);
      for (size_t k = headed ? 1 : 0; k < entry.size(); ++k) {
        const ParamInfo& row = *entry[k];
        parts.push_back(std::string(row.report.prefix ? row.report.prefix : "") + ParamText(row, p));
      }
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    settings.emplace_back(head.report.name, std::move(text));
  }
  return settings;
}

}  // namespace kestar
