// A small hand-built report: two systems, three sentences, every kind of credit.
#pragma once

#include <string>
#include <vector>

#include "report/ReportCollector.h"
#include "report/ReportData.h"

namespace kestar::test {

inline ScorerParams FixtureParams() {
  ScorerParams params;
  params.maxN = 2;
  params.matchType = kFineGrainedMatch;
  params.useSynonyms = true;
  params.relationPenalty = {0.9, 0.8, 0.6, 0.4};
  params.feasiblePairs = {{"+dA", "+yA", 0.8, ""}};
  return params;
}

struct EventFeed {
  ReportCollector& collector;
  void Sentence(int k, std::string_view candidateMarkup = {}, std::string_view referenceMarkup = {}) {
    SentenceAlignment alignment;
    alignment.candidateMarkup = candidateMarkup;
    alignment.referenceMarkup = referenceMarkup;
    collector.SentenceStart(k, alignment);
  }
  void Credit(int order, CreditKind kind, double credit, std::string_view candidate, std::string_view reference = {},
              std::string_view rules = {}, int distance = -1) {
    CreditEvent event;
    event.order = order;
    event.kind = kind;
    event.credit = credit;
    event.candidate = candidate;
    event.reference = reference;
    event.rules = rules;
    event.distance = distance;
    collector.Credit(event);
  }
};

inline ReportSystem FixtureSystem(const std::string& name, double score, std::vector<std::string> candidates,
                                  std::vector<double> sentenceScores) {
  ReportSystem system;
  system.name = name;
  system.file = "/data/" + name + ".txt";
  ReportScore kestar{"score", score, ScoreConfidence{score, 0.02, score - 0.02, score + 0.02}, std::nullopt,
                     std::nullopt};
  system.scores.push_back(kestar);
  system.scores.push_back({"meteorScore", score + 0.1, std::nullopt, std::nullopt, std::nullopt});
  system.orders = {{9.6, 8, 1, 0, 1, 10}, {5.9, 4, 1, 1, 2, 8}};
  system.candidates = std::move(candidates);
  system.sentenceScores = std::move(sentenceScores);
  for (const std::string& c : system.candidates) {
    system.candidateLengths.push_back(static_cast<int32_t>(std::count(c.begin(), c.end(), ' ') + 1));
    system.referenceLengths.push_back(5);
  }
  return system;
}

inline ReportData FixtureReport() {
  ReportData data;
  data.header.signature = "kestar|scheme:fine|n:2|refs:2|version:0.1.0";
  data.header.files = {{"candidate", "sys-a.txt", 3, "0123456789ab"},
                       {"candidate", "sys-b.txt", 3, "ba9876543210"},
                       {"reference", "ref0.txt", 3, "aaaaaaaaaaaa"},
                       {"reference", "ref1.txt", 3, "bbbbbbbbbbbb"}};
  data.header.settings = {{"scheme", "fine grained"}, {"max N", "2"}, {"synonyms", "yes"}};
  data.header.date = "2026-12-22T10:00:00+00:00";
  data.header.version = "0.1.0";
  data.maxN = 2;
  data.references = {{"ev+lAr+dA kal+DH+k ve okul+yA git+DH .", "ev+lAr+dA kal+DH+k ve okul+yA git+DH ve ."},
                     {"kocaman ev masa+yA", "kocaman ev"},
                     {"bir iki üç", "bir iki"}};

  ReportCollector a(FixtureParams());
  EventFeed feed{a};
  feed.Sentence(1, "(ev+lAr+dA kal+DH+k ve okul+dA git+DH)", "(ev+lAr+dA kal+DH+k ve okul+yA git+DH)");
  feed.Credit(1, CreditKind::kFull, 1, "ev+lAr+dA");
  feed.Credit(1, CreditKind::kFull, 1, "kal+DH+k");
  feed.Credit(1, CreditKind::kFull, 1, "ve");
  feed.Credit(1, CreditKind::kPartial, 0.8, "okul+dA", "okul+yA", "/(+dA\xC2\xAB\xC2\xBB+yA)/");
  feed.Credit(1, CreditKind::kFull, 1, "git+DH");
  feed.Credit(2, CreditKind::kFull, 1, "ev+lAr+dA kal+DH+k");
  feed.Credit(2, CreditKind::kFull, 1, "kal+DH+k ve");
  feed.Credit(2, CreditKind::kPartial, 2 / (1 + 1 / 0.8), "ve okul+dA", "ve okul+yA", "/-/(+dA\xC2\xAB\xC2\xBB+yA)/");
  feed.Credit(2, CreditKind::kRepaired, 1, "okul+dA git+DH", "okul+yA git+DH", {}, 1);
  feed.collector.SentenceEnd(1);
  feed.Sentence(2, "(büyük ev)  masa+lAr", "(kocaman ev)  masa+yA");
  feed.Credit(1, CreditKind::kPartial, 0.9, "büyük", "kocaman", "/-/");
  feed.Credit(1, CreditKind::kFull, 1, "ev");
  feed.Credit(1, CreditKind::kNoMatch, 0, "masa+lAr", "masa+yA", {}, 2);
  feed.Credit(2, CreditKind::kPartial, 2 / (1 / 0.9 + 1), "büyük ev", "kocaman ev", "/-/-/");
  feed.Credit(2, CreditKind::kNoMatch, 0, "ev masa+lAr");
  feed.collector.SentenceEnd(2);
  feed.Sentence(3, "(bir iki)  bir", "(bir iki)  üç");
  feed.Credit(1, CreditKind::kFull, 1, "bir");  // two occurrences, clipped to one
  feed.Credit(1, CreditKind::kFull, 1, "iki");
  feed.Credit(2, CreditKind::kFull, 1, "bir iki");
  feed.Credit(2, CreditKind::kNoMatch, 0, "iki bir");
  feed.collector.SentenceEnd(3);

  ReportSystem first = FixtureSystem(
      "sys-a", 0.61, {"ev+lAr+dA kal+DH+k ve okul+dA git+DH .", "büyük ev masa+lAr", "bir iki bir"}, {0.72, 0.41, 0.5});
  first.credits = a.Take();
  ReportSystem second = FixtureSystem("sys-b", 0.58, {"ev kal+DH+k", "kocaman ev", "bir iki"}, {0.3, 1.0, 0.5});
  second.scores[0].paired = PairedFigures{0.012, -0.03, 0.01};
  second.scores[0].randomisation = RandomisationFigures{0.02};
  second.scores[1].paired = PairedFigures{0.4, 0.01, 0.03};
  data.systems = {std::move(first), std::move(second)};
  return data;
}

// The fixture as a run on stems shows it: every text also as written, one
// word per token, each stem's end marked with \x1f.
inline ReportData FixtureReportAsWritten() {
  ReportData data = FixtureReport();
  data.writtenReferences = {{"ev\x1f"
                             "lerde kal\x1f"
                             "dık ve okul\x1f"
                             "a git\x1f"
                             "ti .",
                             "ev\x1f"
                             "lerde kal\x1f"
                             "dık ve okul\x1f"
                             "a git\x1f"
                             "ti ve ."},
                            {"kocaman ev masa\x1f"
                             "ya",
                             "kocaman ev"},
                            {"bir iki üç", "bir iki"}};
  data.systems[0].writtenCandidates = {
      "ev\x1f"
      "lerde kal\x1f"
      "dık ve okul\x1f"
      "da git\x1f"
      "ti .",
      "büyük ev masa\x1f"
      "lar",
      "bir iki bir"};
  data.systems[1].writtenCandidates = {
      "ev kal\x1f"
      "dık",
      "kocaman ev", "bir iki"};
  return data;
}

}  // namespace kestar::test
