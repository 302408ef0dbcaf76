// Metrics: the Python module's metrics as evaluation requests, and what a
// score object holds. The module's classes (BLEU, CHRF, Kestar) each keep a
// MetricSpec; a call adds the texts and runs the one evaluation pipeline.
// Nothing here scores: figures are read off the pipeline's Evaluation, and
// the texts are those the field's metric API prints.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Resampling.h"
#include "pipeline/Evaluation.h"
#include "settings/WordNet.h"

namespace kestar::python {

enum class MetricKind { kBleu, kChrf, kTer, kKestar };

// A metric and the request every call of it starts from.
struct MetricSpec {
  MetricKind kind = MetricKind::kBleu;
  EvaluationRequest request;          // parameters and research options; no texts yet
  std::shared_ptr<WordNet> database;  // serves request.lookups; null without one
  std::vector<std::string> warnings;  // of loading a profile or a database
};

// One figure as the field's metric API reports it.
struct Score {
  std::string name;                   // "BLEU", "Kestar", "chrF2", "chrF2++", "TER", "METEOR"
  double fraction = RunResult::kNaN;  // 0..1
  double Value() const { return fraction * 100; }
  // BLEU and Kestar.
  std::vector<double> counts;      // matches (credit) per order 1..maxN
  std::vector<int64_t> totals;     // candidate n-grams per order
  std::vector<double> precisions;  // 0..100
  double bp = RunResult::kNaN;
  int64_t sysLen = 0;
  int64_t refLen = 0;
  std::optional<double> meteor;  // Kestar with METEOR: 0..1
  // TER: the fewest edits and the mean reference length, summed over the segments.
  std::optional<int64_t> numEdits;
  std::optional<double> refLength;
  // Resampling, when asked.
  std::optional<Confidence> confidence;  // of the fraction
  std::optional<double> pValue;
  std::string signature;
  // "BLEU = 36.11 64.3/42.0/29.4/21.0 (BP = 1.000 ratio = 1.012 hyp_len = 101 ref_len = 99)",
  // preceded by "|" and the signature after the name when `withSignature`.
  std::string Text(bool withSignature) const;
};

// The request of the BLEU class: the field's conventions (13a, punctuation
// counted, the shorter of two equally close reference lengths, exp corpus
// smoothing, no METEOR). Throws UsageError for a value it does not know.
// `locale`: the ICU locale of the lower case ("tr"); empty: the root locale.
MetricSpec BleuSpec(const std::string& tokenize, bool lowercase, const std::string& smoothMethod, int maxNgramOrder,
                    const std::string& locale = {});
// chrF (word order 0) or chrF++ (2) over untokenised text, β 2, character order 6.
MetricSpec ChrfSpec(int wordOrder, bool lowercase, const std::string& locale = {});
// TER as the field computes it (its tokeniser and case rules), lower is better.
MetricSpec TerSpec(const TerOptions& options);
// The Kestar scorer: the defaults, or profile `profile` of `home` (empty:
// the usual home), then the parameters given by their option names without
// "--" and with "_" ("max_n", "synonym_penalty"; "pairs" a pairs file,
// "hypernym_penalties" three numbers), then the lexical database `wordnet`.
struct KestarOptions {
  std::string profile;
  std::string home;
  std::string wordnet;
  std::string inputFormat = "kestar";  // kestar|sak|oflazer
  std::string tokenize = "none";       // with the surface scheme or stems
  bool lowercase = false;
  std::string locale;
  std::map<std::string, std::string> values;  // option name -> value as typed ("0.5", "fine", "yes")
};
MetricSpec KestarSpec(const KestarOptions& options);

// Texts are given in memory, one per stream, each segment followed by '\n'.
// Scores every system against the shared references; `jobs` 0: every core.
struct RunOptions {
  int jobs = 0;
  std::optional<int> confidence;  // bootstrap samples
  std::optional<int> pairedBootstrap;
  std::optional<int> pairedRandomization;
  uint64_t seed = kDefaultSeed;
};
// One list of scores per system, the metric's own first (Kestar: then METEOR).
std::vector<std::vector<Score>> RunMetric(const MetricSpec& spec, std::vector<std::string> systems,
                                          std::vector<std::string> references, const RunOptions& options);
// The score of one segment (sentence BLEU: exp smoothing, effective order).
std::vector<Score> SentenceScores(const MetricSpec& spec, std::string hypothesis, std::vector<std::string> references,
                                  int jobs);
// The signature of a metric's corpus figure against `references` references.
std::string SpecSignature(const MetricSpec& spec, int references);

}  // namespace kestar::python
