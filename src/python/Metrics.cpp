#include "python/Metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "analysis/SentenceBleu.h"
#include "core/ChrF.h"
#include "core/ParamTable.h"
#include "core/Scores.h"
#include "core/Stemmer.h"
#include "core/Tokenizers.h"
#include "platform/NumberFormat.h"
#include "platform/OutOfMemory.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "platform/UsageError.h"
#include "settings/PairsFile.h"
#include "settings/Profile.h"

namespace kestar::python {
namespace {

// Names of the in-memory inputs, as messages show them.
std::string SystemName(size_t k, size_t systems) {
  return systems == 1 ? "hypotheses" : "hypotheses of system " + std::to_string(k + 1);
}
std::string ReferenceName(size_t j) { return "references " + std::to_string(j + 1); }

std::string Fixed(double value, int decimals) { return FixedDigits(value, decimals); }

double ParseNumber(const std::string& option, const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw UsageError(option + ": \"" + text + "\" is not a number");
  }
  return value;
}

bool ParseSwitch(const std::string& option, const std::string& text) {
  if (text == "1" || text == "yes" || text == "true") return true;
  if (text == "0" || text == "no" || text == "false") return false;
  throw UsageError(option + ": \"" + text + "\" is not a switch (True or False)");
}

void CheckRange(const std::string& option, const ParamInfo& row, double value) {
  if (value < row.range.low || value > row.range.high ||
      (row.kind == ParamKind::kInteger && value != std::floor(value))) {
    throw UsageError(option + ": " + ShortestNumber(value) + " is not in " + ShortestNumber(row.range.low) + ".." +
                     ShortestNumber(row.range.high) + (row.kind == ParamKind::kInteger ? " (whole numbers)" : ""));
  }
}

// Sets the table's rows that option `name` ("max_n") stands for.
void ApplyOption(ScorerParams& params, const std::string& name, const std::string& text) {
  std::string flag = "--" + name;
  std::replace(flag.begin(), flag.end(), '_', '-');
  std::vector<const ParamInfo*> rows;
  for (const ParamInfo& row : ParamTable()) {
    if (row.option.flag && flag == row.option.flag) rows.push_back(&row);
  }
  if (rows.empty()) throw UsageError("unknown parameter \"" + name + "\"");
  const ParamInfo& row = *rows.front();
  switch (row.kind) {
    case ParamKind::kSwitch:
      SetParamValue(params, row.id, ParseSwitch(name, text) ? 1 : 0);
      return;
    case ParamKind::kInteger:
    case ParamKind::kReal: {
      std::vector<std::string> parts;
      size_t from = 0;
      while (true) {
        const size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      if (parts.size() != rows.size()) {
        throw UsageError(name + ": " + std::to_string(rows.size()) + " number" + (rows.size() == 1 ? "" : "s") +
                         " expected, not \"" + text + "\"");
      }
      for (size_t i = 0; i < rows.size(); ++i) {
        const double value = ParseNumber(name, parts[i]);
        CheckRange(name, *rows[i], value);
        SetParamValue(params, rows[i]->id, value);
      }
      return;
    }
    case ParamKind::kScheme:
      if (text == "surface")
        params.matchType = kSurfaceMatch;
      else if (text == "root")
        params.matchType = kOnlyRootMatch;
      else if (text == "fine")
        params.matchType = kFineGrainedMatch;
      else
        throw UsageError(name + ": \"" + text + "\" is not one of surface, root, fine");
      return;
    case ParamKind::kLengthTies:
      if (text == "earlier")
        params.lengthTies = LengthTies::kEarlier;
      else if (text == "shorter")
        params.lengthTies = LengthTies::kShorter;
      else
        throw UsageError(name + ": \"" + text + "\" is not one of earlier, shorter");
      return;
    case ParamKind::kPairs:
      params.feasiblePairs = ActivePairs(ReadPairsFile(text));
      return;
    case ParamKind::kRoots:
      if (text != "none" && !StemmerLanguageOf(text)) {
        throw UsageError(name + ": unknown roots \"" + text +
                         "\": use stem:LANG with a language of --list-stemmers, or none");
      }
      params.roots = text == "none" ? "" : text;
      return;
  }
}

bool NeedsDatabase(const ScorerParams& p) {
  if (p.matchType == kSurfaceMatch) return false;
  if (p.useSynonyms) return true;
  return p.matchType == kFineGrainedMatch &&
         std::any_of(p.feasiblePairs.begin(), p.feasiblePairs.end(),
                     [](const FeasiblePair& pair) { return !pair.appliesToPOS.empty(); });
}

Score BleuScoreOf(const RunResult& run, int maxN, const std::string& name) {
  Score s;
  s.name = name;
  s.fraction = run.score;
  for (int n = 1; n <= maxN; ++n) {
    s.counts.push_back(run.matches[n]);
    s.totals.push_back(run.candidateNgrams[n]);
    s.precisions.push_back(run.candidateNgrams[n] > 0 ? 100 * run.matches[n] / run.candidateNgrams[n] : 0);
  }
  s.bp = RunBrevityPenalty(run).value_or(0);
  s.sysLen = run.candidateLength;
  s.refLen = run.referenceLength;
  return s;
}

std::string MetricName(const MetricSpec& spec) {
  if (spec.kind == MetricKind::kTer) return "TER";
  if (spec.kind == MetricKind::kChrf) return spec.request.chrfWordOrder == 0 ? "chrF2" : "chrF2++";
  return ScoreName(spec.request.params);
}

Score TerScoreOf(const TerStats& stats, const std::string& name) {
  Score s;
  s.name = name;
  s.fraction = TerScore(stats);
  s.numEdits = stats.edits;
  s.refLength = stats.referenceLength;
  return s;
}

void AddFigures(Score& score, const ScoreFigures* figures) {
  if (!figures) return;
  if (figures->confidence) score.confidence = figures->confidence;
  if (figures->pairedBootstrap) {
    score.confidence = figures->pairedBootstrap->confidence;
    score.pValue = figures->pairedBootstrap->pValue;
  }
  if (figures->randomizationPValue) score.pValue = figures->randomizationPValue;
}

const ScoreFigures* FiguresOf(const SystemResult& system, const std::string& name) {
  const auto found = system.figures.find(name);
  return found == system.figures.end() ? nullptr : &found->second;
}

void AddTexts(EvaluationRequest& request, std::vector<std::string> systems, std::vector<std::string> references) {
  if (references.empty()) throw UsageError("no references given");
  for (size_t k = 0; k < systems.size(); ++k) {
    request.systems.push_back(SystemName(k, systems.size()));
    request.texts[request.systems.back()] = std::make_shared<const std::string>(std::move(systems[k]));
  }
  for (size_t j = 0; j < references.size(); ++j) {
    request.references.push_back(ReferenceName(j));
    request.texts[request.references.back()] = std::make_shared<const std::string>(std::move(references[j]));
  }
}

Evaluation Scored(EvaluationRequest request) {
  Evaluation evaluation = RunEvaluation(std::move(request));
  // The texts are in memory, so a run without a score had bad input (lines
  // that do not pair up) or too little memory.
  for (const SystemResult& system : evaluation.systems) {
    if (system.run.HasScore()) continue;
    if (IsOutOfMemoryText(system.run.error)) throw OutOfMemoryError(system.run.error);
    throw UsageError(system.run.error);
  }
  return evaluation;
}

}  // namespace

std::string Score::Text(bool withSignature) const {
  std::string text = name;
  if (withSignature && !signature.empty()) text += "|" + signature;
  text += " = " + Fixed(Value(), 2);
  if (confidence)
    text += " (μ = " + Fixed(confidence->mean * 100, 2) + " ± " + Fixed(confidence->halfWidth * 100, 2) + ")";
  if (!totals.empty()) {
    text += " ";
    for (size_t n = 0; n < precisions.size(); ++n) text += (n ? "/" : "") + Fixed(precisions[n], 1);
    const double ratio = refLen > 0 ? static_cast<double>(sysLen) / static_cast<double>(refLen) : 0;
    text += " (BP = " + Fixed(bp, 3) + " ratio = " + Fixed(ratio, 3) + " hyp_len = " + std::to_string(sysLen) +
            " ref_len = " + std::to_string(refLen) + ")";
  }
  if (pValue) text += " (p = " + Fixed(*pValue, 4) + ")";
  return text;
}

MetricSpec BleuSpec(const std::string& tokenize, bool lowercase, const std::string& smoothMethod, int maxNgramOrder,
                    const std::string& locale) {
  MetricSpec spec;
  EvaluationRequest& r = spec.request;
  if (!ParseTokenizerName(tokenize))
    throw UsageError("tokenize: \"" + tokenize + "\" is not one of none, 13a, intl, char");
  if (!ParseBleuSmoothing(smoothMethod)) {
    throw UsageError("smooth_method: \"" + smoothMethod + "\" is not one of exp, floor, add-k, none");
  }
  if (maxNgramOrder < 1 || maxNgramOrder > kMaxOrder) {
    throw UsageError("max_ngram_order: " + std::to_string(maxNgramOrder) + " is not in 1..5");
  }
  if (!locale.empty() && !IsKnownLocale(locale)) throw UsageError("lowercase: unknown locale \"" + locale + "\"");
  r.tokenize = tokenize;
  r.lowercase = lowercase;
  r.lowercaseLocale = locale;
  r.corpusSmoothing = smoothMethod;
  r.params.maxN = maxNgramOrder;
  r.params.usePunctuation = true;
  r.params.lengthTies = LengthTies::kShorter;
  r.params.calcMeteor = false;
  return spec;
}

MetricSpec ChrfSpec(int wordOrder, bool lowercase, const std::string& locale) {
  if (wordOrder != 0 && wordOrder != 2) throw UsageError("word_order: " + std::to_string(wordOrder) + " is not 0 or 2");
  MetricSpec spec = BleuSpec("none", lowercase, "none", 4, locale);
  spec.kind = MetricKind::kChrf;
  spec.request.chrf = true;
  spec.request.chrfWordOrder = wordOrder;
  return spec;
}

MetricSpec TerSpec(const TerOptions& options) {
  MetricSpec spec = BleuSpec("none", false, "none", 4);
  spec.kind = MetricKind::kTer;
  spec.request.ter = true;
  spec.request.terOptions = options;
  return spec;
}

MetricSpec KestarSpec(const KestarOptions& options) {
  MetricSpec spec;
  spec.kind = MetricKind::kKestar;
  EvaluationRequest& r = spec.request;
  std::string databaseFile;
  if (!options.profile.empty()) {
    const std::string home = FindKestarHome(options.home);
    CheckProfileName(options.profile);
    const std::string path = ProfilePath(home, options.profile);
    RecoverProfile(home, options.profile);
    if (!IsExistingFile(path))
      throw UsageError("No profile \"" + options.profile + "\" in " + home + " (no file " + path + ")");
    Profile profile;
    auto database = std::make_shared<WordNet>();
    const LoadResult loaded = LoadProfile(profile, path, home, options.wordnet.empty() ? database.get() : nullptr);
    spec.warnings = loaded.warnings;
    if (loaded.wordnetLoaded) {
      spec.database = database;
      r.lexicalDatabaseFile = ResolveWordnetFile(profile.wordnetFile, home);
    } else if (loaded.wordnetMissing) {
      databaseFile = ResolveWordnetFile(profile.wordnetFile, home);
    }
    r.params = ToParams(profile);
    r.profileName = options.profile;
  }
  for (const auto& [name, value] : options.values) ApplyOption(r.params, name, value);
  r.inputFormat = options.inputFormat;
  r.tokenize = options.tokenize;
  r.lowercase = options.lowercase;
  r.lowercaseLocale = options.locale;
  if (!options.wordnet.empty()) {
    if (!IsExistingFile(options.wordnet)) throw FileError("WordNET file can not be found! (" + options.wordnet + ")");
    spec.database = std::make_shared<WordNet>();
    const WordNetLoadReport report = spec.database->Load(options.wordnet);
    spec.warnings.insert(spec.warnings.end(), report.warnings.begin(), report.warnings.end());
    r.lexicalDatabaseFile = options.wordnet;
  }
  if (spec.database) r.lookups = LookupsOf(*spec.database);
  if (!spec.database && NeedsDatabase(r.params)) {
    throw FileError(databaseFile.empty()
                        ? std::string("This run needs a lexical database (synonyms, or pairs with POS constraints): "
                                      "give wordnet=FILE or a profile that names one")
                        : "WordNET file can not be found! (" + databaseFile + ")");
  }
  return spec;
}

std::vector<std::vector<Score>> RunMetric(const MetricSpec& spec, std::vector<std::string> systems,
                                          std::vector<std::string> references, const RunOptions& options) {
  EvaluationRequest request = spec.request;
  request.jobs = options.jobs;
  request.confidence = options.confidence;
  request.pairedBootstrap = options.pairedBootstrap;
  request.pairedRandomization = options.pairedRandomization;
  request.seed = options.seed;
  AddTexts(request, std::move(systems), std::move(references));
  const Evaluation evaluation = Scored(std::move(request));
  std::vector<std::vector<Score>> scores;
  for (const SystemResult& system : evaluation.systems) {
    std::vector<Score>& list = scores.emplace_back();
    if (spec.kind == MetricKind::kChrf) {
      Score& s = list.emplace_back();
      s.name = MetricName(spec);
      s.fraction = system.chrf;
      AddFigures(s, FiguresOf(system, "chrf"));
    } else if (spec.kind == MetricKind::kTer) {
      TerStats total;
      for (const TerStats& sentence : system.terSentences) total += sentence;
      list.push_back(TerScoreOf(total, MetricName(spec)));
      list.back().fraction = system.ter;
      AddFigures(list.back(), FiguresOf(system, "ter"));
    } else {
      list.push_back(BleuScoreOf(system.run, evaluation.params.maxN, MetricName(spec)));
      AddFigures(list.back(), FiguresOf(system, "score"));
      if (evaluation.params.calcMeteor) {
        list.back().meteor = system.run.meteorScore;
        Score& m = list.emplace_back();
        m.name = "METEOR";
        m.fraction = system.run.meteorScore;
        AddFigures(m, FiguresOf(system, "meteorScore"));
      }
    }
    for (Score& s : list) s.signature = evaluation.signature;
  }
  return scores;
}

std::vector<Score> SentenceScores(const MetricSpec& spec, std::string hypothesis, std::vector<std::string> references,
                                  int jobs) {
  EvaluationRequest request = spec.request;
  request.jobs = jobs;
  AddTexts(request, {std::move(hypothesis)}, std::move(references));
  const std::string signature = RequestSignature(request, true);
  const Evaluation evaluation = Scored(std::move(request));
  const SystemResult& system = evaluation.systems.front();
  std::vector<Score> list;
  if (spec.kind == MetricKind::kChrf) {
    Score& s = list.emplace_back();
    s.name = MetricName(spec);
    s.fraction = system.chrfSentences.empty() ? 0 : ChrfScore(system.chrfSentences.front(), spec.request.chrfWordOrder);
  } else if (spec.kind == MetricKind::kTer) {
    list.push_back(TerScoreOf(system.terSentences.at(0), MetricName(spec)));
  } else {
    RunResult sentence = system.run;
    const SentenceStats& stats = system.run.sentences.at(0);
    const SentenceBleuResult details = SentenceBleuDetails(stats, evaluation.params.maxN, evaluation.smoothing);
    Score& s = list.emplace_back(BleuScoreOf(sentence, evaluation.params.maxN, MetricName(spec)));
    s.fraction = details.score;
    for (int n = 1; n <= evaluation.params.maxN; ++n) s.precisions[n - 1] = 100 * details.precisions[n];
    s.bp = details.brevityPenalty;
    if (evaluation.params.calcMeteor) {
      s.meteor = system.run.meteorScore;
      Score& m = list.emplace_back();
      m.name = "METEOR";
      m.fraction = system.run.meteorScore;
    }
  }
  for (Score& s : list) s.signature = signature;
  return list;
}

std::string SpecSignature(const MetricSpec& spec, int references) {
  EvaluationRequest request = spec.request;
  for (int j = 0; j < references; ++j) request.references.push_back(ReferenceName(static_cast<size_t>(j)));
  return RequestSignature(request, false);
}

}  // namespace kestar::python
