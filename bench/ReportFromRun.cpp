#include "ReportFromRun.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "cli/ProfileSetup.h"
#include "core/NLPLib.h"
#include "engine/BLEUMod2.h"
#include "platform/TextFile.h"
#include "report/ReportCollector.h"
#include "report/Sha256.h"

namespace kestar {

namespace {

std::string XmlUnescape(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
                                                                     {"&quot;", '"'}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text[i] == '&' && text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

// The text between "<TAG ...>" + one blank and " </TAG>".
std::string Inner(std::string_view entry, std::string_view tag) {
  const size_t open = entry.find('>');
  const size_t close = entry.rfind("</" + std::string(tag) + ">");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return {};
  return XmlUnescape(entry.substr(open + 2, close - open - 3));
}

std::string Attribute(std::string_view entry, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const size_t at = entry.find(key);
  if (at == std::string_view::npos) return {};
  const size_t start = at + key.size();
  return XmlUnescape(entry.substr(start, entry.find('"', start) - start));
}

// Replays the log's entries as credit events.
void ReplayLog(const TBLEUMod2& scorer, CreditObserver& observer) {
  int sentence = 0;
  int order = 0;
  SentenceAlignment alignment;
  std::string candidateMarkup;
  std::string referenceMarkup;
  for (const std::string_view entry : scorer.logLines) {
    const std::string_view trimmed = Trim(entry);
    if (trimmed.starts_with("<SENTENCE ")) {
      sentence = std::stoi(Attribute(trimmed, "id"));
    } else if (trimmed.starts_with("<FRAGMENTATION>")) {
      std::sscanf(std::string(trimmed).c_str(), "<FRAGMENTATION> %d / %d", &alignment.chunks, &alignment.matches);
    } else if (trimmed.starts_with("<CANDIDATE>") && order == 0) {
      candidateMarkup = Inner(entry, "CANDIDATE");
    } else if (trimmed.starts_with("<REFERENCE1>")) {
      referenceMarkup = Inner(entry, "REFERENCE1");
      alignment.candidateMarkup = candidateMarkup;
      alignment.referenceMarkup = referenceMarkup;
      observer.SentenceStart(sentence, alignment);
    } else if (trimmed.starts_with("<N ")) {
      order = std::stoi(Attribute(trimmed, "n"));
      observer.OrderStart(order);
    } else if (trimmed == "</N>") {
      observer.OrderEnd(order);
      order = 0;
    } else if (trimmed == "</SENTENCE>") {
      observer.SentenceEnd(sentence);
    } else if (order > 0) {
      CreditEvent event;
      event.order = order;
      std::string candidate;
      std::string reference;
      std::string rules;
      if (trimmed.starts_with("<FULLMATCH")) {
        event.kind = CreditKind::kFull;
        event.credit = std::stod(Attribute(trimmed, "c"));
        candidate = Inner(trimmed, "FULLMATCH");
      } else if (trimmed.starts_with("<PARTIALMATCH")) {
        event.kind = CreditKind::kPartial;
        const size_t candidateAt = entry.find("<CANDIDATE>");
        const size_t matchAt = entry.find("<MATCHWITH>");
        candidate = Inner(entry.substr(candidateAt, entry.find("</CANDIDATE>") + 12 - candidateAt), "CANDIDATE");
        reference = Inner(entry.substr(matchAt, entry.find("</MATCHWITH>") + 12 - matchAt), "MATCHWITH");
        rules = Attribute(trimmed, "rules");
        // The log rounds the weight; the scorer gives it exactly.
        const double logged = std::stod(Attribute(trimmed, "w"));
        std::string scratch;
        const double exact = scorer.NgramScore(candidate, reference, scratch);
        event.credit = std::fabs(exact - logged) < 0.006 ? exact : logged;
      } else if (trimmed.starts_with("<REPAIRED_MATCH")) {
        event.kind = CreditKind::kRepaired;
        event.credit = 1;
        event.distance = std::stoi(Attribute(trimmed, "d"));
        candidate = Attribute(trimmed, "original");
        reference = Inner(trimmed, "REPAIRED_MATCH");
      } else if (trimmed.starts_with("<NOMATCH")) {
        candidate = Inner(trimmed, "NOMATCH");
        const std::string d = Attribute(trimmed, "d");
        if (!d.empty()) {
          event.distance = std::stoi(d);
          reference = Attribute(trimmed, "mismatch");
        }
      } else {
        continue;
      }
      event.candidate = candidate;
      event.reference = reference;
      event.rules = rules;
      observer.Credit(event);
    }
  }
}

ScorerParams ParamsOf(const TBLEUMod2& scorer) {
  ScorerParams params;
  params.usePunctuation = scorer.usePunctuation;
  params.maxN = scorer.maxN;
  params.matchType = scorer.matchType;
  params.useSynonyms = scorer.useSynonyms;
  for (size_t k = 0; k < 4; ++k) params.relationPenalty[k] = scorer.relationPenalty[k];
  params.feasiblePairs = scorer.feasiblePairList;
  params.replaceWithReferences = scorer.replaceWithReferences;
  params.distanceThreshold = scorer.distanceThreshold;
  params.logClosestRefNgrams = scorer.logClosestRefNgrams;
  params.calcMeteor = scorer.calcMeteor;
  return params;
}

// Smoothed sentence score from the collected credits: add-one above order 1.
double SentenceScore(const CollectedSentence& sentence, int length, int referenceLength, int maxN) {
  if (length == 0) return 0;
  double logSum = 0;
  for (int n = 1; n <= maxN; ++n) {
    double matches = 0;
    for (const CollectedCredit& c : sentence.credits) {
      if (c.order == n) matches += c.credit;
    }
    const double total = std::max(0, length - n + 1);
    const double smoothing = n == 1 ? 0 : 1;
    if (matches + smoothing == 0) return 0;
    logSum += std::log((matches + smoothing) / (total + smoothing));
  }
  const double brevity = length < referenceLength ? std::exp(1 - static_cast<double>(referenceLength) / length) : 1;
  return brevity * std::exp(logSum / maxN);
}

}  // namespace

ReportData ReportFromRun(const ReportRunOptions& options) {
  ReportData data;
  std::vector<std::vector<std::string>> referenceLines;
  for (const std::string& file : options.references) referenceLines.push_back(ReadTextLines(file));
  TBLEUMod2 scorer;
  scorer.onError = [](const std::string& message) { throw std::runtime_error(message); };
  scorer.codeSet = "UTF-8";
  scorer.decimalSeparator = ".";
  std::unique_ptr<WordNet> database;
  if (!options.profile.empty()) {
    ProfileRunOptions profile;
    profile.profile = options.profile;
    profile.home = options.home;
    database = ApplyProfileRunOptions(profile, scorer);
  }
  if (options.matchType >= 0) scorer.matchType = static_cast<unsigned char>(options.matchType);
  if (options.logClosest) scorer.logClosestRefNgrams = true;
  data.maxN = scorer.maxN;
  data.usePunctuation = scorer.usePunctuation;

  ReportHeader& header = data.header;
  header.date = IsoDate();
  header.version = "0.1.0";
  const auto addFile = [&header](const std::string& role, const std::string& path) {
    header.files.push_back({role, path, static_cast<int64_t>(ReadTextLines(path).size()), Sha256Prefix(path)});
  };
  for (const std::string& file : options.candidates) addFile("candidate", file);
  for (const std::string& file : options.references) addFile("reference", file);
  header.settings = {{"profile", options.profile.empty() ? "(defaults)" : options.profile},
                     {"scheme", std::to_string(scorer.matchType)},
                     {"max N", std::to_string(scorer.maxN)},
                     {"punctuation", scorer.usePunctuation ? "yes" : "no"},
                     {"synonyms", scorer.useSynonyms ? "yes" : "no"},
                     {"feasible pairs", std::to_string(scorer.feasiblePairList.size())},
                     {"log closest", scorer.logClosestRefNgrams ? "yes" : "no"},
                     {"repair", scorer.replaceWithReferences ? "yes" : "no"}};
  header.signature = "kestar|scheme:" + std::to_string(scorer.matchType) + "|n:" + std::to_string(scorer.maxN) +
                     "|refs:" + std::to_string(options.references.size()) + "|version:" + header.version;

  for (const std::string& file : options.candidates) {
    const double score = scorer.Evaluate(file, options.references);
    ReportCollector collector(ParamsOf(scorer), "UTF-8");
    ReplayLog(scorer, collector);
    ReportSystem system;
    system.name = file.substr(file.find_last_of('/') + 1);
    system.scores.push_back({"score", score, std::nullopt, std::nullopt, std::nullopt});
    if (scorer.calcMeteor) system.scores.push_back({"meteorScore", scorer.meteorScore, std::nullopt, std::nullopt, std::nullopt});
    for (int n = 1; n <= scorer.maxN; ++n) {
      const auto k = static_cast<size_t>(n);
      OrderFigures o{scorer.matches[k], scorer.fullMatches[k], scorer.partialMatches[k], scorer.repairedMatches[k], 0,
                     scorer.candidateNgrams[k]};
      o.unmatched = std::max<int64_t>(0, o.candidateNgrams - o.fullMatches - o.partialMatches - o.repairedMatches);
      system.orders.push_back(o);
    }
    system.candidates = ReadTextLines(file);
    system.credits = collector.Take();
    StringList tokens;
    for (size_t i = 0; i < system.candidates.size(); ++i) {
      Tokenize(system.candidates[i], tokens, !scorer.usePunctuation);
      const int length = static_cast<int>(tokens.size());
      int closest = -1;
      for (const auto& lines : referenceLines) {
        StringList referenceTokens;
        Tokenize(i < lines.size() ? lines[i] : std::string(), referenceTokens, !scorer.usePunctuation);
        const int r = static_cast<int>(referenceTokens.size());
        if (closest < 0 || std::abs(r - length) < std::abs(closest - length)) closest = r;
      }
      system.candidateLengths.push_back(length);
      system.referenceLengths.push_back(std::max(closest, 0));
      const bool seen = i < system.credits.sentences.size();
      system.sentenceScores.push_back(
          seen ? SentenceScore(system.credits.sentences[i], length, closest, scorer.maxN) : RunResult::kNaN);
    }
    data.systems.push_back(std::move(system));
  }
  const size_t count = data.systems.empty() ? 0 : data.systems[0].candidates.size();
  data.references.resize(count);
  for (size_t i = 0; i < count; ++i) {
    for (const auto& lines : referenceLines) data.references[i].push_back(i < lines.size() ? lines[i] : std::string());
  }
  return data;
}

}  // namespace kestar
