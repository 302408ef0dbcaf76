#include "engine/BLEUMod2.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "engine/EvalLog.h"
#include "engine/MathLib.h"
#include "engine/Sentence.h"
#include "platform/Encoding.h"
#include "platform/TextFile.h"

namespace kestar {

TBLEUMod2::TBLEUMod2()
    : wordMatcher_("[^ \r]*"),
      morphemeMatcher_("\\+[^\\+]+"),
      sentence_(std::make_unique<Sentence>()) {
  decimalSeparator = UserDecimalSeparator();
  codeSet = UserCodeSet();
  rulesSeparator_ = FromUtf8(kRulesSeparatorUtf8, codeSet);
  distanceCalculator_.substitutionCost = 1;
  timestamp = [] { return UserDateTime(std::time(nullptr)); };
}

TBLEUMod2::~TBLEUMod2() = default;

void TBLEUMod2::ResetRunTotals() {
  candidateWords = candidatePunctuation = referenceWords = referencePunctuation = 0;
  for (int n = 1; n <= kMaxOrder; ++n) {
    fullMatches[n] = partialMatches[n] = repairedMatches[n] = candidateNgrams[n] = 0;
  }
  for (int n = 1; n <= maxN; ++n) matches[n] = 0;
  meteorMatches = meteorCandidateWords = meteorReferenceWords = meteorChunks = 0;
}

double TBLEUMod2::Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) {
  ResetRunTotals();
  rulesSeparator_ = FromUtf8(kRulesSeparatorUtf8, codeSet);
  logLines.clear();
  logLines.emplace_back(evallog::kXmlDeclaration);
  logLines.emplace_back(evallog::kStyleSheet);
  logLines.emplace_back(evallog::kDocumentPlaceholder);
  double result = 0;
  try {
    result = TBLEU::Evaluate(candidateFile, referenceFiles);
  } catch (...) {
    meteorScore = std::numeric_limits<double>::quiet_NaN();
    ResetRunTotals();
    throw;
  }
  if (std::isnan(result)) {
    meteorScore = result;
    ResetRunTotals();
    return result;
  }
  if (calcMeteor) meteorScore = MeteorScore(meteorMatches, meteorCandidateWords, meteorReferenceWords, meteorChunks);
  if (!keepLog) return result;
  FinishLog();
  if (!logFileName.empty()) WriteFileAtomically(logFileName, [this](std::ostream& out) { WriteLog(out); });
  return result;
}

void TBLEUMod2::FinishLog() {
  evallog::DocumentValues values;
  values.score = score;
  values.withMeteor = calcMeteor;
  values.meteorScore = meteorScore;
  values.maxN = maxN;
  values.profile = profileName;
  values.references = referenceCount;
  values.sentences = currentSentence;
  values.punctuation = usePunctuation;
  values.matchType = matchType;
  values.timestamp = timestamp ? timestamp() : std::string();
  while (logLines.size() < 3) logLines.emplace_back();
  logLines.Replace(2, evallog::DocumentTag(values, decimalSeparator));
  logLines.emplace_back(evallog::kDocumentClose);
}

void TBLEUMod2::WriteLog(std::ostream& out) const {
  for (const std::string_view entry : logLines) evallog::WriteEntry(out, entry, codeSet);
}

void TBLEUMod2::ScoreSentence() {
  Sentence& s = *sentence_;
  s.Clear();
  if (keepLog) logLines.push_back(evallog::SentenceOpen(currentSentence));

  int punctuationCount = 0;
  int wordCount = 0;
  TokenizeAndCount(candidateLines.front(), s.candidateTokens, !usePunctuation, punctuationCount, wordCount);
  s.Intern(s.candidateTokens, s.candidateTokenIds);
  FindReferenceTokens();
  LogSentenceHead(AlignWithReference(0, keepLog));

  candidateWords += wordCount;
  candidatePunctuation += punctuationCount;
  const int tokenCount = static_cast<int>(s.candidateTokens.size());
  referenceLength += ClosestReferenceLength(tokenCount);
  candidateLength += tokenCount;

  // Distinct candidate n-grams of every order, in order of first appearance.
  const bool needWords = matchType == kFineGrainedMatch || matchType == kOnlyRootMatch ||
                         replaceWithReferences || logClosestRefNgrams;
  CollectNgrams(s.candidateTokens, maxN, s.candidateNgrams, key_, [&](int n, int slot, bool added, int start) {
    if (!added) {
      s.candidateCounts[n][static_cast<size_t>(slot)] += 1;
      return;
    }
    s.candidateCounts[n].push_back(1);
    if (needWords) {
      NgramWordIds(s.candidateTokens, s.candidateTokenIds, start, n, key_, idsScratch_);
      s.candidateNgramWords[n].Add(idsScratch_);
    }
  });

  for (int n = 1; n <= maxN; ++n) {
    if (keepLog) logLines.push_back(evallog::OrderOpen(n));
    const NgramTable& table = s.candidateNgrams[n];
    const std::vector<double>& counts = s.candidateCounts[n];
    const int distinct = table.size();

    // Full matches use up what the references hold.
    std::vector<double>& credits = s.orderCredits;
    credits.assign(static_cast<size_t>(distinct), 0.0);
    std::vector<double>& remaining = maxRefCounts[n];
    for (int k = 0; k < distinct; ++k) {
      const int x = refNgrams[n].FindHashed(table[k], table.HashAt(k));
      if (x == -1) continue;
      const double credit = std::min(counts[static_cast<size_t>(k)], remaining[static_cast<size_t>(x)]);
      remaining[static_cast<size_t>(x)] -= credit;
      fullMatches[n] += std::llround(credit);
      credits[static_cast<size_t>(k)] = credit;
    }

    double sum = 0;
    for (int k = 0; k < distinct; ++k) {
      double& credit = credits[static_cast<size_t>(k)];
      if (credit != 0) {
        if (keepLog) logLines.push_back(evallog::FullMatch(credit, table[k], decimalSeparator));
      } else {
        credit = CreditMismatch(n, k);
      }
      sum += credit;
    }
    matches[n] += sum;
    candidateNgrams[n] += std::max(0, tokenCount - n + 1);
    if (keepLog) logLines.emplace_back(evallog::kOrderClose);
  }
  if (keepLog) {
    logLines.emplace_back(evallog::kSentenceClose);
    logLines.emplace_back();
  }
}

double TBLEUMod2::CreditMismatch(int n, int slot) {
  Sentence& s = *sentence_;
  const std::string& ngram = s.candidateNgrams[n][slot];
  const int referenceCount = refNgramCount[n];
  std::vector<double>& remaining = maxRefCounts[n];
  const bool partial = matchType == kFineGrainedMatch || matchType == kOnlyRootMatch;
  const bool closest = replaceWithReferences || logClosestRefNgrams;
  if (partial || closest) FindReferenceNgramWords();

  // Partial match: the first reference n-gram with any positive credit. Under
  // the surface scheme only identical n-grams score, and those were full matches.
  if (partial) {
    const std::span<const int> words = s.candidateNgramWords[n][slot];
    double wordCredits[kMaxOrder];
    for (int x = 0; x < referenceCount && !words.empty() && words.size() <= kMaxOrder; ++x) {
      const std::span<const int> referenceWords = s.referenceNgramWords[n][x];
      if (referenceWords.size() != words.size()) continue;
      bool zero = false;
      for (size_t k = 0; k < words.size() && !zero; ++k) {
        wordCredits[k] = CachedWordCredit(words[k], referenceWords[k]);
        zero = wordCredits[k] == 0;
      }
      if (zero) continue;
      const double score = HarmonicMean(wordCredits, static_cast<int>(words.size()));
      if (!(score > 0)) continue;
      const double credit = std::min(score, remaining[static_cast<size_t>(x)]);
      ++partialMatches[n];
      if (keepLog) {
        std::string rules;
        NgramScore(ngram, refNgrams[n][x], rules);
        logLines.push_back(evallog::PartialMatch(credit, rules, ngram, refNgrams[n][x], decimalSeparator));
      }
      remaining[static_cast<size_t>(x)] -= credit;
      return credit;
    }
  }

  // The closest reference n-gram by morpheme distance, when anything uses it.
  if (closest) {
    const std::span<const int> words = s.candidateNgramWords[n][slot];
    int best = kNoDistance;
    int closestSlot = -1;
    for (int x = 0; x < referenceCount; ++x) {
      const std::span<const int> referenceWords = s.referenceNgramWords[n][x];
      if (referenceWords.size() != words.size()) continue;
      int distance = 0;
      for (size_t k = 0; k < words.size() && distance != kNoDistance; ++k) {
        const int d = CachedWordDistance(words[k], referenceWords[k]);
        distance = d == kNoDistance ? kNoDistance : distance + d;
      }
      if (distance < best) {
        best = distance;
        closestSlot = x;
      }
    }
    const int64_t allowed = static_cast<int64_t>(distanceThreshold) * n;
    // best below kNoDistance means a reference n-gram was found.
    if (replaceWithReferences && best <= allowed && best != kNoDistance) {
      ++repairedMatches[n];
      if (keepLog) logLines.push_back(evallog::RepairedMatch(best, ngram, refNgrams[n][closestSlot]));
      return remaining[static_cast<size_t>(closestSlot)];
    }
    if (logClosestRefNgrams && best > allowed && best != kNoDistance) {
      if (keepLog) logLines.push_back(evallog::NoMatch(best, refNgrams[n][closestSlot], ngram));
      return 0;
    }
  }
  if (keepLog) logLines.push_back(evallog::NoMatch(ngram));
  return 0;
}

void TBLEUMod2::NgramWordIds(const StringList& tokens, const std::vector<int>& tokenIds, int start, int n,
                             const std::string& key, std::vector<int>& ids) {
  ids.clear();
  bool clean = true;
  for (int k = start; k < start + n && clean; ++k) {
    const std::string& token = tokens[static_cast<size_t>(k)];
    clean = !IsTrimmable(token.front()) && !IsTrimmable(token.back());
  }
  if (clean) {
    // Tokens hold neither blanks nor carriage returns, so the word pattern
    // splits a key of clean tokens into exactly those tokens.
    ids.assign(tokenIds.begin() + start, tokenIds.begin() + start + n);
    return;
  }
  Sentence& s = *sentence_;
  wordMatcher_.ForEachMatch(key, [&](std::string_view word) { ids.push_back(s.InternCopy(word)); });
}

void TBLEUMod2::FindReferenceTokens() {
  Sentence& s = *sentence_;
  if (s.referenceTokensFound) return;
  if (s.referenceTokens.size() < referenceLines.size()) {
    s.referenceTokens.resize(referenceLines.size());
    s.referenceTokenIds.resize(referenceLines.size());
  }
  for (size_t j = 0; j < referenceLines.size(); ++j) {
    Tokenize(referenceLines[j], s.referenceTokens[j], !usePunctuation);
    s.Intern(s.referenceTokens[j], s.referenceTokenIds[j]);
  }
  s.referenceTokensFound = true;
}

// The reference tables were filled reference by reference, position by
// position; walking the tokens the same way meets every slot first in slot order.
void TBLEUMod2::FindReferenceNgramWords() {
  Sentence& s = *sentence_;
  if (s.referenceNgramWordsFound) return;
  FindReferenceTokens();
  for (size_t j = 0; j < referenceLines.size(); ++j) {
    const StringList& tokens = s.referenceTokens[j];
    const int tokenCount = static_cast<int>(tokens.size());
    for (int p = 0; p < tokenCount; ++p) {
      key_.clear();
      for (int n = 1; n <= maxN && p + n <= tokenCount; ++n) {
        AppendToNgramKey(key_, tokens[static_cast<size_t>(p) + static_cast<size_t>(n) - 1]);
        NgramWords& words = s.referenceNgramWords[n];
        if (refNgrams[n].Find(key_) != words.size()) continue;  // met before
        NgramWordIds(tokens, s.referenceTokenIds[j], p, n, key_, idsScratch_);
        words.Add(idsScratch_);
      }
    }
  }
  s.referenceNgramWordsFound = true;
}

double TBLEUMod2::CachedWordCredit(int candidateWord, int referenceWord) const {
  Sentence& s = *sentence_;
  if (!s.credits.started()) s.credits.Start(s.words.size());
  if (const double* known = s.credits.Find(candidateWord, referenceWord)) return *known;
  std::string rules;
  const double credit = WordScore(s.words[static_cast<size_t>(candidateWord)].text,
                                  s.words[static_cast<size_t>(referenceWord)].text, rules);
  s.credits.Insert(candidateWord, referenceWord, credit);
  return credit;
}

int TBLEUMod2::CachedWordDistance(int candidateWord, int referenceWord) const {
  Sentence& s = *sentence_;
  const auto a = static_cast<size_t>(candidateWord);
  const auto b = static_cast<size_t>(referenceWord);
  if (s.words[a].root != s.words[b].root) return kNoDistance;
  if (!s.distances.started()) s.distances.Start(s.words.size());
  if (const int* known = s.distances.Find(candidateWord, referenceWord)) return *known;
  for (const size_t id : {a, b}) {
    Sentence::Word& word = s.words[id];
    if (word.morphemesFound) continue;
    morphemeMatcher_.ForEachMatch(word.text, [&](std::string_view m) { word.morphemes.push_back(s.InternMorpheme(m)); });
    word.morphemesFound = true;
  }
  // Codes shared by the whole sentence give the same distance as codes
  // numbered afresh for the pair: only equality of morphemes matters.
  const int distance = distanceCalculator_.Distance(std::span<const int>(s.words[a].morphemes),
                                                    std::span<const int>(s.words[b].morphemes));
  s.distances.Insert(candidateWord, referenceWord, distance);
  return distance;
}

void TBLEUMod2::LogSentenceHead(const Alignment& alignment) {
  if (keepLog) {
    logLines.push_back(evallog::Fragmentation(alignment.chunks, alignment.matches, decimalSeparator));
    logLines.push_back(evallog::Candidate(alignment.candidateMarkup));
    logLines.push_back(evallog::Reference1(alignment.referenceMarkup));
  }
  sentence_->firstAlignment = alignment;
}

void TBLEUMod2::AfterSentence() {
  if (!calcMeteor) return;
  double best = 0;
  const Alignment* chosen = nullptr;
  Alignment current;
  Alignment bestAlignment;
  for (size_t j = 0; j < referenceLines.size(); ++j) {
    current = j == 0 ? sentence_->firstAlignment : AlignWithReference(j, false);
    const double s = MeteorScore(current.matches, current.candidateWords, current.referenceWords, current.chunks);
    if (s > best) {
      best = s;
      bestAlignment = current;
      chosen = &bestAlignment;
    }
  }
  if (!chosen) return;
  meteorMatches += chosen->matches;
  meteorCandidateWords += chosen->candidateWords;
  meteorReferenceWords += chosen->referenceWords;
  meteorChunks += chosen->chunks;
}

}  // namespace kestar
