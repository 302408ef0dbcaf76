#include "cli/EvaluationOptions.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdint>
#include <iostream>

#include <unistd.h>

#include "cli/OptionEffects.h"
#include "core/BLEUMod.h"
#include "core/ParamTable.h"
#include "platform/ProgramDir.h"
#include "platform/UsageError.h"

namespace kestar {

namespace {

void AddCount(CLI::App& command, const std::string& name, std::optional<int>& value, int fallback,
              const std::string& help) {
  command
      .add_option_function<int>(
          name, [&value](const int& n) { value = n; },
          help + " (default " + std::to_string(fallback) + ", at most " + std::to_string(kMaxResamples) + ")")
      ->expected(0, 1)
      ->default_str(std::to_string(fallback))
      ->transform(DecimalRange(1, kMaxResamples, true, "1.." + std::to_string(kMaxResamples)));
}

bool Typed(const EvaluationOptions& options, const char* name) {
  return options.command && options.command->count(name) > 0;
}

// sacreBLEU's defaults: BLEU with 13a, punctuation counted, length ties to the
// shorter reference, exponential smoothing of the corpus score; no METEOR; and,
// when --chrf is given, its chrF2 (beta 2, character order 6, no word n-grams).
// The field's tool computes chrF only when asked, so the preset does not turn
// it on. Under the options typed, wherever they stand, and over a profile's values.
void ApplySacrebleuPreset(EvaluationOptions& options) {
  if (!Typed(options, "--tokenize")) options.tokenize = "13a";
  if (!Typed(options, "--corpus-smoothing")) options.corpusSmoothing = "exp";
  if (!Typed(options, "--chrf-word-order")) options.chrfWordOrder = 0;
  options.scorer.presetEdits = {[](ScorerParams& p) {
    SetParamValue(p, ParamId::kMatchType, kSurfaceMatch);
    SetParamValue(p, ParamId::kMaxN, 4);
    SetParamValue(p, ParamId::kUsePunctuation, 1);
    SetParamValue(p, ParamId::kLengthTies, static_cast<double>(LengthTies::kShorter));
    SetParamValue(p, ParamId::kReplaceWithReferences, 0);
    SetParamValue(p, ParamId::kCalcMeteor, 0);
  }};
}

}  // namespace

std::string PresetSettings() {
  return "--scheme surface --max-n 4 --tokenize 13a --punctuation --length-ties shorter --corpus-smoothing exp "
         "--no-repair --no-meteor --chrf-word-order 0";
}

void AddEvaluationOptions(CLI::App& command, EvaluationOptions& options) {
  options.command = &command;
  command
      .add_option("-c,--candidate", options.systems,
                  "Candidate translations files, one per system ('-': standard input)")
      ->required();
  command.add_option("-r,--references", options.references, "Reference translations files")->required();
  command
      .add_option("--names", options.names,
                  "Names of the systems in tables, legends and headers, one per -c (default: the shortest end of "
                  "the paths that tells them apart, without the part they all share; standard input: stdin)")
      ->delimiter(',')
      ->type_name("A,B,...");
  command
      .add_option("--preset", options.preset,
                  "The field's conventions (sacreBLEU's defaults): " + PresetSettings() +
                      "; options typed win wherever they stand, and the signature names every value")
      ->check(CLI::IsMember({"sacrebleu"}).description(""))
      ->type_name("sacrebleu");
  AddScorerOptions(command, options.scorer);
  AddProfileRunOptions(command, options.profileRun);
  command.add_option("--tokenize", options.tokenize, "Tokenise every line first (surface scheme only)")
      ->check(CLI::IsMember({"none", "13a", "intl", "char"}).description(""))
      ->type_name("none|13a|intl|char")
      ->capture_default_str();
  command
      .add_option_function<std::string>(
          "--lowercase",
          [&options](const std::string& locale) {
            options.lowercase = true;
            options.lowercaseLocale = locale;
          },
          "Lower-case every line first (Unicode); with an ICU locale (tr, az, ...) by its rules, such as the "
          "dotted and dotless i of Turkish")
      ->expected(0, 1)
      ->type_name("[LOCALE]");
  command
      .add_option("--input-format", options.inputFormat,
                  "How the files write words: kestar (ev+lAr+DA), sak (gel[Verb]+[Pos]-YAn[Adj+PresPart]) or oflazer "
                  "(gel+Verb+Pos^DB+Adj+PresPart); a line may write each word before its analyses, the first taken")
      ->check(CLI::IsMember({"kestar", "sak", "oflazer"}).description(""))
      ->type_name("kestar|sak|oflazer")
      ->capture_default_str();
  command.add_flag("--chrf", options.chrf, "Compute chrF (beta 2, character order 6)");
  command.add_flag_callback(
      "--no-chrf", [&options] { options.chrf = false; }, "Turn off --chrf");
  command.add_option("--chrf-word-order", options.chrfWordOrder, "Word n-gram order of chrF: 0 chrF, 2 chrF++")
      ->check(CLI::IsMember({0, 2}).description(""))
      ->type_name("0|2")
      ->capture_default_str();
  command.add_flag("--ter", options.ter,
                   "Compute TER (the field's tercom rules, lower is better) on the text as read: lower case, "
                   "tokens between blanks");
  command.add_flag("--ter-normalized", options.terOptions.normalized,
                   "TER: split off punctuation and symbols, unescape &quot; &amp; &lt; &gt; (tercom normalisation)");
  command.add_flag("--ter-no-punct", options.terOptions.noPunct, "TER: remove the punctuation . , ? : ; ! \" ( )");
  command.add_flag("--ter-asian-support", options.terOptions.asianSupport,
                   "TER: split off CJK characters and remove Asian punctuation (with --ter-normalized or "
                   "--ter-no-punct)");
  command.add_flag("--ter-case-sensitive", options.terOptions.caseSensitive, "TER: keep upper case");
  command.add_option(
      "--sentences", options.sentencesFile,
      "Write sentence scores as JSON Lines ('-': standard output, and the results go to standard error); "
      "not in a report, which shows them itself");
  command.add_option("--sentence-smoothing", options.smoothing, "Smoothing of sentence BLEU (Chen and Cherry, 2014)")
      ->check(CLI::IsMember({"exp", "floor", "add-k", "none"}).description(""))
      ->type_name("exp|floor|add-k|none")
      ->capture_default_str();
  command
      .add_option("--corpus-smoothing", options.corpusSmoothing,
                  "Smoothing of the corpus score, surface scheme only (exp: sacreBLEU's default)")
      ->check(CLI::IsMember({"none", "exp", "floor", "add-k"}).description(""))
      ->type_name("none|exp|floor|add-k")
      ->capture_default_str();
  AddCount(command, "--confidence", options.confidence, kDefaultBootstrapSamples,
           "Bootstrap 95% intervals of every score over N samples");
  AddCount(command, "--paired-bs", options.pairedBootstrap, kDefaultBootstrapSamples,
           "Paired bootstrap of every system against the first over N samples");
  AddCount(command, "--paired-ar", options.pairedRandomization, kDefaultRandomizationTrials,
           "Paired approximate randomisation of every system against the first over N trials");
  command.add_option("--seed", options.seed, "Seed of the resampling (0..18446744073709551615)")
      ->transform(DecimalRange(0, static_cast<long double>(UINT64_MAX), true, "0..18446744073709551615"))
      ->capture_default_str();
  command.add_option("--log", options.logFile,
                     "Write the XML evaluation log to this file (one system; '-': standard output, and the "
                     "results go to standard error)");
  command
      .add_option("--jobs", options.jobs,
                  "Threads that tokenise and score (default: as many of the " + std::to_string(TBLEU::HardwareJobs()) +
                      " cores as the work keeps busy; 0: the same); every figure and the log are the same for "
                      "every N")
      ->transform(DecimalRange(0, INT_MAX, true, "0.." + std::to_string(INT_MAX) + " (0: as the work keeps busy)"))
      ->type_name("N");
}

void AddAnalysisOptions(CLI::App& command, EvaluationOptions& options) {
  options.analysis = true;
  command
      .add_option("--length-buckets", options.lengthBuckets,
                  "Upper bounds of the reference-length buckets of the sentence scores; one more bucket above the "
                  "last")
      ->type_name("10,20,...")
      ->capture_default_str();
  command.add_option("--frequency-file", options.frequencyFile,
                     "A text corpus the word frequencies of the word buckets are counted in, tokens split as the "
                     "scorer splits them (default: the references)");
}

PreparedEvaluation PrepareEvaluation(EvaluationOptions& options) {
  PreparedEvaluation prepared;
  EvaluationRequest& r = prepared.request;
  if (options.preset == "sacrebleu") ApplySacrebleuPreset(options);
  r.systems = options.systems;
  r.names = options.names;
  r.references = options.references;
  r.logFile = options.logFile;
  // A report shows the sentence scores itself.
  if (options.reportData && !options.sentencesFile.empty()) {
    throw UsageError("--sentences writes the sentence scores of kestar evaluate; a report shows them itself");
  }
  if (options.analysis && !options.sentencesFile.empty()) {
    throw UsageError("--sentences writes the sentence scores of kestar evaluate; kestar analyse groups them itself");
  }
  r.sentencesFile = options.sentencesFile;
  r.reportData = options.reportData;
  r.reportFile = options.reportFile;
  r.jobs = options.jobs;
  r.tokenize = options.tokenize;
  r.lowercase = options.lowercase;
  r.lowercaseLocale = options.lowercaseLocale;
  r.inputFormat = options.inputFormat;
  r.chrf = options.chrf;
  r.chrfWordOrder = options.chrfWordOrder;
  r.ter = options.ter;
  r.terOptions = options.terOptions;
  r.smoothing = options.smoothing;
  r.corpusSmoothing = options.corpusSmoothing;
  r.confidence = options.confidence;
  r.pairedBootstrap = options.pairedBootstrap;
  r.pairedRandomization = options.pairedRandomization;
  r.seed = options.seed;
  if (options.analysis) {
    AnalysisOptions& a = r.analysis.emplace();
    try {
      a.lengthBounds = ParseLengthBounds(options.lengthBuckets);
    } catch (const std::invalid_argument& error) {
      throw UsageError(std::string("--length-buckets: ") + error.what());
    }
    if (options.frequencyFile == "-") throw UsageError("--frequency-file: give a file, not standard input");
    a.frequencyFile = options.frequencyFile;
  }
  // Usage errors first, before anything is read, with the files the options name; the run checks again with
  // the parameters and the files of the profile and its lexical database.
  options.profileRun.posInInput = options.inputFormat != "kestar";
  const ProfileRunOptions& run = options.profileRun;
  const auto inputsNamed = [&options, &run] {
    std::vector<std::string> files;
    if (!options.scorer.pairsFile.empty()) files.push_back(options.scorer.pairsFile);
    if (!run.wordnet.empty()) files.push_back(run.wordnet);
    if (options.analysis && !options.frequencyFile.empty()) files.push_back(options.frequencyFile);
    return files;
  };
  r.otherInputs = inputsNamed();
  if (!run.profile.empty()) {
    for (std::string& file : ProfileFiles(FindKestarHome(run.home), run.profile)) r.otherInputs.push_back(file);
  }
  CheckUsage(r);

  options.scorer.Load();
  prepared.setup = PrepareRun(run, options.scorer);
  const RunSetup& setup = prepared.setup;
  r.params = setup.params;
  r.profileName = setup.profileName;
  if (setup.database) {
    r.lookups = LookupsOf(*setup.database);
    r.lexicalDatabaseFile = setup.databaseFile;
  }
  if (!options.preset.empty() && r.params.matchType != kSurfaceMatch) {
    throw UsageError("--preset " + options.preset + " scores surface BLEU: it cannot be used with --scheme " +
                     SchemeShortName(r.params.matchType));
  }
  r.otherInputs = inputsNamed();
  r.otherInputs.insert(r.otherInputs.end(), setup.profileFiles.begin(), setup.profileFiles.end());
  CheckUsage(r);
  if (options.command) {
    for (const std::string& note : OptionsWithoutEffect(GivenOptions(*options.command), r))
      std::cerr << "kestar: note: " << note << '\n';
  }
  for (const std::string& system : SystemsThatAreReferences(r))
    std::cerr << "kestar: note: \"" << system << "\" is both a system and a reference\n";
  return prepared;
}

TerminalProgress::TerminalProgress() : shown_(isatty(STDERR_FILENO) != 0) {}

void TerminalProgress::Sentence(int sentence, int total) {
  if (shown_ && sentence % 1000 == 0) std::cerr << "\rsentence " << sentence << " of " << total << std::flush;
}

void TerminalProgress::SystemEnd(size_t, const SystemResult& result) {
  if (shown_ && result.run.sentenceCount >= 1000) std::cerr << "\r\033[K" << std::flush;
  if (!result.run.error.empty()) std::cerr << "kestar: " << result.run.error << '\n';
}

void TerminalProgress::Note(const std::string& text) {
  if (shown_) std::cerr << "\r\033[K";
  std::cerr << "kestar: " << text << '\n' << std::flush;
}

bool ReportLogFailure(const Evaluation& evaluation) {
  if (evaluation.log.error.empty()) return false;
  std::cerr << "kestar: The log could not be written: " << evaluation.log.error << '\n';
  return true;
}

}  // namespace kestar
