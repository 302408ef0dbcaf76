// kestar evaluate: one scoring run from the command line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include <unistd.h>

#include "analysis/Metric.h"
#include "analysis/SentenceBleu.h"
#include "analysis/Signature.h"
#include "cli/Commands.h"
#include "cli/EvaluationOptions.h"
#include "cli/JsonWriter.h"
#include "cli/ProfileSetup.h"
#include "cli/ScorerOptions.h"
#include "core/ParamTable.h"
#include "core/Scores.h"
#include "engine/BLEUMod2.h"
#include "platform/NumberFormat.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

// Scores systems from the command line and writes the results as a readable list, table, JSON, TSV
// or LaTeX. RunEvaluate prepares and runs the evaluation, builds the results in a buffer and
// decides which stream gets them, as standard output may already carry the log or the sentence
// scores. ScoreColumns defines the scores for both the marked table and the TSV, so their columns
// agree. MakeTable works out the marks once, and the text and LaTeX writers merely lay them out.
// NaN or an empty optional means "no value" throughout, shown as a dash in tables and an empty
// cell in TSV.
struct EvaluateOptions {
  EvaluationOptions evaluation;
  // Shorthand for the format "json"; RunEvaluate lets it override --format.
  bool json = false;
  std::string format = "text";
  int scale = 1;  // 1: scores 0..1 with four decimals; 100: x100 with two (text, TSV, LaTeX)
};

// Per-order arrays are indexed by the n-gram order itself, so element 0 belongs to no order and is
// dropped: {0, 9, 7, 5, 3} becomes 9, 7, 5, 3.
std::vector<int64_t> Orders(const PerOrder<int64_t>& counters) {
  return std::vector<int64_t>(counters.begin() + 1, counters.end());
}

// The corpus score's name: a surface-scheme run is BLEU (an oracle repair included, which the signature names).
const char* ScoreLabel(const ScorerParams& params) { return ScoreName(params); }

// How the figures are shown: scores 0..1 with four decimals, or x100 with two
// as papers print them; other figures (BP, p-values) as they are.
struct Shown {
  int scale = 1;
  std::string Score(double value) const {
    if (std::isnan(value)) return "-";
    // Scaling moves the decimal point without changing the precision: 0.31416 is shown as 0.3142
    // or as 31.42.
    return scale == 100 ? FixedDigitsScaled(value, 2, 2) : FixedDigits(value, 4);
  }
  // The value a reader compares: the score as shown.
  double Compared(double value) const { return RoundedToDecimals(value, 4); }
};

// Four decimals; "-" for no value.
std::string Fixed(double value) { return std::isnan(value) ? "-" : FixedDigits(value, 4); }

// Every parameter the numbers depend on.
void WriteSettings(JsonWriter& json, const Evaluation& evaluation, const EvaluationOptions& options) {
  // Walks the settings that the parameter table provides and picks the JSON type from the
  // alternative each value holds. std::get_if matches the exact type, so a boolean is not written
  // as a number.
  for (const auto& [key, value] : JsonSettings(evaluation.params)) {
    if (const auto* on = std::get_if<bool>(&value)) {
      json.Boolean(key, *on);
    } else if (const auto* whole = std::get_if<int64_t>(&value)) {
      json.Integer(key, *whole);
    } else if (const auto* real = std::get_if<double>(&value)) {
      json.Number(key, *real);
    } else if (const auto* reals = std::get_if<std::vector<double>>(&value)) {
      // Copied into optionals because JsonWriter::Numbers takes a list that may have gaps; this
      // one has none.
      json.Numbers(key, std::vector<std::optional<double>>(reals->begin(), reals->end()));
    } else {
      // Takes for granted that a string is the one alternative left. If the settings gain another
      // type, std::get throws here until a branch is added for it.
      json.Text(key, std::get<std::string>(value));
    }
  }
  // Written only when in effect, as the signature names it.
  if (evaluation.corpusSmoothing != BleuSmoothing::kNone) {
    json.Text("corpusSmoothing", std::string(SmoothingName(evaluation.corpusSmoothing)));
  }
  json.Text("tokenize", options.tokenize);
  json.Boolean("lowercase", options.lowercase);
  json.Boolean("chrf", options.chrf);
  json.Integer("chrfWordOrder", options.chrfWordOrder);
  if (options.ter) {  // only when asked, so that runs without TER keep their bytes
    json.Boolean("ter", true);
    json.Boolean("terNormalized", options.terOptions.normalized);
    json.Boolean("terNoPunct", options.terOptions.noPunct);
    json.Boolean("terAsianSupport", options.terOptions.asianSupport);
    json.Boolean("terCaseSensitive", options.terOptions.caseSensitive);
  }
}

// Adds up the edits and reference lengths of the sentences. WriteJson prints these totals beside
// the TER so that the reader can see the counts of the whole system.
TerStats TerTotal(const SystemResult& system) {
  TerStats total;
  for (const TerStats& s : system.terSentences) total += s;
  return total;
}

// Writes up to three objects, one per kind of statistic, each keyed by score name. A kind that no
// score of this system has is left out altogether.
void WriteFigures(JsonWriter& json, const SystemResult& system) {
  // The `has` test guards `write`, which dereferences the optional without checking; a new kind of
  // figure needs both to look at the same field.
  const auto each = [&](const char* key, auto&& has, auto&& write) {
    // A first pass over the figures, made before the object is opened, so that no empty object is
    // written.
    bool any = false;
    for (const auto& [name, figures] : system.figures) any = any || has(figures);
    if (!any) return;
    json.Object(key, [&](JsonWriter& object) {
      for (const auto& [name, figures] : system.figures) {
        if (has(figures)) object.Object(name, [&](JsonWriter& inner) { write(inner, figures); });
      }
    });
  };
  each(
      "confidence", [](const ScoreFigures& f) { return f.confidence.has_value(); },
      [](JsonWriter& j, const ScoreFigures& f) {
        j.Number("mean", f.confidence->mean);
        j.Number("halfWidth", f.confidence->halfWidth);
        j.Number("low", f.confidence->low);
        j.Number("high", f.confidence->high);
      });
  each(
      "pairedBootstrap", [](const ScoreFigures& f) { return f.pairedBootstrap.has_value(); },
      [](JsonWriter& j, const ScoreFigures& f) {
        j.Number("pValue", f.pairedBootstrap->pValue);
        j.Number("mean", f.pairedBootstrap->confidence.mean);
        j.Number("halfWidth", f.pairedBootstrap->confidence.halfWidth);
      });
  each(
      "pairedRandomization", [](const ScoreFigures& f) { return f.randomizationPValue.has_value(); },
      [](JsonWriter& j, const ScoreFigures& f) { j.Number("pValue", *f.randomizationPValue); });
}

// The one place that writes a system's results as JSON.
void WriteJson(std::ostream& out, const Evaluation& evaluation, const SystemResult& system,
               const EvaluationOptions& options, int scale) {
  const RunResult& run = system.run;
  const ScorerParams& params = evaluation.params;
  JsonWriter json(out);
  json.Text("name", system.name);
  json.Text("file", system.file);
  json.Number("score", run.score);
  std::vector<std::optional<double>> precisions;
  std::vector<std::optional<double>> matches;
  // Runs to kMaxOrder rather than maxN, so the arrays have the same length whatever order the run
  // used, and readers can index them alike.
  for (int n = 1; n <= kMaxOrder; ++n) {
    precisions.push_back(OrderPrecision(run, params.maxN, n));
    matches.emplace_back(run.matches[n]);
  }
  json.Numbers("precisions", precisions);
  // An absent penalty is passed on as NaN, the mark for "no value" used here.
  json.Number("brevityPenalty", RunBrevityPenalty(run).value_or(NAN));
  json.Numbers("matches", matches);
  json.Integers("candidateNgrams", Orders(run.candidateNgrams));
  json.Integer("candidateLength", run.candidateLength);
  json.Integer("referenceLength", run.referenceLength);
  json.Integer("referenceCount", run.referenceCount);
  json.Integer("sentenceCount", run.sentenceCount);
  json.Integer("currentSentence", run.currentSentence);
  json.Integer("referenceWords", run.referenceWords);
  json.Integer("referencePunctuation", run.referencePunctuation);
  json.Integers("fullMatches", Orders(run.fullMatches));
  json.Integers("partialMatches", Orders(run.partialMatches));
  json.Integers("repairedMatches", Orders(run.repairedMatches));
  json.Integer("candidateWords", run.candidateWords);
  json.Integer("candidatePunctuation", run.candidatePunctuation);
  // The METEOR counts below are written in either case; only the score is withheld when METEOR was
  // not asked for.
  json.Number("meteorScore", params.calcMeteor ? run.meteorScore : NAN);
  json.Integer("meteorMatches", run.meteorMatches);
  json.Integer("meteorReferenceMatches", run.meteorReferenceMatches);
  json.Integer("meteorCandidateWords", run.meteorCandidateWords);
  json.Integer("meteorReferenceWords", run.meteorReferenceWords);
  json.Integer("meteorChunks", run.meteorChunks);
  if (options.chrf) json.Number("chrf", system.chrf);
  if (options.ter) {
    // Summed here for the two counts; the rate itself comes from system.ter.
    const TerStats total = TerTotal(system);
    json.Number("ter", system.ter);
    json.Boolean("terLowerIsBetter", true);
    json.Integer("terEdits", total.edits);
    json.Number("terReferenceLength", total.referenceLength);
  }
  // Names the log just for a system with a score. RunEvaluate has already cleared options.logFile
  // if writing the log failed, so this must run after that step.
  const bool logWritten = !options.logFile.empty() && run.HasScore();
  json.Text("logFile", logWritten ? std::optional<std::string>(options.logFile) : std::nullopt);
  json.Text("error", run.error.empty() ? std::nullopt : std::optional<std::string>(run.error));
  json.Text("signature", evaluation.signature);
  if (scale != 1) json.Integer("scale", scale);  // how the other formats show the scores; these stay 0..1
  json.Object("settings", [&](JsonWriter& settings) { WriteSettings(settings, evaluation, options); });
  WriteFigures(json, system);
}

// Makes names and titles printable as LaTeX text. It works through the input once, one character
// at a time, so the backslashes it adds are not escaped again: "a_b" becomes "a\_b".
std::string LatexEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("&%$#_{}").find(c) != std::string_view::npos) out += '\\';
    // A backslash before these three would mean an accent or a line break rather than the
    // character itself, so they need forms of their own: "^" becomes "\^{}" and a backslash
    // becomes "\textbackslash{}".
    if (c == '~' || c == '^' || c == '\\') {
      out += c == '\\' ? "\\textbackslash{}" : std::string("\\") + c + "{}";
      continue;
    }
    out += c;
  }
  return out;
}

// The readable form of one system: the score, precisions, BP, r, c, METEOR,
// each value after its label in a column of 14.
void WriteReadable(std::ostream& out, const Evaluation& evaluation, const SystemResult& system, const Shown& shown) {
  const RunResult& run = system.run;
  const ScorerParams& params = evaluation.params;
  const auto line = [&out](std::string label, const std::string& value) {
    // Pads the label to 14 columns, or by one space if it is longer, so the label and value do not
    // touch. The signature line that RunEvaluate adds is padded by hand to the same width. Labels
    // must be ASCII, as resize counts bytes.
    label.resize(std::max<size_t>(label.size() + 1, 14), ' ');
    out << label << value << '\n';
  };
  line(ScoreLabel(params), shown.Score(run.score));
  for (int n = 1; n <= params.maxN; ++n) {
    const auto precision = OrderPrecision(run, params.maxN, n);
    line("precision " + std::to_string(n), precision ? shown.Score(*precision) : "-");
  }
  line("BP", Fixed(RunBrevityPenalty(run).value_or(NAN)));
  line("r", std::to_string(run.referenceLength));
  line("c", std::to_string(run.candidateLength));
  if (params.calcMeteor) line("METEOR", shown.Score(run.meteorScore));
  // NaN means that chrF was not computed or has no value, and the line is then left out. A word
  // order above 0 is what makes it chrF++.
  if (!std::isnan(system.chrf)) line(evaluation.chrfWordOrder > 0 ? "chrF++" : "chrF", shown.Score(system.chrf));
  if (!std::isnan(system.ter)) line("TER", shown.Score(system.ter) + " (lower is better)");
}

// A score the tables show: its key in SystemResult::figures, its title, its
// value, and which way the better system lies (an error rate's is lower).
struct ScoreColumn {
  std::string key;
  std::string title;
  std::function<double(const SystemResult&)> value;
  bool higherIsBetter = true;
};

// Lists the scores to show, in column order, starting with the corpus score. Each key must equal
// the one used in SystemResult::figures; otherwise FiguresOf finds nothing, and intervals,
// p-values and marks silently disappear.
std::vector<ScoreColumn> ScoreColumns(const Evaluation& evaluation, const EvaluationOptions& options) {
  std::vector<ScoreColumn> scores{
      {"score", ScoreLabel(evaluation.params), [](const SystemResult& s) { return s.run.score; }}};
  if (evaluation.params.calcMeteor) {
    scores.push_back({"meteorScore", "METEOR", [](const SystemResult& s) { return s.run.meteorScore; }});
  }
  if (options.chrf) {
    scores.push_back({"chrf", options.chrfWordOrder ? "chrF++" : "chrF", [](const SystemResult& s) { return s.chrf; }});
  }
  // The false marks TER as an error rate, so MakeTable looks for the lowest value.
  if (options.ter) scores.push_back({"ter", "TER", [](const SystemResult& s) { return s.ter; }, false});
  return scores;
}

// Returns a pointer into the system's own map, valid while the evaluation lives, or null when no
// statistics were computed for that score.
const ScoreFigures* FiguresOf(const SystemResult& system, const std::string& key) {
  const auto found = system.figures.find(key);
  return found == system.figures.end() ? nullptr : &found->second;
}

// A paired test that ran found no significant difference from the baseline.
bool AlikeToBaseline(const ScoreFigures* figures) {
  if (!figures) return false;
  // A p-value of exactly 0.05 counts as not significant, matching the "p ≥ 0.05" of the legend. A
  // test that was not run has no value and does not mark the cell.
  const bool bootstrap = figures->pairedBootstrap && figures->pairedBootstrap->pValue >= 0.05;
  const bool randomisation = figures->randomizationPValue && *figures->randomizationPValue >= 0.05;
  // One test is enough: p-values of 0.03 and 0.07 still give the mark, which is why the legend
  // says "in either test" when both were run.
  return bootstrap || randomisation;
}

// One cell of the systems table.
struct Cell {
  explicit Cell(std::string figure) : text(std::move(figure)) {}
  std::string text;      // the figure, "-" for none, or the system's name
  std::string interval;  // the half-width of the figure's 95% interval; empty: none
  bool best = false;     // the best of its column
  bool alike = false;    // not significantly different from the baseline
};

// The systems table: one row per system, each score with its interval and
// p-values against the first system; the best of each score column marked
// when two systems or more have it (ties as shown all marked), and a paired
// test's "not significantly different" on the others.
struct Table {
  std::vector<std::string> titles;
  std::vector<std::vector<Cell>> rows;
  bool anyBest = false;
  bool anyAlike = false;
};

// Builds the table column by column. Each step adds one title and one cell to every row, so that
// the rows stay as wide as the title list; the writers index the cells by title and depend on
// this.
Table MakeTable(const Evaluation& evaluation, const EvaluationOptions& options, const Shown& shown) {
  const std::vector<SystemResult>& systems = evaluation.systems;
  Table table;
  table.titles.push_back("system");
  table.rows.resize(systems.size());
  for (size_t k = 0; k < systems.size(); ++k) table.rows[k].emplace_back(systems[k].name);
  // Adds a column of p-values. They are plain figures without marks and are not scaled, whatever
  // --scale says.
  const auto pColumn = [&](const std::string& title, auto&& pValue) {
    table.titles.push_back(title);
    for (size_t k = 0; k < systems.size(); ++k) table.rows[k].emplace_back(Fixed(pValue(systems[k])));
  };
  for (const ScoreColumn& score : ScoreColumns(evaluation, options)) {
    table.titles.push_back(score.title);
    std::optional<double> best;
    size_t valued = 0;
    for (const SystemResult& system : systems) {
      const double value = score.value(system);
      if (std::isnan(value)) continue;
      ++valued;
      // Compares the rounded values, so the marks agree with the printed figures. With 0.31418 and
      // 0.31422 both systems show 0.3142 and both are marked, although the second is slightly
      // higher.
      const double compared = shown.Compared(value);
      if (!best || (score.higherIsBetter ? compared > *best : compared < *best)) best = compared;
    }
    for (size_t k = 0; k < systems.size(); ++k) {
      const double value = score.value(systems[k]);
      const ScoreFigures* figures = FiguresOf(systems[k], score.key);
      Cell cell(shown.Score(value));
      if (figures && figures->confidence) cell.interval = shown.Score(figures->confidence->halfWidth);
      // A lone value is not marked, as there is nothing to beat. The earlier tests also protect
      // *best, which is empty when no system has a value. Exact equality works because both sides
      // went through the same rounding.
      cell.best = valued >= 2 && !std::isnan(value) && shown.Compared(value) == *best;
      cell.alike = AlikeToBaseline(figures);
      table.anyBest = table.anyBest || cell.best;
      table.anyAlike = table.anyAlike || cell.alike;
      table.rows[k].push_back(std::move(cell));
    }
    if (options.pairedBootstrap) {
      pColumn(score.title + " p (bs)", [&](const SystemResult& s) {
        const ScoreFigures* figures = FiguresOf(s, score.key);
        // Systems without a test result, such as one that could not be scored, get "-" in this
        // column.
        return figures && figures->pairedBootstrap ? figures->pairedBootstrap->pValue : NAN;
      });
    }
    if (options.pairedRandomization) {
      pColumn(score.title + " p (ar)", [&](const SystemResult& s) {
        const ScoreFigures* figures = FiguresOf(s, score.key);
        return figures && figures->randomizationPValue ? *figures->randomizationPValue : NAN;
      });
    }
  }
  return table;
}

// The line under the table that says what its marks mean; empty when it has none.
std::string Legend(const Table& table, const Evaluation& evaluation, const EvaluationOptions& options, bool latex) {
  // Collects just the parts that apply and joins them with "; ". In the LaTeX form the parts are
  // already escaped or contain math, so WriteLatex must print the legend as it is.
  std::vector<std::string> parts;
  if (table.anyBest) parts.emplace_back(latex ? "bold: best in its column" : "* best in its column");
  if ((options.pairedBootstrap || options.pairedRandomization) && evaluation.HasScores()) {
    const std::string baseline = evaluation.systems.front().name;
    parts.push_back("p-values against " + (latex ? LatexEscaped(baseline) : baseline));
  }
  if (table.anyAlike) {
    const std::string p = latex ? "$p \\geq 0.05$" : "p ≥ 0.05";
    const bool both = options.pairedBootstrap && options.pairedRandomization;
    // "it" refers to the baseline named in the part before, so the order of these two parts
    // matters.
    parts.push_back(std::string(latex ? "$^\\dagger$" : "†") + " not significantly different from it (" + p +
                    (both ? " in either test" : "") + ")");
  }
  if (options.ter) parts.emplace_back("TER: lower is better");
  std::string legend;
  for (const std::string& part : parts) legend += (legend.empty() ? "" : "; ") + part;
  return legend;
}

// Characters, not bytes.
size_t Width(const std::string& text) {
  // Counts the bytes that do not continue a UTF-8 character. The marks and the sign of the
  // interval need this: "†" takes three bytes and "±" two, but each fills one column.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void WriteText(std::ostream& out, const Table& table, const std::string& legend) {
  // A column's marks take one slot after its figures, so that the figures stay aligned.
  std::vector<std::vector<std::string>> cells(table.rows.size());
  // A copy, because the titles are widened below for the mark slots while the table itself stays
  // unchanged.
  std::vector<std::string> titles = table.titles;
  for (size_t c = 0; c < table.titles.size(); ++c) {
    std::vector<std::string> marks;
    // The width of the widest mark in this column; 0 if it has none, and then no space is set
    // aside.
    size_t slot = 0;
    for (const auto& row : table.rows) {
      marks.push_back(std::string(row[c].best ? "*" : "") + (row[c].alike ? "†" : ""));
      slot = std::max(slot, Width(marks.back()));
    }
    for (size_t k = 0; k < table.rows.size(); ++k) {
      const Cell& cell = table.rows[k][c];
      std::string text = cell.text + (cell.interval.empty() ? "" : " (± " + cell.interval + ")");
      // Every cell of a marked column gets the same extra width, one space plus the slot. In a
      // column where one cell has "*†", a cell with "*" gets one more space, so the right-aligned
      // figures still end at the same place.
      if (slot > 0) text += " " + marks[k] + std::string(slot - Width(marks[k]), ' ');
      cells[k].push_back(std::move(text));
    }
    if (slot > 0) titles[c] += std::string(slot + 1, ' ');  // over the figures, not their marks
  }
  std::vector<size_t> widths(table.titles.size());
  for (size_t c = 0; c < table.titles.size(); ++c) {
    // Measured after the marks and title padding were added, since these take part in the
    // alignment.
    widths[c] = Width(titles[c]);
    for (const auto& row : cells) widths[c] = std::max(widths[c], Width(row[c]));
  }
  const auto line = [&](const std::vector<std::string>& row) {
    std::string text;
    for (size_t c = 0; c < row.size(); ++c) {
      // The first column holds names and is aligned to the left, the others to the right. The
      // padding is counted in characters, so it is built by hand rather than with a stream width.
      const std::string pad(widths[c] - Width(row[c]), ' ');
      text += (c ? "  " : "") + (c == 0 ? row[c] + pad : pad + row[c]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();  // an empty mark slot ends no line
    out << text << '\n';
  };
  line(titles);
  for (const auto& row : cells) line(row);
  if (!legend.empty()) out << legend << '\n';
}

void WriteLatex(std::ostream& out, const Table& table, const std::string& legend) {
  const size_t columns = table.titles.size();
  // One left-aligned column for the names and right-aligned ones for the rest. The subtraction
  // relies on the title list not being empty; MakeTable puts "system" there first.
  out << "\\begin{tabular}{l" << std::string(columns - 1, 'r') << "}\n\\hline\n";
  for (size_t c = 0; c < columns; ++c) out << (c ? " & " : "") << LatexEscaped(table.titles[c]);
  out << " \\\\\n\\hline\n";
  for (const auto& row : table.rows) {
    for (size_t c = 0; c < columns; ++c) {
      const Cell& cell = row[c];
      // Only the names need escaping; the other cells hold figures formatted by this program or a
      // dash.
      std::string text = c == 0 ? LatexEscaped(cell.text) : cell.text == "-" ? "--" : cell.text;  // an en dash
      // Bold goes on before the dagger and the interval are added, so it covers the figure alone.
      if (cell.best) text = "\\textbf{" + text + "}";
      if (cell.alike) text += "$^\\dagger$";
      if (!cell.interval.empty()) text += " ($\\pm$ " + cell.interval + ")";
      out << (c ? " & " : "") << text;
    }
    out << " \\\\\n";
  }
  out << "\\hline\n";
  if (!legend.empty()) out << "\\multicolumn{" << columns << "}{l}{\\footnotesize " << legend << "} \\\\\n";
  out << "\\end{tabular}\n";
}

// Tab-separated values for spreadsheets: one header row and one row per
// system with every figure and interval bound (empty where there is none)
// and the signature.
void WriteTsv(std::ostream& out, const Evaluation& evaluation, const EvaluationOptions& options, const Shown& shown) {
  const ScorerParams& params = evaluation.params;
  std::vector<std::string> titles{"name", "file"};
  // One function per column, kept parallel to the titles. They are called after the columns are
  // complete, once for each system, so they must not refer to anything that ends with the loop
  // below.
  std::vector<std::function<std::string(const SystemResult&)>> cells{[](const SystemResult& s) { return s.name; },
                                                                     [](const SystemResult& s) { return s.file; }};
  // Turns the dash that the formatting functions give for "no value" into an empty cell.
  const auto empty = [](std::string text) { return text == "-" ? std::string() : text; };
  const auto score = [&](double value) { return empty(shown.Score(value)); };
  // Adding the title and its cell function together keeps the two lists equally long.
  const auto add = [&](std::string title, std::function<std::string(const SystemResult&)> cell) {
    titles.push_back(std::move(title));
    cells.push_back(std::move(cell));
  };
  for (const ScoreColumn& column : ScoreColumns(evaluation, options)) {
    const std::string& t = column.title;
    // Wraps a function that picks one figure and yields an empty cell for a system without
    // statistics. The key and the picker are copied into the result, because the column they come
    // from is gone when the cell is written.
    const auto figure = [&, key = column.key](auto&& pick) {
      return [&, key, pick](const SystemResult& s) {
        const ScoreFigures* figures = FiguresOf(s, key);
        return figures ? pick(*figures) : std::string();
      };
    };
    // The value function is copied for the same reason; `score` may be captured by reference, as
    // it lives as long as this function.
    add(t, [&, value = column.value](const SystemResult& s) { return score(value(s)); });
    if (options.confidence) {
      add(t + " mean", figure([&](const ScoreFigures& f) { return f.confidence ? score(f.confidence->mean) : ""; }));
      add(t + " half-width",
          figure([&](const ScoreFigures& f) { return f.confidence ? score(f.confidence->halfWidth) : ""; }));
      add(t + " low", figure([&](const ScoreFigures& f) { return f.confidence ? score(f.confidence->low) : ""; }));
      add(t + " high", figure([&](const ScoreFigures& f) { return f.confidence ? score(f.confidence->high) : ""; }));
    }
    if (options.pairedBootstrap) {
      // Adds a second check on top of `figure`: a system may have statistics for this score but no
      // bootstrap result, as the confidence interval is stored separately.
      const auto paired = [&](auto&& pick) {
        return figure([&, pick](const ScoreFigures& f) { return f.pairedBootstrap ? pick(*f.pairedBootstrap) : ""; });
      };
      add(t + " p (bs)", paired([&](const PairedBootstrapResult& p) { return empty(Fixed(p.pValue)); }));
      add(t + " mean (bs)", paired([&](const PairedBootstrapResult& p) { return score(p.confidence.mean); }));
      add(t + " half-width (bs)",
          paired([&](const PairedBootstrapResult& p) { return score(p.confidence.halfWidth); }));
    }
    if (options.pairedRandomization) {
      add(t + " p (ar)", figure([&](const ScoreFigures& f) {
            return f.randomizationPValue ? empty(Fixed(*f.randomizationPValue)) : std::string();
          }));
    }
  }
  for (int n = 1; n <= params.maxN; ++n) {
    add("precision " + std::to_string(n), [&, n](const SystemResult& s) {
      const auto precision = OrderPrecision(s.run, params.maxN, n);
      // Both conditions are needed for a figure: the order must have a precision and the run a
      // score. Otherwise a failed system would show numbers beside an empty score.
      return precision && s.run.HasScore() ? score(*precision) : std::string();
    });
  }
  add("BP", [&](const SystemResult& s) { return empty(Fixed(RunBrevityPenalty(s.run).value_or(NAN))); });
  add("c", [](const SystemResult& s) { return s.run.HasScore() ? std::to_string(s.run.candidateLength) : ""; });
  add("r", [](const SystemResult& s) { return s.run.HasScore() ? std::to_string(s.run.referenceLength) : ""; });
  // Repeated on every row, so that a row copied into another sheet still says how it was computed.
  add("signature", [&](const SystemResult&) { return evaluation.signature; });
  // A tab or line end in a name or path would break the row.
  const auto field = [](std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
  };
  for (size_t c = 0; c < titles.size(); ++c) out << (c ? "\t" : "") << titles[c];
  out << '\n';
  for (const SystemResult& system : evaluation.systems) {
    // The cleaning is applied to every cell rather than to name and path alone, which keeps one
    // line per system whatever a column contains.
    for (size_t c = 0; c < cells.size(); ++c) out << (c ? "\t" : "") << field(cells[c](system));
    out << '\n';
  }
}

void WriteTable(std::ostream& out, const Evaluation& evaluation, const EvaluationOptions& options,
                const std::string& format, const Shown& shown) {
  // The TSV skips the marked table, as it has columns for the interval bounds and no marks or
  // legend.
  if (format == "tsv") return WriteTsv(out, evaluation, options, shown);
  const Table table = MakeTable(evaluation, options, shown);
  const bool latex = format == "latex";
  const std::string legend = Legend(table, evaluation, options, latex);
  if (latex) {
    WriteLatex(out, table, legend);
    // Written as a LaTeX comment, so the signature stays with the table in the source without
    // being printed.
    out << "% signature: " << evaluation.signature << '\n';
  } else {
    WriteText(out, table, legend);
    out << "signature: " << evaluation.signature << '\n';
  }
}

// Writes one JSON object per sentence, system after system, leaving out systems without a score.
// The chrF and TER lists are read by the sentence's index, so when those scores are asked for,
// they must be as long as run.sentences.
void WriteSentences(std::ostream& out, const Evaluation& evaluation, const EvaluationOptions& options) {
  const ScorerParams& params = evaluation.params;
  for (const SystemResult& system : evaluation.systems) {
    if (!system.run.HasScore()) continue;
    for (size_t i = 0; i < system.run.sentences.size(); ++i) {
      const SentenceStats& stats = system.run.sentences[i];
      // Computed here from the sentence's counts with the evaluation's smoothing, since the corpus
      // score is not an average of sentence scores.
      const SentenceBleuResult bleu = SentenceBleuDetails(stats, params.maxN, evaluation.smoothing);
      JsonWriter json(out, -1);
      json.Text("name", system.name);
      json.Text("file", system.file);
      // Counted from 1, as editors number lines.
      json.Integer("line", static_cast<int64_t>(i + 1));
      json.Number("score", bleu.score);
      std::vector<std::optional<double>> precisions;
      std::vector<std::optional<double>> matches;
      std::vector<int64_t> totals;
      // Goes up to maxN, unlike the corpus JSON, whose arrays run to kMaxOrder.
      for (int n = 1; n <= params.maxN; ++n) {
        precisions.emplace_back(bleu.precisions[n]);
        matches.emplace_back(stats.matches[n]);
        totals.push_back(stats.candidateNgrams[n]);
      }
      json.Numbers("precisions", precisions);
      json.Numbers("matches", matches);
      json.Integers("candidateNgrams", totals);
      json.Integer("candidateLength", stats.candidateLength);
      json.Integer("referenceLength", stats.referenceLength);
      if (params.calcMeteor) {
        // MeteorFromSums takes its inputs by position, so the order matters: matches, reference
        // matches, candidate words, reference words, chunks. Here the sums are those of a single
        // sentence.
        const std::array<double, kMeteorWidth> sums{
            static_cast<double>(stats.meteorMatches), static_cast<double>(stats.meteorReferenceMatches),
            static_cast<double>(stats.meteorCandidateWords), static_cast<double>(stats.meteorReferenceWords),
            static_cast<double>(stats.meteorChunks)};
        json.Number("meteorScore", MeteorFromSums(sums, params.meteorAlpha, params.meteorBeta, params.meteorGamma));
      }
      if (options.chrf) json.Number("chrf", ChrfScore(system.chrfSentences[i], options.chrfWordOrder));
      if (options.ter) {
        const TerStats& ter = system.terSentences[i];
        json.Number("ter", TerScore(ter));
        json.Integer("terEdits", ter.edits);
        json.Number("terReferenceLength", ter.referenceLength);
      }
      json.Text("signature", evaluation.signature);
    }
  }
}

// Runs the evaluation, writes the results, then the sentence scores, and last turns a log failure
// or the lack of scores into the exit code. Exceptions pass to RunGuarded.
int RunEvaluate(EvaluateOptions& options) {
  EvaluationOptions& o = options.evaluation;
  if (options.json) options.format = "json";
  const PreparedEvaluation prepared = PrepareEvaluation(o);
  TerminalProgress progress;
  const Evaluation evaluation = RunEvaluation(prepared.request, &progress);
  if (!evaluation.log.error.empty()) o.logFile.clear();  // the results name no log that was not written
  // Standard output carries one thing: the sentences or the log when they go there, else the results.
  const bool sentencesOut = o.sentencesFile == "-";
  // Asks the request rather than o.logFile, which may have just been cleared. A log meant for
  // standard output thus keeps the results off that stream even if writing it failed.
  const bool resultsOut = !sentencesOut && prepared.request.logFile != "-";
  std::ostringstream out;
  const bool anyScore = std::any_of(evaluation.systems.begin(), evaluation.systems.end(),
                                    [](const SystemResult& system) { return system.run.HasScore(); });
  // JSON is written even when no system has a score, as it carries each system's error message.
  // The other formats then write nothing.
  if (options.format == "json") {
    // A single system gives a bare object and several give an array, so readers must expect both
    // shapes.
    const bool several = evaluation.systems.size() > 1;
    if (several) out << "[\n";
    for (size_t k = 0; k < evaluation.systems.size(); ++k) {
      if (k) out << ",\n";
      WriteJson(out, evaluation, evaluation.systems[k], o, options.scale);
    }
    if (several) out << "]\n";
  } else if (anyScore) {
    // The systems that could not be scored have their rows, without figures, as in the JSON.
    const Shown shown{options.scale};
    // The readable list has no place for intervals, so asking for confidence gives the table even
    // for one system.
    if (evaluation.systems.size() == 1 && options.format == "text" && !o.confidence) {
      WriteReadable(out, evaluation, evaluation.systems.front(), shown);
      out << "signature     " << evaluation.signature << '\n';
    } else {
      WriteTable(out, evaluation, o, options.format, shown);
    }
  }
  if (resultsOut) {
    WriteStandardOutput(out.view(), "the results");
  } else {
    // The results still reach the user, but do not mix with the log or the sentences that a
    // program may be reading from standard output.
    std::cerr << out.view() << std::flush;
  }
  // Written to standard output ("-") as to a file.
  if (!o.sentencesFile.empty() && evaluation.HasScores()) {
    // Comes after the results, so an exception while writing the sentences leaves the results
    // already printed.
    WriteFileAtomically(o.sentencesFile, [&](std::ostream& file) { WriteSentences(file, evaluation, o); });
  }
  // A log that could not be written makes the command fail even though the scores were printed.
  if (ReportLogFailure(evaluation)) return kExitNoResult;
  return evaluation.HasScores() ? kExitOk : kExitNoResult;
}

}  // namespace

void AddEvaluateCommand(CLI::App& app, int& exitCode) {
  // The parser stores references to these fields and fills them in after this function has
  // returned; the callback's copy of the shared pointer keeps them alive.
  auto options = std::make_shared<EvaluateOptions>();
  CLI::App* command = app.add_subcommand("evaluate", "Score one or more systems against reference files");
  AddEvaluationOptions(*command, options->evaluation);
  command->add_flag("--json", options->json, "Write the results as JSON (--format json)");
  command->add_option("--format", options->format, "Form of the results")
      ->check(CLI::IsMember({"text", "json", "tsv", "latex"}).description(""))
      ->type_name("text|json|tsv|latex")
      ->capture_default_str();
  command
      ->add_option("--scale", options->scale,
                   "Scores x100 with two decimals, as papers print them (text, TSV, LaTeX; the JSON keeps 0..1 and "
                   "says \"scale\": 100)")
      ->check(CLI::IsMember({1, 100}).description(""))
      ->type_name("1|100")
      ->capture_default_str();
  // Runs once the subcommand has been parsed. exitCode is held by reference, so the caller's
  // variable must still exist at that time.
  command->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunEvaluate(*options); }); });
}

}  // namespace kestar
