#include "engine/BLEUMod2.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <sstream>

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
  FinishLog();
  if (!logFileName.empty()) {
    std::ostringstream log;
    WriteLog(log);
    WriteFileAtomically(logFileName, log.str());
  }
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
  if (logLines.size() < 3) logLines.resize(3);
  logLines[2] = evallog::DocumentTag(values, decimalSeparator);
  logLines.emplace_back(evallog::kDocumentClose);
}

void TBLEUMod2::WriteLog(std::ostream& out) const { evallog::WriteEntries(out, logLines, codeSet); }

void TBLEUMod2::ScoreSentence() {
  Sentence& s = *sentence_;
  s.Clear();
  logLines.push_back(evallog::SentenceOpen(currentSentence));

  int punctuationCount = 0;
  int wordCount = 0;
  TokenizeAndCount(candidateLines.front(), s.candidateTokens, !usePunctuation, punctuationCount, wordCount);
  s.Intern(s.candidateTokens, s.candidateTokenIds);
  LogSentenceHead(AlignWithReference(0, true));

  candidateWords += wordCount;
  candidatePunctuation += punctuationCount;
  const int tokenCount = static_cast<int>(s.candidateTokens.size());
  referenceLength += ClosestReferenceLength(tokenCount);
  candidateLength += tokenCount;

  for (int n = 1; n <= maxN; ++n) {
    logLines.push_back(evallog::OrderOpen(n));
    NgramTable& table = s.candidateNgrams[n];
    auto& ngramWords = s.candidateNgramWords[n];
    s.counts.clear();
    int total = 0;
    for (int p = 0; p + n <= tokenCount; ++p) {
      BuildNgramKey(s.candidateTokens, p, n, key_);
      ++total;
      const int k = FindNgram(key_, table, table.size());
      if (k != -1) {
        s.counts[static_cast<size_t>(k)] += 1;
        continue;
      }
      const int slot = table.Add(key_);
      s.counts.push_back(1);
      if (ngramWords.size() <= static_cast<size_t>(slot)) ngramWords.resize(static_cast<size_t>(slot) + 1);
      std::vector<int>& ids = ngramWords[static_cast<size_t>(slot)];
      ids.clear();
      wordMatcher_.ForEachMatch(table[slot], [&](std::string_view word) { ids.push_back(s.Intern(word)); });
    }

    // Full matches use up what the references hold.
    const int distinct = table.size();
    s.nCredits.assign(static_cast<size_t>(distinct), 0.0);
    std::vector<double>& remaining = maxRefCounts[n];
    for (int k = 0; k < distinct; ++k) {
      const int x = FindNgram(table[k], refNgrams[n], refNgramCount[n]);
      if (x == -1) continue;
      const double credit = std::min(s.counts[static_cast<size_t>(k)], remaining[static_cast<size_t>(x)]);
      remaining[static_cast<size_t>(x)] -= credit;
      fullMatches[n] += std::llround(credit);
      s.nCredits[static_cast<size_t>(k)] = credit;
    }

    double sum = 0;
    for (int k = 0; k < distinct; ++k) {
      double& credit = s.nCredits[static_cast<size_t>(k)];
      if (credit != 0) {
        logLines.push_back(evallog::FullMatch(credit, table[k], decimalSeparator));
      } else {
        credit = CreditMismatch(n, k);
      }
      sum += credit;
    }
    matches[n] += sum;
    candidateNgrams[n] += total;
    logLines.emplace_back(evallog::kOrderClose);
  }
  logLines.emplace_back(evallog::kSentenceClose);
  logLines.emplace_back();
}

double TBLEUMod2::CreditMismatch(int n, int slot) {
  Sentence& s = *sentence_;
  const std::string& ngram = s.candidateNgrams[n][slot];
  const std::vector<int>& words = s.candidateNgramWords[n][static_cast<size_t>(slot)];
  const int referenceCount = refNgramCount[n];
  std::vector<double>& remaining = maxRefCounts[n];

  // Partial match: the first reference n-gram with any positive credit. Under
  // the surface scheme only identical n-grams score, and those were full matches.
  if (matchType == kFineGrainedMatch || matchType == kOnlyRootMatch) {
    double wordCredits[kMaxOrder + 1];
    for (int x = 0; x < referenceCount && !words.empty(); ++x) {
      const std::vector<int>& referenceWords = ReferenceNgramWords(n, x);
      if (referenceWords.size() != words.size() || words.size() > static_cast<size_t>(kMaxOrder + 1)) continue;
      bool zero = false;
      for (size_t k = 0; k < words.size() && !zero; ++k) {
        wordCredits[k] = CachedWordCredit(words[k], referenceWords[k]);
        zero = wordCredits[k] == 0;
      }
      if (zero) continue;
      const double score = HarmonicMean(wordCredits, static_cast<int>(words.size()));
      if (!(score > 0)) continue;
      std::string rules;
      NgramScore(ngram, refNgrams[n][x], rules);
      const double credit = std::min(score, remaining[static_cast<size_t>(x)]);
      ++partialMatches[n];
      logLines.push_back(evallog::PartialMatch(credit, rules, ngram, refNgrams[n][x], decimalSeparator));
      remaining[static_cast<size_t>(x)] -= credit;
      return credit;
    }
  }

  // The closest reference n-gram by morpheme distance, when anything uses it.
  if (replaceWithReferences || logClosestRefNgrams) {
    int best = kNoDistance;
    int closest = -1;
    for (int x = 0; x < referenceCount; ++x) {
      const std::vector<int>& referenceWords = ReferenceNgramWords(n, x);
      if (referenceWords.size() != words.size()) continue;
      int distance = 0;
      for (size_t k = 0; k < words.size() && distance != kNoDistance; ++k) {
        const int d = CachedWordDistance(words[k], referenceWords[k]);
        distance = d == kNoDistance ? kNoDistance : distance + d;
      }
      if (distance < best) {
        best = distance;
        closest = x;
      }
    }
    const int64_t allowed = static_cast<int64_t>(distanceThreshold) * n;
    // best below kNoDistance means a reference n-gram was found.
    if (replaceWithReferences && best <= allowed && best != kNoDistance) {
      ++repairedMatches[n];
      logLines.push_back(evallog::RepairedMatch(best, ngram, refNgrams[n][closest]));
      return remaining[static_cast<size_t>(closest)];
    }
    if (logClosestRefNgrams && best > allowed && best != kNoDistance) {
      logLines.push_back(evallog::NoMatch(best, refNgrams[n][closest], ngram));
      return 0;
    }
  }
  logLines.push_back(evallog::NoMatch(ngram));
  return 0;
}

const std::vector<int>& TBLEUMod2::ReferenceNgramWords(int n, int slot) {
  Sentence& s = *sentence_;
  auto& found = s.referenceNgramWordsFound[n];
  auto& words = s.referenceNgramWords[n];
  const auto index = static_cast<size_t>(slot);
  if (found.size() <= index) found.resize(static_cast<size_t>(refNgramCount[n]), 0);
  if (words.size() <= index) words.resize(found.size());
  std::vector<int>& ids = words[index];
  if (!found[index]) {
    ids.clear();
    wordMatcher_.ForEachMatch(refNgrams[n][slot], [&](std::string_view word) { ids.push_back(s.Intern(word)); });
    found[index] = 1;
  }
  return ids;
}

double TBLEUMod2::CachedWordCredit(int candidateWord, int referenceWord) const {
  Sentence& s = *sentence_;
  const auto a = static_cast<uint32_t>(candidateWord);
  const auto b = static_cast<uint32_t>(referenceWord);
  if (const double* known = s.credits.Find(a, b)) return *known;
  std::string rules;
  const double credit = WordScore(s.words[a].text, s.words[b].text, rules);
  s.credits.Insert(a, b, credit);
  return credit;
}

int TBLEUMod2::CachedWordDistance(int candidateWord, int referenceWord) const {
  Sentence& s = *sentence_;
  const auto a = static_cast<uint32_t>(candidateWord);
  const auto b = static_cast<uint32_t>(referenceWord);
  if (s.words[a].root != s.words[b].root) return kNoDistance;
  if (const int* known = s.distances.Find(a, b)) return *known;
  for (const uint32_t id : {a, b}) {
    Sentence::Word& word = s.words[id];
    if (word.morphemesFound) continue;
    morphemeMatcher_.ForEachMatch(word.text, [&](std::string_view m) { word.morphemes.push_back(s.InternMorpheme(m)); });
    word.morphemesFound = true;
  }
  // Codes shared by the whole sentence give the same distance as codes
  // numbered afresh for the pair: only equality of morphemes matters.
  const int distance = distanceCalculator_.Distance(std::span<const int>(s.words[a].morphemes),
                                                    std::span<const int>(s.words[b].morphemes));
  s.distances.Insert(a, b, distance);
  return distance;
}

void TBLEUMod2::LogSentenceHead(const Alignment& alignment) {
  logLines.push_back(evallog::Fragmentation(alignment.chunks, alignment.matches, decimalSeparator));
  logLines.push_back(evallog::Candidate(alignment.candidateMarkup));
  logLines.push_back(evallog::Reference1(alignment.referenceMarkup));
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
