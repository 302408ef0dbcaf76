// ReportData: everything the HTML report shows, as plain values.
//
// The caller fills it from the runs (one RunResult per system, the sentence
// scores, one ReportCollector per system) and hands it to WriteReport. The
// first system is the baseline the others are compared with. Texts are UTF-8
// (ReportCollector converts from the locale's character set); anything that
// is not valid UTF-8 is shown as U+FFFD. Every per-sentence vector is indexed
// by the 0-based sentence; a number that is NaN is shown as missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/RunResult.h"
#include "report/ReportCollector.h"

namespace kestar {

struct ReportFile {
  std::string role;  // "candidate", "reference", "profile"...
  std::string name;  // as the user gave it
  int64_t lines = 0;
  std::string sha256Prefix;  // first hex digits of the file's SHA-256 (Sha256Prefix)
};

struct ReportHeader {
  std::string signature;  // the reproducibility signature of the run
  std::vector<ReportFile> files;
  std::vector<std::pair<std::string, std::string>> settings;  // every setting, key and value, in display order
  std::string date;                                           // ISO 8601, e.g. "2026-12-22T09:33:55+00:00" (IsoDate)
  std::string version;                                        // Kestar's version
};

// A 95% interval of a score (bootstrap).
struct ScoreConfidence {
  double mean = RunResult::kNaN;
  double halfWidth = RunResult::kNaN;
  double low = RunResult::kNaN;
  double high = RunResult::kNaN;
};

// Paired bootstrap against the baseline: the difference system - baseline.
struct PairedFigures {
  double pValue = RunResult::kNaN;
  double mean = RunResult::kNaN;
  double halfWidth = RunResult::kNaN;
};

// Paired approximate randomisation against the baseline.
struct RandomisationFigures {
  double pValue = RunResult::kNaN;
};

struct ReportScore {
  std::string name;  // "score", "meteorScore", "chrf", "ter"
  double value = RunResult::kNaN;
  std::optional<ScoreConfidence> confidence;
  std::optional<PairedFigures> paired;                // never on the baseline
  std::optional<RandomisationFigures> randomisation;  // never on the baseline
  bool lowerIsBetter = false;                         // an error rate (TER)
};

// One n-gram order's figures of a run (the statistics window's row).
struct OrderFigures {
  double matches = 0;  // weighted credit: full, partial and repaired
  int64_t fullMatches = 0;
  int64_t partialMatches = 0;
  int64_t repairedMatches = 0;
  int64_t unmatched = 0;  // candidate n-grams without credit
  int64_t candidateNgrams = 0;
};

struct ReportSystem {
  std::string name;                       // shown in legends, headers and pickers (SystemNameOf the file by default)
  std::string file;                       // as the user gave it; shown as the name's tooltip
  std::vector<ReportScore> scores;        // in display order
  std::vector<OrderFigures> orders;       // orders 1..maxN at [0..maxN-1]
  std::vector<double> sentenceScores;     // per sentence
  std::vector<int32_t> candidateLengths;  // per sentence, tokens as scored
  std::vector<int32_t> referenceLengths;  // per sentence, closest reference length
  std::vector<std::string> candidates;    // per sentence, the text as scored
  SystemCredits credits;                  // from ReportCollector::Take; may be empty

  // Per sentence, the text as written when the scorer read it converted; or empty (ReportData::writtenReferences).
  std::vector<std::string> writtenCandidates;
};

struct ReportData {
  ReportHeader header;
  // Per sentence, the reference texts as the files wrote them when the
  // scorer read them converted (an analyser's format, stems): one token
  // per token scored, a stem ended by kStemEnd (core/Stemmer.h). Empty
  // otherwise, and so is every ReportSystem::writtenCandidates.
  std::vector<std::vector<std::string>> writtenReferences;

  std::string sentenceScoreName = "score";  // what ReportSystem::sentenceScores hold
  std::string scoreLabel = "Kestar";        // the heading of "score": "BLEU" for a surface-scheme run (ScoreLabelOf)
  int maxN = 4;
  bool usePunctuation = false;                       // punctuation tokens were scored
  std::vector<std::vector<std::string>> references;  // per sentence, the reference texts in reference order
  std::vector<ReportSystem> systems;                 // the first is the baseline
  std::string analysisJson;  // the analysis section's data, one compact script-safe JSON object; empty: none
};

// The order figures of a run, orders 1..maxN.
std::vector<OrderFigures> OrderFiguresOf(const RunResult& run, int maxN);

// A system's name from its file: the file's base name ("-" stays "-").
std::string SystemNameOf(const std::string& file);

// The current local time as ISO 8601 with its offset, e.g. "2026-12-22T10:33:55+01:00".
std::string IsoDate();

}  // namespace kestar
