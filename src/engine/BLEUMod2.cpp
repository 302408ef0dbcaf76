#include "engine/BLEUMod2.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/EventRecorder.h"
#include "engine/MathLib.h"
#include "engine/Sentence.h"
#include "platform/Encoding.h"

namespace kestar {

TBLEUMod2::TBLEUMod2(const ScorerParams& params)
    : TBLEU(params), wordMatcher_("[^ \r]*"), morphemeMatcher_("\\+[^\\+]+"), sentence_(std::make_unique<Sentence>()) {
  codeSet = UserCodeSet();
  rulesSeparator_ = FromUtf8(kRulesSeparatorUtf8, codeSet);
  distanceCalculator_.substitutionCost = 1;
}

TBLEUMod2::~TBLEUMod2() = default;

void TBLEUMod2::SetParams(const ScorerParams& params) {
  TBLEU::SetParams(params);
  pairIndex_.reset();
}

namespace {

// The parts of the observers that a worker filled with a block's events.
struct ObserverParts : TBLEU::BlockPayload {
  std::vector<std::unique_ptr<SplittableCreditObserver>> parts;  // one per observer
};

}  // namespace

void TBLEUMod2::BeginRun() {
  rulesSeparator_ = FromUtf8(kRulesSeparatorUtf8, codeSet);
  // Made here, before the workers, so that they share it.
  if (params_.matchType == kFineGrainedMatch && params_.feasiblePairs.size() >= plainPairScan) Pairs();
  activeObservers_ = observers_;
  splitObservers_.clear();
  replayed_.clear();
  const RunInfo run{params_, result_.sentenceCount, result_.referenceCount, codeSet};
  for (CreditObserver* observer : observers_) observer->RunStart(run);
  if (!parallelRun()) return;
  for (CreditObserver* observer : observers_) {
    auto* splittable = dynamic_cast<SplittableCreditObserver*>(observer);
    if (!splittable) {
      replayed_.push_back(std::make_unique<ReplayedObserver>(observer));
      splittable = replayed_.back().get();
    }
    splitObservers_.push_back(splittable);
  }
}

void TBLEUMod2::AbortRun() {
  for (CreditObserver* observer : observers_) observer->RunAbort();
}

void TBLEUMod2::EndRun() {
  if (params_.calcMeteor) {
    result_.meteorScore = MeteorScore(result_.meteorMatches, result_.meteorReferenceMatches,
                                      result_.meteorCandidateWords, result_.meteorReferenceWords, result_.meteorChunks);
  }
  for (CreditObserver* observer : observers_) observer->RunEnd(result_);
}

std::unique_ptr<TBLEU> TBLEUMod2::MakeWorker() const {
  auto worker = std::make_unique<TBLEUMod2>(params_);
  worker->codeSet = codeSet;
  worker->rulesSeparator_ = rulesSeparator_;
  worker->OnIsSynonym = OnIsSynonym;
  worker->OnGetPOS = OnGetPOS;
  worker->OnHypernymLevel = OnHypernymLevel;
  worker->OnGetWordPOS = OnGetWordPOS;
  worker->plainAlignmentPairs = plainAlignmentPairs;
  worker->plainNgramScan = plainNgramScan;
  worker->plainPairScan = plainPairScan;
  worker->pairIndex_ = pairIndex_;
  for (const SplittableCreditObserver* observer : splitObservers_) worker->partMakers_.push_back(observer->NewPart());
  worker->parts_.resize(worker->partMakers_.size());
  return worker;
}

void TBLEUMod2::BeginBlock() {
  activeObservers_.clear();
  for (size_t k = 0; k < parts_.size(); ++k) {
    parts_[k] = partMakers_[k]->NewPart();
    activeObservers_.push_back(parts_[k].get());
  }
}

std::unique_ptr<TBLEU::BlockPayload> TBLEUMod2::EndBlock() {
  if (parts_.empty()) return nullptr;
  auto payload = std::make_unique<ObserverParts>();
  payload->parts = std::move(parts_);
  parts_.resize(partMakers_.size());
  return payload;
}

void TBLEUMod2::MergeBlock(BlockPayload& payload) {
  auto& parts = static_cast<ObserverParts&>(payload).parts;
  for (size_t k = 0; k < splitObservers_.size(); ++k) splitObservers_[k]->Absorb(*parts[k]);
}

void TBLEUMod2::DiscardRunTotals() {
  RunResult& r = result_;
  r.candidateWords = r.candidatePunctuation = r.referenceWords = r.referencePunctuation = 0;
  for (int n = 1; n <= kMaxOrder; ++n) {
    r.fullMatches[n] = r.partialMatches[n] = r.repairedMatches[n] = r.candidateNgrams[n] = 0;
    r.matches[n] = 0;
  }
  r.meteorMatches = r.meteorReferenceMatches = r.meteorCandidateWords = r.meteorReferenceWords = r.meteorChunks = 0;
}

// Rough ratios measured single-threaded on generated 25-token sentences
// (bench/): standard BLEU 1, with METEOR about 6, the word steps about 15,
// each of METEOR, an observer (the log) and repair adding to them.
double TBLEUMod2::CostPerByte() const {
  const ScorerParams& p = params_;
  const bool wordSteps =
      !observers_.empty() || p.matchType != kSurfaceMatch || p.replaceWithReferences || p.logClosestRefNgrams;
  if (!wordSteps) return p.calcMeteor ? 6.0 : 1.0;
  return 15.0 + (p.calcMeteor ? 6.0 : 0.0) + (observers_.empty() ? 0.0 : 15.0) + (p.replaceWithReferences ? 5.0 : 0.0);
}

void TBLEUMod2::ScoreSentence() {
  Sentence& s = *sentence_;
  const ScorerParams& p = params_;
  const int maxN = p.maxN;
  const bool observed = !activeObservers_.empty();

  if (!observed && p.matchType == kSurfaceMatch && !p.replaceWithReferences && !p.logClosestRefNgrams) {
    // Standard BLEU with nothing to tell: the id path, no word steps; the
    // sentence's word tables only for METEOR.
    ScoreStandard();
    counters_.candidateWords += candidateWords_;
    counters_.candidatePunctuation += candidatePunctuation_;
    for (int n = 1; n <= maxN; ++n) counters_.fullMatches[n] += static_cast<int64_t>(stats_.matches[n]);
    if (p.calcMeteor) {
      s.Clear();
      Tokenize(candidateLine_, s.candidateTokens, !p.usePunctuation);
      s.Intern(s.candidateTokens, s.candidateTokenIds);
      s.firstAligned = false;
    }
    return;
  }
  s.Clear();
  BuildReferenceTables(std::span<const std::string_view>(referenceLines_));

  int punctuationCount = 0;
  int wordCount = 0;
  TokenizeAndCount(candidateLine_, s.candidateTokens, !p.usePunctuation, punctuationCount, wordCount);
  s.Intern(s.candidateTokens, s.candidateTokenIds);
  s.firstAligned = false;
  if (observed || p.calcMeteor) {
    s.firstAlignment = AlignWithReference(0, observed);
    s.firstAligned = true;
  }
  if (observed) {
    const Alignment& a = s.firstAlignment;
    const SentenceAlignment alignment{a.chunks, a.matches, a.candidateMarkup, a.referenceMarkup};
    for (CreditObserver* observer : activeObservers_) observer->SentenceStart(currentSentence(), alignment);
  }

  counters_.candidateWords += wordCount;
  counters_.candidatePunctuation += punctuationCount;
  const int tokenCount = static_cast<int>(s.candidateTokens.size());
  stats_.candidateLength = tokenCount;
  stats_.referenceLength = ClosestReferenceLength(tokenCount);

  // Distinct candidate n-grams of every order, in order of first appearance.
  const bool needWords = p.matchType == kFineGrainedMatch || p.matchType == kOnlyRootMatch || p.replaceWithReferences ||
                         p.logClosestRefNgrams;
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
    for (CreditObserver* observer : activeObservers_) observer->OrderStart(n);
    const NgramTable& table = s.candidateNgrams[n];
    const std::vector<double>& counts = s.candidateCounts[n];
    const int distinct = table.size();

    // Full matches use up what the references hold.
    std::vector<double>& credits = s.orderCredits;
    credits.assign(static_cast<size_t>(distinct), 0.0);
    std::vector<double>& remaining = refs_.maxCounts[n];
    for (int k = 0; k < distinct; ++k) {
      const int x = refs_.ngrams[n].FindHashed(table[k], table.HashAt(k));
      if (x == -1) continue;
      const double credit = std::min(counts[static_cast<size_t>(k)], remaining[static_cast<size_t>(x)]);
      remaining[static_cast<size_t>(x)] -= credit;
      counters_.fullMatches[n] += std::llround(credit);
      credits[static_cast<size_t>(k)] = credit;
    }

    double sum = 0;
    for (int k = 0; k < distinct; ++k) {
      double& credit = credits[static_cast<size_t>(k)];
      if (credit != 0) {
        if (observed) {
          CreditEvent event;
          event.order = n;
          event.kind = CreditKind::kFull;
          event.credit = credit;
          event.candidate = table[k];
          event.reference = table[k];
          Notify(event);
        }
      } else {
        credit = CreditMismatch(n, k);
      }
      sum += credit;
    }
    stats_.matches[n] = sum;
    stats_.candidateNgrams[n] = std::max(0, tokenCount - n + 1);
    for (CreditObserver* observer : activeObservers_) observer->OrderEnd(n);
  }
  for (CreditObserver* observer : activeObservers_) observer->SentenceEnd(currentSentence());
}

double TBLEUMod2::CreditMismatch(int n, int slot) {
  Sentence& s = *sentence_;
  const std::string& ngram = s.candidateNgrams[n][slot];
  const int referenceCount = refs_.count[n];
  std::vector<double>& remaining = refs_.maxCounts[n];
  const bool partial = params_.matchType == kFineGrainedMatch || params_.matchType == kOnlyRootMatch;
  const bool closest = params_.replaceWithReferences || params_.logClosestRefNgrams;
  if (partial || closest) FindReferenceNgramWords();

  // Long sentences look only at reference n-grams whose roots can relate.
  const bool indexed = (partial || closest) && referenceCount > plainNgramScan;
  if (indexed) FindReferenceNgramIndex();
  const std::span<const int> words = (partial || closest) ? s.candidateNgramWords[n][slot] : std::span<const int>();
  // Calls visit(x) for the reference n-grams x in ascending order that may
  // share (byRoots) or relate to (else) the roots of the candidate n-gram's
  // words, until visit returns true; all of them when not indexed.
  const auto forEachReference = [&](bool byRoots, auto&& visit) {
    if (!indexed) {
      for (int x = 0; x < referenceCount; ++x) {
        if (visit(x)) return;
      }
      return;
    }
    if (words.empty()) return;
    if (byRoots) {
      const auto found = s.ngramsByRoots[n].find(RootsKey(words));
      if (found == s.ngramsByRoots[n].end()) return;
      for (const int x : found->second) {
        if (visit(x)) return;
      }
      return;
    }
    std::vector<int>& slots = slotsScratch_;
    slots.clear();
    for (const int root : RelatedReferenceRoots(s.words[static_cast<size_t>(words[0])].rootId)) {
      const auto found = s.ngramsByFirstRoot[n].find(root);
      if (found != s.ngramsByFirstRoot[n].end()) slots.insert(slots.end(), found->second.begin(), found->second.end());
    }
    std::sort(slots.begin(), slots.end());
    for (const int x : slots) {
      if (visit(x)) return;
    }
  };

  // Partial match: of the reference n-grams with a positive score, the one
  // that has the most credit left to give, min(score, remaining count), the
  // earliest on a tie, so that a used-up synonym does not hide an unused
  // identical root. Under the surface scheme only identical n-grams score,
  // and those were full matches.
  if (partial && !words.empty() && words.size() <= kMaxOrder) {
    double wordCredits[kMaxOrder];
    int chosen = -1;
    double found = -1;
    // Roots alone, no synonyms: every reference n-gram of the same roots
    // scores 1 and nothing else scores; the earliest with the most left wins.
    RootGroup* group =
        indexed && params_.matchType == kOnlyRootMatch && !params_.useSynonyms ? FindRootGroup(n, words) : nullptr;
    size_t groupPlace = 0;
    if (group) {
      if (!group->built()) group->Build(remaining);
      const auto [place, credit] = group->Best();
      groupPlace = place;
      chosen = group->slots[place];
      found = credit;
    } else if (indexed && params_.matchType == kOnlyRootMatch && !params_.useSynonyms) {
      // No reference n-gram has these roots.
    } else
      forEachReference(!params_.useSynonyms, [&](int x) {
        const std::span<const int> referenceWords = s.referenceNgramWords[n][x];
        if (referenceWords.size() != words.size()) return false;
        bool zero = false;
        for (size_t k = 0; k < words.size() && !zero; ++k) {
          wordCredits[k] = CachedWordCredit(words[k], referenceWords[k]);
          zero = wordCredits[k] == 0;
        }
        if (zero) return false;
        const double score = HarmonicMean(wordCredits, static_cast<int>(words.size()));
        if (!(score > 0)) return false;
        const double credit = std::min(score, remaining[static_cast<size_t>(x)]);
        if (credit > found) {
          found = credit;
          chosen = x;
        }
        return false;
      });
    if (chosen != -1) {
      const int x = chosen;
      const double credit = found;
      ++counters_.partialMatches[n];
      if (!activeObservers_.empty()) {
        const std::span<const int> referenceWords = s.referenceNgramWords[n][x];
        // The rules of the n-gram from the rules of its words, each found once.
        rulesScratch_.assign(1, '/');
        for (size_t k = 0; k < words.size(); ++k) {
          const std::string& wordRules = CachedWordRules(words[k], referenceWords[k]);
          rulesScratch_ += wordRules.empty() ? std::string_view("-") : std::string_view(wordRules);
          rulesScratch_ += '/';
        }
        CreditEvent event;
        event.order = n;
        event.kind = CreditKind::kPartial;
        event.credit = credit;
        event.candidate = ngram;
        event.reference = refs_.ngrams[n][x];
        event.rules = rulesScratch_;
        Notify(event);
      }
      remaining[static_cast<size_t>(x)] -= credit;
      if (group) group->Update(remaining, groupPlace);
      return credit;
    }
  }

  // The closest reference n-gram by morpheme distance, when anything uses it.
  if (closest) {
    int best = kNoDistance;
    int closestSlot = -1;
    forEachReference(true, [&](int x) {
      const std::span<const int> referenceWords = s.referenceNgramWords[n][x];
      if (referenceWords.size() != words.size()) return false;
      // Distances are not negative: a sum that reached the best cannot win.
      int distance = 0;
      for (size_t k = 0; k < words.size() && distance < best; ++k) {
        const int d = CachedWordDistance(words[k], referenceWords[k]);
        distance = d == kNoDistance ? kNoDistance : distance + d;
      }
      if (distance < best) {
        best = distance;
        closestSlot = x;
      }
      return false;
    });
    const int64_t allowed = static_cast<int64_t>(params_.distanceThreshold) * n;
    // best below kNoDistance means a reference n-gram was found.
    if (params_.replaceWithReferences && best <= allowed && best != kNoDistance) {
      ++counters_.repairedMatches[n];
      const double credit = remaining[static_cast<size_t>(closestSlot)];
      if (!activeObservers_.empty()) {
        CreditEvent event;
        event.order = n;
        event.kind = CreditKind::kRepaired;
        event.credit = credit;
        event.candidate = ngram;
        event.reference = refs_.ngrams[n][closestSlot];
        event.distance = best;
        Notify(event);
      }
      return credit;
    }
    if (params_.logClosestRefNgrams && best > allowed && best != kNoDistance) {
      if (!activeObservers_.empty()) {
        CreditEvent event;
        event.order = n;
        event.candidate = ngram;
        event.reference = refs_.ngrams[n][closestSlot];
        event.distance = best;
        Notify(event);
      }
      return 0;
    }
  }
  if (!activeObservers_.empty()) {
    CreditEvent event;
    event.order = n;
    event.candidate = ngram;
    Notify(event);
  }
  return 0;
}

uint64_t TBLEUMod2::RootsKey(std::span<const int> words) const {
  const Sentence& s = *sentence_;
  uint64_t key = words.size();
  for (const int word : words) {
    key = (key ^ static_cast<uint64_t>(s.words[static_cast<size_t>(word)].rootId)) * 0x9E3779B97F4A7C15ULL;
    key ^= key >> 29;
  }
  return key;
}

RootGroup* TBLEUMod2::FindRootGroup(int n, std::span<const int> words) {
  Sentence& s = *sentence_;
  const uint64_t key = RootsKey(words);
  const auto found = s.ngramsByRoots[n].find(key);
  if (found == s.ngramsByRoots[n].end()) return nullptr;
  const auto sameRoots = [&](std::span<const int> a, std::span<const int> b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
      if (s.words[static_cast<size_t>(a[k])].rootId != s.words[static_cast<size_t>(b[k])].rootId) return false;
    }
    return true;
  };
  const NgramWords& all = s.referenceNgramWords[n];
  auto [at, added] = s.rootGroups[n].try_emplace(key);
  std::vector<RootGroup>& groups = at->second;
  if (added) {
    // Split the slots of the key by their roots (keys of different roots are rare).
    for (const int x : found->second) {
      auto group = std::find_if(groups.begin(), groups.end(),
                                [&](const RootGroup& g) { return sameRoots(all[g.slots.front()], all[x]); });
      if (group == groups.end()) group = groups.emplace(groups.end());
      group->slots.push_back(x);
    }
  }
  for (RootGroup& group : groups) {
    if (sameRoots(all[group.slots.front()], words)) return &group;
  }
  return nullptr;
}

void TBLEUMod2::FindReferenceNgramIndex() {
  Sentence& s = *sentence_;
  if (s.ngramIndexFound) return;
  FindReferenceNgramWords();
  for (int n = 1; n <= params_.maxN; ++n) {
    const NgramWords& all = s.referenceNgramWords[n];
    for (int x = 0; x < all.size(); ++x) {
      const std::span<const int> words = all[x];
      if (words.empty()) continue;
      s.ngramsByRoots[n][RootsKey(words)].push_back(x);
      s.ngramsByFirstRoot[n][s.words[static_cast<size_t>(words[0])].rootId].push_back(x);
    }
  }
  s.ngramIndexFound = true;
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
  if (s.referenceTokens.size() < referenceLines_.size()) {
    s.referenceTokens.resize(referenceLines_.size());
    s.referenceTokenIds.resize(referenceLines_.size());
  }
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    Tokenize(referenceLines_[j], s.referenceTokens[j], !params_.usePunctuation);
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
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    const StringList& tokens = s.referenceTokens[j];
    const int tokenCount = static_cast<int>(tokens.size());
    for (int p = 0; p < tokenCount; ++p) {
      key_.clear();
      for (int n = 1; n <= params_.maxN && p + n <= tokenCount; ++n) {
        AppendToNgramKey(key_, tokens[static_cast<size_t>(p) + static_cast<size_t>(n) - 1]);
        NgramWords& words = s.referenceNgramWords[n];
        if (refs_.ngrams[n].Find(key_) != words.size()) continue;  // met before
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
  if (!activeObservers_.empty() && !rules.empty()) {
    s.ruleTexts.Insert(candidateWord, referenceWord, static_cast<int>(s.rules.size()));
    s.rules.push_back(std::move(rules));
  }
  return credit;
}

const std::string& TBLEUMod2::CachedWordRules(int candidateWord, int referenceWord) const {
  static const std::string kNone;
  const Sentence& s = *sentence_;
  const int* index = s.ruleTexts.Find(static_cast<uint32_t>(candidateWord), static_cast<uint32_t>(referenceWord));
  return index ? s.rules[static_cast<size_t>(*index)] : kNone;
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
    morphemeMatcher_.ForEachMatch(word.text,
                                  [&](std::string_view m) { word.morphemes.push_back(s.InternMorpheme(m)); });
    word.morphemesFound = true;
  }
  // Codes shared by the whole sentence give the same distance as codes
  // numbered afresh for the pair: only equality of morphemes matters.
  const int distance = distanceCalculator_.Distance(std::span<const int>(s.words[a].morphemes),
                                                    std::span<const int>(s.words[b].morphemes));
  s.distances.Insert(candidateWord, referenceWord, distance);
  return distance;
}

void TBLEUMod2::AfterSentence() {
  if (params_.calcMeteor) ChooseMeteorReference();
}

void TBLEUMod2::ChooseMeteorReference() {
  // The first reference with the best score; every sentence enters the
  // totals, also one whose best score is 0.
  Sentence& s = *sentence_;
  double best = -1;
  Alignment current;
  Alignment chosen;
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    current = j == 0 && s.firstAligned ? s.firstAlignment : AlignWithReference(j, false);
    const double score = MeteorScore(current.matches, current.referenceMatches, current.candidateWords,
                                     current.referenceWords, current.chunks);
    if (score > best) {
      best = score;
      chosen = std::move(current);
    }
  }
  stats_.meteorMatches = chosen.matches;
  stats_.meteorReferenceMatches = chosen.referenceMatches;
  stats_.meteorCandidateWords = chosen.candidateWords;
  stats_.meteorReferenceWords = chosen.referenceWords;
  stats_.meteorChunks = chosen.chunks;
}

}  // namespace kestar
