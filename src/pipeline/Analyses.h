// Analyses: where one system beats another and where the Kestar credit comes
// from, from an evaluation's figures and its lines as scored (analysis/Buckets.h
// and analysis/SeparatingNgrams.h state the formulas). `kestar analyse`
// writes them as text, JSON or TSV, and the report shows them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/Buckets.h"
#include "analysis/SeparatingNgrams.h"
#include "pipeline/CreditSources.h"

namespace kestar {

struct Evaluation;
struct TextLines;
class JsonWriter;

// What the request asks of the analyses.
struct AnalysisOptions {
  std::vector<int> lengthBounds = kDefaultLengthBounds;  // upper bounds of the reference-length buckets
  std::string frequencyFile;  // a text corpus the word frequencies come from; empty: the references
};

struct SystemAnalysis {
  bool scored = false;                           // the system has a score (else everything is empty)
  std::vector<LengthBucket> byLength;            // sentence scores by closest reference length
  std::vector<FrequencyBucket> byWordFrequency;  // word F-measure by word frequency
  std::vector<FrequencyBucket> byRootFrequency;  // by root frequency (root and fine schemes; empty otherwise)
};

// A system against the baseline (the first system).
struct SystemComparison {
  size_t system = 0;
  SeparatingNgrams ngrams;
};

struct Analyses {
  AnalysisOptions options;
  bool roots = false;                         // byRootFrequency computed
  int maxN = 4;                               // orders of the separating n-grams and the credit sources
  std::vector<SystemAnalysis> systems;        // one per system
  std::vector<SystemComparison> comparisons;  // each scored system after the first, when the first is scored
};

// The analyses of `evaluation`; `frequencyText`: the lines of options.frequencyFile as scored (null: none);
// on up to `jobs` threads (0: one per core), the same figures for every number.
Analyses AnalysesOf(const Evaluation& evaluation, const AnalysisOptions& options, const TextLines* frequencyText,
                    int jobs = 0);

// A feasible pair's credit (CreditSources::pairs), with its sum over orders 1..maxN.
struct RankedPair {
  std::string rules;
  double total = 0;
  const PerOrder<double>* credit = nullptr;  // into the CreditSources, which must outlive it
};
// The pairs that earn most first; ties by the rules text.
std::vector<RankedPair> RankedPairs(const CreditSources& sources, int maxN);

// The rule of the word buckets, in the outputs' words.
extern const char* const kWordMatchRule;
// The formula of the separating n-grams, in the outputs' words.
extern const char* const kSeparatingFormula;

// Writes the analyses as JSON keys: "lengthBuckets", "frequencySource", "wordMatchRule",
// "separatingFormula", "systems" (buckets and credit sources) and "comparisons".
// `limit` caps the separating n-grams of each side and the pairs of each
// system (the report); 0: all of them.
void WriteAnalysesJson(JsonWriter& json, const Evaluation& evaluation, const Analyses& analyses, size_t limit);

// The report's analysis section: WriteAnalysesJson with the top 20 of each
// list, as one compact JSON object safe inside the page's <script> element.
std::string AnalysisReportJson(const Evaluation& evaluation, const Analyses& analyses);

}  // namespace kestar
