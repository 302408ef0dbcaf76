#include "engine/BLEUMod2.h"

#include <algorithm>
#include <array>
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
  pairsOutsideRoots_ = PairsStayOutsideRoots(params_.feasiblePairs);
}

TBLEUMod2::~TBLEUMod2() = default;

void TBLEUMod2::SetParams(const ScorerParams& params) {
  TBLEU::SetParams(params);
  pairIndex_.reset();
  pairsOutsideRoots_ = PairsStayOutsideRoots(params_.feasiblePairs);
}

namespace {

// Root groups of at most this many slots are looked at as they are.
constexpr size_t kSmallRootGroup = 8;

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
  worker->maxReachPairs = maxReachPairs;
  worker->maxReachStates = maxReachStates;
  worker->exactRootsKeys = exactRootsKeys;
  worker->lookAheadTokens = lookAheadTokens;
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
      s.Intern(s.candidateTokens, s.candidateTokenIds, lookAheadTokens);
      s.firstAligned = false;
    }
    return;
  }
  s.Clear();
  BuildReferenceTables(std::span<const std::string_view>(referenceLines_));

  int punctuationCount = 0;
  int wordCount = 0;
  TokenizeAndCount(candidateLine_, s.candidateTokens, !p.usePunctuation, punctuationCount, wordCount);
  s.Intern(s.candidateTokens, s.candidateTokenIds, lookAheadTokens);
  s.firstAligned = false;
  // Long sentences of the fine scheme share suffix credits (decided once, so
  // that every credit and rules text of the sentence is kept in one place).
  // Shared credits hold a part of speech per root, so not where a word's own
  // analysis may give it.
  s.shareSuffixes = p.matchType == kFineGrainedMatch && pairsOutsideRoots_ && p.feasiblePairs.size() <= maxReachPairs &&
                    !OnGetWordPOS &&
                    (refs_.count[1] > plainNgramScan || s.candidateTokens.size() > plainAlignmentPairs);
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
  CollectNgrams(
      s.candidateTokens, maxN, s.candidateNgrams, key_,
      [&](int n, int slot, bool added, int start) {
        if (!added) {
          s.candidateCounts[n][static_cast<size_t>(slot)] += 1;
          return;
        }
        s.candidateCounts[n].push_back(1);
        if (needWords) {
          NgramWordIds(s.candidateTokens, s.candidateTokenIds, start, n, key_, idsScratch_);
          s.candidateNgramWords[n].Add(idsScratch_);
        }
      },
      lookAheadTokens, [&](int n, int slot) { __builtin_prefetch(s.candidateCounts[n].data() + slot); });

  for (int n = 1; n <= maxN; ++n) {
    for (CreditObserver* observer : activeObservers_) observer->OrderStart(n);
    const NgramTable& table = s.candidateNgrams[n];
    const std::vector<double>& counts = s.candidateCounts[n];
    const int distinct = table.size();

    // Full matches use up what the references hold.
    std::vector<double>& credits = s.orderCredits;
    credits.assign(static_cast<size_t>(distinct), 0.0);
    std::vector<double>& remaining = refs_.maxCounts[n];
    // Asked ahead: on a long line the reference table outgrows the caches.
    // There the index is asked for first, then the key it most likely
    // gives, then that slot's count.
    constexpr int kAhead = 16;
    const NgramTable& reference = refs_.ngrams[n];
    const bool longLine = static_cast<size_t>(tokenCount) >= lookAheadTokens;
    for (int k = 0; k < std::min(kAhead, distinct); ++k) reference.Prefetch(table.HashAt(k));
    for (int k = 0; k < distinct; ++k) {
      if (k + kAhead < distinct) reference.Prefetch(table.HashAt(k + kAhead));
      if (longLine && k + kAhead / 2 < distinct) reference.PrefetchRecord(reference.Peek(table.HashAt(k + kAhead / 2)));
      if (longLine && k + kAhead / 4 < distinct) {
        const int place = reference.Peek(table.HashAt(k + kAhead / 4));
        if (place >= 0) __builtin_prefetch(remaining.data() + reference.SlotAt(place));
      }
      const int x = reference.FindHashed(table[k], table.HashAt(k));
      if (x == -1) continue;
      const double credit = std::min(counts[static_cast<size_t>(k)], remaining[static_cast<size_t>(x)]);
      remaining[static_cast<size_t>(x)] -= credit;
      counters_.fullMatches[n] += std::llround(credit);
      credits[static_cast<size_t>(k)] = credit;
    }

    // The root scheme's groups on a long line: the index by roots outgrows
    // the caches, so the key of a mismatch ahead is made and its place asked
    // for, then its entries (once the index is made, at the first mismatch).
    const bool groupsAhead = longLine && p.matchType == kOnlyRootMatch && !p.useSynonyms &&
                             refs_.count[n] > plainNgramScan && s.candidateNgramWords[n].size() == distinct;
    std::array<uint64_t, kAhead> aheadKeys{};
    std::array<bool, kAhead> keyed{};
    const auto askGroup = [&](int k) {
      const auto at = static_cast<size_t>(k % kAhead);
      keyed[at] = s.ngramIndexFound && credits[static_cast<size_t>(k)] == 0;
      if (!keyed[at]) return;
      aheadKeys[at] = OrderRootsKey(n, s.candidateNgramWords[n][k]);
      s.ngramsByRoots[n].Prefetch(aheadKeys[at]);
    };
    if (groupsAhead) {
      for (int k = 0; k < std::min(kAhead, distinct); ++k) askGroup(k);
    }
    double sum = 0;
    for (int k = 0; k < distinct; ++k) {
      if (groupsAhead) {
        if (k + kAhead < distinct) askGroup(k + kAhead);
        const auto near = static_cast<size_t>((k + kAhead / 2) % kAhead);
        if (k + kAhead / 2 < distinct && keyed[near]) s.ngramsByRoots[n].PrefetchEntries(aheadKeys[near]);
        // Then what is left of the few slots of the key, or its group's place.
        const auto nearer = static_cast<size_t>((k + kAhead / 4) % kAhead);
        if (k + kAhead / 4 < distinct && keyed[nearer]) {
          const SortedKeyIndex& index = s.ngramsByRoots[n];
          const auto found = index.Range(aheadKeys[nearer]);
          if (found.size() <= kSmallRootGroup) {
            for (const auto& entry : found) __builtin_prefetch(remaining.data() + entry.second);
          } else if (!s.rootGroupAt[n].empty()) {
            __builtin_prefetch(s.rootGroupAt[n].data() + (found.data() - index.entries.data()));
          }
        }
      }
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
  const std::string_view ngram = s.candidateNgrams[n][slot];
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
      for (const auto& [key, x] : s.ngramsByRoots[n].Range(OrderRootsKey(n, words))) {
        if (visit(x)) return;
      }
      return;
    }
    std::vector<int>& slots = slotsScratch_;
    slots.clear();
    for (const int root : RelatedReferenceRoots(s.words[static_cast<size_t>(words[0])].rootId)) {
      for (const auto& [key, x] : s.ngramsByFirstRoot[n].Range(FirstRootKey(root))) slots.push_back(x);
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
    const bool byRootGroup = indexed && params_.matchType == kOnlyRootMatch && !params_.useSynonyms;
    // A few slots of the key are looked at as they are, with nothing kept.
    constexpr size_t kSmallGroup = kSmallRootGroup;
    const auto sameRoots = [&](std::span<const int> a) {
      if (a.size() != words.size()) return false;
      for (size_t k = 0; k < a.size(); ++k) {
        if (s.wordRoots[static_cast<size_t>(a[k])] != s.wordRoots[static_cast<size_t>(words[k])]) return false;
      }
      return true;
    };
    bool small = false;
    std::span<const std::pair<uint64_t, int>> keyed;
    if (byRootGroup) {
      keyed = s.ngramsByRoots[n].Range(OrderRootsKey(n, words));
      small = keyed.size() <= kSmallGroup;
      // An exact key holds only n-grams of these roots.
      const bool exact = s.rootsKeyBits[n] != 0;
      for (size_t k = 0; small && k < keyed.size(); ++k) {
        const int x = keyed[k].second;
        if (!exact && !sameRoots(s.referenceNgramWords[n][x])) continue;
        const double credit = std::min(1.0, remaining[static_cast<size_t>(x)]);
        if (credit > found) {
          found = credit;
          chosen = x;
        }
      }
    }
    RootGroup* group = byRootGroup && !small ? FindRootGroup(n, words, keyed) : nullptr;
    size_t groupPlace = 0;
    if (small) {
      // Chosen above, or no reference n-gram has these roots.
    } else if (group) {
      if (!group->built()) group->Build(remaining);
      const auto [place, credit] = group->Best();
      groupPlace = place;
      chosen = group->slots[place];
      found = credit;
    } else if (indexed && params_.matchType == kOnlyRootMatch && !params_.useSynonyms) {
      // No reference n-gram has these roots.
    } else if (indexed && s.shareSuffixes) {
      ChooseByMatchingWords(n, words, chosen, found);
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
    // Only a distance of 0 counts: the earliest reference n-gram of the same
    // roots and morphemes, looked up by them.
    const bool exactOnly = indexed && !params_.logClosestRefNgrams && params_.distanceThreshold == 0;
    if (exactOnly) {
      closestSlot = SameMorphemesSlot(n, words);
      if (closestSlot != -1) best = 0;
    } else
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

uint64_t TBLEUMod2::FirstRootKey(int root) { return SortedKeyIndex::Mix(static_cast<uint64_t>(root), 1); }

// Roots of an order's n-grams side by side, 64 / n bits each (root + 1, 0
// where an n-gram has fewer words), when the sentence has few enough roots:
// equal keys then mean equal roots. A root beyond the field (one interned
// after the index was made) or more than n words fill a field with ones,
// which no indexed n-gram has. Mixed one to one so that the top bits spread.
uint64_t TBLEUMod2::OrderRootsKey(int n, std::span<const int> words) const {
  const Sentence& s = *sentence_;
  const int bits = s.rootsKeyBits[n];
  if (bits == 0) return RootsKey(words);
  const auto spread = [](uint64_t x) {
    x = (x ^ (x >> 33)) * 0xff51afd7ed558ccdULL;
    x = (x ^ (x >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
  };
  if (words.size() > static_cast<size_t>(n)) return spread(~uint64_t{0});
  const uint64_t full = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  uint64_t key = 0;
  for (size_t k = 0; k < words.size(); ++k) {
    const uint64_t root = static_cast<uint64_t>(s.wordRoots[static_cast<size_t>(words[k])]);
    key |= std::min(root + 1, full) << (static_cast<size_t>(bits) * k);
  }
  return spread(key);
}

RootGroup* TBLEUMod2::FindRootGroup(int n, std::span<const int> words,
                                    std::span<const std::pair<uint64_t, int>> found) {
  Sentence& s = *sentence_;
  if (found.empty()) return nullptr;
  const auto sameRoots = [&](std::span<const int> a, std::span<const int> b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
      if (s.wordRoots[static_cast<size_t>(a[k])] != s.wordRoots[static_cast<size_t>(b[k])]) return false;
    }
    return true;
  };
  const bool exact = s.rootsKeyBits[n] != 0;
  const NgramWords& all = s.referenceNgramWords[n];
  const std::vector<std::pair<uint64_t, int>>& entries = s.ngramsByRoots[n].entries;
  std::vector<uint32_t>& groupAt = s.rootGroupAt[n];
  if (groupAt.empty()) groupAt.assign(entries.size(), 0);
  const auto place = static_cast<size_t>(found.data() - entries.data());
  std::vector<std::vector<RootGroup>>& lists = s.rootGroupLists[n];
  if (groupAt[place] == 0) {
    std::vector<RootGroup>& groups = lists.emplace_back();
    groupAt[place] = static_cast<uint32_t>(lists.size());
    // Split the slots of the key by their roots (keys of different roots are
    // rare; an exact key has one group).
    for (const auto& entry : found) {
      const auto x = entry.second;  // a named copy: clang 14 does not capture a structured binding
      auto group = exact ? groups.begin() : std::find_if(groups.begin(), groups.end(), [&](const RootGroup& g) {
        return sameRoots(all[g.slots.front()], all[x]);
      });
      if (group == groups.end()) group = groups.emplace(groups.end());
      group->slots.push_back(x);
    }
  }
  std::vector<RootGroup>& groups = lists[groupAt[place] - 1];
  if (exact) return &groups.front();
  for (RootGroup& group : groups) {
    if (sameRoots(all[group.slots.front()], words)) return &group;
  }
  return nullptr;
}

void TBLEUMod2::FindReferenceNgramIndex() {
  Sentence& s = *sentence_;
  if (s.ngramIndexFound) return;
  FindReferenceNgramWords();
  // Shared suffixes find their n-grams by matching words; by the roots only a
  // closest n-gram beyond distance 0 is looked for.
  const bool closest = params_.replaceWithReferences || params_.logClosestRefNgrams;
  const bool exactOnly = !params_.logClosestRefNgrams && params_.distanceThreshold == 0;
  const bool byRoots = !s.shareSuffixes || (closest && !exactOnly);
  for (int n = 1; n <= params_.maxN; ++n) {
    const NgramWords& all = s.referenceNgramWords[n];
    // Exact keys where the roots fit side by side and no n-gram has more than n words.
    const int bits = 64 / n;
    bool fits = exactRootsKeys && (bits >= 32 || s.roots.size() + 2 <= (size_t{1} << bits));
    for (int x = 0; x < all.size() && fits; ++x) fits = all[x].size() <= static_cast<size_t>(n);
    s.rootsKeyBits[n] = fits ? bits : 0;
    for (int x = 0; x < all.size(); ++x) {
      const std::span<const int> words = all[x];
      if (words.empty()) continue;
      if (byRoots) s.ngramsByRoots[n].entries.emplace_back(OrderRootsKey(n, words), x);
      // Only synonyms and hypernyms look by the first root.
      if (params_.useSynonyms) {
        s.ngramsByFirstRoot[n].entries.emplace_back(FirstRootKey(s.words[static_cast<size_t>(words[0])].rootId), x);
      }
    }
    s.ngramsByRoots[n].Build();
    s.ngramsByFirstRoot[n].Build();
  }
  s.ngramIndexFound = true;
}

void TBLEUMod2::NgramWordIds(const StringList& tokens, const std::vector<int>& tokenIds, int start, int n,
                             std::string_view key, std::vector<int>& ids) {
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
    s.Intern(s.referenceTokens[j], s.referenceTokenIds[j], lookAheadTokens);
  }
  s.referenceTokensFound = true;
}

// The reference tables were filled reference by reference, position by
// position; walking the tokens the same way meets every slot first in slot order.
void TBLEUMod2::FindReferenceNgramWords() {
  Sentence& s = *sentence_;
  if (s.referenceNgramWordsFound) return;
  FindReferenceTokens();
  // Where each slot first occurs is known: no key is made or looked up.
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    const StringList& tokens = s.referenceTokens[j];
    const int tokenCount = static_cast<int>(tokens.size());
    for (int p = 0; p < tokenCount; ++p) {
      for (int n = 1; n <= params_.maxN && p + n <= tokenCount; ++n) {
        NgramWords& words = s.referenceNgramWords[n];
        const std::vector<std::pair<int, int>>& firstAt = refs_.firstAt[n];
        const auto x = static_cast<size_t>(words.size());
        if (x == firstAt.size() || firstAt[x] != std::pair<int, int>(static_cast<int>(j), p)) continue;  // met before
        NgramWordIds(tokens, s.referenceTokenIds[j], p, n, refs_.ngrams[n][static_cast<int>(x)], idsScratch_);
        words.Add(idsScratch_);
      }
    }
  }
  s.referenceNgramWordsFound = true;
}

double TBLEUMod2::CachedWordCredit(int candidateWord, int referenceWord) const {
  Sentence& s = *sentence_;
  if (SharesSuffixCredit(candidateWord, referenceWord)) {
    // WordScore from the shared suffix credit: the root's credit times it, 0 unless both are.
    const double suffixCredit = SharedSuffixCredit(candidateWord, referenceWord).credit;
    if (!(suffixCredit > 0)) return 0;
    const double rootCredit = RootCredit(s.words[static_cast<size_t>(candidateWord)].rootId,
                                         s.words[static_cast<size_t>(referenceWord)].rootId);
    return rootCredit == 0 ? 0 : rootCredit * suffixCredit;
  }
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
  if (SharesSuffixCredit(candidateWord, referenceWord)) {
    const int at = SharedSuffixCredit(candidateWord, referenceWord).rules;
    return at == -1 ? kNone : s.rules[static_cast<size_t>(at)];
  }
  const int* index = s.ruleTexts.Find(static_cast<uint32_t>(candidateWord), static_cast<uint32_t>(referenceWord));
  return index ? s.rules[static_cast<size_t>(*index)] : kNone;
}

const std::vector<int>& TBLEUMod2::MorphemesOf(int word) const {
  Sentence& s = *sentence_;
  Sentence::Word& w = s.words[static_cast<size_t>(word)];
  if (!w.morphemesFound) {
    morphemeMatcher_.ForEachMatch(w.text, [&](std::string_view m) { w.morphemes.push_back(s.InternMorpheme(m)); });
    w.morphemesFound = true;
  }
  return w.morphemes;
}

uint64_t TBLEUMod2::MorphemesKey(std::span<const int> words) const {
  const Sentence& s = *sentence_;
  uint64_t key = words.size();
  for (const int word : words) {
    key = SortedKeyIndex::Mix(key, static_cast<uint64_t>(s.words[static_cast<size_t>(word)].rootId) + 1);
    for (const int m : MorphemesOf(word))
      key = SortedKeyIndex::Mix(key, static_cast<uint64_t>(m) + (uint64_t{1} << 40));
  }
  return key;
}

int TBLEUMod2::SameMorphemesSlot(int n, std::span<const int> words) {
  Sentence& s = *sentence_;
  FindReferenceNgramWords();
  SortedKeyIndex& index = s.slotsByMorphemes[n];
  const NgramWords& all = s.referenceNgramWords[n];
  if (!s.slotsByMorphemesFound[n]) {
    for (int x = 0; x < all.size(); ++x) index.entries.emplace_back(MorphemesKey(all[x]), x);
    index.Build();
    s.slotsByMorphemesFound[n] = true;
  }
  int chosen = -1;
  index.ForEach(MorphemesKey(words), [&](int x) {
    const std::span<const int> referenceWords = all[x];
    if (referenceWords.size() != words.size() || (chosen != -1 && x > chosen)) return;
    for (size_t k = 0; k < words.size(); ++k) {
      if (CachedWordDistance(words[k], referenceWords[k]) != 0) return;
    }
    chosen = x;
  });
  return chosen;
}

int TBLEUMod2::CachedWordDistance(int candidateWord, int referenceWord) const {
  Sentence& s = *sentence_;
  const auto a = static_cast<size_t>(candidateWord);
  const auto b = static_cast<size_t>(referenceWord);
  if (s.words[a].root != s.words[b].root) return kNoDistance;
  if (!s.distances.started()) s.distances.Start(s.words.size());
  if (const int* known = s.distances.Find(candidateWord, referenceWord)) return *known;
  MorphemesOf(candidateWord);
  MorphemesOf(referenceWord);
  // Codes shared by the whole sentence give the same distance as codes
  // numbered afresh for the pair: only equality of morphemes matters.
  const int distance = distanceCalculator_.Distance(std::span<const int>(s.words[a].morphemes),
                                                    std::span<const int>(s.words[b].morphemes));
  s.distances.Insert(candidateWord, referenceWord, distance);
  return distance;
}

namespace {

constexpr int kSuffixBits = 24;
// A related root of at most this many reference words has each tried.
constexpr size_t kFewReferenceWords = 8;
// Same roots of at most this many slots: their slots are scored as they are.
constexpr uint32_t kFewSameRootSlots = 16;
constexpr int kPosBits = 8;

}  // namespace

int TBLEUMod2::SuffixIdOf(int word) const {
  Sentence& s = *sentence_;
  Sentence::Word& w = s.words[static_cast<size_t>(word)];
  if (w.suffix != Sentence::kUnknown) return w.suffix;
  if (w.root.empty() || w.root.find_first_of("^$") != std::string_view::npos) {
    w.suffix = Sentence::kNoSuffix;
    return w.suffix;
  }
  const std::string_view suffix = w.text.substr(w.root.size());
  const auto [it, added] = s.suffixIds.try_emplace(suffix, static_cast<int>(s.suffixTexts.size()));
  // The comparison's texts: a placeholder root that no pair meets, and the suffix.
  if (added) s.suffixTexts.push_back("\x01" + std::string(suffix));
  w.suffix = it->second;
  return w.suffix;
}

int TBLEUMod2::PosIdOf(int root) const {
  Sentence& s = *sentence_;
  if (s.rootPos.size() <= static_cast<size_t>(root)) s.rootPos.resize(s.roots.size(), Sentence::kUnknown);
  int& pos = s.rootPos[static_cast<size_t>(root)];
  if (pos == Sentence::kUnknown) {
    std::string text = OnGetPOS ? OnGetPOS(s.roots[static_cast<size_t>(root)]) : std::string();
    const auto [it, added] = s.posIds.try_emplace(text, static_cast<int>(s.posTexts.size()));
    if (added) s.posTexts.push_back(std::move(text));
    pos = it->second;
  }
  return pos;
}

bool TBLEUMod2::SharesSuffixCredit(int candidateWord, int referenceWord) const {
  const Sentence& s = *sentence_;
  if (!s.shareSuffixes) return false;
  const int c = SuffixIdOf(candidateWord);
  const int r = SuffixIdOf(referenceWord);
  constexpr int kSuffixLimit = 1 << kSuffixBits;
  return c >= 0 && r >= 0 && c < kSuffixLimit && r < kSuffixLimit &&
         PosIdOf(s.words[static_cast<size_t>(candidateWord)].rootId) < (1 << kPosBits);
}

double TBLEUMod2::RootCredit(int candidateRoot, int referenceRoot) const {
  Sentence& s = *sentence_;
  const auto c = static_cast<uint32_t>(candidateRoot);
  const auto r = static_cast<uint32_t>(referenceRoot);
  if (const double* known = s.rootCredits.Find(c, r)) return *known;
  const double credit = RootScore(s.roots[c], s.roots[r]);
  s.rootCredits.Insert(c, r, credit);
  return credit;
}

TBLEUMod2::SuffixCredit TBLEUMod2::SharedSuffixCredit(int candidateWord, int referenceWord) const {
  const Sentence& s = *sentence_;
  return SharedSuffixCredit(static_cast<uint32_t>(PosIdOf(s.words[static_cast<size_t>(candidateWord)].rootId)),
                            static_cast<uint32_t>(SuffixIdOf(candidateWord)),
                            static_cast<uint32_t>(SuffixIdOf(referenceWord)));
}

TBLEUMod2::SuffixCredit TBLEUMod2::SharedSuffixCredit(uint32_t pos, uint32_t c, uint32_t r) const {
  Sentence& s = *sentence_;
  const uint32_t first = pos << kSuffixBits | c;
  if (const SuffixCredit* known = s.suffixCredits.Find(first, r)) return *known;
  SuffixCredit computed;
  std::string rules;
  computed.credit = SharedSuffixScore(static_cast<int>(c), static_cast<int>(r), static_cast<int>(pos),
                                      activeObservers_.empty() ? nullptr : &rules);
  if (!activeObservers_.empty() && !rules.empty()) {
    computed.rules = static_cast<int>(s.rules.size());
    s.rules.push_back(std::move(rules));
  }
  s.suffixCredits.Insert(first, r, computed);
  return computed;
}

const TBLEUMod2::Reach& TBLEUMod2::ReachOf(int pos, int suffix, bool referenceSide) const {
  Sentence& s = *sentence_;
  const uint64_t key = static_cast<uint64_t>(pos) << 33 | static_cast<uint64_t>(suffix) << 1 | (referenceSide ? 1 : 0);
  const auto [it, added] = s.reaches.try_emplace(key);
  if (added) {
    it->second.overflow = !SuffixReach(s.suffixTexts[static_cast<size_t>(suffix)], s.posTexts[static_cast<size_t>(pos)],
                                       referenceSide, maxReachStates, it->second.keys);
    if (it->second.overflow) it->second.keys.clear();
  }
  return it->second;
}

// Every word of a reference token or a reference n-gram, by root.
void TBLEUMod2::FindReferenceWordsByRoot() {
  Sentence& s = *sentence_;
  if (s.referenceWordsByRootFound) return;
  FindReferenceNgramWords();
  std::vector<char> isReference(s.words.size(), 0);
  // Only this run's references: the lists beyond them are kept from a run with more.
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    for (const int id : s.referenceTokenIds[j]) isReference[static_cast<size_t>(id)] = 1;
  }
  for (int n = 1; n <= params_.maxN; ++n) {
    const NgramWords& all = s.referenceNgramWords[n];
    for (int x = 0; x < all.size(); ++x) {
      for (const int id : all[x]) isReference[static_cast<size_t>(id)] = 1;
    }
  }
  for (size_t b = 0; b < isReference.size(); ++b) {
    if (isReference[b]) s.referenceWordsByRoot[s.words[b].rootId].push_back(static_cast<int>(b));
  }
  s.referenceWordsByRootFound = true;
}

const TBLEUMod2::WordKeyIndex& TBLEUMod2::ReferenceWordKeys(int pos) {
  Sentence& s = *sentence_;
  if (s.wordKeyIndexes.size() <= static_cast<size_t>(pos)) s.wordKeyIndexes.resize(static_cast<size_t>(pos) + 1);
  std::unique_ptr<WordKeyIndex>& index = s.wordKeyIndexes[static_cast<size_t>(pos)];
  if (index) return *index;
  index = std::make_unique<WordKeyIndex>();
  if (s.referenceSuffixes.size() < s.words.size()) s.referenceSuffixes.resize(s.words.size(), Sentence::kNoSuffix);
  // The keyed words: counted, then each key counted, then placed.
  std::vector<std::pair<int, const Reach*>> keyed;
  size_t count = 0;
  for (const auto& [root, words] : s.referenceWordsByRoot) {
    for (const int b : words) {
      const int suffix = SuffixIdOf(b);
      if (suffix < 0) break;  // the root is not clean: its words are compared
      s.referenceSuffixes[static_cast<size_t>(b)] = suffix;
      if (words.size() <= kFewReferenceWords) continue;  // each is tried, not looked up
      const Reach& reach = ReachOf(pos, suffix, true);
      if (reach.overflow) {
        index->unindexed[root].push_back(b);
        continue;
      }
      keyed.emplace_back(b, &reach);
      count += reach.keys.size();
    }
  }
  // Both passes go through the table at random: each key's place is asked
  // for some keys ahead.
  constexpr size_t kAhead = 16;
  const auto eachKey = [&](auto&& use) {
    for (const auto& [b, reach] : keyed) {
      const auto root = static_cast<uint64_t>(s.words[static_cast<size_t>(b)].rootId);
      const std::vector<uint64_t>& keys = reach->keys;
      for (size_t k = 0; k < keys.size(); ++k) {
        if (k + kAhead < keys.size()) index->byKey.PrefetchPlace(SortedKeyIndex::Mix(keys[k + kAhead], root));
        use(SortedKeyIndex::Mix(keys[k], root), b);
      }
    }
  };
  index->byKey.Start(count);
  eachKey([&](uint64_t key, int) { index->byKey.Count(key); });
  eachKey([&](uint64_t key, int b) { index->byKey.Place(key, b); });
  index->byKey.Finish();
  return *index;
}

// The reference words that can match: by the keys of the candidate's suffix
// within each related root where the roots are clean and the keys few,
// else every word of the root; each tried through its credit.
std::span<const int> TBLEUMod2::MatchingReferenceWords(int candidateWord) {
  Sentence& s = *sentence_;
  FindReferenceWordsByRoot();
  const auto a = static_cast<size_t>(candidateWord);
  if (s.matching.size() <= a) s.matching.resize(s.words.size());
  if (s.matching[a].found) return s.MatchingWordsOf(candidateWord);
  std::vector<std::pair<int, double>>& result = matchingScratch_;
  result.clear();
  const auto verify = [&](int b) {
    const double credit = CachedWordCredit(candidateWord, b);
    if (credit != 0) result.emplace_back(b, credit);
  };
  const int rootId = s.words[a].rootId;
  const std::vector<int>& related = RelatedReferenceRoots(rootId);
  const int suffix = s.shareSuffixes ? SuffixIdOf(candidateWord) : Sentence::kNoSuffix;
  const int pos = suffix >= 0 ? PosIdOf(rootId) : 0;
  const Reach* reach = suffix >= 0 ? &ReachOf(pos, suffix, false) : nullptr;
  if (reach && reach->overflow) reach = nullptr;
  const WordKeyIndex* index = reach ? &ReferenceWordKeys(pos) : nullptr;
  // The candidate's side of the shared credits' key, where both sides fit it.
  const bool shared =
      index && suffix < (1 << kSuffixBits) && pos < (1 << kPosBits) && s.suffixTexts.size() <= (1u << kSuffixBits);
  const uint32_t first = static_cast<uint32_t>(pos) << kSuffixBits | static_cast<uint32_t>(suffix);
  if (s.foundMarks.size() < s.words.size()) s.foundMarks.resize(s.words.size(), 0);
  // Words of a clean root, through the shared credit where both sides fit
  // its key: the root's credit times the suffix pair's, as CachedWordCredit
  // gives it; the memo is asked ahead, a word's suffix first, then the
  // memo's slot for it.
  const auto creditAll = [&](std::span<const int> words, double rootCredit) {
    if (!shared) {
      for (const int b : words) verify(b);
      return;
    }
    constexpr size_t kSuffixAhead = 16;
    constexpr size_t kCreditAhead = 8;
    const auto suffixOf = [&](size_t i) { return s.referenceSuffixes[static_cast<size_t>(words[i])]; };
    for (size_t i = 0; i < words.size() && i < kSuffixAhead; ++i)
      __builtin_prefetch(&s.referenceSuffixes[static_cast<size_t>(words[i])]);
    for (size_t i = 0; i < words.size() && i < kCreditAhead; ++i)
      s.suffixCredits.Prefetch(first, static_cast<uint32_t>(suffixOf(i)));
    for (size_t i = 0; i < words.size(); ++i) {
      if (i + kSuffixAhead < words.size())
        __builtin_prefetch(&s.referenceSuffixes[static_cast<size_t>(words[i + kSuffixAhead])]);
      if (i + kCreditAhead < words.size())
        s.suffixCredits.Prefetch(first, static_cast<uint32_t>(suffixOf(i + kCreditAhead)));
      const auto r = static_cast<uint32_t>(suffixOf(i));
      const SuffixCredit* known = s.suffixCredits.Find(first, r);
      const double credit =
          known ? known->credit
                : SharedSuffixCredit(static_cast<uint32_t>(pos), static_cast<uint32_t>(suffix), r).credit;
      if (credit > 0) result.emplace_back(words[i], rootCredit * credit);
    }
  };
  std::vector<int>& found = foundScratch_;
  for (const int root : related) {
    const auto group = s.referenceWordsByRoot.find(root);
    if (group == s.referenceWordsByRoot.end()) continue;
    const std::vector<int>& words = group->second;
    if (!index || SuffixIdOf(words.front()) < 0) {
      for (const int b : words) verify(b);
      continue;
    }
    // No word of a root of no credit has one.
    const double rootCredit = RootCredit(rootId, root);
    if (rootCredit == 0) continue;
    // A root of a few words: each is tried, which costs less than the look-ups.
    if (words.size() <= kFewReferenceWords) {
      creditAll(words, rootCredit);
      continue;
    }
    // Met once each, in no order: the result is sorted at the end.
    found.clear();
    // The index is large and read at random: each look-up's directory slot
    // and then its entries are asked for ahead.
    const std::vector<uint64_t>& keys = reach->keys;
    const auto keyAt = [&](size_t k) { return SortedKeyIndex::Mix(keys[k], static_cast<uint64_t>(root)); };
    constexpr size_t kSlotsAhead = 32;
    constexpr size_t kEntriesAhead = 16;
    for (size_t k = 0; k < keys.size() && k < kSlotsAhead; ++k) index->byKey.PrefetchSlot(keyAt(k));
    for (size_t k = 0; k < keys.size() && k < kEntriesAhead; ++k) index->byKey.PrefetchEntries(keyAt(k));
    for (size_t k = 0; k < keys.size(); ++k) {
      if (k + kSlotsAhead < keys.size()) index->byKey.PrefetchSlot(keyAt(k + kSlotsAhead));
      if (k + kEntriesAhead < keys.size()) index->byKey.PrefetchEntries(keyAt(k + kEntriesAhead));
      index->byKey.ForEach(keyAt(k), [&](int b) {
        uint8_t& mark = s.foundMarks[static_cast<size_t>(b)];
        if (mark) return;
        mark = 1;
        found.push_back(b);
      });
    }
    for (const int b : found) s.foundMarks[static_cast<size_t>(b)] = 0;
    const auto unindexed = index->unindexed.find(root);
    if (unindexed != index->unindexed.end()) {
      for (const int b : unindexed->second) verify(b);
    }
    creditAll(found, rootCredit);
  }
  std::sort(result.begin(), result.end());
  Sentence::MatchingList& list = s.matching[a];
  list.begin = static_cast<uint32_t>(s.matchingWordPool.size());
  list.size = static_cast<uint32_t>(result.size());
  for (const auto& [b, credit] : result) {
    s.matchingWordPool.push_back(b);
    s.matchingCreditPool.push_back(credit);
    list.best = std::max(list.best, credit);
  }
  list.found = true;
  return s.MatchingWordsOf(candidateWord);
}

std::pair<uint32_t, uint32_t> TBLEUMod2::SlotsOfRoots(int n, std::span<const int> words) {
  Sentence& s = *sentence_;
  Sentence::SlotsByRoots& index = s.slotsByRoots[n];
  const NgramWords& all = s.referenceNgramWords[n];
  const auto places = static_cast<size_t>(n);
  const auto rootOf = [&](int word) { return s.words[static_cast<size_t>(word)].rootId; };
  // The ranges' key: every place's root where they fit in 64 bits side by
  // side, else the first two; the places beyond are searched in the range.
  const auto key = [&](auto&& rootAtPlace) {
    uint64_t packed = 0;
    for (size_t k = 0; k < index.keyedPlaces; ++k) packed = packed << index.rootBits | rootAtPlace(k);
    return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed));
  };
  if (!index.built) {
    index.rootBits = static_cast<int>(64 / places);
    index.keyedPlaces = places > 2 && exactRootsKeys && s.roots.size() <= (size_t{1} << index.rootBits) ? places : 2;
    if (index.keyedPlaces == 2) index.rootBits = 32;
    // Every slot's roots read once; the slots counted and placed by each
    // place's root, the last place first, so that they end up ordered by
    // their roots, then ascending.
    std::vector<int> order;
    std::vector<int> roots;
    for (int x = 0; x < all.size(); ++x) {
      const std::span<const int> ids = all[x];
      if (ids.size() != places) continue;
      order.push_back(x);
      for (const int id : ids) roots.push_back(rootOf(id));
    }
    const auto rootAt = [&](size_t i, size_t k) { return static_cast<size_t>(roots[i * places + k]); };
    // Places in `order` point into `roots` by rank, not slot.
    std::vector<uint32_t> ranks(order.size());
    for (size_t i = 0; i < ranks.size(); ++i) ranks[i] = static_cast<uint32_t>(i);
    std::vector<uint32_t> placed(ranks.size());
    std::vector<uint32_t> begin(s.roots.size() + 1);
    for (size_t k = places; k-- > 0;) {
      std::fill(begin.begin(), begin.end(), 0);
      for (const uint32_t i : ranks) ++begin[rootAt(i, k) + 1];
      for (size_t r = 1; r < begin.size(); ++r) begin[r] += begin[r - 1];
      for (const uint32_t i : ranks) placed[begin[rootAt(i, k)]++] = i;
      ranks.swap(placed);
    }
    index.slots.resize(ranks.size());
    index.roots.assign(places, {});
    for (size_t k = 2; k < places; ++k) index.roots[k].resize(ranks.size());
    std::pair<uint32_t, uint32_t> runKey;
    Sentence::SlotsByRoots::Range run;
    for (size_t at = 0; at < ranks.size(); ++at) {
      const uint32_t i = ranks[at];
      index.slots[at] = order[i];
      for (size_t k = 2; k < places; ++k) index.roots[k][at] = static_cast<int>(rootAt(i, k));
      // The slots of one key lie together: a range is put in when it ends.
      const std::pair<uint32_t, uint32_t> slotKey = key([&](size_t k) { return rootAt(i, k); });
      if (at > 0 && slotKey != runKey) index.byKey.Insert(runKey.first, runKey.second, run);
      if (at == 0 || slotKey != runKey) run.first = static_cast<uint32_t>(at);
      run.last = static_cast<uint32_t>(at) + 1;
      runKey = slotKey;
    }
    if (!ranks.empty()) index.byKey.Insert(runKey.first, runKey.second, run);
    index.built = true;
  }
  if (words.size() != places) return {0, 0};
  // A root numbered since holds no reference slot (and would not fit its bits).
  for (const int word : words) {
    if (static_cast<size_t>(rootOf(word)) >> index.rootBits != 0) return {0, 0};
  }
  const auto [a, b] = key([&](size_t k) { return static_cast<size_t>(rootOf(words[k])); });
  const Sentence::SlotsByRoots::Range* range = index.byKey.Find(a, b);
  if (!range) return {0, 0};
  auto from = static_cast<ptrdiff_t>(range->first);
  auto to = static_cast<ptrdiff_t>(range->last);
  for (size_t k = index.keyedPlaces; k < places && from < to; ++k) {
    const std::vector<int>& roots = index.roots[k];
    const auto [low, high] = std::equal_range(roots.begin() + from, roots.begin() + to, rootOf(words[k]));
    from = low - roots.begin();
    to = high - roots.begin();
  }
  return {static_cast<uint32_t>(from), static_cast<uint32_t>(to)};
}

void TBLEUMod2::ChooseByMatchingWords(int n, std::span<const int> words, int& chosen, double& found) {
  Sentence& s = *sentence_;
  FindReferenceWordsByRoot();
  Sentence::SlotsByWords& index = s.slotsByWords[n];
  const NgramWords& all = s.referenceNgramWords[n];
  const auto places = static_cast<size_t>(n);
  const size_t m = words.size();
  if (m == 0) return;
  // Found first: the look-ups below keep references into the lists.
  for (const int word : words) MatchingReferenceWords(word);
  // No score can pass the harmonic mean of each word's best credit (it rises
  // with each credit, also as rounded), nor can a credit, min(score, remaining).
  double bounds[kMaxOrder];
  for (size_t k = 0; k < m; ++k) {
    const Sentence::MatchingList& list = s.matching[static_cast<size_t>(words[k])];
    if (list.size == 0) return;
    bounds[k] = list.best;
  }
  const double bound = HarmonicMean(bounds, static_cast<int>(m));
  const std::vector<double>& remaining = refs_.maxCounts[n];
  double wordCredits[kMaxOrder];
  // Scores the slots in ascending order whose words all match, with their
  // credits from the matching words: the earliest of the most credit wins.
  const auto choose = [&](auto&& slotAt, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const int x = slotAt(i);
      const std::span<const int> referenceWords = all[x];
      if (referenceWords.size() != m) continue;
      bool matches = true;
      for (size_t k = 0; k < m && matches; ++k) {
        const std::span<const int> matching = s.MatchingWordsOf(words[k]);
        const auto at = std::lower_bound(matching.begin(), matching.end(), referenceWords[k]);
        matches = at != matching.end() && *at == referenceWords[k];
        if (matches) wordCredits[k] = s.MatchingCreditsOf(words[k])[static_cast<size_t>(at - matching.begin())];
      }
      if (!matches) continue;
      const double score = HarmonicMean(wordCredits, static_cast<int>(m));
      if (!(score > 0)) continue;
      const double credit = std::min(score, remaining[static_cast<size_t>(x)]);
      if (credit > found) {
        found = credit;
        chosen = x;
        if (credit == bound) return;
      }
    }
  };
  // Without synonyms a word matches only words of its own root: the slots of
  // the same roots hold every slot that can score, and are often few.
  uint32_t sameFirst = 0;
  uint32_t sameLast = 0;
  bool bySameRoots = false;
  if (m >= 2 && m == places && !params_.useSynonyms) {
    std::tie(sameFirst, sameLast) = SlotsOfRoots(n, words);
    if (sameFirst == sameLast) return;
    bySameRoots = sameLast - sameFirst <= kFewSameRootSlots;
  }
  const std::vector<int>& sameRootSlots = s.slotsByRoots[n].slots;
  const auto chooseBySameRoots = [&] {
    choose([&](size_t i) { return sameRootSlots[sameFirst + i]; }, sameLast - sameFirst);
  };
  if (bySameRoots) {
    chooseBySameRoots();
    return;
  }
  if (!index.built) {
    // Per place, the slots by word id (counted, then placed in slot order).
    const size_t wordCount = s.words.size();
    index.begin.assign(places, std::vector<uint32_t>(wordCount + 1, 0));
    index.slots.assign(places, {});
    index.neighbours.assign(places, {});
    for (int x = 0; x < all.size(); ++x) {
      const std::span<const int> ids = all[x];
      for (size_t k = 0; k < places && k < ids.size(); ++k) ++index.begin[k][static_cast<size_t>(ids[k]) + 1];
    }
    for (size_t k = 0; k < places; ++k) {
      std::vector<uint32_t>& begin = index.begin[k];
      for (size_t b = 1; b <= wordCount; ++b) begin[b] += begin[b - 1];
      index.slots[k].resize(begin[wordCount]);
      index.neighbours[k].resize(begin[wordCount]);
    }
    std::vector<std::vector<uint32_t>> next = index.begin;
    for (int x = 0; x < all.size(); ++x) {
      const std::span<const int> ids = all[x];
      for (size_t k = 0; k < places && k < ids.size(); ++k) {
        const uint32_t at = next[k][static_cast<size_t>(ids[k])]++;
        index.slots[k][at] = x;
        // Beside each slot, its word at the neighbouring place: most slots
        // fail there, without their words being read.
        const size_t j = k + 1 < places ? k + 1 : k - 1;
        index.neighbours[k][at] = places > 1 && j < ids.size() ? ids[j] : -1;
      }
    }
    index.built = true;
  }
  // The slots of place k whose word is b: [first, last).
  const auto range = [&](size_t k, int b) {
    const std::vector<uint32_t>& begin = index.begin[k];
    const auto at = static_cast<size_t>(b);
    return at + 1 < begin.size() ? std::pair<uint32_t, uint32_t>(begin[at], begin[at + 1])
                                 : std::pair<uint32_t, uint32_t>(0, 0);
  };
  // The place whose matching words lead to the fewest slots; every slot of m
  // words has its words at the places below min(m, n) indexed.
  const size_t usable = std::min(places, m);
  // A walk that leads to several times the slots of the same roots is not made.
  const size_t cutoff = sameLast > sameFirst ? size_t{4} * (sameLast - sameFirst) : SIZE_MAX;
  size_t best = 0;
  size_t bestCost = SIZE_MAX;
  for (size_t k = 0; k < usable; ++k) {
    size_t cost = 0;
    for (const int b : s.MatchingWordsOf(words[k])) {
      const auto [first, last] = range(k, b);
      cost += last - first;
      if (cost > cutoff) break;
    }
    if (cost == 0) return;
    if (cost < bestCost) {
      bestCost = cost;
      best = k;
    }
  }
  if (bestCost > cutoff) {
    chooseBySameRoots();
    return;
  }
  // Bit k of a reference word's mark: it matches the candidate's word k.
  std::vector<uint8_t>& marks = s.placeMarks;
  if (marks.size() < s.words.size()) marks.resize(s.words.size(), 0);
  for (size_t k = 0; k < m; ++k) {
    for (const int b : s.MatchingWordsOf(words[k])) marks[static_cast<size_t>(b)] |= 1u << k;
  }
  const unsigned all1 = (1u << m) - 1;
  std::vector<int>& slots = slotsScratch_;
  slots.clear();
  const size_t neighbourPlace = best + 1 < places ? best + 1 : best - 1;
  const bool byNeighbour = places > 1 && neighbourPlace < m;
  const std::vector<int>& neighbours = index.neighbours[best];
  const std::vector<int>& placed = index.slots[best];
  for (const int b : s.MatchingWordsOf(words[best])) {
    const auto [first, last] = range(best, b);
    for (uint32_t i = first; i < last; ++i) {
      if (byNeighbour) {
        const int neighbour = neighbours[i];
        if (neighbour < 0 || !(marks[static_cast<size_t>(neighbour)] >> neighbourPlace & 1u)) continue;
      }
      const int x = placed[i];
      const std::span<const int> referenceWords = all[x];
      if (referenceWords.size() != m) continue;
      unsigned met = 0;
      for (size_t k = 0; k < m; ++k) met |= (marks[static_cast<size_t>(referenceWords[k])] >> k & 1u) << k;
      if (met == all1) slots.push_back(x);
    }
  }
  for (size_t k = 0; k < m; ++k) {
    for (const int b : s.MatchingWordsOf(words[k])) marks[static_cast<size_t>(b)] = 0;
  }
  // Ascending: the first slot that reaches the bound is the answer.
  std::sort(slots.begin(), slots.end());
  choose([&](size_t i) { return slots[i]; }, slots.size());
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
