#include "report/ReportOfRun.h"

#include <cstdio>
#include <string>

#include "analysis/Signature.h"
#include "analysis/Version.h"
#include "platform/TextFile.h"
#include "report/Sha256.h"

namespace kestar {

namespace {

std::string YesNo(bool value) { return value ? "yes" : "no"; }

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
          {"scheme", SchemeShortName(p.matchType)},
          {"max N", std::to_string(p.maxN)},
          {"punctuation", YesNo(p.usePunctuation)},
          {"synonyms", YesNo(p.useSynonyms)},
          {"synonym, hypernym 1..3 credits",
           ShortestNumber(r[0]) + ", " + ShortestNumber(r[1]) + ", " + ShortestNumber(r[2]) + ", " + ShortestNumber(r[3])},
          {"active feasible pairs", std::to_string(p.feasiblePairs.size())},
          {"repair", p.replaceWithReferences ? "yes, threshold " + std::to_string(p.distanceThreshold) : "no"},
          {"log closest", YesNo(p.logClosestRefNgrams)},
          {"METEOR",
           p.calcMeteor ? ShortestNumber(p.meteorAlpha) + ", " + ShortestNumber(p.meteorBeta) + ", " + ShortestNumber(p.meteorGamma) : "no"},
          {"length ties", p.lengthTies == LengthTies::kShorter ? "shorter" : "earlier"}};
}

ReportData ReportOfRun(const RunResult& run, const ScorerParams& params, const std::string& candidateFile,
                       const std::vector<std::string>& referenceFiles, const std::string& profileName,
                       SystemCredits credits) {
  ReportData data;
  data.maxN = params.maxN;
  data.usePunctuation = params.usePunctuation;
  std::vector<std::string> candidate = ReadTextLines(candidateFile);
  std::vector<std::vector<std::string>> references;
  for (const std::string& file : referenceFiles) references.push_back(ReadTextLines(file));

  ReportHeader& header = data.header;
  SignatureFacts facts;
  facts.referenceCount = static_cast<int>(referenceFiles.size());
  facts.sentenceSmoothing = kDefaultSentenceSmoothing;
  header.signature = Signature(params, facts);
  header.date = IsoDate();
  header.version = std::string(kVersion);
  header.files.push_back(ReportFileOf("candidate", candidateFile, candidate.size()));
  for (size_t j = 0; j < referenceFiles.size(); ++j) {
    header.files.push_back(ReportFileOf("reference", referenceFiles[j], references[j].size()));
  }
  header.settings = ReportSettingsOf(params, profileName);

  const size_t sentences = candidate.size();
  data.references.resize(sentences);
  for (size_t i = 0; i < sentences; ++i) {
    for (const auto& reference : references) data.references[i].push_back(i < reference.size() ? reference[i] : "");
  }
  ReportSystem& system = data.systems.emplace_back(ReportSystemOf(
      candidateFile, run, params.maxN, kDefaultSentenceSmoothing, std::move(candidate), std::move(credits)));
  ReportScore score;
  score.name = "score";
  score.value = run.score;
  system.scores.push_back(score);
  if (params.calcMeteor) {
    score.name = "meteorScore";
    score.value = run.meteorScore;
    system.scores.push_back(score);
  }
  return data;
}

}  // namespace kestar
