#include "core/BLEUMod.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "platform/TextFile.h"

namespace kestar {

namespace {

// C++ does not trap on floating point faults; the run reports them as errors.
double Divide(double numerator, double denominator) {
  if (denominator == 0) {
    throw std::domain_error(numerator == 0 ? "Invalid floating point operation"
                                           : "Floating point division by zero");
  }
  return numerator / denominator;
}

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

TBLEU::TBLEU() {
  SetMaxN(4);
  onError = [](const std::string& message) { std::cerr << message << '\n'; };
}

void TBLEU::SetMaxN(int n) {
  maxN = std::min(kMaxOrder, n);
  for (int k = 1; k <= maxN; ++k) weights[k] = 1.0 / maxN;
}

void TBLEU::ResetCounters() {
  for (int n = 1; n <= kMaxOrder; ++n) {
    matches[n] = 0;
    candidateNgrams[n] = 0;
  }
  candidateLength = 0;
  referenceLength = 0;
}

int TBLEU::FindNgram(std::string_view ngram, const NgramTable& table, int count) const {
  const int slot = table.Find(ngram);
  return slot < count ? slot : -1;
}

void TBLEU::BuildReferenceTables() {
  for (int n = 1; n <= maxN; ++n) {
    refNgrams[n].clear();
    refNgramCount[n] = 0;
    maxRefCounts[n].clear();
  }
  for (const std::string& line : referenceLines) {
    int punctuationCount = 0;
    int wordCount = 0;
    TokenizeAndCount(line, tokens_, !usePunctuation, punctuationCount, wordCount);
    const int tokenCount = static_cast<int>(tokens_.size());
    referenceLengths.push_back(tokenCount);
    referenceWords += wordCount;
    referencePunctuation += punctuationCount;
    for (int n = 1; n <= maxN; ++n) currentRefCounts[n].assign(static_cast<size_t>(refNgrams[n].size()), 0.0);
    CollectNgrams(tokens_, maxN, refNgrams, key_, [this](int n, int slot, bool added, int) {
      if (added) {
        currentRefCounts[n].push_back(1);
        ++refNgramCount[n];
      } else {
        currentRefCounts[n][static_cast<size_t>(slot)] += 1;
      }
    });
    for (int n = 1; n <= maxN; ++n) {
      const std::vector<double>& current = currentRefCounts[n];
      std::vector<double>& maximum = maxRefCounts[n];
      maximum.resize(current.size(), 0.0);
      for (size_t slot = 0; slot < current.size(); ++slot) {
        if (current[slot] > maximum[slot]) maximum[slot] = current[slot];
      }
    }
  }
}

int TBLEU::ClosestReferenceLength(int64_t c) const {
  int64_t best = 10000;
  for (const int length : referenceLengths) {
    if (std::llabs(length - c) < std::llabs(best - c)) best = length;
  }
  return static_cast<int>(best);
}

void TBLEU::ScoreSentence() {
  Tokenize(candidateLines.front(), tokens_, !usePunctuation);
  const int c = static_cast<int>(tokens_.size());
  referenceLength += ClosestReferenceLength(c);
  candidateLength += c;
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
      const int j = refNgrams[n].FindHashed(table[k], table.HashAt(k));
      if (j != -1) {
        sum += std::min(candidateCounts_[n][static_cast<size_t>(k)], maxRefCounts[n][static_cast<size_t>(j)]);
      }
    }
    matches[n] += sum;
    candidateNgrams[n] += std::max(0, c - n + 1);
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

double TBLEU::Evaluate(const std::string& candidateFile, const std::string& referencePrefix) {
  return Evaluate(candidateFile, FindReferenceFiles(referencePrefix));
}

void TBLEU::ReportError(const std::string& message) {
  lastError = message;
  if (onError) onError(message);
}

double TBLEU::NoScore() {
  score = std::numeric_limits<double>::quiet_NaN();
  candidateLines.clear();
  referenceLines.clear();
  return score;
}

double TBLEU::Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) {
  stopRequested = false;
  lastError.clear();
  ResetCounters();
  std::vector<std::string> candidate;
  std::vector<std::vector<std::string>> references;
  try {
    candidate = ReadTextLines(candidateFile);
    sentenceCount = static_cast<int>(candidate.size());
    for (const std::string& file : referenceFiles) references.push_back(ReadTextLines(file));
  } catch (...) {
    NoScore();
    throw;
  }
  if (references.empty()) {
    ReportError(kNoReferencesMessage);
    return NoScore();
  }
  for (const auto& reference : references) {
    if (reference.size() != candidate.size()) {
      ReportError(kUnequalLinesMessage);
      return NoScore();
    }
  }
  referenceCount = static_cast<int>(references.size());

  try {
    candidateLines.resize(1);
    referenceLines.resize(references.size());
    for (int i = 0; i < sentenceCount; ++i) {
      currentSentence = i + 1;
      if (stopRequested) {
        stopRequested = false;
        return NoScore();
      }
      const auto line = static_cast<size_t>(i);
      candidateLines[0] = std::move(candidate[line]);
      for (size_t j = 0; j < references.size(); ++j) referenceLines[j] = std::move(references[j][line]);
      referenceLengths.clear();
      BuildReferenceTables();
      ScoreSentence();
      AfterSentence();
      if (onYield) onYield();
    }
    score = ComputeScore();
  } catch (const std::exception& error) {
    ReportError(error.what());
    return NoScore();
  }
  candidateLines.clear();
  referenceLines.clear();
  return score;
}

double TBLEU::ComputeScore() {
  double logSum = 0;
  for (int n = 1; n <= maxN; ++n) {
    if (matches[n] > 0) {
      precisions[n] = Divide(matches[n], static_cast<double>(candidateNgrams[n]));
      logSum += weights[n] * std::log(precisions[n]);
    }
  }
  const double lengthTerm =
      std::min(0.0, 1 - Divide(static_cast<double>(referenceLength), static_cast<double>(candidateLength)));
  return std::exp(logSum + lengthTerm);
}

}  // namespace kestar
