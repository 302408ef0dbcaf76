// The options of an evaluation on the command line (`kestar evaluate`,
// `kestar report`) and the pipeline request they make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Resampling.h"
#include "cli/ProfileSetup.h"
#include "pipeline/Evaluation.h"

namespace CLI {
class App;
}

namespace kestar {

struct EvaluationOptions {
  std::vector<std::string> systems;     // -c: candidate files; "-" is standard input
  std::vector<std::string> names;       // --names: one per system; empty: SystemNames of the files
  std::vector<std::string> references;  // -r
  std::string preset;                   // --preset: "sacrebleu", the field's conventions; empty: none
  ScorerOptions scorer;
  ProfileRunOptions profileRun;
  std::string logFile;  // XML log of the (single) system
  int jobs = 0;         // scoring threads; 0: as many cores as the work keeps busy
  std::string tokenize = "none";
  bool lowercase = false;
  std::string lowercaseLocale;         // --lowercase LOCALE; empty: the root locale
  std::string inputFormat = "kestar";  // --input-format
  bool chrf = false;
  int chrfWordOrder = 0;
  bool ter = false;
  TerOptions terOptions;
  std::string sentencesFile;  // JSON Lines of sentence scores; "-" standard output
  std::string smoothing = "exp";
  std::string corpusSmoothing = "none";
  std::optional<int> confidence;           // bootstrap samples
  std::optional<int> pairedBootstrap;      // samples
  std::optional<int> pairedRandomization;  // trials
  uint64_t seed = kDefaultSeed;
  bool reportData = false;                          // kestar report: the run fills the report's data
  std::string reportFile;                           // kestar report -o; "-" standard output
  bool analysis = false;                            // kestar analyse and report: the analyses
  std::string lengthBuckets = "10,20,30,40,50,60";  // --length-buckets: upper bounds of the length buckets
  std::string frequencyFile;          // --frequency-file: a text corpus of the word frequencies; empty: references
  const CLI::App* command = nullptr;  // where the options were typed, for the notes; null: none typed
};

// Adds the options of an evaluation to a subcommand.
void AddEvaluationOptions(CLI::App& command, EvaluationOptions& options);

// Adds the options of the analyses (--length-buckets, --frequency-file) and turns them on.
void AddAnalysisOptions(CLI::App& command, EvaluationOptions& options);

// A request with what it needs while it runs: the lexical database its
// lookups serve.
struct PreparedEvaluation {
  RunSetup setup;
  EvaluationRequest request;
};

// The options --preset NAME sets, in --help's words.
std::string PresetSettings();

// Checks the options (UsageError) before anything is read, applies the
// preset under the options given (wherever they stand), then reads the
// files the scorer options name and the profile (FileError), and makes the
// request. Notes on standard error the options typed that change nothing and
// the systems that are also references.
PreparedEvaluation PrepareEvaluation(EvaluationOptions& options);

// Progress on a terminal (so that scripts get a clean standard error), each
// system that ends without a score and the evaluation's note, on standard error.
class TerminalProgress : public EvaluationObserver {
 public:
  TerminalProgress();
  void Sentence(int sentence, int total) override;
  void SystemEnd(size_t system, const SystemResult& result) override;
  void Note(const std::string& text) override;

 private:
  bool shown_;
};

// When the log asked for could not be written, says so on standard error;
// true then.
bool ReportLogFailure(const Evaluation& evaluation);

}  // namespace kestar
