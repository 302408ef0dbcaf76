#include "core/BLEUMod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "platform/TextFile.h"

namespace kestar {

namespace {

bool EdgesAreClean(const std::string& token) {
  return !token.empty() && !IsTrimmable(token.front()) && !IsTrimmable(token.back());
}

}  // namespace

uint64_t NgramTable::HashOf(std::string_view key) {
  // 8 bytes at a time, then a final mix; keys are short.
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  uint64_t hash = key.size() * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, key.data() + i, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, key.data() + i, key.size() - i);
  hash = (hash ^ tail) * kMultiplier;
  hash ^= hash >> 32;
  return hash;
}

void AppendToNgramKey(std::string& key, const std::string& token) {
  if (EdgesAreClean(token)) {
    if (key.empty()) {
      key.assign(token);
    } else {
      key += ' ';
      key += token;
    }
    return;
  }
  key += ' ';
  key += token;
  size_t end = key.size();
  while (end > 0 && IsTrimmable(key[end - 1])) --end;
  key.resize(end);
  size_t begin = 0;
  while (begin < key.size() && IsTrimmable(key[begin])) ++begin;
  key.erase(0, begin);
}

void BuildNgramKey(const StringList& tokens, int start, int n, std::string& key) {
  key.clear();
  for (int k = start; k < start + n; ++k) AppendToNgramKey(key, tokens[static_cast<size_t>(k)]);
}

TBLEU::TBLEU(const ScorerParams& params) {
  SetParams(params);
  onError = [](const std::string& message) { std::cerr << message << '\n'; };
}

void TBLEU::SetParams(const ScorerParams& params) {
  params_ = params;
  params_.maxN = std::clamp(params_.maxN, 1, kMaxOrder);
}

void TBLEU::SetMaxN(int n) {
  ScorerParams params = params_;
  params.maxN = n;
  SetParams(params);
}

int TBLEU::FindNgram(std::string_view ngram, const NgramTable& table, int count) const {
  const int slot = table.Find(ngram);
  return slot < count ? slot : -1;
}

void TBLEU::BuildReferenceTables(const StringList& referenceLines) {
  const int maxN = params_.maxN;
  for (int n = 1; n <= maxN; ++n) {
    refs_.ngrams[n].clear();
    refs_.count[n] = 0;
    refs_.maxCounts[n].clear();
  }
  refs_.lengths.clear();
  for (const std::string& line : referenceLines) {
    int punctuationCount = 0;
    int wordCount = 0;
    TokenizeAndCount(line, tokens_, !params_.usePunctuation, punctuationCount, wordCount);
    const int tokenCount = static_cast<int>(tokens_.size());
    refs_.lengths.push_back(tokenCount);
    result_.referenceWords += wordCount;
    result_.referencePunctuation += punctuationCount;
    for (int n = 1; n <= maxN; ++n) currentRefCounts_[n].assign(static_cast<size_t>(refs_.ngrams[n].size()), 0.0);
    CollectNgrams(tokens_, maxN, refs_.ngrams, key_, [this](int n, int slot, bool added, int) {
      if (added) {
        currentRefCounts_[n].push_back(1);
        ++refs_.count[n];
      } else {
        currentRefCounts_[n][static_cast<size_t>(slot)] += 1;
      }
    });
    for (int n = 1; n <= maxN; ++n) {
      const std::vector<double>& current = currentRefCounts_[n];
      std::vector<double>& maximum = refs_.maxCounts[n];
      maximum.resize(current.size(), 0.0);
      for (size_t slot = 0; slot < current.size(); ++slot) {
        if (current[slot] > maximum[slot]) maximum[slot] = current[slot];
      }
    }
  }
}

int TBLEU::ClosestReferenceLength(int64_t c) const {
  if (refs_.lengths.empty()) return 0;
  const bool shorter = params_.lengthTies == LengthTies::kShorter;
  int64_t best = refs_.lengths.front();
  for (const int length : refs_.lengths) {
    const int64_t distance = std::llabs(length - c);
    const int64_t bestDistance = std::llabs(best - c);
    if (distance < bestDistance || (shorter && distance == bestDistance && length < best)) best = length;
  }
  return static_cast<int>(best);
}

void TBLEU::ScoreSentence() {
  const int maxN = params_.maxN;
  Tokenize(candidateLine_, tokens_, !params_.usePunctuation);
  const int c = static_cast<int>(tokens_.size());
  stats_.candidateLength = c;
  stats_.referenceLength = ClosestReferenceLength(c);
  for (int n = 1; n <= maxN; ++n) {
    candidateTables_[n].clear();
    candidateCounts_[n].clear();
  }
  CollectNgrams(tokens_, maxN, candidateTables_, key_, [this](int n, int slot, bool added, int) {
    if (added) {
      candidateCounts_[n].push_back(1);
    } else {
      candidateCounts_[n][static_cast<size_t>(slot)] += 1;
    }
  });
  for (int n = 1; n <= maxN; ++n) {
    const NgramTable& table = candidateTables_[n];
    double sum = 0;
    for (int k = 0; k < table.size(); ++k) {
      const int j = refs_.ngrams[n].FindHashed(table[k], table.HashAt(k));
      if (j != -1) {
        sum += std::min(candidateCounts_[n][static_cast<size_t>(k)], refs_.maxCounts[n][static_cast<size_t>(j)]);
      }
    }
    stats_.matches[n] = sum;
    stats_.candidateNgrams[n] = std::max(0, c - n + 1);
  }
}

std::vector<std::string> TBLEU::FindReferenceFiles(const std::string& referencePrefix) {
  if (IsExistingFile(referencePrefix)) return {referencePrefix};
  std::vector<std::string> files;
  for (int k = 0; k < kMaxReferences; ++k) {
    std::string name = referencePrefix + std::to_string(k);
    if (IsExistingFile(name)) files.push_back(std::move(name));
  }
  return files;
}

RunResult TBLEU::Evaluate(const std::string& candidateFile, const std::string& referencePrefix) {
  return Evaluate(candidateFile, FindReferenceFiles(referencePrefix));
}

void TBLEU::Fail(const std::string& message) {
  result_.score = RunResult::kNaN;
  result_.meteorScore = RunResult::kNaN;
  result_.error = message;
  DiscardRunTotals();
  if (onError) onError(message);
}

namespace {

void AddSentence(RunResult& run, const SentenceStats& s, int maxN) {
  for (int n = 1; n <= maxN; ++n) {
    run.matches[n] += s.matches[n];
    run.candidateNgrams[n] += s.candidateNgrams[n];
  }
  run.candidateLength += s.candidateLength;
  run.referenceLength += s.referenceLength;
  run.meteorMatches += s.meteorMatches;
  run.meteorReferenceMatches += s.meteorReferenceMatches;
  run.meteorCandidateWords += s.meteorCandidateWords;
  run.meteorReferenceWords += s.meteorReferenceWords;
  run.meteorChunks += s.meteorChunks;
}

}  // namespace

RunResult TBLEU::Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) {
  TextCorpus corpus;
  try {
    if (referenceFiles.empty()) throw std::invalid_argument(kNoReferencesMessage);
    corpus.candidateName = candidateFile;
    corpus.candidate = ReadTextLines(candidateFile);
    corpus.referenceNames = referenceFiles;
    for (const std::string& file : referenceFiles) corpus.references.push_back(ReadTextLines(file));
  } catch (const std::exception& error) {
    result_ = RunResult();
    Fail(error.what());
    return result_;
  }
  return Evaluate(corpus);
}

RunResult TBLEU::Evaluate(const TextCorpus& corpus) {
  result_ = RunResult();
  progressSentence = 0;
  progressTotal = 0;
  const std::vector<std::string>& candidate = corpus.candidate;
  const std::vector<std::vector<std::string>>& references = corpus.references;
  if (references.empty()) {
    Fail(kNoReferencesMessage);
    return result_;
  }
  result_.sentenceCount = static_cast<int>(candidate.size());
  progressTotal = result_.sentenceCount;
  for (const auto& reference : references) {
    if (reference.size() != candidate.size()) {
      Fail(UnequalLinesMessage(corpus.candidateName, candidate.size(), corpus.referenceNames, references));
      return result_;
    }
  }
  if (candidate.empty()) {
    Fail("The candidate file \"" + corpus.candidateName + "\" has no lines");
    return result_;
  }
  result_.referenceCount = static_cast<int>(references.size());
  result_.sentences.reserve(candidate.size());

  try {
    BeginRun();
    referenceLines_.resize(references.size());
    for (int i = 0; i < result_.sentenceCount; ++i) {
      result_.currentSentence = i + 1;
      if (stopRequested) {
        result_.stopped = true;
        result_.score = result_.meteorScore = RunResult::kNaN;
        result_.sentences.clear();
        DiscardRunTotals();
        return result_;
      }
      progressSentence = i + 1;
      const auto line = static_cast<size_t>(i);
      candidateLine_ = candidate[line];
      for (size_t j = 0; j < references.size(); ++j) referenceLines_[j] = references[j][line];
      stats_ = SentenceStats();
      BuildReferenceTables(referenceLines_);
      ScoreSentence();
      AfterSentence();
      AddSentence(result_, stats_, params_.maxN);
      result_.sentences.push_back(stats_);
      if (onYield) onYield();
    }
    result_.score = ComputeScore();
    EndRun();
  } catch (const std::exception& error) {
    Fail(error.what());
  }
  candidateLine_.clear();
  referenceLines_.clear();
  return result_;
}

double TBLEU::ComputeScore() {
  // An order without a match, or without any candidate n-gram, makes the score 0.
  bool zero = result_.candidateLength == 0;
  double logSum = 0;
  for (int n = 1; n <= params_.maxN; ++n) {
    const int64_t total = result_.candidateNgrams[n];
    result_.precisions[n] = total > 0 ? result_.matches[n] / static_cast<double>(total) : 0;
    if (result_.matches[n] > 0 && total > 0) {
      logSum += Weight(n) * std::log(result_.precisions[n]);
    } else {
      zero = true;
    }
  }
  if (zero) return 0;
  const double lengthTerm = std::min(
      0.0, 1 - static_cast<double>(result_.referenceLength) / static_cast<double>(result_.candidateLength));
  return std::exp(logSum + lengthTerm);
}

std::string UnequalLinesMessage(const std::string& candidateFile, size_t candidateLines,
                                const std::vector<std::string>& referenceFiles,
                                const std::vector<std::vector<std::string>>& references) {
  std::string message = TBLEU::kUnequalLinesMessage;
  message += " (" + candidateFile + " has " + std::to_string(candidateLines) + " lines";
  for (size_t j = 0; j < references.size(); ++j) {
    if (references[j].size() == candidateLines) continue;
    message += ", " + referenceFiles[j] + " has " + std::to_string(references[j].size());
  }
  return message + ")";
}

}  // namespace kestar
