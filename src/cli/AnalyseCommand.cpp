// kestar analyse: where one system beats another and where the Kestar credit
// comes from (pipeline/Analyses.h), as readable tables, JSON or TSV.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/Commands.h"
#include "cli/EvaluationOptions.h"
#include "cli/JsonWriter.h"
#include "platform/NumberFormat.h"
#include "platform/TsvTable.h"

namespace kestar {

namespace {

// Turns an evaluation's analyses into a text report, JSON or TSV and maps the outcome to an exit
// code. RunAnalyse prepares and runs the evaluation, lets one writer fill a string buffer, and
// then sends the finished text to standard output, or to standard error when the log occupies
// standard output. The text and TSV writers read analyses.systems and evaluation.systems by the
// same index, so the two lists must stay parallel, and they skip systems that were not scored. The
// first system is the baseline of the comparisons. The text report rounds figures and shortens
// long lists, while the TSV keeps full lists and exact figures.
struct AnalyseOptions {
  EvaluationOptions evaluation;
  // Shorthand for the format "json"; RunAnalyse lets it override whatever --format says.
  bool json = false;
  std::string format = "text";
};

// Limits the n-gram and feasible pair lists of the text report. Their headings give the full count
// beside the number shown, and the TSV ignores the limit.
constexpr size_t kShownInText = 20;

// NaN stands for "no value" throughout the analyses and is shown as "-", so that an absent mean
// cannot be mistaken for a zero.
std::string Fixed(double value, int decimals = 4) { return std::isnan(value) ? "-" : FixedDigits(value, decimals); }
// Takes a share between 0 and 1 and scales it by 100 with one decimal: 0.256 becomes "25.6%".
std::string Percent(double share) { return std::isnan(share) ? "-" : FixedDigitsScaled(share, 2, 1) + "%"; }
// An exact figure for spreadsheets; empty for none.
std::string Exact(double value) { return std::isnan(value) ? std::string() : ShortestNumber(value); }

// Labels a bucket whose two ends are both inclusive; a negative high means that the bucket has no
// upper end. So (5, -1) gives "5+", (1, 1) gives "1" and (2, 4) gives "2-4".
std::string RangeText(int64_t low, int64_t high) {
  if (high < 0) return std::to_string(low) + "+";
  if (high == low) return std::to_string(low);
  return std::to_string(low) + "-" + std::to_string(high);
}

// Characters, not bytes.
size_t Width(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx): "é" takes two bytes
  // but counts as 1. Combining marks and double-width characters still count as one column each.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A readable table: the first column to the left, the others to the right.
void WriteTextTable(std::ostream& out, const std::vector<std::string>& titles,
                    const std::vector<std::vector<std::string>>& rows) {
  // Each row needs exactly as many cells as there are titles: this loop reads row[c] for every
  // title, and the line writer below reads widths[c] for every cell.
  std::vector<size_t> widths(titles.size());
  for (size_t c = 0; c < titles.size(); ++c) {
    widths[c] = Width(titles[c]);
    for (const auto& row : rows) widths[c] = std::max(widths[c], Width(row[c]));
  }
  const auto line = [&](const std::vector<std::string>& row) {
    std::string text;
    for (size_t c = 0; c < row.size(); ++c) {
      // Padded by hand, because stream field widths count bytes and would misalign names with
      // accented letters. Width(row[c]) cannot exceed widths[c], so the subtraction does not wrap
      // around.
      const std::string pad(widths[c] - Width(row[c]), ' ');
      text += (c ? "  " : "") + (c == 0 ? row[c] + pad : pad + row[c]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  };
  line(titles);
  for (const auto& row : rows) line(row);
}

// A note in brackets, wrapped at 100 columns.
void WriteNote(std::ostream& out, const std::string& text) {
  // A line of length 1 holds just its opening character, the bracket here or the indent of a later
  // line, and so has no word yet.
  std::string line = "(";
  size_t start = 0;
  // The closing bracket joins the text before it is split, so it stays with the last word and
  // counts towards the line's width.
  const std::string all = text + ")";
  while (start < all.size()) {
    size_t end = all.find(' ', start);
    if (end == std::string::npos) end = all.size();
    const std::string word = all.substr(start, end - start);
    // The 1 is the space before the word: a line of 95 characters takes a word of 4 (95 + 1 + 4 =
    // 100) but not one of 5. A word too long for a line of its own is written whole rather than
    // cut.
    if (Width(line) + 1 + Width(word) > 100 && line.size() > 1) {
      out << line << '\n';
      // The space indents the continuation by the width of the opening bracket, so the note's
      // lines align.
      line = " " + word;
    } else {
      line += (line.size() > 1 ? " " : "") + word;
    }
    start = end + 1;
  }
  out << line << '\n';
}

// Names the score by the match scheme of the run, as a surface-only match is plain BLEU.
const char* ScoreName(const Evaluation& evaluation) {
  return evaluation.params.matchType == kSurfaceMatch ? "BLEU" : "Kestar";
}

// Prints one row per length range and two columns per scored system, the sentence count and the
// mean score. It first gathers the ranges of the systems, then looks each one up in every scored
// system's buckets.
void WriteLengthText(std::ostream& out, const Evaluation& evaluation, const Analyses& analyses) {
  out << "Sentence " << ScoreName(evaluation) << " by closest reference length (" << SmoothingName(evaluation.smoothing)
      << " smoothing): sentences and mean score\n";
  std::vector<std::string> titles{"length"};
  std::vector<std::vector<std::string>> rows;
  // The buckets are the same for every system but for bucket 0, which only some may have.
  std::vector<std::pair<int, int>> ranges;
  for (const SystemAnalysis& a : analyses.systems) {
    for (const LengthBucket& b : a.byLength) {
      // Keeps a range once however many systems have it. The linear search relies on the ranges
      // being few.
      if (std::find(ranges.begin(), ranges.end(), std::pair(b.low, b.high)) == ranges.end())
        ranges.emplace_back(b.low, b.high);
    }
  }
  // Orders by the low end first, so a range without an upper end (negative high) still sorts by
  // where it starts.
  std::sort(ranges.begin(), ranges.end());
  for (const auto& [low, high] : ranges) rows.push_back({RangeText(low, high)});
  for (size_t k = 0; k < analyses.systems.size(); ++k) {
    const SystemAnalysis& a = analyses.systems[k];
    // An unscored system gets neither titles nor cells, which keeps the rows as wide as the title
    // list.
    if (!a.scored) continue;
    titles.push_back(evaluation.systems[k].name + " n");
    titles.push_back(evaluation.systems[k].name + " mean");
    for (size_t r = 0; r < ranges.size(); ++r) {
      const auto found = std::find_if(a.byLength.begin(), a.byLength.end(), [&](const LengthBucket& b) {
        return b.low == ranges[r].first && b.high == ranges[r].second;
      });
      // A system without this bucket has no sentences of that length: the count is 0, but there is
      // no mean to show.
      rows[r].push_back(found == a.byLength.end() ? "0" : std::to_string(found->sentences));
      rows[r].push_back(found == a.byLength.end() ? "-" : Fixed(found->meanScore));
    }
  }
  WriteTextTable(out, titles, rows);
}

// Prints precision, recall and F per frequency bucket, for words or for roots. At least one system
// must be scored, since the reference counts are read from the first scored one; RunAnalyse
// returns early when the evaluation has no scores.
void WriteFrequencyText(std::ostream& out, const Evaluation& evaluation, const Analyses& analyses, bool roots) {
  const std::string source =
      analyses.options.frequencyFile.empty() ? "the references" : "\"" + analyses.options.frequencyFile + "\"";
  out << (roots ? "Root" : "Word") << " F-measure by " << (roots ? "root" : "word") << " frequency in " << source
      << '\n';
  std::vector<std::string> titles{"frequency"};
  std::vector<std::vector<std::string>> rows;
  // The rows are laid out from the empty buckets and then filled by index, so every system's
  // bucket list must have the same buckets in the same order.
  for (const FrequencyBucket& b : EmptyFrequencyBuckets()) rows.push_back({RangeText(b.low, b.high)});
  for (size_t k = 0; k < analyses.systems.size(); ++k) {
    const SystemAnalysis& a = analyses.systems[k];
    if (!a.scored) continue;
    const std::string& name = evaluation.systems[k].name;
    for (const char* what : {" P", " R", " F"}) titles.push_back(name + what);
    const std::vector<FrequencyBucket>& buckets = roots ? a.byRootFrequency : a.byWordFrequency;
    for (size_t b = 0; b < buckets.size(); ++b) {
      rows[b].push_back(Fixed(buckets[b].precision));
      rows[b].push_back(Fixed(buckets[b].recall));
      rows[b].push_back(Fixed(buckets[b].fMeasure));
    }
  }
  // The word counts, the same for the reference side of every system.
  titles.push_back("ref words");
  const SystemAnalysis* first = nullptr;
  // Keeps the first scored system found; later iterations leave the pointer as it is.
  for (const SystemAnalysis& a : analyses.systems) first = first ? first : a.scored ? &a : nullptr;
  for (size_t b = 0; b < rows.size(); ++b) {
    const auto& buckets = roots ? first->byRootFrequency : first->byWordFrequency;
    rows[b].push_back(std::to_string(buckets[b].referenceWords));
  }
  // A bucket without a word on either side says nothing: left out here (the JSON and TSV have it).
  std::vector<std::vector<std::string>> shown;
  const auto& buckets = roots ? first->byRootFrequency : first->byWordFrequency;
  for (size_t b = 0; b < rows.size(); ++b) {
    // A bucket stays if the reference side or a single scored system has a word in it. A bucket
    // with words in the output but none in the references is therefore still shown.
    bool any = buckets[b].referenceWords > 0;
    for (const SystemAnalysis& a : analyses.systems) {
      if (a.scored) any = any || (roots ? a.byRootFrequency : a.byWordFrequency)[b].hypothesisWords > 0;
    }
    // Moves the row out, so rows must not be read after this loop.
    if (any) shown.push_back(std::move(rows[b]));
  }
  WriteTextTable(out, titles, shown);
}

void WriteNgramsText(std::ostream& out, const std::string& winner, const std::string& loser,
                     const std::vector<SeparatingNgram>& ngrams) {
  // The heading is printed even for an empty list, as "top 0 of 0", so the reader sees that the
  // comparison was made and found nothing.
  const size_t shown = std::min(kShownInText, ngrams.size());
  out << "N-grams " << winner << " matches more often than " << loser << " (top " << shown << " of " << ngrams.size()
      << ")\n";
  if (ngrams.empty()) return;
  std::vector<std::vector<std::string>> rows;
  for (size_t g = 0; g < shown; ++g) {
    const SeparatingNgram& n = ngrams[g];
    const bool system = winner != loser && n.systemMatches > n.baselineMatches;
    rows.push_back({n.ngram, std::to_string(n.order), std::to_string(system ? n.systemMatches : n.baselineMatches),
                    std::to_string(system ? n.baselineMatches : n.systemMatches), Fixed(n.ratio, 2)});
  }
  WriteTextTable(out, {"n-gram", "n", "m " + winner, "m " + loser, "ratio"}, rows);
}

// Prints the credit by source and order, then the highest-ranked feasible pairs. The system's
// creditSources must be set, as it is dereferenced without a check; WriteText skips the systems
// that have none.
void WriteCreditText(std::ostream& out, const Evaluation& evaluation, const SystemResult& system, int maxN) {
  const CreditSources& sources = *system.creditSources;
  out << "Where the credit of " << system.name << " comes from: credit per order (share of the order's matches)\n";
  std::vector<std::string> titles{"source"};
  for (int n = 1; n <= maxN; ++n) titles.push_back(std::to_string(n) + "-grams");
  std::vector<std::vector<std::string>> rows;
  const auto cells = [&](const PerOrder<double>& credit) {
    std::vector<std::string> row;
    for (int n = 1; n <= maxN; ++n) {
      const double matches = system.run.matches[n];
      // The share is taken of the same order's matches: a credit of 12.5 out of 50 matches reads
      // "12.50 (25.0%)". An order without matches has no share and reads "(-)" instead of dividing
      // by zero.
      row.push_back(Fixed(credit[n], 2) + " (" + Percent(matches > 0 ? credit[n] / matches : RunResult::kNaN) + ")");
    }
    return row;
  };
  // The cast needs the CreditSource values to run from 0 without gaps, in the same order as
  // bySource.
  for (size_t s = 0; s < kCreditSourceCount; ++s) {
    std::vector<std::string> row{CreditSourceKey(static_cast<CreditSource>(s))};
    const auto figures = cells(sources.bySource[s]);
    row.insert(row.end(), figures.begin(), figures.end());
    rows.push_back(std::move(row));
  }
  // The last row gives the matches themselves, the denominator of the shares above it.
  std::vector<std::string> total{"matches"};
  for (int n = 1; n <= maxN; ++n) total.push_back(Fixed(system.run.matches[n], 2));
  rows.push_back(std::move(total));
  WriteTextTable(out, titles, rows);
  const std::vector<RankedPair> pairs = RankedPairs(sources, maxN);
  if (pairs.empty()) return;
  const size_t shown = std::min(kShownInText, pairs.size());
  out << "\nThe feasible pairs that earn most for " << system.name << " (top " << shown << " of " << pairs.size()
      << ")\n";
  std::vector<std::vector<std::string>> pairRows;
  for (size_t p = 0; p < shown; ++p) {
    std::vector<std::string> row{pairs[p].rules, Fixed(pairs[p].total, 2)};
    for (int n = 1; n <= maxN; ++n) row.push_back(Fixed((*pairs[p].credit)[n], 2));
    pairRows.push_back(std::move(row));
  }
  std::vector<std::string> pairTitles{"rules", "total"};
  for (int n = 1; n <= maxN; ++n) pairTitles.push_back(std::to_string(n) + "-grams");
  WriteTextTable(out, pairTitles, pairRows);
  (void)evaluation;
}

// Writes the sections separated by blank lines: length, word frequency, root frequency if
// analysed, comparisons with the baseline, credit sources and finally the signature. Each formula
// note follows the last of the tables it explains, so it appears once.
void WriteText(std::ostream& out, const Evaluation& evaluation, const Analyses& analyses) {
  WriteLengthText(out, evaluation, analyses);
  out << '\n';
  WriteFrequencyText(out, evaluation, analyses, false);
  if (analyses.roots) {
    out << '\n';
    WriteFrequencyText(out, evaluation, analyses, true);
  }
  WriteNote(out, kWordMatchRule);
  for (const SystemComparison& c : analyses.comparisons) {
    // A comparison holds just the index of its system; the other side is the first system.
    const std::string& baseline = evaluation.systems.front().name;
    const std::string& system = evaluation.systems[c.system].name;
    out << '\n';
    WriteNgramsText(out, system, baseline, c.ngrams.systemWins);
    out << '\n';
    // The names change places here, because the first argument is the side that wins the listed
    // n-grams.
    WriteNgramsText(out, baseline, system, c.ngrams.baselineWins);
  }
  if (!analyses.comparisons.empty()) WriteNote(out, kSeparatingFormula);
  for (const SystemResult& system : evaluation.systems) {
    if (!system.creditSources) continue;
    out << '\n';
    WriteCreditText(out, evaluation, system, analyses.maxN);
  }
  out << "\nsignature: " << evaluation.signature << '\n';
}

// One long table: every figure on its own row, as spreadsheets and data
// frames read it.
void WriteTsv(std::ostream& out, const Evaluation& evaluation, const Analyses& analyses) {
  std::vector<TsvRow> rows;
  // Appends one figure in the long layout. Order 0 means that the figure belongs to no n-gram
  // order and leaves that cell empty; the baseline is empty outside the comparisons.
  const auto row = [&](std::string section, const std::string& system, const std::string& baseline, std::string item,
                       int order, std::string measure, std::string value) {
    rows.push_back({std::move(section), system, baseline, std::move(item), order ? std::to_string(order) : "",
                    std::move(measure), std::move(value)});
  };
  for (size_t k = 0; k < analyses.systems.size(); ++k) {
    const SystemAnalysis& a = analyses.systems[k];
    const SystemResult& system = evaluation.systems[k];
    if (!a.scored) continue;
    for (const LengthBucket& b : a.byLength) {
      row("length", system.name, "", RangeText(b.low, b.high), 0, "sentences", std::to_string(b.sentences));
      // NaN becomes an empty cell rather than "-", so that a spreadsheet column stays numeric.
      row("length", system.name, "", RangeText(b.low, b.high), 0, "meanScore", Exact(b.meanScore));
    }
    for (const bool roots : {false, true}) {
      if (roots && !analyses.roots) continue;
      for (const FrequencyBucket& b : roots ? a.byRootFrequency : a.byWordFrequency) {
        const std::string section = roots ? "rootFrequency" : "wordFrequency";
        const std::string item = RangeText(b.low, b.high);
        row(section, system.name, "", item, 0, "hypothesisWords", std::to_string(b.hypothesisWords));
        row(section, system.name, "", item, 0, "matchedHypothesisWords", std::to_string(b.matchedHypothesisWords));
        row(section, system.name, "", item, 0, "referenceWords", std::to_string(b.referenceWords));
        row(section, system.name, "", item, 0, "matchedReferenceWords", std::to_string(b.matchedReferenceWords));
        row(section, system.name, "", item, 0, "precision", Exact(b.precision));
        row(section, system.name, "", item, 0, "recall", Exact(b.recall));
        row(section, system.name, "", item, 0, "fMeasure", Exact(b.fMeasure));
      }
    }
  }
  for (const SystemComparison& c : analyses.comparisons) {
    const std::string& baseline = evaluation.systems.front().name;
    const std::string& system = evaluation.systems[c.system].name;
    // Both passes keep the system and baseline columns the same; only the section name tells which
    // side wins. The text report swaps the names instead.
    for (const bool systemSide : {true, false}) {
      for (const SeparatingNgram& n : systemSide ? c.ngrams.systemWins : c.ngrams.baselineWins) {
        const std::string section = systemSide ? "systemWins" : "baselineWins";
        row(section, system, baseline, n.ngram, n.order, "systemMatches", std::to_string(n.systemMatches));
        row(section, system, baseline, n.ngram, n.order, "baselineMatches", std::to_string(n.baselineMatches));
        row(section, system, baseline, n.ngram, n.order, "ratio", Exact(n.ratio));
      }
    }
  }
  for (const SystemResult& system : evaluation.systems) {
    if (!system.creditSources) continue;
    const CreditSources& sources = *system.creditSources;
    // Leaves the cell empty when the order has no matches, as there is nothing to divide by.
    const auto share = [&](double credit, int n) {
      return Exact(system.run.matches[n] > 0 ? credit / system.run.matches[n] : RunResult::kNaN);
    };
    for (int n = 1; n <= analyses.maxN; ++n) {
      // Written under the item "matches" so that the shares of this order can be recomputed from
      // the table alone.
      row("creditSources", system.name, "", "matches", n, "credit", Exact(system.run.matches[n]));
      for (size_t s = 0; s < kCreditSourceCount; ++s) {
        const std::string key = CreditSourceKey(static_cast<CreditSource>(s));
        row("creditSources", system.name, "", key, n, "credit", Exact(sources.bySource[s][n]));
        row("creditSources", system.name, "", key, n, "share", share(sources.bySource[s][n], n));
      }
    }
    for (const RankedPair& pair : RankedPairs(sources, analyses.maxN)) {
      for (int n = 1; n <= analyses.maxN; ++n) {
        row("creditPairs", system.name, "", pair.rules, n, "credit", Exact((*pair.credit)[n]));
        row("creditPairs", system.name, "", pair.rules, n, "share", share((*pair.credit)[n], n));
      }
    }
  }
  out << TsvTableText({"section", "system", "baseline", "item", "order", "measure", "value"}, rows);
}

// Returns kExitOk only when the analyses were written and no log failure was reported. Exceptions
// are left to RunGuarded, which wraps this call.
int RunAnalyse(AnalyseOptions& options) {
  EvaluationOptions& o = options.evaluation;
  if (options.json) options.format = "json";
  const PreparedEvaluation prepared = PrepareEvaluation(o);
  TerminalProgress progress;
  const Evaluation evaluation = RunEvaluation(prepared.request, &progress);
  // Tested before anything is formatted, as the writers dereference the analyses and need a scored
  // system. A log failure is still reported here, though the exit code is the same either way.
  if (!evaluation.analyses || !evaluation.HasScores()) {
    ReportLogFailure(evaluation);
    return kExitNoResult;
  }
  // The whole output is built in memory first, so an exception while formatting leaves no
  // half-written table on standard output.
  std::ostringstream out;
  if (options.format == "json") {
    JsonWriter json(out);
    json.Text("signature", evaluation.signature);
    WriteAnalysesJson(json, evaluation, *evaluation.analyses, 0);
  } else if (options.format == "tsv") {
    WriteTsv(out, evaluation, *evaluation.analyses);
  } else {
    WriteText(out, evaluation, *evaluation.analyses);
  }
  // A log file of "-" means that the log takes standard output; mixing the analyses in would spoil
  // it for a program reading it.
  if (prepared.request.logFile != "-") {
    WriteStandardOutput(out.view(), "the analyses");
  } else {
    std::cerr << out.view() << std::flush;
  }
  // Checked last, so a log that could not be written costs the exit code but not the analyses.
  return ReportLogFailure(evaluation) ? kExitNoResult : kExitOk;
}

}  // namespace

void AddAnalyseCommand(CLI::App& app, int& exitCode) {
  // The option parser keeps references to these fields and fills them in after this function has
  // returned. The callback's copy of the shared pointer keeps them alive until then.
  auto options = std::make_shared<AnalyseOptions>();
  CLI::App* command = app.add_subcommand(
      "analyse",
      "Where one system beats another: sentence scores by length, word F-measure by frequency, the n-grams that "
      "separate each system from the first, and where the Kestar credit comes from");
  AddEvaluationOptions(*command, options->evaluation);
  AddAnalysisOptions(*command, options->evaluation);
  command->add_flag("--json", options->json, "Write the analyses as JSON (--format json)");
  command->add_option("--format", options->format, "Form of the analyses")
      ->check(CLI::IsMember({"text", "json", "tsv"}).description(""))
      ->type_name("text|json|tsv")
      ->capture_default_str();
  // exitCode is captured by reference, so the caller's variable must outlive the parsing of the
  // command line.
  command->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunAnalyse(*options); }); });
}

}  // namespace kestar
