#include "pipeline/EvaluationReport.h"

#include <string>
#include <utility>

#include "analysis/Version.h"
#include "report/ReportOfRun.h"

namespace kestar {

namespace {

std::vector<std::pair<std::string, std::string>> Settings(const Evaluation& evaluation, const EvaluationRequest& r) {
  auto settings = ReportSettingsOf(evaluation.params, r.profileName);
  // Listed only when in effect, as the signature names it.
  if (evaluation.corpusSmoothing != BleuSmoothing::kNone) {
    settings.emplace_back("corpus smoothing", SmoothingName(evaluation.corpusSmoothing));
  }
  if (r.inputFormat != "kestar") settings.emplace_back("input format", r.inputFormat);
  const std::string lowerCase = !r.lowercase ? "no" : r.lowercaseLocale.empty() ? "yes" : "yes, " + r.lowercaseLocale;
  settings.insert(settings.end(), {{"tokenize", r.tokenize},
                                   {"lower case", lowerCase},
                                   {"chrF", r.chrf ? (r.chrfWordOrder ? "chrF++" : "chrF") : "no"},
                                   {"sentence smoothing", r.smoothing},
                                   {"seed", std::to_string(r.seed)}});
  if (r.ter) {  // listed only when asked, so that reports without TER keep their bytes
    const TerOptions& t = r.terOptions;
    std::string text = t.caseSensitive ? "mixed case" : "lower case";
    if (t.normalized) text += ", normalised";
    if (t.noPunct) text += ", no punctuation";
    if (t.asianSupport) text += ", Asian support";
    settings.insert(settings.end() - 2, {"TER", text});
  }
  return settings;
}

ReportScore ScoreOf(const SystemResult& system, const std::string& name, double value) {
  ReportScore score;
  score.name = name;
  score.value = value;
  const auto found = system.figures.find(name);
  if (found == system.figures.end()) return score;
  const ScoreFigures& f = found->second;
  if (f.confidence)
    score.confidence =
        ScoreConfidence{f.confidence->mean, f.confidence->halfWidth, f.confidence->low, f.confidence->high};
  if (f.pairedBootstrap) {
    const Confidence& c = f.pairedBootstrap->confidence;
    score.paired = PairedFigures{f.pairedBootstrap->pValue, c.mean, c.halfWidth};
  }
  if (f.randomizationPValue) score.randomisation = RandomisationFigures{*f.randomizationPValue};
  return score;
}

std::string_view BytesOf(const TextLines& text) { return text.bytes ? text.bytes->bytes() : std::string_view(); }

}  // namespace

ReportData ReportOfEvaluation(const Evaluation& evaluation, const EvaluationRequest& request,
                              std::vector<SystemCredits> credits) {
  ReportData data;
  data.maxN = evaluation.params.maxN;
  data.usePunctuation = evaluation.params.usePunctuation;
  data.sentenceScoreName = "score";
  data.scoreLabel = ScoreLabelOf(evaluation.params);

  ReportHeader& header = data.header;
  header.signature = evaluation.signature;
  header.date = IsoDate();
  header.version = std::string(kVersion);
  for (size_t k = 0; k < evaluation.systems.size(); ++k) {
    const TextLines& lines = evaluation.systemLines[k];
    header.files.push_back(ReportFileOf("candidate", evaluation.systems[k].file, lines.size(), BytesOf(lines)));
  }
  for (size_t j = 0; j < evaluation.referenceNames.size(); ++j) {
    const TextLines& lines = evaluation.referenceLines[j];
    header.files.push_back(ReportFileOf("reference", evaluation.referenceNames[j], lines.size(), BytesOf(lines)));
  }
  header.settings = Settings(evaluation, request);

  const size_t sentences = evaluation.referenceLines.empty() ? 0 : evaluation.referenceLines.front().size();
  data.references.resize(sentences);
  for (size_t i = 0; i < sentences; ++i) {
    for (const TextLines& reference : evaluation.referenceLines) data.references[i].emplace_back(reference[i]);
  }
  if (!evaluation.referenceLines.empty() && !evaluation.referenceLines.front().written.empty()) {
    data.writtenReferences.resize(sentences);
    for (size_t i = 0; i < sentences; ++i) {
      for (const TextLines& reference : evaluation.referenceLines) {
        data.writtenReferences[i].push_back(i < reference.written.size() ? reference.written[i] : std::string());
      }
    }
  }
  for (size_t k = 0; k < evaluation.systems.size(); ++k) {
    const SystemResult& result = evaluation.systems[k];
    const TextLines& lines = evaluation.systemLines[k];
    ReportSystem& system =
        data.systems.emplace_back(ReportSystemOf(result.file, result.run, evaluation.params.maxN, evaluation.smoothing,
                                                 std::vector<std::string>(lines.lines.begin(), lines.lines.end()),
                                                 k < credits.size() ? std::move(credits[k]) : SystemCredits()));
    system.name = result.name;  // the short name, or the one given with --names
    system.writtenCandidates = lines.written;
    system.scores.push_back(ScoreOf(result, "score", result.run.score));
    if (evaluation.params.calcMeteor) system.scores.push_back(ScoreOf(result, "meteorScore", result.run.meteorScore));
    if (request.chrf) system.scores.push_back(ScoreOf(result, "chrf", result.chrf));
    if (request.ter) {
      system.scores.push_back(ScoreOf(result, "ter", result.ter));
      system.scores.back().lowerIsBetter = true;
    }
  }
  return data;
}

}  // namespace kestar
