// The one evaluation pipeline of the command line and the desktop program:
// an EvaluationRequest in (parameters, research options, systems and
// references, the outputs asked for), an Evaluation out (every system's
// RunResult, chrF, TER and resampling figures, the signature, the report data and
// what became of the log).
//
// Every input is read exactly once, standard input, pipes and FIFOs
// included; the bytes stay beside the lines as scored, so chrF (untokenised
// text) and the report (texts, SHA-256) never read a file again. Each system
// is scored with the same parameters; every figure is computed from the
// per-sentence statistics and is the same for every number of jobs.
//
// The log streams to a file staged beside its target while the run goes and
// is moved into place when the run ends with a score. A log that cannot be
// written costs the log alone: the figures stand and Evaluation::log says why.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Metric.h"
#include "analysis/Resampling.h"
#include "analysis/SentenceBleu.h"
#include "core/ChrF.h"
#include "core/RunResult.h"
#include "core/ScorerParams.h"
#include "core/Ter.h"
#include "pipeline/Analyses.h"
#include "pipeline/CreditSources.h"
#include "platform/TextFile.h"
#include "report/ReportData.h"

namespace kestar {

class TBLEUMod2;
class WordNet;

// The scorer's three lexical callbacks; an empty one is unassigned.
struct LexicalLookups {
  std::function<std::string(std::string_view)> getPOS;
  std::function<bool(std::string_view, std::string_view)> isSynonym;
  std::function<int(std::string_view, std::string_view)> hypernymLevel;
};
// The lookups of a database, which must outlive the run.
LexicalLookups LookupsOf(WordNet& database);
// The lookups installed on a scorer (what they point to must outlive the run).
LexicalLookups LookupsOf(const TBLEUMod2& scorer);

// The most bootstrap samples or randomisation trials a request may ask for.
constexpr int kMaxResamples = 1'000'000;

struct EvaluationRequest {
  ScorerParams params;
  std::string profileName;  // written into the log and the report; empty: the defaults

  // Research options.
  std::string tokenize = "none";       // none|13a|intl|char, before scoring (surface scheme or stems only)
  bool lowercase = false;              // Unicode lower case before scoring (surface scheme or stems only)
  std::string lowercaseLocale;         // the ICU locale of the lower case ("tr"); empty: the root locale
  std::string inputFormat = "kestar";  // kestar|sak|oflazer: how the files write analyses (core/InputFormats.h)
  bool chrf = false;                   // compute chrF on the untokenised (lower-cased when asked) text
  int chrfWordOrder = 0;               // 0: chrF, 2: chrF++
  bool ter = false;                    // compute TER on the text as read (its own tokeniser and case)
  TerOptions terOptions;
  std::string smoothing = "exp";           // of sentence BLEU: exp|floor|add-k|none
  std::string corpusSmoothing = "none";    // of the corpus score (surface scheme only): none|exp|floor|add-k
  std::optional<int> confidence;           // bootstrap samples of the 95% intervals
  std::optional<int> pairedBootstrap;      // samples, each system against the first
  std::optional<int> pairedRandomization;  // trials, each system against the first
  uint64_t seed = kDefaultSeed;            // of the resampling
  int jobs = 0;                            // scoring threads; 0: as many cores as the work keeps busy

  // Inputs: one file per system, the first the baseline; "-" is standard input.
  std::vector<std::string> systems;
  std::vector<std::string> names;  // one per system, unique and not empty; empty: SystemNames(systems)
  std::vector<std::string> references;

  // Inputs the caller holds in memory (the Python module): a system or
  // reference whose name is a key here is read from these bytes, not a file.
  std::map<std::string, std::shared_ptr<const std::string>> texts;

  // Files the caller read for the run (a profile's files, a pairs file), which no output may be.
  std::vector<std::string> otherInputs;

  // Outputs asked for; "-" is standard output, which takes one of them at most.
  std::string logFile;         // the XML log of the (single) system; empty: none
  bool reportData = false;     // fill Evaluation::report
  std::string reportFile;      // where the caller writes the report; empty: none. Checked as the others
  bool creditSources = false;  // fill SystemResult::creditSources
  // Fill Evaluation::analyses (and the credit sources), and the report's analysis section when it is asked for.
  std::optional<AnalysisOptions> analysis;
  std::string sentencesFile;  // where the caller writes sentence scores; empty: none.
                              // Checked against the inputs; the signature then names the smoothing

  // The lexical database the lookups serve.
  LexicalLookups lookups;
  std::string lexicalDatabaseFile;  // its file, hashed for the signature's lex field; empty: none loaded
};

struct ScoreFigures {
  std::optional<Confidence> confidence;
  std::optional<PairedBootstrapResult> pairedBootstrap;  // absent on the baseline
  std::optional<double> randomizationPValue;             // absent on the baseline
};

struct SystemResult {
  std::string file;  // as given; "-" is standard input
  std::string name;  // the short name tables, legends and headers show (EvaluationRequest::names)
  RunResult run;
  std::vector<ChrfStats> chrfSentences;  // when chrF is computed
  double chrf = RunResult::kNaN;
  std::vector<TerStats> terSentences;  // when TER is computed
  double ter = RunResult::kNaN;
  std::map<std::string, ScoreFigures> figures;  // by score name: "score", "meteorScore", "chrf", "ter"
  std::optional<CreditSources> creditSources;   // when asked for and the run has a score
};

// A file's lines, read once: its bytes, the lines as scored (views into the
// bytes, or into their tokenised or lower-cased copies) and, when chrF reads
// other text than the scorer, chrF's lines. The views stay valid when the
// value is moved.
struct TextLines {
  std::unique_ptr<FileBytes> bytes;     // the file as read
  std::vector<std::string> owned;       // the changed (tokenised, lower-cased) lines, block by block
  std::vector<std::string_view> lines;  // as scored
  std::vector<std::string> chrfOwned;   // lower-cased untokenised lines, when chrF needs them (by block)
  std::vector<std::string_view> chrf;   // chrF's lines when they differ from `lines`
  // When the scorer reads the lines converted (an analyser's format, stems):
  // each line's tokens as written, one per token scored, joined by one space;
  // a stem's end marked with kStemEnd (core/Stemmer.h). Empty otherwise.
  std::vector<std::string> written;
  size_t size() const { return lines.size(); }
  std::string_view operator[](size_t i) const { return lines[i]; }
  std::span<const std::string_view> ChrfLines() const { return chrf.empty() ? lines : chrf; }
};

// What became of the log asked for.
struct LogOutcome {
  std::string file;   // the log written; empty when none was asked or the run ended without a score
  std::string error;  // why the log asked for could not be written; empty otherwise
};

struct Evaluation {
  ScorerParams params;
  std::string signature;
  SentenceSmoothing smoothing = kDefaultSentenceSmoothing;
  BleuSmoothing corpusSmoothing = BleuSmoothing::kNone;  // in effect: of the scores and their resampling
  int chrfWordOrder = -1;                                // of the chrF computed; -1 when none
  bool ter = false;                                      // TER computed
  std::vector<std::string> referenceNames;
  std::vector<TextLines> referenceLines;  // as scored (tokenised)
  std::vector<TextLines> systemLines;     // as scored, per system (empty for one that could not be read)
  std::vector<SystemResult> systems;
  std::optional<ReportData> report;  // when asked for and every system has a score
  std::optional<Analyses> analyses;  // when asked for and a system has a score
  LogOutcome log;
  std::vector<std::string> warnings;  // the input looks wrong for the scheme (also given to the observer's Note)
  bool HasScores() const;
};

// What a caller sees of the run; every call comes on the running thread.
class EvaluationObserver {
 public:
  virtual ~EvaluationObserver() = default;
  // System `system` (0-based) of `systems` is read and scored next.
  virtual void SystemStart(size_t /*system*/, size_t /*systems*/) {}
  // Sentence `sentence` (1-based) of the current system's `total` is scored.
  virtual void Sentence(int /*sentence*/, int /*total*/) {}
  // The system's run is over; its RunResult says why when it has no score.
  virtual void SystemEnd(size_t /*system*/, const SystemResult& /*result*/) {}
  // A note on how the evaluation went that changes none of its figures
  // (fewer scoring threads could start than asked: at most once), or a
  // warning that the input looks wrong for the scheme (Evaluation::warnings).
  virtual void Note(const std::string& /*text*/) {}
};

// One evaluation. Run it on any thread; RequestStop and the progress
// counters may be used from another while it runs.
class EvaluationRun {
 public:
  explicit EvaluationRun(EvaluationRequest request);
  ~EvaluationRun();
  EvaluationRun(const EvaluationRun&) = delete;
  EvaluationRun& operator=(const EvaluationRun&) = delete;

  // Checks the request (UsageError), reads every input once and runs
  // everything asked for. A reference that cannot be read throws FileError;
  // a system that cannot be read, or whose run fails or is stopped, has it in
  // its RunResult. Call once.
  Evaluation Run(EvaluationObserver* observer = nullptr);

  // The run going on ends before its next sentence without a score, and so
  // does every later one; also before Run.
  void RequestStop();
  // The sentence being scored (1-based) and the sentences of the current system.
  int progressSentence() const;
  int progressTotal() const;

  const EvaluationRequest& request() const { return request_; }

 private:
  const EvaluationRequest request_;
  const std::unique_ptr<TBLEUMod2> scorer_;
};

// The signature of the figures a run of `request` gives (a checked
// request); `sentenceScores`: of its sentence scores, which adds their smoothing.
std::string RequestSignature(const EvaluationRequest& request, bool sentenceScores);

// EvaluationRun(request).Run(observer).
Evaluation RunEvaluation(EvaluationRequest request, EvaluationObserver* observer = nullptr);

// The usage checks of Run (UsageError): systems given, standard input at
// most once, a system that is also a reference only when it is a file that
// can be read twice, the log of one system only, paired tests with two
// systems or more, one unique name per system when names are given, known
// names of the tokeniser and the smoothing, the tokeniser and lower case with
// the surface scheme or stems only, known roots, input format and lower-case
// locale, stems of plain text only, no output over an
// input (systems, references, the lexical database, otherInputs) nor over
// another output, standard output for one output at most.
void CheckUsage(const EvaluationRequest& request);
// The systems that are also references (one file, however named), which
// callers note: a common check scores a second reference against the first.
std::vector<std::string> SystemsThatAreReferences(const EvaluationRequest& request);
// Refuses (UsageError) an output file that is one of the request's inputs
// (one file by device and inode, links followed); `what` names the output in
// the message.
void RefuseOutputOverInput(const EvaluationRequest& request, const std::string& output, const std::string& what);
// Whether two outputs are one file: one file by device and inode, or, when
// either does not exist yet, one path once its folder is resolved; "-" is
// standard output.
bool SameOutput(const std::string& a, const std::string& b);

// The metrics whose figures are computed (BLEU or Kestar, METEOR, chrF, TER),
// with their statistics per system.
struct MetricStats {
  Metric metric;
  std::vector<StatsMatrix> systems;
};
std::vector<MetricStats> ComputedMetrics(const Evaluation& evaluation);

}  // namespace kestar
