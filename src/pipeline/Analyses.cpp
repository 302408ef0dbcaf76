#include "pipeline/Analyses.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "core/NLPLib.h"
#include "pipeline/Evaluation.h"
#include "platform/Json.h"

namespace kestar {

const char* const kWordMatchRule =
    "words match within their sentence by clipped counts: of a word the hypothesis holds h times, "
    "min(h, max over references of its count) are matched; of a reference's r occurrences, min(r, h) are; "
    "precision = matched hypothesis words / hypothesis words, recall = matched reference words / reference words "
    "(every reference's words), F = 2PR/(P+R)";
const char* const kSeparatingFormula =
    "ratio = (m_S + 1) / (m_B + 1), m = occurrences in the system's output credited by the clipped reference "
    "counts of their sentence (identical n-grams of the tokens as scored); ties by m_S + m_B, then the text";

namespace {

using Tokens = std::vector<std::string_view>;

// Runs task(0..count-1) on up to `threads` threads (0: one per core); where
// a thread cannot start, the ones that could (or the caller) do its share.
void RunTasks(size_t count, int threads, const std::function<void(size_t)>& task) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const size_t workers = std::min(count, static_cast<size_t>(threads));
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    for (size_t t = next++; t < count; t = next++) {
      try {
        task(t);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

Analyses AnalysesOf(const Evaluation& evaluation, const AnalysisOptions& options, const TextLines* frequencyText,
                    int jobs) {
  Analyses analyses;
  analyses.options = options;
  analyses.maxN = evaluation.params.maxN;
  analyses.roots = evaluation.params.matchType != kSurfaceMatch;
  const bool drop = !evaluation.params.usePunctuation;
  const size_t sentences = evaluation.referenceLines.empty() ? 0 : evaluation.referenceLines.front().size();

  // Each sentence's reference tokens, once for every system.
  std::vector<std::vector<Tokens>> references(sentences);
  for (size_t i = 0; i < sentences; ++i) {
    for (const TextLines& reference : evaluation.referenceLines)
      references[i].push_back(TokenViews(reference[i], drop));
  }
  WordFrequencies words;
  WordFrequencies roots;
  const auto count = [&](const Tokens& tokens) {
    for (const std::string_view token : tokens) {
      words.Add(token);
      if (analyses.roots) roots.Add(RootOf(token));
    }
  };
  if (frequencyText) {
    for (const std::string_view line : frequencyText->lines) count(TokenViews(line, drop));
  } else {
    for (const auto& sentence : references) {
      for (const Tokens& tokens : sentence) count(tokens);
    }
  }

  // Each scored system's tokens, then its tasks: the word buckets, and the
  // matched n-grams of each order; all read the shared tables only.
  const size_t systems = evaluation.systems.size();
  const auto maxN = static_cast<size_t>(evaluation.params.maxN);
  std::vector<std::vector<Tokens>> hypotheses(systems);
  std::vector<std::vector<NgramMatches>> orders(systems);
  for (size_t k = 0; k < systems; ++k) {
    analyses.systems.emplace_back().scored = evaluation.systems[k].run.HasScore();
    if (!analyses.systems[k].scored) continue;
    const TextLines& lines = evaluation.systemLines[k];
    for (size_t i = 0; i < std::min(sentences, lines.size()); ++i) hypotheses[k].push_back(TokenViews(lines[i], drop));
    orders[k].resize(maxN);
  }
  const size_t perSystem = 1 + maxN;
  RunTasks(systems * perSystem, jobs, [&](size_t t) {
    const size_t k = t / perSystem;
    const size_t part = t % perSystem;
    if (!analyses.systems[k].scored) return;
    SystemAnalysis& analysis = analyses.systems[k];
    const std::vector<Tokens>& tokens = hypotheses[k];
    if (part > 0) {
      NgramMatches& matched = orders[k][part - 1];
      for (size_t i = 0; i < tokens.size(); ++i) {
        AddMatchedNgramsOfOrder(SentenceTokens{tokens[i], references[i]}, static_cast<int>(part), matched);
      }
      return;
    }
    std::vector<double> scores;
    std::vector<int32_t> lengths;
    for (const SentenceStats& s : evaluation.systems[k].run.sentences) {
      scores.push_back(SentenceBleu(s, evaluation.params.maxN, evaluation.smoothing));
      lengths.push_back(s.referenceLength);
    }
    analysis.byLength = SentenceScoresByLength(scores, lengths, options.lengthBounds);
    analysis.byWordFrequency = EmptyFrequencyBuckets();
    if (analyses.roots) analysis.byRootFrequency = EmptyFrequencyBuckets();
    for (size_t i = 0; i < tokens.size(); ++i) {
      const SentenceTokens sentence{tokens[i], references[i]};
      AddSentenceWords(sentence, words, SurfaceWord, analysis.byWordFrequency);
      if (analyses.roots) AddSentenceWords(sentence, roots, RootOf, analysis.byRootFrequency);
    }
    FinishFrequencyBuckets(analysis.byWordFrequency);
    FinishFrequencyBuckets(analysis.byRootFrequency);
  });

  std::vector<std::optional<NgramMatches>> matches(systems);
  for (size_t k = 0; k < systems; ++k) {
    if (!analyses.systems[k].scored) continue;
    NgramMatches& all = matches[k].emplace();
    for (NgramMatches& order : orders[k]) all.matched.merge(order.matched);  // texts of orders never meet
  }
  if (!matches.empty() && matches.front()) {
    for (size_t k = 1; k < matches.size(); ++k) {
      if (matches[k]) analyses.comparisons.push_back({k, SeparateSystems(*matches.front(), *matches[k])});
    }
  }
  return analyses;
}

std::vector<RankedPair> RankedPairs(const CreditSources& sources, int maxN) {
  std::vector<RankedPair> pairs;
  for (const auto& [rules, credit] : sources.pairs) {
    double total = 0;
    for (int n = 1; n <= maxN; ++n) total += credit[n];
    pairs.push_back({rules, total, &credit});
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const RankedPair& a, const RankedPair& b) { return a.total > b.total; });  // map order: rules
  return pairs;
}

namespace {

double Share(double credit, double matches) { return matches > 0 ? credit / matches : RunResult::kNaN; }

void WriteOrders(JsonWriter& json, std::string_view key, int maxN, const auto& value) {
  std::vector<std::optional<double>> values;
  for (int n = 1; n <= maxN; ++n) values.emplace_back(value(n));
  json.Numbers(key, values);
}

void WriteFrequencyBuckets(JsonWriter& json, std::string_view key, const std::vector<FrequencyBucket>& buckets) {
  json.Objects(key, buckets.size(), [&](size_t b, JsonWriter& o) {
    const FrequencyBucket& bucket = buckets[b];
    o.Integer("low", bucket.low);
    o.Number("high", bucket.high < 0 ? RunResult::kNaN : static_cast<double>(bucket.high));
    o.Integer("hypothesisWords", bucket.hypothesisWords);
    o.Integer("matchedHypothesisWords", bucket.matchedHypothesisWords);
    o.Integer("referenceWords", bucket.referenceWords);
    o.Integer("matchedReferenceWords", bucket.matchedReferenceWords);
    o.Number("precision", bucket.precision);
    o.Number("recall", bucket.recall);
    o.Number("fMeasure", bucket.fMeasure);
  });
}

void WriteCreditSources(JsonWriter& json, const CreditSources& sources, const RunResult& run, int maxN, size_t limit) {
  WriteOrders(json, "matches", maxN, [&](int n) { return run.matches[n]; });
  json.Objects("sources", kCreditSourceCount, [&](size_t s, JsonWriter& o) {
    const PerOrder<double>& credit = sources.bySource[s];
    o.Text("source", std::string(CreditSourceKey(static_cast<CreditSource>(s))));
    WriteOrders(o, "credit", maxN, [&](int n) { return credit[n]; });
    WriteOrders(o, "share", maxN, [&](int n) { return Share(credit[n], run.matches[n]); });
  });
  const std::vector<RankedPair> pairs = RankedPairs(sources, maxN);
  json.Integer("pairCount", static_cast<int64_t>(pairs.size()));
  const size_t shown = limit ? std::min(limit, pairs.size()) : pairs.size();
  json.Objects("pairs", shown, [&](size_t p, JsonWriter& o) {
    o.Text("rules", pairs[p].rules);
    o.Number("total", pairs[p].total);
    WriteOrders(o, "credit", maxN, [&](int n) { return (*pairs[p].credit)[n]; });
    WriteOrders(o, "share", maxN, [&](int n) { return Share((*pairs[p].credit)[n], run.matches[n]); });
  });
}

void WriteNgrams(JsonWriter& json, std::string_view key, const std::vector<SeparatingNgram>& ngrams, size_t limit) {
  const size_t shown = limit ? std::min(limit, ngrams.size()) : ngrams.size();
  json.Objects(key, shown, [&](size_t g, JsonWriter& o) {
    o.Text("ngram", ngrams[g].ngram);
    o.Integer("order", ngrams[g].order);
    o.Integer("systemMatches", ngrams[g].systemMatches);
    o.Integer("baselineMatches", ngrams[g].baselineMatches);
    o.Number("ratio", ngrams[g].ratio);
  });
}

}  // namespace

void WriteAnalysesJson(JsonWriter& json, const Evaluation& evaluation, const Analyses& analyses, size_t limit) {
  std::vector<int64_t> bounds(analyses.options.lengthBounds.begin(), analyses.options.lengthBounds.end());
  json.Integers("lengthBuckets", bounds);
  json.Text("frequencySource",
            analyses.options.frequencyFile.empty() ? std::string("references") : analyses.options.frequencyFile);
  json.Text("wordMatchRule", std::string(kWordMatchRule));
  json.Text("separatingFormula", std::string(kSeparatingFormula));
  json.Integer("maxN", analyses.maxN);
  json.Objects("systems", analyses.systems.size(), [&](size_t k, JsonWriter& o) {
    const SystemResult& system = evaluation.systems[k];
    const SystemAnalysis& analysis = analyses.systems[k];
    o.Text("name", system.name);
    o.Text("file", system.file);
    o.Boolean("scored", analysis.scored);
    if (!analysis.scored) return;
    o.Objects("lengthBuckets", analysis.byLength.size(), [&](size_t b, JsonWriter& l) {
      const LengthBucket& bucket = analysis.byLength[b];
      l.Integer("low", bucket.low);
      l.Number("high", bucket.high < 0 ? RunResult::kNaN : bucket.high);
      l.Integer("sentences", bucket.sentences);
      l.Number("meanScore", bucket.meanScore);
    });
    WriteFrequencyBuckets(o, "wordBuckets", analysis.byWordFrequency);
    if (analyses.roots) WriteFrequencyBuckets(o, "rootBuckets", analysis.byRootFrequency);
    if (system.creditSources) {
      o.Object("creditSources",
               [&](JsonWriter& c) { WriteCreditSources(c, *system.creditSources, system.run, analyses.maxN, limit); });
    }
  });
  json.Objects("comparisons", analyses.comparisons.size(), [&](size_t c, JsonWriter& o) {
    const SystemComparison& comparison = analyses.comparisons[c];
    o.Text("baseline", evaluation.systems.front().name);
    o.Text("system", evaluation.systems[comparison.system].name);
    o.Integer("systemWinsCount", static_cast<int64_t>(comparison.ngrams.systemWins.size()));
    o.Integer("baselineWinsCount", static_cast<int64_t>(comparison.ngrams.baselineWins.size()));
    WriteNgrams(o, "systemWins", comparison.ngrams.systemWins, limit);
    WriteNgrams(o, "baselineWins", comparison.ngrams.baselineWins, limit);
  });
}

std::string AnalysisReportJson(const Evaluation& evaluation, const Analyses& analyses) {
  std::ostringstream out;
  {
    JsonWriter json(out, -1, JsonEscapes::kScript);
    WriteAnalysesJson(json, evaluation, analyses, 20);
  }
  std::string text = std::move(out).str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace kestar
