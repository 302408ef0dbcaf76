// One evaluation of several systems against shared references, as
// `kestar evaluate` and `kestar report` run it: the files are read and
// tokenised once, each system is scored with the same parameters, and every
// asked-for figure (chrF, sentence scores, intervals, paired tests) is
// computed from the per-sentence statistics.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Metric.h"
#include "analysis/Resampling.h"
#include "analysis/SentenceBleu.h"
#include "cli/ProfileSetup.h"
#include "core/ChrF.h"
#include "core/RunResult.h"
#include "core/Tokenizers.h"
#include "platform/TextFile.h"

namespace CLI {
class App;
}

namespace kestar {

class CreditObserver;

struct EvaluationOptions {
  std::vector<std::string> systems;     // -c: candidate files; "-" is standard input
  std::vector<std::string> references;  // -r
  ScorerOptions scorer;
  ProfileRunOptions profileRun;
  std::string logFile;  // XML log of the (single) system
  int jobs = 0;         // scoring threads; 0: every core
  std::string tokenize = "none";
  bool lowercase = false;
  bool chrf = false;
  int chrfWordOrder = 0;
  std::string sentencesFile;  // JSON Lines of sentence scores; "-" standard output
  std::string smoothing = "exp";
  std::optional<int> confidence;           // bootstrap samples
  std::optional<int> pairedBootstrap;      // samples
  std::optional<int> pairedRandomization;  // trials
  uint64_t seed = kDefaultSeed;
};

// Refuses (std::invalid_argument) an output file that is one of the
// evaluation's input files; `what` names the output in the message.
void RefuseOutputOverInput(const EvaluationOptions& options, const std::string& output, const std::string& what);

// Adds the options of an evaluation to a subcommand.
void AddEvaluationOptions(CLI::App& command, EvaluationOptions& options);

struct ScoreFigures {
  std::optional<Confidence> confidence;
  std::optional<PairedBootstrapResult> pairedBootstrap;  // absent on the baseline
  std::optional<double> randomizationPValue;             // absent on the baseline
};

struct SystemResult {
  std::string name;
  RunResult run;
  std::vector<ChrfStats> chrfSentences;  // when chrF is computed
  double chrf = RunResult::kNaN;
  std::map<std::string, ScoreFigures> figures;  // by score name: "score", "meteorScore", "chrf"
};

// A file's lines as scored: views into the file's bytes, or into its
// tokenised lines. The views stay valid when the value is moved.
struct TextLines {
  std::unique_ptr<FileBytes> bytes;  // the file as read, when its lines are not changed
  std::vector<std::string> owned;    // the changed (tokenised, lower-cased) lines
  std::vector<std::string_view> lines;
  size_t size() const { return lines.size(); }
  std::string_view operator[](size_t i) const { return lines[i]; }
};

struct Evaluation {
  ScorerParams params;
  std::string signature;
  SentenceSmoothing smoothing = kDefaultSentenceSmoothing;
  int chrfWordOrder = -1;  // of the chrF computed; -1 when none
  std::vector<std::string> referenceNames;
  std::vector<TextLines> referenceLines;  // as scored (tokenised)
  std::vector<TextLines> systemLines;     // as scored, per system
  std::vector<SystemResult> systems;
  bool HasScores() const;
};

// Checks the options (std::invalid_argument for a usage error), reads the
// files and runs everything asked for. `observer` (may be null) sees the
// credit events of every system's run, system after system.
// `beforeSystem` is called before each system's run with the parameters it uses.
Evaluation RunEvaluation(EvaluationOptions& options, CreditObserver* observer = nullptr,
                         const std::function<void(size_t system, const ScorerParams& params)>& beforeSystem = {});

// The metrics whose figures are computed (BLEU or Kestar, METEOR, chrF),
// with their statistics per system.
struct MetricStats {
  Metric metric;
  std::vector<StatsMatrix> systems;
};
std::vector<MetricStats> ComputedMetrics(const Evaluation& evaluation);

}  // namespace kestar
