#include "report/ReportWriter.h"

#include <ctime>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "core/NLPLib.h"
#include "core/Scores.h"
#include "platform/OutOfMemory.h"
#include "platform/TextFile.h"
#include "report/ReportAssets.h"
#include "report/ReportJson.h"
#include "report/ReportTokens.h"

namespace kestar {

std::vector<OrderFigures> OrderFiguresOf(const RunResult& run, int maxN) {
  std::vector<OrderFigures> orders;
  for (int n = 1; n <= std::min(maxN, kMaxOrder); ++n) {
    const auto k = static_cast<size_t>(n);
    OrderFigures figures;
    figures.matches = run.matches[k];
    figures.fullMatches = run.fullMatches[k];
    figures.partialMatches = run.partialMatches[k];
    figures.repairedMatches = run.repairedMatches[k];
    figures.candidateNgrams = run.candidateNgrams[k];
    figures.unmatched =
        NoMatch(figures.candidateNgrams, figures.fullMatches, figures.partialMatches, figures.repairedMatches);
    orders.push_back(figures);
  }
  return orders;
}

std::string IsoDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string date(buffer);
  // %z gives +0100; ISO 8601's extended form wants +01:00.
  if (date.size() >= 5) date.insert(date.size() - 2, ":");
  return date;
}

std::string SystemNameOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == file.size()) return file;
  return file.substr(slash + 1);
}

namespace {

std::string Join(const Tokens& tokens, size_t start, size_t n) {
  std::string key;
  for (size_t k = start; k < start + n; ++k) {
    if (k > start) key += ' ';
    key.append(tokens[k]);
  }
  return key;
}

// Builds the data (format 2): every text once in "texts" (the sentences of
// the references and the systems, then the n-grams, rules and word credits
// the texts do not hold), columns of numbers per system, and per sentence and
// order either 0 (the page works the credits out from the tokens) or one code
// letter per candidate n-gram with details only where needed.
class JsonBuilder {
 public:
  explicit JsonBuilder(const ReportData& data) : data_(data) {}

  std::string Build() {
    // Texts first, so that the sentences' ids are small and in order.
    const std::vector<std::vector<int>> references = Columns(data_.references);
    std::vector<std::vector<int>> candidates;
    for (const ReportSystem& system : data_.systems) {
      std::vector<int>& ids = candidates.emplace_back();
      ids.reserve(system.candidates.size());
      for (const std::string& line : system.candidates) ids.push_back(Text(line));
    }
    // The texts as written, only in runs that converted them (so that other reports keep their bytes).
    const std::vector<std::vector<int>> writtenReferences = Columns(data_.writtenReferences);
    std::vector<std::vector<int>> writtenCandidates;
    for (const ReportSystem& system : data_.systems) {
      std::vector<int>& ids = writtenCandidates.emplace_back();
      for (const std::string& line : system.writtenCandidates) ids.push_back(Text(line));
    }
    std::string systems;
    for (size_t s = 0; s < data_.systems.size(); ++s) {
      if (s > 0) systems += ',';
      AppendSystem(systems, data_.systems[s], candidates[s], writtenCandidates[s]);
    }
    out_.reserve(systems.size() + 64 * texts_.size() + 1024);
    out_ += "{\"format\":2,\"header\":";
    AppendHeader();
    out_ += ",\"maxN\":" + std::to_string(data_.maxN);
    out_ += ",\"punct\":";
    out_ += data_.usePunctuation ? "true" : "false";
    out_ += ",\"sentenceScore\":";
    AppendJsonString(out_, data_.sentenceScoreName);
    out_ += ",\"scoreLabel\":";
    AppendJsonString(out_, data_.scoreLabel);
    out_ += ",\"texts\":[";
    for (size_t i = 0; i < texts_.size(); ++i) {
      if (i > 0) out_ += ',';
      AppendJsonString(out_, texts_[i]);
    }
    out_ += "],\"refs\":[";
    for (size_t j = 0; j < references.size(); ++j) {
      if (j > 0) out_ += ',';
      AppendInts(out_, references[j]);
    }
    if (!writtenReferences.empty()) {
      out_ += "],\"wrefs\":[";
      for (size_t j = 0; j < writtenReferences.size(); ++j) {
        if (j > 0) out_ += ',';
        AppendInts(out_, writtenReferences[j]);
      }
    }
    out_ += "],\"systems\":[";
    out_ += systems;
    out_ += ']';
    if (!data_.analysisJson.empty()) out_ += ",\"analysis\":" + data_.analysisJson;
    out_ += '}';
    return std::move(out_);
  }

 private:
  // Per reference, the ids of its texts by sentence (-1: none).
  std::vector<std::vector<int>> Columns(const std::vector<std::vector<std::string>>& bySentence) {
    std::vector<std::vector<int>> columns;
    for (size_t i = 0; i < bySentence.size(); ++i) {
      const std::vector<std::string>& sentence = bySentence[i];
      if (columns.size() < sentence.size()) columns.resize(sentence.size());
      for (size_t j = 0; j < sentence.size(); ++j) {
        columns[j].resize(bySentence.size(), -1);
        columns[j][i] = Text(sentence[j]);
      }
    }
    return columns;
  }

  // Texts are views of data_'s strings, which outlive the builder.
  int Text(std::string_view text) {
    const auto [it, added] = textIds_.try_emplace(text, static_cast<int>(texts_.size()));
    if (added) texts_.push_back(text);
    return it->second;
  }

  static void AppendInts(std::string& out, const std::vector<int>& values) {
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(values[i]);
    }
    out += ']';
  }

  void AppendHeader() {
    const ReportHeader& h = data_.header;
    out_ += "{\"signature\":";
    AppendJsonString(out_, h.signature);
    out_ += ",\"date\":";
    AppendJsonString(out_, h.date);
    out_ += ",\"version\":";
    AppendJsonString(out_, h.version);
    out_ += ",\"files\":[";
    for (size_t i = 0; i < h.files.size(); ++i) {
      if (i > 0) out_ += ',';
      out_ += '[';
      AppendJsonString(out_, h.files[i].role);
      out_ += ',';
      AppendJsonString(out_, h.files[i].name);
      out_ += ',' + std::to_string(h.files[i].lines) + ',';
      AppendJsonString(out_, h.files[i].sha256Prefix);
      out_ += ']';
    }
    out_ += "],\"settings\":[";
    for (size_t i = 0; i < h.settings.size(); ++i) {
      if (i > 0) out_ += ',';
      out_ += '[';
      AppendJsonString(out_, h.settings[i].first);
      out_ += ',';
      AppendJsonString(out_, h.settings[i].second);
      out_ += ']';
    }
    out_ += "]}";
  }

  static void AppendNumbers(std::string& out, std::initializer_list<double> values) {
    out += '[';
    bool first = true;
    for (const double v : values) {
      if (!first) out += ',';
      first = false;
      AppendJsonNumber(out, v);
    }
    out += ']';
  }

  void AppendSystem(std::string& out, const ReportSystem& system, const std::vector<int>& candidates,
                    const std::vector<int>& writtenCandidates) {
    out += "{\"name\":";
    AppendJsonString(out, system.name);
    out += ",\"file\":";
    AppendJsonString(out, system.file);
    out += ",\"scores\":[";
    for (size_t i = 0; i < system.scores.size(); ++i) {
      const ReportScore& score = system.scores[i];
      if (i > 0) out += ',';
      out += '[';
      AppendJsonString(out, score.name);
      out += ',';
      AppendJsonNumber(out, score.value);
      out += ',';
      if (score.confidence) {
        const ScoreConfidence& c = *score.confidence;
        AppendNumbers(out, {c.mean, c.halfWidth, c.low, c.high});
      } else {
        out += "null";
      }
      out += ',';
      if (score.paired) {
        AppendNumbers(out, {score.paired->pValue, score.paired->mean, score.paired->halfWidth});
      } else {
        out += "null";
      }
      out += ',';
      if (score.randomisation) {
        AppendJsonNumber(out, score.randomisation->pValue);
      } else {
        out += "null";
      }
      if (score.lowerIsBetter) out += ",true";  // only then, so that other scores keep their bytes
      out += ']';
    }
    out += "],\"orders\":[";
    for (size_t i = 0; i < system.orders.size(); ++i) {
      const OrderFigures& o = system.orders[i];
      if (i > 0) out += ',';
      AppendNumbers(out, {o.matches, static_cast<double>(o.fullMatches), static_cast<double>(o.partialMatches),
                          static_cast<double>(o.repairedMatches), static_cast<double>(o.unmatched),
                          static_cast<double>(o.candidateNgrams)});
    }
    out += "],\"score\":[";
    for (size_t i = 0; i < system.sentenceScores.size(); ++i) {
      if (i > 0) out += ',';
      AppendJsonNumber(out, system.sentenceScores[i], 6);
    }
    out += "],\"clen\":[";
    for (size_t i = 0; i < system.candidateLengths.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(system.candidateLengths[i]);
    }
    out += "],\"rlen\":[";
    for (size_t i = 0; i < system.referenceLengths.size(); ++i) {
      if (i > 0) out += ',';
      out += std::to_string(system.referenceLengths[i]);
    }
    out += "],\"cand\":";
    AppendInts(out, candidates);
    if (!writtenCandidates.empty()) {
      out += ",\"wcand\":";
      AppendInts(out, writtenCandidates);
    }
    if (system.credits.empty()) {
      out += ",\"credits\":null}";
      return;
    }
    std::string candidateStates = "[";
    std::string referenceStates = "[";
    std::string credits = "[";
    for (size_t i = 0; i < system.credits.sentences.size(); ++i) {
      if (i > 0) {
        candidateStates += ',';
        referenceStates += ',';
        credits += ',';
      }
      AppendSentence(system, i, candidateStates, referenceStates, credits);
    }
    out += ",\"mc\":" + candidateStates + "],\"mr\":" + referenceStates + "],\"credits\":" + credits + "]}";
  }

  // Where each reference n-gram of the sentence first occurs: reference and token.
  struct Place {
    int reference;
    int start;
  };

  const std::unordered_map<std::string, Place>& ReferencePlaces(size_t sentence) {
    if (placesSentence_ == sentence) return places_;
    placesSentence_ = sentence;
    places_.clear();
    referenceTokens_.clear();
    if (sentence < data_.references.size()) {
      const std::vector<std::string>& references = data_.references[sentence];
      for (size_t j = 0; j < references.size(); ++j) {
        referenceTokens_.push_back(ScoredTokens(references[j], data_.usePunctuation));
        const Tokens& tokens = referenceTokens_.back();
        for (size_t p = 0; p < tokens.size(); ++p) {
          for (size_t n = 1; n <= static_cast<size_t>(data_.maxN) && p + n <= tokens.size(); ++n) {
            places_.try_emplace(Join(tokens, p, n), Place{static_cast<int>(j), static_cast<int>(p)});
          }
        }
      }
    }
    return places_;
  }

  void AppendReference(std::string& extra, size_t sentence, int32_t reference, const SystemCredits& credits) {
    if (reference < 0) {
      extra += ",-1,-1";
      return;
    }
    const std::string& text = credits.strings[static_cast<size_t>(reference)];
    const auto& places = ReferencePlaces(sentence);
    const auto found = places.find(text);
    if (found != places.end()) {
      extra += ',' + std::to_string(found->second.reference) + ',' + std::to_string(found->second.start);
    } else {
      extra += ",-1," + std::to_string(Text(text));
    }
  }

  void AppendSentence(const ReportSystem& system, size_t i, std::string& candidateStates, std::string& referenceStates,
                      std::string& out) {
    const CollectedSentence& sentence = system.credits.sentences[i];
    if (!sentence.seen) {
      candidateStates += "\"\"";
      referenceStates += "\"\"";
      out += "null";
      return;
    }
    static const std::string kEmpty;
    const std::string& text = i < system.candidates.size() ? system.candidates[i] : kEmpty;
    Tokens& tokens = tokens_;
    const unsigned all = (1u << std::min(data_.maxN, 16)) - 1;
    const bool derived = (sentence.derived & all) == all;
    // The tokens only when something needs them.
    tokens.clear();
    if (!sentence.markupStates || !derived) ScoredTokens(text, data_.usePunctuation, tokens);
    if (sentence.markupStates) {
      AppendJsonString(candidateStates, sentence.candidateMarkup);
      AppendJsonString(referenceStates, sentence.referenceMarkup);
    } else {
      AppendJsonString(candidateStates, MarkupStates(tokens, sentence.candidateMarkup));
      const std::string& reference =
          i < data_.references.size() && !data_.references[i].empty() ? data_.references[i][0] : kEmpty;
      AppendJsonString(referenceStates,
                       MarkupStates(ScoredTokens(reference, data_.usePunctuation), sentence.referenceMarkup));
    }
    if (derived) {
      out += '0';
      return;
    }

    // Candidate n-grams of each order in order of first appearance, with their counts.
    out += '[';
    size_t next = 0;
    const std::vector<CollectedCredit>& credits = sentence.credits;
    for (int n = 1; n <= data_.maxN; ++n) {
      if (n > 1) out += ',';
      if (n <= 16 && (sentence.derived >> (n - 1) & 1u)) {
        out += '0';
        continue;
      }
      std::vector<std::string> distinct;
      std::unordered_map<std::string, int> counts;
      const auto size = static_cast<size_t>(n);
      for (size_t p = 0; p + size <= tokens.size(); ++p) {
        std::string key = Join(tokens, p, size);
        if (++counts[key] == 1) distinct.push_back(std::move(key));
      }
      std::string codes;
      std::string extras;
      size_t k = 0;
      for (; next < credits.size() && credits[next].order == n; ++next, ++k) {
        const CollectedCredit& c = credits[next];
        const std::string& candidate = system.credits.strings[static_cast<size_t>(c.candidate)];
        const bool implied = k < distinct.size() && distinct[k] == candidate;
        std::string extra;
        if (!implied) {
          codes += 'X';
          extra = std::to_string(Text(candidate));
        }
        const auto field = [&extra](const std::string& value) {
          if (!extra.empty()) extra += ',';
          extra += value;
        };
        const auto number = [&field](double value) {
          std::string figure;
          AppendJsonNumber(figure, value, 4);
          field(figure);
        };
        const auto string = [&](int32_t id) {
          field(std::to_string(id < 0 ? -1 : Text(system.credits.strings[static_cast<size_t>(id)])));
        };
        switch (c.kind) {
          case CreditKind::kFull: {
            const auto count = counts.find(candidate);
            if (count != counts.end() && count->second == c.credit) {
              codes += 'F';
            } else {
              codes += 'f';
              number(c.credit);
            }
            break;
          }
          case CreditKind::kPartial:
            codes += 'P';
            number(c.credit);
            AppendReference(extra, i, c.reference, system.credits);
            string(c.rules);
            string(c.words);
            break;
          case CreditKind::kRepaired:
            codes += 'R';
            number(c.credit);
            AppendReference(extra, i, c.reference, system.credits);
            field(std::to_string(c.distance));
            break;
          case CreditKind::kNoMatch:
            if (c.reference < 0) {
              codes += 'N';
            } else {
              codes += 'C';
              number(0);
              AppendReference(extra, i, c.reference, system.credits);
              field(std::to_string(c.distance));
            }
            break;
        }
        if (!extra.empty()) {
          if (extra.front() == ',') extra.erase(0, 1);
          extras += ",[" + extra + "]";
        }
      }
      if (extras.empty()) {
        AppendJsonString(out, codes);
      } else {
        out += '[';
        AppendJsonString(out, codes);
        out += extras + "]";
      }
    }
    out += ']';
  }

  const ReportData& data_;
  std::string out_;
  std::vector<std::string_view> texts_;
  std::unordered_map<std::string_view, int> textIds_;
  size_t placesSentence_ = static_cast<size_t>(-1);
  std::unordered_map<std::string, Place> places_;
  std::vector<Tokens> referenceTokens_;
  Tokens tokens_;
};

// The template holds three markers, in this order, where the style sheet,
// the data and the script go; `write` gets the page's parts in order.
template <typename Write>
void WritePage(const ReportData& data, Write write) {
  static constexpr std::string_view kMarkers[] = {"/*@STYLE@*/", "@DATA@", "/*@SCRIPT@*/"};
  const std::string json = ReportJson(data);
  // The analysis section's style and script are their own files, ahead of the page's.
  const std::string css = std::string(report_assets::kCss) + std::string(report_assets::kAnalysisCss);
  const std::string js = std::string(report_assets::kAnalysisJs) + std::string(report_assets::kJs);
  const std::string_view parts[] = {css, json, js};
  std::string_view rest = report_assets::kHtml;
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = rest.find(kMarkers[i]);
    if (at == std::string_view::npos) throw std::logic_error("report template lacks a marker");
    write(rest.substr(0, at));
    write(parts[i]);
    rest.remove_prefix(at + kMarkers[i].size());
  }
  write(rest);
}

}  // namespace

std::string ReportJson(const ReportData& data) { return JsonBuilder(data).Build(); }

void WriteReport(const ReportData& data, std::ostream& out) {
  WritePage(data, [&out](std::string_view text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

void WriteReport(const ReportData& data, const std::string& path) {
  // The page is built in memory first, so nothing is written unless all of it is there.
  std::string page;
  try {
    WritePage(data, [&page](std::string_view text) { page += text; });
  } catch (const std::bad_alloc&) {
    page = {};
    const size_t lines = data.references.size();
    throw OutOfMemoryError(
        OutOfMemoryMessage("writing the report \"" + path + "\"",
                           CountText(data.systems.size(), "system") + ", " + CountText(lines, "line")));
  }
  try {
    WriteFileAtomically(path, page);
  } catch (const std::exception& error) {
    const std::string message = error.what();
    if (message.find(path) != std::string::npos) throw std::runtime_error(message);
    throw std::runtime_error("Cannot write the report " + path + ": " + message);
  }
}

}  // namespace kestar
