/*
 * Turns an evaluation request into scored systems: the request is checked, the files are read and
 * changed line by line, and one scorer takes the systems in turn. chrF and TER are added to a
 * system once it has a score, and resampling, analyses and the report follow only when every
 * system has one. The scorer is shared by the whole run, so its observers are cleared around each
 * system, and its hooks, which refer to locals of the run, are reset before those locals go. A
 * reference that cannot be read ends the run, while a system's failure is kept as the error of
 * that system. The usage check must come first, since later steps dereference parsed options
 * without testing them.
 */
#include "pipeline/Evaluation.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "analysis/Signature.h"
#include "core/InputFormats.h"
#include "core/ParamTable.h"
#include "core/Stemmer.h"
#include "core/Tokenizers.h"
#include "engine/BLEUMod2.h"
#include "pipeline/EvaluationReport.h"
#include "pipeline/InputConversion.h"
#include "pipeline/ScorerSetup.h"
#include "pipeline/SystemNames.h"
#include "platform/OutOfMemory.h"
#include "platform/UsageError.h"
#include "report/ReportCollector.h"
#include "settings/WordNet.h"

namespace kestar {

namespace {

// Throws instead of returning a verdict, so a check that returns has passed.
[[noreturn]] void Usage(const std::string& message) { throw UsageError(message); }

// How lines are changed before scoring: a tokeniser, lower case, and the
// threads that do it.
struct LineChange {
  InputTokenizer tokenizer = InputTokenizer::kNone;
  bool lowercase = false;
  int jobs = 0;
  std::string locale;  // of the lower case; empty: the root locale
};

// Applies `change` to every line; errors name the file and line.
void TokeniseLines(const std::string& file, const std::vector<std::string_view>& lines, const LineChange& change,
                   std::vector<std::string>& owned, std::vector<std::string_view>& views) {
  try {
    TokenizeLines(lines, change.tokenizer, change.lowercase, change.jobs, owned, views, change.locale);
  } catch (const InvalidUtf8Error& error) {
    throw FileError(file + ", line " + std::to_string(error.line() + 1) + ": invalid UTF-8 at byte " +
                    std::to_string(error.offset() + 1));
  }
}

// A file read ahead and, unless memory ran short, cut into lines.
struct ReadAhead {
  // The lines are views into these bytes. Held by pointer, the bytes stay at one address when the
  // struct is moved out of the reading thread.
  std::unique_ptr<FileBytes> bytes;
  std::vector<std::string_view> lines;
  // Tells a file that was never cut from one that was cut into no lines; an uncut file is cut when
  // its turn comes.
  bool cut = false;
};

// Reads a file once: its lines as scored (changed by `change` when there
// is one) and, when `chrfApart`, chrF's untokenised lines beside them
// (lower-cased by `chrfCase` when there is one).
TextLines ReadLinesOnce(const std::string& file, const std::shared_ptr<const std::string>* given,
                        std::future<ReadAhead>* ahead, const LineChange* change, bool chrfApart,
                        const LineChange* chrfCase, int jobs, TextLines& text) {
  // The result is built in the caller's `text`, so that after an exception the caller can still
  // see how far the reading got and name the sizes.
  std::vector<std::string_view> raw;
  if (ahead) {
    // Rethrows here whatever the reading thread threw. It also uses the future up, so a second
    // reading of the same file goes to the disk in turn.
    ReadAhead read = ahead->get();
    // The bytes are handed over before any cutting, so that if memory runs out while cutting, the
    // message can give their size.
    text.bytes = std::move(read.bytes);
    raw = std::move(read.lines);
    if (!read.cut) raw = LinesOf(text.bytes->text(), jobs);
  } else {
    text.bytes = given ? std::make_unique<FileBytes>(*given) : std::make_unique<FileBytes>(file);
    raw = LinesOf(text.bytes->text(), jobs);
  }
  // chrF's lines must be taken first, because the scored lines below may move `raw` away.
  if (chrfApart) {
    if (chrfCase) {
      TokeniseLines(file, raw, *chrfCase, text.chrfOwned, text.chrf);
    } else {
      text.chrf = raw;
    }
  }
  if (change) {
    TokeniseLines(file, raw, *change, text.owned, text.lines);
  } else {
    text.lines = std::move(raw);
  }
  // `text` is a reference, so without the move the return would ask for a copy of it.
  return std::move(text);
}

TextLines ReadLines(const std::string& file, const std::shared_ptr<const std::string>* given,
                    std::future<ReadAhead>* ahead, const LineChange* change, bool chrfApart, const LineChange* chrfCase,
                    int jobs) {
  // Declared outside the try block because both handlers look at what was read before the failure.
  TextLines text;
  try {
    return ReadLinesOnce(file, given, ahead, change, chrfApart, chrfCase, jobs, text);
  } catch (const FileError& error) {
    // The file layer's own allocation failing says ENOMEM; said as every other lack of memory is.
    if (text.bytes || !SaysNoMemory(error.what())) throw;
    // Reached only when no bytes were obtained and the file error speaks of memory; other file
    // errors pass on unchanged.
    throw OutOfMemoryError(OutOfMemoryMessage("reading \"" + file + "\"", FileSizeText(file)));
  } catch (const std::bad_alloc&) {
    // Builds the sizes from what is known so far: the number of lines if there are any, then the
    // size of the bytes held, or else the size of the file itself.
    std::string sizes;
    if (!text.lines.empty()) sizes = CountText(text.lines.size(), "line") + ", ";
    sizes += text.bytes ? ByteSizeText(text.bytes->bytes().size()) : FileSizeText(file);
    // Drops the separator left behind when the size turns out to be an empty text.
    if (sizes.ends_with(", ")) sizes.resize(sizes.size() - 2);
    text = {};  // what was read goes before the message is made
    throw OutOfMemoryError(OutOfMemoryMessage("reading \"" + file + "\"", sizes));
  }
}

// Regular files read ahead and cut into lines, each on a thread of its own,
// so that a run on several threads does not wait for the files one after the
// other. A file's failure is thrown where the file's turn comes. Pipes and
// devices are read in turn only (a run that fails before their turn must not
// wait for them).
class FilesAhead {
 public:
  // Starts the threads and returns without waiting for them. With one job nothing is read ahead,
  // and each Find answers nullptr.
  explicit FilesAhead(const EvaluationRequest& r) {
    if (r.jobs == 1) return;
    constexpr size_t kMostAhead = 16;
    // References go first, in the order in which the run asks for them, so that they get the
    // limited places before the systems.
    std::vector<std::string> files = r.references;
    files.insert(files.end(), r.systems.begin(), r.systems.end());
    for (const std::string& file : files) {
      if (ahead_.size() == kMostAhead) break;
      std::error_code error;
      // Passes over files whose text the request already holds, and names met before: a system
      // that is also a reference is read ahead once, and its second use is read in turn. With the
      // error code given, a file that cannot be examined is skipped here and fails at its turn.
      if (r.texts.contains(file) || ahead_.contains(file) || !std::filesystem::is_regular_file(file, error)) continue;
      try {
        // The name is captured by copy, since the thread may outlive `files`. A future from
        // std::async waits for its thread when destroyed, so leaving the run early still waits for
        // the reads that were started.
        ahead_.emplace(file, std::async(std::launch::async, [file] {
                         ReadAhead read{std::make_unique<FileBytes>(file), {}, false};
                         try {
                           // Running out of memory here still returns the bytes with `cut` false;
                           // a failure to read the file at all leaves through the future instead.
                           read.lines = LinesOf(read.bytes->text());
                           read.cut = true;
                         } catch (const std::bad_alloc&) {
                           // cut in turn, where the lack of memory is told as it always is
                         }
                         return read;
                       }));
      } catch (const std::system_error&) {
        break;  // no thread: the rest are read in turn
      }
    }
  }
  // The file read ahead (once), else nullptr: read it in turn.
  std::future<ReadAhead>* Find(const std::string& file) {
    // A future is no longer valid after get(), which is how a file already handed out is told
    // apart. The pointer stays good because a map does not move its elements.
    const auto found = ahead_.find(file);
    return found == ahead_.end() || !found->second.valid() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, std::future<ReadAhead>> ahead_;
};

// TER's lines of a file: as read (TER has its own tokeniser and case),
// normalised; an error names the file and line.
std::vector<std::string> TerLines(const std::string& file, const TextLines& text, const TerOptions& options) {
  // Cut afresh from the bytes, because `text.lines` may already be tokenised, lower-cased or
  // converted. The bytes must therefore still be held.
  const std::vector<std::string_view> raw = LinesOf(text.bytes->text());
  std::vector<std::string> lines(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    try {
      lines[i] = TerNormalize(raw[i], options);
    } catch (const InvalidUtf8Error& error) {
      throw FileError(file + ", line " + std::to_string(i + 1) + ": invalid UTF-8 at byte " +
                      std::to_string(error.offset() + 1));
    }
  }
  return lines;
}

// The sizes a message about a system's run names: its lines and bytes, and the references'.
std::string RunSizes(const TextLines& candidate, const std::vector<TextLines>& references) {
  std::string sizes = CountText(candidate.size(), "line");
  // Left out when the file could not be read and there are no bytes to measure.
  if (candidate.bytes) sizes += ", " + ByteSizeText(candidate.bytes->bytes().size());
  uint64_t referenceBytes = 0;
  for (const TextLines& reference : references) referenceBytes += reference.bytes ? reference.bytes->bytes().size() : 0;
  sizes += "; " + CountText(references.size(), "reference") + ", " + ByteSizeText(referenceBytes);
  return sizes;
}

}  // namespace

// The lookups refer to the database and do not own it, so it must outlive every hook they are
// given to.
LexicalLookups LookupsOf(WordNet& database) {
  return {[&database](std::string_view root) { return database.GetPOS(root); },
          [&database](std::string_view a, std::string_view b) { return database.IsSynonym(a, b); },
          [&database](std::string_view a, std::string_view b) { return database.HypernymLevel(a, b); }};
}

// Gives the lookups the scorer has at the moment of the call, which during a run may be those of
// the stemmed database.
LexicalLookups LookupsOf(const TBLEUMod2& scorer) {
  return {scorer.OnGetPOS, scorer.OnIsSynonym, scorer.OnHypernymLevel};
}

// An empty name means no output and "-" is standard output; neither can replace a file, so both
// pass at once.
void RefuseOutputOverInput(const EvaluationRequest& request, const std::string& output, const std::string& what) {
  if (output.empty() || output == "-") return;
  // Put into a list of one so that the loop treats it like the other inputs; an empty name is
  // skipped there.
  const std::vector<std::string> database{request.lexicalDatabaseFile};
  for (const auto* files : {&request.systems, &request.references, &database, &request.otherInputs}) {
    for (const std::string& input : *files) {
      if (!input.empty() && SameFile(input, output)) Usage(what + " would overwrite the input \"" + input + "\"");
    }
  }
}

// Decides in three steps: "-" equals only itself, then the files are compared as files, and last
// the resolved paths are compared, for outputs still to be created. If `link` leads to the folder
// `out`, then "link/a.txt" and "out/a.txt" both resolve to a.txt in `out` and count as one.
bool SameOutput(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;
  if (SameFile(a, b)) return true;
  // A file not there yet: its folder resolved (links followed), then its name.
  const auto resolved = [](const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // weakly_canonical accepts a path whose last parts do not exist. If resolving fails, the
    // absolute path is only tidied as text, without following links.
    std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    return error ? absolute.lexically_normal() : folder / absolute.filename();
  };
  return resolved(a) == resolved(b);
}

// Returns the systems in the order of the request, each once however many references it matches.
std::vector<std::string> SystemsThatAreReferences(const EvaluationRequest& request) {
  std::vector<std::string> systems;
  for (const std::string& system : request.systems) {
    if (system == "-") continue;  // standard input given twice is refused apart
    const auto same = [&](const std::string& reference) { return SameFile(system, reference); };
    if (std::any_of(request.references.begin(), request.references.end(), same)) systems.push_back(system);
  }
  return systems;
}

// Throws at the first rule broken and changes nothing. After it returns, the names of the
// tokeniser, of both smoothings and of the input format are known to parse, which Run relies on.
void CheckUsage(const EvaluationRequest& request) {
  if (request.systems.empty()) Usage("No system file given (-c)");
  std::set<std::string> seen;
  for (const std::string& system : request.systems) {
    // insert() reports false for a name already present, so duplicates are found by the text of
    // the name.
    if (!seen.insert(system).second) {
      Usage(system == "-" ? "Standard input (-) is given more than once"
                          : "System file \"" + system + "\" is given more than once");
    }
  }
  if (!request.names.empty()) {
    if (request.names.size() != request.systems.size()) {
      Usage("--names gives " + CountText(request.names.size(), "name") + " for " +
            CountText(request.systems.size(), "system") + ": give one per system (-c)");
    }
    std::set<std::string> names;
    for (const std::string& name : request.names) {
      if (name.empty()) Usage("--names: a system's name cannot be empty");
      if (!names.insert(name).second) Usage("--names: the name \"" + name + "\" is given more than once");
    }
  }
  // The loop above lets "-" occur among the systems at most once, so `seen` adds 0 or 1 to the
  // count in the references. One "-" on each side makes 2 and is refused.
  if (std::count(request.references.begin(), request.references.end(), "-") + static_cast<long>(seen.count("-")) > 1) {
    Usage("Standard input (-) is given more than once");
  }
  if ((request.pairedBootstrap || request.pairedRandomization) && request.systems.size() < 2) {
    Usage("--paired-bs and --paired-ar compare systems with the first: give at least two systems");
  }
  if (!request.logFile.empty() && request.systems.size() > 1) Usage("--log writes the log of one system only");
  for (const std::optional<int>& count : {request.confidence, request.pairedBootstrap, request.pairedRandomization}) {
    // An option not given is skipped. Both ends of the range are allowed, and 0 is refused, which
    // leaves it free to mean "not asked" in the signature.
    if (count && (*count < 1 || *count > kMaxResamples)) {
      Usage("Resampling counts are from 1 to " + std::to_string(kMaxResamples) + ": " + std::to_string(*count));
    }
  }
  const std::optional<InputTokenizer> tokenizer = ParseTokenizerName(request.tokenize);
  if (!ParseSentenceSmoothing(request.smoothing) || !tokenizer) Usage("Unknown --sentence-smoothing or --tokenize");
  if (!ParseBleuSmoothing(request.corpusSmoothing)) Usage("Unknown --corpus-smoothing " + request.corpusSmoothing);
  const std::optional<InputFormat> format = ParseInputFormatName(request.inputFormat);
  if (!format) Usage("Unknown --input-format " + request.inputFormat + ": use kestar, sak or oflazer");
  if (!request.params.roots.empty() && !StemmerLanguageOf(request.params.roots)) {
    Usage("Unknown --roots " + request.params.roots + ": use stem:LANG with a language of --list-stemmers");
  }
  // Roots taken from a stemmer make the input plain text, which is why they exclude the analysed
  // formats here and allow tokenising below.
  const bool stems = InEffect(ParamOf(ParamId::kRoots), request.params);
  if (stems && *format != InputFormat::kKestar) {
    Usage("--roots stem:LANG reads plain text: not with --input-format " + request.inputFormat);
  }
  // Changing lines needs the plain format together with either surface matching or stems. Under
  // another scheme without stems the lines hold analyses, so lower-casing them is refused even in
  // the plain format.
  if ((*tokenizer != InputTokenizer::kNone || request.lowercase) &&
      (*format != InputFormat::kKestar || (request.params.matchType != kSurfaceMatch && !stems))) {
    Usage("--tokenize and --lowercase apply to plain text: use them with --scheme surface or with --roots stem:LANG");
  }
  // The locale matters only when lower-casing is asked for, and an empty one stands for the root
  // locale, so neither case is checked.
  if (request.lowercase && !request.lowercaseLocale.empty() && !IsKnownLocale(request.lowercaseLocale)) {
    Usage("Unknown locale of --lowercase: " + request.lowercaseLocale);
  }
  // A system may be a reference (a reference scored against the others), but a pipe or device is read only
  // once; a directory fails to be read as it does anywhere.
  for (const std::string& system : SystemsThatAreReferences(request)) {
    // The status is asked for with an error code, so a file that cannot be examined does not throw
    // here; it counts as neither regular nor a directory and is refused.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(system, error);
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status)) {
      Usage("\"" + system + "\" is both a system and a reference, but is not a regular file: it can be read only once");
    }
  }
  const std::pair<const std::string*, const char*> outputs[] = {{&request.logFile, "The log file (--log)"},
                                                                {&request.sentencesFile, "--sentences"},
                                                                {&request.reportFile, "The report (-o)"}};
  // Each output is compared only with those before it, so each pair is met once. With "-" for both
  // the log and the report, i = 2 meets j = 0, and the message names the log first.
  for (size_t i = 0; i < std::size(outputs); ++i) {
    const auto& [file, what] = outputs[i];
    if (file->empty()) continue;
    RefuseOutputOverInput(request, *file, what);
    for (size_t j = 0; j < i; ++j) {
      const auto& [other, otherWhat] = outputs[j];
      if (other->empty() || !SameOutput(*file, *other)) continue;
      Usage(*file == "-" ? std::string("Standard output (-) takes one output only: ") + otherWhat + " and " + what
                         : std::string(what) + " and " + otherWhat + " would write one file \"" + *file + "\"");
    }
  }
}

// One system without a score makes the answer false, and so does an empty list.
bool Evaluation::HasScores() const {
  for (const SystemResult& system : systems) {
    if (!system.run.HasScore()) return false;
  }
  return !systems.empty();
}

// Gives each metric one matrix per system, in the order of the systems. BLEU is present in any
// case, the others only if computed. Resampling uses these matrices, and the metric's name becomes
// the key of the figures it yields.
std::vector<MetricStats> ComputedMetrics(const Evaluation& evaluation) {
  std::vector<MetricStats> metrics;
  const ScorerParams& p = evaluation.params;
  MetricStats bleu{BleuMetric(p.maxN, evaluation.corpusSmoothing), {}};
  for (const SystemResult& system : evaluation.systems)
    bleu.systems.push_back(BleuStatistics(system.run.sentences, p.maxN));
  metrics.push_back(std::move(bleu));
  if (p.calcMeteor) {
    MetricStats meteor{MeteorMetric(p.meteorAlpha, p.meteorBeta, p.meteorGamma), {}};
    for (const SystemResult& system : evaluation.systems)
      meteor.systems.push_back(MeteorStatistics(system.run.sentences));
    metrics.push_back(std::move(meteor));
  }
  // A negative word order marks chrF as not asked for; 0 is a valid order and still computes it.
  if (evaluation.chrfWordOrder >= 0) {
    // A chrF row: hypothesis n-grams, reference n-grams and matches of every slot.
    const int wordOrder = evaluation.chrfWordOrder;
    // The row holds three blocks of kChrfSlots values, and the scoring function must read them in
    // the order in which they are filled below: the matches of slot 2 stand at 2 * kChrfSlots + 2.
    // The word order is captured by value because the metric is returned to the caller.
    MetricStats chrf{Metric{"chrf", 3 * kChrfSlots,
                            [wordOrder](std::span<const double> sums) {
                              ChrfStats stats;
                              for (size_t k = 0; k < kChrfSlots; ++k) {
                                // The sums are of whole counts, which a double holds exactly up to
                                // 2^53, so the casts back lose nothing below that.
                                stats.hypothesisNgrams[k] = static_cast<int64_t>(sums[k]);
                                stats.referenceNgrams[k] = static_cast<int64_t>(sums[kChrfSlots + k]);
                                stats.matches[k] = static_cast<int64_t>(sums[2 * kChrfSlots + k]);
                              }
                              return ChrfScore(stats, wordOrder);
                            }},
                     {}};
    // One row serves all sentences and systems; every cell is written again before the row is
    // appended, so nothing carries over.
    std::array<double, 3 * kChrfSlots> row{};
    for (const SystemResult& system : evaluation.systems) {
      StatsMatrix matrix(3 * kChrfSlots);
      for (const ChrfStats& s : system.chrfSentences) {
        for (size_t k = 0; k < kChrfSlots; ++k) {
          row[k] = static_cast<double>(s.hypothesisNgrams[k]);
          row[kChrfSlots + k] = static_cast<double>(s.referenceNgrams[k]);
          row[2 * kChrfSlots + k] = static_cast<double>(s.matches[k]);
        }
        matrix.AppendRow(row);
      }
      chrf.systems.push_back(std::move(matrix));
    }
    metrics.push_back(std::move(chrf));
  }
  if (evaluation.ter) {
    MetricStats ter{TerMetric(), {}};
    for (const SystemResult& system : evaluation.systems) ter.systems.push_back(TerStatistics(system.terSentences));
    metrics.push_back(std::move(ter));
  }
  return metrics;
}

// The scorer is made from the member, since the parameter has been moved from by then. This needs
// request_ to be declared before scorer_ in the class.
EvaluationRun::EvaluationRun(EvaluationRequest request) : request_(std::move(request)), scorer_(MakeScorer(request_)) {}

EvaluationRun::~EvaluationRun() = default;

// Only sets a flag on the scorer and returns; it does not wait for the run to end.
void EvaluationRun::RequestStop() { scorer_->stopRequested = true; }
int EvaluationRun::progressSentence() const { return scorer_->progressSentence; }
int EvaluationRun::progressTotal() const { return scorer_->progressTotal; }

// The observer may be null. Usage errors and failures to read a reference leave as exceptions; a
// system that cannot be read or scored is still listed, with its error, and the next one is tried.
Evaluation EvaluationRun::Run(EvaluationObserver* observer) {
  const EvaluationRequest& r = request_;
  // Must precede everything else: the parsed options below are dereferenced without a test.
  CheckUsage(r);
  TBLEUMod2& scorer = *scorer_;

  Evaluation evaluation;
  evaluation.params = r.params;
  evaluation.smoothing = *ParseSentenceSmoothing(r.smoothing);
  evaluation.corpusSmoothing = CorpusSmoothingInEffect(r.params, *ParseBleuSmoothing(r.corpusSmoothing));
  evaluation.chrfWordOrder = r.chrf ? r.chrfWordOrder : -1;
  evaluation.ter = r.ter;
  const InputTokenizer kind = *ParseTokenizerName(r.tokenize);
  // Stays empty when neither change is asked for; the scored lines are then the lines as cut from
  // the file, before any conversion.
  std::optional<LineChange> change;
  if (kind != InputTokenizer::kNone || r.lowercase) change = LineChange{kind, r.lowercase, r.jobs, r.lowercaseLocale};
  // chrF reads the text as it is (lower-cased when asked), never tokenised.
  const bool chrfApart = r.chrf && kind != InputTokenizer::kNone;
  // Needed only with a tokeniser. When lower-casing alone is asked for, the scored lines are
  // untokenised already and chrF needs no second set.
  std::optional<LineChange> chrfCase;
  if (chrfApart && r.lowercase) chrfCase = LineChange{InputTokenizer::kNone, true, r.jobs, r.lowercaseLocale};
  // Analyses in their format, or stems of plain text, after the tokeniser.
  InputConverter converter(r);
  // The references' entries gather over all reference files, while the system's are emptied for
  // each system. The scorer's hook refers to both maps, so they live as long as the run.
  WordPartsOfSpeech referencePos, systemPos;
  FilesAhead ahead(r);
  // Each file of lines passes through here: a text given in the request wins over the disk, then
  // the lines are changed, and conversion comes last, so a stemmer sees tokenised words.
  const auto read = [&](const std::string& file, WordPartsOfSpeech& pos) {
    const auto given = r.texts.find(file);
    TextLines text = ReadLines(file, given == r.texts.end() ? nullptr : &given->second, ahead.Find(file),
                               change ? &*change : nullptr, chrfApart, chrfCase ? &*chrfCase : nullptr, r.jobs);
    converter.Convert(file, text, pos);
    return text;
  };
  // Declared before `restoreLookups` because locals are destroyed in reverse order: the hooks that
  // refer to this database are replaced before it is freed, also when an exception ends the run.
  std::unique_ptr<WordNet> stemmedDatabase;
  // The stemmed database goes with the run, however it ends: the request's lookups come back first.
  struct RestoreLookups {
    TBLEUMod2& scorer;
    const LexicalLookups& lookups;
    ~RestoreLookups() {
      scorer.OnGetPOS = lookups.getPOS;
      scorer.OnIsSynonym = lookups.isSynonym;
      scorer.OnHypernymLevel = lookups.hypernymLevel;
      // This hook refers to the two maps of the run, so it must not stay on the scorer after them.
      scorer.OnGetWordPOS = nullptr;
    }
  } restoreLookups{scorer, r.lookups};
  if (converter.stemmer() && !r.lexicalDatabaseFile.empty() && (r.lookups.getPOS || r.lookups.isSynonym)) {
    stemmedDatabase = StemmedDatabase(r.lexicalDatabaseFile, *converter.stemmer());
    const LexicalLookups lookups = LookupsOf(*stemmedDatabase);
    // Only lookups the request has set are replaced, so one that was left out stays out with the
    // stemmed database too.
    if (r.lookups.getPOS) scorer.OnGetPOS = lookups.getPOS;
    if (r.lookups.isSynonym) scorer.OnIsSynonym = lookups.isSynonym;
    if (r.lookups.hypernymLevel) scorer.OnHypernymLevel = lookups.hypernymLevel;
  }

  for (const std::string& file : r.references) evaluation.referenceLines.push_back(read(file, referencePos));
  evaluation.referenceNames = r.references;
  CorpusLines corpus;
  corpus.referenceNames = r.references;
  for (const TextLines& reference : evaluation.referenceLines) corpus.references.push_back(reference.lines);

  std::optional<TextLines> frequencyText;
  if (r.analysis && !r.analysis->frequencyFile.empty()) {
    // The corpus still goes through `read`, so its words are changed in the same way as the scored
    // text and can be compared with it.
    WordPartsOfSpeech unused;  // a frequency corpus's parts of speech take no part
    frequencyText = read(r.analysis->frequencyFile, unused);
  }

  std::vector<std::vector<std::string>> terReferences;
  // Normalised once and used for every system; the first index is the reference, the second the
  // sentence.
  if (r.ter) {
    for (size_t j = 0; j < r.references.size(); ++j)
      terReferences.push_back(TerLines(r.references[j], evaluation.referenceLines[j], r.terOptions));
  }

  bool noted = false;
  if (observer) {
    scorer.onYield = [&scorer, observer] { observer->Sentence(scorer.progressSentence, scorer.progressTotal); };
    // Only the first note of the whole run reaches the observer: exchange() returns the old value,
    // which is false once. Input warnings are sent separately and are not held back.
    scorer.onNote = [observer, &noted](const std::string& text) {
      if (!std::exchange(noted, true)) observer->Note(text);
    };
  }
  // Kept beside the results, by the index of the system, until the report takes them all.
  std::vector<SystemCredits> credits(r.systems.size());
  const std::vector<std::string> names = r.names.empty() ? SystemNames(r.systems) : r.names;
  for (size_t k = 0; k < r.systems.size(); ++k) {
    if (observer) observer->SystemStart(k, r.systems.size());
    SystemResult system;
    system.file = r.systems[k];
    system.name = names[k];
    TextLines candidate;
    // Without this, a word missing from this system's analyses could be answered from the previous
    // system's.
    systemPos.clear();
    try {
      candidate = read(system.file, systemPos);
    } catch (const std::exception& error) {
      system.run.error = error.what();
    }
    if (k == 0) {
      // The warnings are drawn up once, from the first system and the references. If that system
      // could not be read, its lines are empty here.
      std::vector<const TextLines*> files{&candidate};
      for (const TextLines& reference : evaluation.referenceLines) files.push_back(&reference);
      evaluation.warnings = InputWarnings(r, files);
      for (const std::string& warning : evaluation.warnings) {
        if (observer) observer->Note(warning);
      }
    }
    // The hook looks into the maps at each call, so it also sees the entries of later systems. A
    // word in both maps gets the system's entry, and a word in neither gets an empty text.
    if (!referencePos.empty() || !systemPos.empty()) {
      // The candidate's own analysis first.
      scorer.OnGetWordPOS = [&referencePos, &systemPos](std::string_view word) {
        const std::string key(word);
        if (const auto found = systemPos.find(key); found != systemPos.end()) return found->second;
        const auto found = referencePos.find(key);
        return found != referencePos.end() ? found->second : std::string();
      };
    }
    // Does all the scoring of one system. It is a function of its own so that running out of
    // memory anywhere in it is caught in one place.
    const auto score = [&] {
      if (system.run.error.empty()) {
        corpus.candidateName = system.file;
        corpus.candidate = candidate.lines;
        // The scorer is given the addresses of these collectors, so they must be detached before
        // the block ends.
        std::optional<ReportCollector> collector;
        std::optional<CreditSourcesCollector> sources;
        scorer.ClearObservers();
        if (r.reportData) scorer.AddObserver(&collector.emplace(scorer.params(), scorer.codeSet));
        // Under the surface scheme without repair every credit is a full
        // match: the sources are the matches, and the scorer keeps the fast
        // path an observer of every event would cost it.
        const bool onlyFull = scorer.params().matchType == kSurfaceMatch && !scorer.params().replaceWithReferences;
        // An analysis needs the credit sources too, even if the request does not ask for them by
        // themselves.
        const bool wantSources = r.creditSources || r.analysis;
        if (wantSources && !onlyFull) {
          // Taken from the scorer and not from the request, so that roots are related by the same
          // lookups as in scoring, the stemmed ones included.
          const LexicalLookups lookups = LookupsOf(scorer);
          scorer.AddObserver(
              &sources.emplace(scorer.params(), RootRelations{lookups.isSynonym, lookups.hypernymLevel}));
        }
        if (collector) collector->UseTexts(corpus.candidate, corpus.references);
        WrittenSentences written{candidate.written, {}};
        if (!evaluation.referenceLines.empty()) written.reference = evaluation.referenceLines.front().written;
        system.run = RunWithLog(scorer, corpus, r.logFile, r.profileName, evaluation.log, written);
        // Detached while the collectors still exist; their figures are taken just after.
        scorer.ClearObservers();
        if (collector && system.run.HasScore()) credits[k] = collector->Take();
        if (sources && system.run.HasScore()) system.creditSources = sources->Take();
        if (wantSources && onlyFull && system.run.HasScore()) {
          // Fills only the full matches; the other sources and the pairs keep their initial state,
          // as the run gave them no credit.
          CreditSources& full = system.creditSources.emplace();
          full[CreditSource::kFull] = system.run.matches;
        }
      }
      if (r.chrf && system.run.HasScore()) {
        std::vector<std::span<const std::string_view>> refs;
        for (const TextLines& reference : evaluation.referenceLines) refs.push_back(reference.ChrfLines());
        system.chrfSentences = ChrfSentencesStats(candidate.ChrfLines(), refs, r.chrfWordOrder, r.jobs);
        // The corpus score comes from the summed counts, not from an average of sentence scores,
        // so longer sentences weigh more.
        ChrfStats total;  // in sentence order, as the sentences are listed
        for (const ChrfStats& sentence : system.chrfSentences) total += sentence;
        system.chrf = ChrfScore(total, r.chrfWordOrder);
      }
      if (r.ter && system.run.HasScore()) {
        try {
          const std::vector<std::string> lines = TerLines(system.file, candidate, r.terOptions);
          // The same views are pointed at each sentence's references in turn, so they are valid
          // for one sentence only.
          std::vector<std::string_view> refs(terReferences.size());
          TerStats total;
          system.terSentences.reserve(lines.size());
          for (size_t i = 0; i < lines.size(); ++i) {
            // `i` runs over the candidate's lines, so every reference needs at least as many
            // lines.
            for (size_t j = 0; j < refs.size(); ++j) refs[j] = terReferences[j][i];
            system.terSentences.push_back(TerNormalizedStats(lines[i], refs));
            total += system.terSentences.back();
          }
          system.ter = TerScore(total);
        } catch (const FileError& error) {
          // Text that TER cannot read fails the whole system: its scores become NaN and the
          // sentence figures go, so no figures by sentence remain beside an error.
          system.run.error = error.what();
          system.run.score = system.run.meteorScore = RunResult::kNaN;
          system.chrfSentences = {};
          system.terSentences = {};
        }
      }
    };
    try {
      score();
    } catch (const std::bad_alloc& error) {
      scorer.ClearObservers();  // the log and the collector are gone
      system.run.error = error.what();
    }
    // Judged by the text of the error, which may come from the catch above, the run itself or the
    // reading of the file. The partial figures are dropped before the longer message is made.
    if (IsOutOfMemoryText(system.run.error)) {
      system.run.score = system.run.meteorScore = RunResult::kNaN;
      system.chrfSentences = {};
      system.terSentences = {};
      credits[k] = {};
      system.run.error =
          OutOfMemoryMessage("scoring system \"" + system.file + "\"", RunSizes(candidate, evaluation.referenceLines));
    }
    // Moved only now, because the message above still needs its sizes. Failed systems are added as
    // well, so both lists keep the request's order and share one index.
    evaluation.systemLines.push_back(std::move(candidate));
    evaluation.systems.push_back(std::move(system));
    // The reference given to the observer is sure to hold only during the call, as adding the next
    // system may move the results.
    if (observer) observer->SystemEnd(k, evaluation.systems.back());
  }
  scorer.onYield = nullptr;
  // `noted` ends with this function, so the hook that refers to it must go. An empty lambda can
  // still be called, whereas calling a null std::function throws.
  scorer.onNote = [](const std::string&) {};

  evaluation.signature = RequestSignature(r, !r.sentencesFile.empty());

  // The log, the warnings and the signature are already in place, so a run with a failed system
  // still returns those along with its errors.
  if (!evaluation.HasScores()) return evaluation;
  if (r.confidence || r.pairedBootstrap || r.pairedRandomization) {
    for (const MetricStats& m : ComputedMetrics(evaluation)) {
      const std::string& name = m.metric.name;
      if (r.confidence) {
        // Each system is resampled on its own here, so this also works with a single system.
        for (size_t k = 0; k < m.systems.size(); ++k) {
          evaluation.systems[k].figures[name].confidence =
              BootstrapConfidence(m.metric, m.systems[k], *r.confidence, r.seed);
        }
      }
      if (r.pairedBootstrap) {
        const auto results = PairedBootstrap(m.metric, m.systems, *r.pairedBootstrap, r.seed);
        // The first system is the one the others are compared with, so index 0 is left without a
        // figure: of three systems, 1 and 2 get one.
        for (size_t k = 1; k < results.size(); ++k) evaluation.systems[k].figures[name].pairedBootstrap = results[k];
      }
      if (r.pairedRandomization) {
        const auto pValues = PairedApproximateRandomization(m.metric, m.systems, *r.pairedRandomization, r.seed);
        // Starts at 1 for the same reason: a p-value belongs to a comparison with the first
        // system.
        for (size_t k = 1; k < pValues.size(); ++k)
          evaluation.systems[k].figures[name].randomizationPValue = pValues[k];
      }
    }
  }
  if (r.analysis) {
    evaluation.analyses = AnalysesOf(evaluation, *r.analysis, frequencyText ? &*frequencyText : nullptr, r.jobs);
  }
  if (r.reportData) {
    try {
      // The credits are moved into the report and cannot be used afterwards. The analysis text is
      // added second because it is stored in the report.
      evaluation.report = ReportOfEvaluation(evaluation, r, std::move(credits));
      if (evaluation.analyses) evaluation.report->analysisJson = AnalysisReportJson(evaluation, *evaluation.analyses);
    } catch (const std::bad_alloc&) {
      // Frees the credits and the unfinished report first, so that there is memory for making the
      // message.
      credits = {};
      evaluation.report.reset();
      const size_t lines = evaluation.systemLines.empty() ? 0 : evaluation.systemLines.front().size();
      throw OutOfMemoryError(OutOfMemoryMessage(
          "preparing the report", CountText(evaluation.systems.size(), "system") + ", " + CountText(lines, "line")));
    }
  }
  return evaluation;
}

// Gathers the settings that tell one evaluation from another. The smoothing names must already be
// known to parse, as they are dereferenced untested.
std::string RequestSignature(const EvaluationRequest& r, bool sentenceScores) {
  SignatureFacts facts;
  facts.referenceCount = static_cast<int>(r.references.size());
  facts.tokenize = r.tokenize;
  facts.lowercase = r.lowercase;
  // Given only with lower-casing, so a locale that had no effect does not change the signature.
  if (r.lowercase) facts.lowercaseLocale = r.lowercaseLocale;
  facts.inputFormat = r.inputFormat;
  facts.chrf = r.chrf;
  facts.chrfWordOrder = r.chrfWordOrder;
  facts.ter = r.ter;
  facts.terOptions = r.terOptions;
  facts.corpusSmoothing = CorpusSmoothingInEffect(r.params, *ParseBleuSmoothing(r.corpusSmoothing));
  // Sentence smoothing is stated only when sentence scores are wanted; Run asks for it when a
  // sentences file is to be written.
  if (sentenceScores) facts.sentenceSmoothing = *ParseSentenceSmoothing(r.smoothing);
  // Identifies the database by its contents and not by its name, which means reading the whole
  // file here.
  if (!r.lexicalDatabaseFile.empty()) facts.lexicalDatabaseHash = ShortHash(ReadFileBytes(r.lexicalDatabaseFile));
  // 0 stands for "not asked"; it cannot be mistaken for a real count, since those start at 1.
  facts.confidenceSamples = r.confidence.value_or(0);
  facts.pairedBootstrapSamples = r.pairedBootstrap.value_or(0);
  facts.randomizationTrials = r.pairedRandomization.value_or(0);
  facts.seed = r.seed;
  return Signature(r.params, facts);
}

// The run object lives only for this call, so the caller has no way to stop it or ask for its
// progress except through the observer.
Evaluation RunEvaluation(EvaluationRequest request, EvaluationObserver* observer) {
  return EvaluationRun(std::move(request)).Run(observer);
}

}  // namespace kestar
