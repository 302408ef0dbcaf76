// kestar evaluate: one scoring run from the command line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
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

struct EvaluateOptions {
  EvaluationOptions evaluation;
  bool json = false;
  std::string format = "text";
};

std::vector<int64_t> Orders(const PerOrder<int64_t>& counters) {
  return std::vector<int64_t>(counters.begin() + 1, counters.end());
}

const char* ScoreLabel(const ScorerParams& params) {
  return params.matchType == kSurfaceMatch && !params.replaceWithReferences ? "BLEU" : "Kestar";
}

// Every parameter the numbers depend on.
void WriteSettings(JsonWriter& json, const Evaluation& evaluation, const EvaluationOptions& options) {
  for (const auto& [key, value] : JsonSettings(evaluation.params)) {
    if (const auto* on = std::get_if<bool>(&value)) {
      json.Boolean(key, *on);
    } else if (const auto* whole = std::get_if<int64_t>(&value)) {
      json.Integer(key, *whole);
    } else if (const auto* real = std::get_if<double>(&value)) {
      json.Number(key, *real);
    } else if (const auto* reals = std::get_if<std::vector<double>>(&value)) {
      json.Numbers(key, std::vector<std::optional<double>>(reals->begin(), reals->end()));
    } else {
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

TerStats TerTotal(const SystemResult& system) {
  TerStats total;
  for (const TerStats& s : system.terSentences) total += s;
  return total;
}

void WriteFigures(JsonWriter& json, const SystemResult& system) {
  const auto each = [&](const char* key, auto&& has, auto&& write) {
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
               const EvaluationOptions& options) {
  const RunResult& run = system.run;
  const ScorerParams& params = evaluation.params;
  JsonWriter json(out);
  json.Text("system", system.name);
  json.Number("score", run.score);
  std::vector<std::optional<double>> precisions;
  std::vector<std::optional<double>> matches;
  for (int n = 1; n <= kMaxOrder; ++n) {
    precisions.push_back(OrderPrecision(run, params.maxN, n));
    matches.emplace_back(run.matches[n]);
  }
  json.Numbers("precisions", precisions);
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
  json.Number("meteorScore", params.calcMeteor ? run.meteorScore : NAN);
  json.Integer("meteorMatches", run.meteorMatches);
  json.Integer("meteorReferenceMatches", run.meteorReferenceMatches);
  json.Integer("meteorCandidateWords", run.meteorCandidateWords);
  json.Integer("meteorReferenceWords", run.meteorReferenceWords);
  json.Integer("meteorChunks", run.meteorChunks);
  if (options.chrf) json.Number("chrf", system.chrf);
  if (options.ter) {
    const TerStats total = TerTotal(system);
    json.Number("ter", system.ter);
    json.Boolean("terLowerIsBetter", true);
    json.Integer("terEdits", total.edits);
    json.Number("terReferenceLength", total.referenceLength);
  }
  const bool logWritten = !options.logFile.empty() && run.HasScore();
  json.Text("logFile", logWritten ? std::optional<std::string>(options.logFile) : std::nullopt);
  json.Text("error", run.error.empty() ? std::nullopt : std::optional<std::string>(run.error));
  json.Text("signature", evaluation.signature);
  json.Object("settings", [&](JsonWriter& settings) { WriteSettings(settings, evaluation, options); });
  WriteFigures(json, system);
}

// Four decimals; "-" for no value.
std::string Fixed(double value) { return std::isnan(value) ? "-" : FixedDigits(value, 4); }

// The readable form of one system: the score, precisions, BP, r, c, METEOR,
// each value after its label in a column of 14.
void WriteReadable(std::ostream& out, const Evaluation& evaluation, const SystemResult& system) {
  const RunResult& run = system.run;
  const ScorerParams& params = evaluation.params;
  const auto line = [&out](std::string label, const std::string& value) {
    label.resize(std::max<size_t>(label.size() + 1, 14), ' ');
    out << label << value << '\n';
  };
  line(ScoreLabel(params), FixedDigits(run.score, 4));
  for (int n = 1; n <= params.maxN; ++n) {
    const auto precision = OrderPrecision(run, params.maxN, n);
    line("precision " + std::to_string(n), precision ? Fixed(*precision) : "-");
  }
  line("BP", Fixed(RunBrevityPenalty(run).value_or(NAN)));
  line("r", std::to_string(run.referenceLength));
  line("c", std::to_string(run.candidateLength));
  if (params.calcMeteor) line("METEOR", FixedDigits(run.meteorScore, 4));
  if (!std::isnan(system.chrf)) line(evaluation.chrfWordOrder > 0 ? "chrF++" : "chrF", Fixed(system.chrf));
  if (!std::isnan(system.ter)) line("TER", Fixed(system.ter) + " (lower is better)");
}

// The systems table: one row per system, the scores with their intervals and
// p-values against the first system.
struct Column {
  std::string title;
  std::function<std::string(const SystemResult&)> cell;
};

std::vector<Column> TableColumns(const Evaluation& evaluation, const EvaluationOptions& options) {
  std::vector<Column> columns;
  columns.push_back({"system", [](const SystemResult& s) { return s.name; }});
  std::vector<std::pair<std::string, std::string>> scores{{"score", ScoreLabel(evaluation.params)}};
  if (evaluation.params.calcMeteor) scores.emplace_back("meteorScore", "METEOR");
  if (options.chrf) scores.emplace_back("chrf", options.chrfWordOrder ? "chrF++" : "chrF");
  if (options.ter) scores.emplace_back("ter", "TER");
  for (const auto& [key, title] : scores) {
    columns.push_back({title, [key](const SystemResult& s) {
                         const double value = key == "score"  ? s.run.score
                                              : key == "chrf" ? s.chrf
                                              : key == "ter"  ? s.ter
                                                              : s.run.meteorScore;
                         std::string cell = Fixed(value);
                         const auto found = s.figures.find(key);
                         if (found != s.figures.end() && found->second.confidence) {
                           cell += " (± " + Fixed(found->second.confidence->halfWidth) + ")";
                         }
                         return cell;
                       }});
    if (options.pairedBootstrap) {
      columns.push_back({title + " p (bs)", [key](const SystemResult& s) {
                           const auto found = s.figures.find(key);
                           if (found == s.figures.end() || !found->second.pairedBootstrap) return std::string("-");
                           const double p = found->second.pairedBootstrap->pValue;
                           return Fixed(p) + (p < 0.05 ? " *" : "");
                         }});
    }
    if (options.pairedRandomization) {
      columns.push_back({title + " p (ar)", [key](const SystemResult& s) {
                           const auto found = s.figures.find(key);
                           if (found == s.figures.end() || !found->second.randomizationPValue) return std::string("-");
                           const double p = *found->second.randomizationPValue;
                           return Fixed(p) + (p < 0.05 ? " *" : "");
                         }});
    }
  }
  return columns;
}

std::string LatexEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("&%$#_{}").find(c) != std::string_view::npos) out += '\\';
    if (c == '~' || c == '^' || c == '\\') {
      out += c == '\\' ? "\\textbackslash{}" : std::string("\\") + c + "{}";
      continue;
    }
    out += c;
  }
  return out;
}

void WriteTable(std::ostream& out, const Evaluation& evaluation, const EvaluationOptions& options,
                const std::string& format) {
  const std::vector<Column> columns = TableColumns(evaluation, options);
  std::vector<std::vector<std::string>> rows;
  for (const SystemResult& system : evaluation.systems) {
    std::vector<std::string> row;
    for (const Column& column : columns) row.push_back(column.cell(system));
    rows.push_back(std::move(row));
  }
  if (format == "tsv") {
    for (size_t c = 0; c < columns.size(); ++c) out << (c ? "\t" : "") << columns[c].title;
    out << '\n';
    for (const auto& row : rows) {
      for (size_t c = 0; c < row.size(); ++c) out << (c ? "\t" : "") << row[c];
      out << '\n';
    }
  } else if (format == "latex") {
    out << "\\begin{tabular}{l" << std::string(columns.size() - 1, 'r') << "}\n\\hline\n";
    for (size_t c = 0; c < columns.size(); ++c) out << (c ? " & " : "") << LatexEscaped(columns[c].title);
    out << " \\\\\n\\hline\n";
    for (const auto& row : rows) {
      for (size_t c = 0; c < row.size(); ++c) {
        std::string cell = row[c];
        if (const size_t pm = cell.find("± "); pm != std::string::npos) cell.replace(pm, 3, "$\\pm$ ");
        if (cell.size() > 2 && cell.compare(cell.size() - 2, 2, " *") == 0) cell.replace(cell.size() - 2, 2, "$^*$");
        out << (c ? " & " : "") << (c == 0 ? LatexEscaped(cell) : cell);
      }
      out << " \\\\\n";
    }
    out << "\\hline\n\\end{tabular}\n";
  } else {
    std::vector<size_t> widths(columns.size());
    auto width = [](const std::string& text) {  // characters, not bytes
      return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    for (size_t c = 0; c < columns.size(); ++c) {
      widths[c] = width(columns[c].title);
      for (const auto& row : rows) widths[c] = std::max(widths[c], width(row[c]));
    }
    auto line = [&](const std::vector<std::string>& cells) {
      for (size_t c = 0; c < cells.size(); ++c) {
        const std::string pad(widths[c] - width(cells[c]), ' ');
        out << (c ? "  " : "") << (c == 0 ? cells[c] + pad : pad + cells[c]);
      }
      out << '\n';
    };
    std::vector<std::string> titles;
    for (const Column& column : columns) titles.push_back(column.title);
    line(titles);
    for (const auto& row : rows) line(row);
    if ((options.pairedBootstrap || options.pairedRandomization) && evaluation.HasScores()) {
      out << "p-values against " << evaluation.systems.front().name << "; * p < 0.05\n";
    }
  }
  if (options.ter) out << (format == "latex" ? "% " : format == "tsv" ? "# " : "") << "TER: lower is better\n";
  out << (format == "latex" ? "% signature: "
          : format == "tsv" ? "# signature: "
                            : "signature: ")
      << evaluation.signature << '\n';
}

void WriteSentences(std::ostream& out, const Evaluation& evaluation, const EvaluationOptions& options) {
  const ScorerParams& params = evaluation.params;
  for (const SystemResult& system : evaluation.systems) {
    if (!system.run.HasScore()) continue;
    for (size_t i = 0; i < system.run.sentences.size(); ++i) {
      const SentenceStats& stats = system.run.sentences[i];
      const SentenceBleuResult bleu = SentenceBleuDetails(stats, params.maxN, evaluation.smoothing);
      JsonWriter json(out, -1);
      json.Text("system", system.name);
      json.Integer("line", static_cast<int64_t>(i + 1));
      json.Number("score", bleu.score);
      std::vector<std::optional<double>> precisions;
      std::vector<std::optional<double>> matches;
      std::vector<int64_t> totals;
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

int RunEvaluate(EvaluateOptions& options) {
  EvaluationOptions& o = options.evaluation;
  if (options.json) options.format = "json";
  const PreparedEvaluation prepared = PrepareEvaluation(o);
  TerminalProgress progress;
  const Evaluation evaluation = RunEvaluation(prepared.request, &progress);
  if (!evaluation.log.error.empty()) o.logFile.clear();  // the results name no log that was not written
  // Standard output carries one thing: the sentences or the log when they go there, else the results.
  const bool sentencesOut = o.sentencesFile == "-";
  const bool resultsOut = !sentencesOut && prepared.request.logFile != "-";
  std::ostringstream out;
  const bool anyScore = std::any_of(evaluation.systems.begin(), evaluation.systems.end(),
                                    [](const SystemResult& system) { return system.run.HasScore(); });
  if (options.format == "json") {
    const bool several = evaluation.systems.size() > 1;
    if (several) out << "[\n";
    for (size_t k = 0; k < evaluation.systems.size(); ++k) {
      if (k) out << ",\n";
      WriteJson(out, evaluation, evaluation.systems[k], o);
    }
    if (several) out << "]\n";
  } else if (anyScore) {
    // The systems that could not be scored have their rows, without figures, as in the JSON.
    if (evaluation.systems.size() == 1 && options.format == "text" && !o.confidence) {
      WriteReadable(out, evaluation, evaluation.systems.front());
      out << "signature     " << evaluation.signature << '\n';
    } else {
      WriteTable(out, evaluation, o, options.format);
    }
  }
  if (resultsOut) {
    WriteStandardOutput(out.view(), "the results");
  } else {
    std::cerr << out.view() << std::flush;
  }
  // Written to standard output ("-") as to a file.
  if (!o.sentencesFile.empty() && evaluation.HasScores()) {
    WriteFileAtomically(o.sentencesFile, [&](std::ostream& file) { WriteSentences(file, evaluation, o); });
  }
  if (ReportLogFailure(evaluation)) return kExitNoResult;
  return evaluation.HasScores() ? kExitOk : kExitNoResult;
}

}  // namespace

void AddEvaluateCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<EvaluateOptions>();
  CLI::App* command = app.add_subcommand("evaluate", "Score one or more systems against reference files");
  AddEvaluationOptions(*command, options->evaluation);
  command->add_flag("--json", options->json, "Write the results as JSON (--format json)");
  command->add_option("--format", options->format, "Form of the results")
      ->check(CLI::IsMember({"text", "json", "tsv", "latex"}).description(""))
      ->type_name("text|json|tsv|latex")
      ->capture_default_str();
  command->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunEvaluate(*options); }); });
}

}  // namespace kestar
