#include "report/ReportOfRun.h"

#include <cstdio>
#include <string>

#include "report/Sha256.h"

namespace kestar {

namespace {

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// The shortest form that reads back as the value.
std::string Number(double value) {
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::stod(text) == value) break;
  }
  return text;
}

const char* SchemeName(int matchType) {
  switch (matchType) {
    case kFineGrainedMatch: return "fine";
    case kOnlyRootMatch: return "root";
    default: return "surface";
  }
}

}  // namespace

ReportSystem ReportSystemOf(std::string name, const RunResult& run, int maxN, SentenceSmoothing smoothing,
                            std::vector<std::string> lines, SystemCredits credits) {
  ReportSystem system;
  system.name = std::move(name);
  system.orders = OrderFiguresOf(run, maxN);
  system.sentenceScores.reserve(run.sentences.size());
  for (const SentenceStats& stats : run.sentences) {
    system.sentenceScores.push_back(SentenceBleu(stats, maxN, smoothing));
    system.candidateLengths.push_back(stats.candidateLength);
    system.referenceLengths.push_back(stats.referenceLength);
  }
  system.candidates = std::move(lines);
  system.credits = std::move(credits);
  return system;
}

ReportFile ReportFileOf(const std::string& role, const std::string& path, size_t lines) {
  return {role, path, static_cast<int64_t>(lines), path == "-" ? std::string("-") : Sha256Prefix(path)};
}

std::vector<std::pair<std::string, std::string>> ReportSettingsOf(const ScorerParams& p, const std::string& profile) {
  const auto& r = p.relationPenalty;
  return {{"profile", profile.empty() ? "(defaults)" : profile},
          {"scheme", SchemeName(p.matchType)},
          {"max N", std::to_string(p.maxN)},
          {"punctuation", YesNo(p.usePunctuation)},
          {"synonyms", YesNo(p.useSynonyms)},
          {"synonym, hypernym 1..3 credits",
           Number(r[0]) + ", " + Number(r[1]) + ", " + Number(r[2]) + ", " + Number(r[3])},
          {"active feasible pairs", std::to_string(p.feasiblePairs.size())},
          {"repair", p.replaceWithReferences ? "yes, threshold " + std::to_string(p.distanceThreshold) : "no"},
          {"log closest", YesNo(p.logClosestRefNgrams)},
          {"METEOR", p.calcMeteor ? Number(p.meteorAlpha) + ", " + Number(p.meteorBeta) + ", " + Number(p.meteorGamma)
                                  : "no"},
          {"length ties", p.lengthTies == LengthTies::kShorter ? "shorter" : "earlier"}};
}

}  // namespace kestar
