// TBLEUMod2: the Kestar scorer. Extends TBLEU so that a candidate n-gram
// without an identical reference n-gram can still earn partial credit
// (related roots, feasible suffix pairs) or be repaired from the closest
// reference n-gram (oracle score); also computes METEOR with the same word
// matching, and tells observers how every n-gram was credited (the XML log,
// XmlLogObserver, is one; the caller owns it).
//
// The parameters are one ScorerParams value (params(), SetParams); a run's
// figures are its RunResult. Credit of every n-gram goes to observers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/BLEUMod.h"
#include "core/levenshteinDist.h"
#include "engine/CreditEvents.h"
#include "engine/EvalLog.h"
#include "engine/PairIndex.h"
#include "platform/Regex.h"

namespace kestar {

class RootGroup;

// Thread safety as TBLEU. The lexical callbacks are called on the running
// thread; scorers running side by side may share callbacks only when these
// are safe for concurrent use.
class TBLEUMod2 : public TBLEU {
 public:
  explicit TBLEUMod2(const ScorerParams& params = ScorerParams());
  ~TBLEUMod2() override;
  void SetParams(const ScorerParams& params) override;

  // Word and n-gram credit under the current scheme.
  bool RootsEqual(std::string_view word1, std::string_view word2) const;
  double RootScore(std::string_view candidateWord, std::string_view referenceWord) const;
  static bool PosAllowed(std::string_view pos, std::string_view constraints);
  double SuffixScore(std::string_view candidateWord, std::string_view referenceWord, std::string& rules) const;
  // SuffixScore with the part of speech of the candidate's root given.
  double SuffixScoreWithPos(std::string_view candidateWord, std::string_view referenceWord, std::string_view pos,
                            std::string& rules) const;
  // Whether no side of the pairs can meet a root (one that is not empty and
  // holds no "^" or "$"), so that SuffixScore of two words of one root
  // depends on their suffixes and the root's part of speech alone.
  static bool PairsStayOutsideRoots(const std::vector<FeasiblePair>& pairs);
  // Keys (each once, in no order) of the states one side of SuffixScore may reach from
  // `word` (the candidate's side, or the reference's): two words can match
  // only when their keys meet. A state is the text, the number of two-sided
  // pairs used and the first two of them. False when there would be more
  // than `limit` states.
  bool SuffixReach(std::string_view word, std::string_view pos, bool referenceSide, size_t limit,
                   std::vector<uint64_t>& keys) const;
  // From this many feasible pairs on, SuffixScore tries only the pairs whose
  // texts can occur in the two words, through an index; the credits and rules
  // are the same either way.
  size_t plainPairScan = 64;
  double WordScore(std::string_view candidateWord, std::string_view referenceWord, std::string& rules) const;
  double NgramScore(std::string_view candidateNgram, std::string_view referenceNgram, std::string& rules) const;

  // Morpheme distance; 9999 stands for no distance at all.
  static constexpr int kNoDistance = 9999;
  int MorphemeDistance(std::string_view word1, std::string_view word2) const;
  int NgramDistance(std::string_view candidateNgram, std::string_view referenceNgram) const;

  // METEOR: alignment of two sentences, returns the number of chunks.
  // matchCount counts aligned candidate words, referenceMatchCount aligned
  // reference words (several candidate words may point to one reference word).
  int MeteorAlign(std::string_view candidateSentence, std::string_view referenceSentence, std::string& candidateMarkup,
                  std::string& referenceMarkup, int& matchCount, int& candidateWordCount, int& referenceWordCount,
                  int* referenceMatchCount = nullptr) const;
  // Precision from candidate-side matches, recall from reference-side matches.
  double MeteorScore(int64_t matchCount, int64_t referenceMatchCount, int64_t candidateWordCount,
                     int64_t referenceWordCount, int64_t chunks) const;

  // Observers of the credit events of later runs; not owned. With none,
  // nothing is formatted. On a parallel run a SplittableCreditObserver works
  // on the workers; any other gets the events replayed in order.
  void AddObserver(CreditObserver* observer) { observers_.push_back(observer); }
  void RemoveObserver(CreditObserver* observer) { std::erase(observers_, observer); }
  void ClearObservers() { observers_.clear(); }

  // The separator of a rules text, "«»", in UTF-8.
  static const char* const kRulesSeparatorUtf8;

  // Long sentences: above these sizes the METEOR alignment (candidate words
  // times reference words) and the partial-match and repair steps (distinct
  // reference n-grams of an order) look only at words and n-grams whose roots
  // can relate, through an index. The figures are the same either way.
  size_t plainAlignmentPairs = 4096;
  int plainNgramScan = 256;
  // On such long sentences the fine scheme finds the reference words that
  // can match a word through keys of its suffix (SuffixReach) when the pairs
  // stay outside roots and are at most this many; else it tries each word of
  // the related roots. The figures are the same either way.
  size_t maxReachPairs = 1024;
  // A suffix whose comparison may reach more states than this is matched by
  // trying every word of the related roots.
  size_t maxReachStates = 2048;
  // The reference n-grams by roots are keyed by the roots themselves where
  // they fit in 64 bits (few roots), else by a hash of them; the fine
  // scheme's slots of the same roots likewise, else by the first two roots.
  // The figures are the same either way.
  bool exactRootsKeys = true;

  // The character set the input text is in (the user's at construction):
  // the rules separator of a partial match is written in it, and observers
  // are told it (RunInfo::codeSet) to convert the texts of the events.
  std::string codeSet;

  // Lexical lookups; empty means unassigned. Always called with roots, the
  // candidate word's root first.
  std::function<bool(std::string_view, std::string_view)> OnIsSynonym;
  std::function<std::string(std::string_view)> OnGetPOS;
  std::function<int(std::string_view, std::string_view)> OnHypernymLevel;
  // The part of speech the input gave a whole word (an analyser's first
  // tag), asked with the candidate word when OnGetPOS has no answer; empty
  // means unassigned.
  std::function<std::string(std::string_view)> OnGetWordPOS;

 protected:
  void ScoreSentence() override;
  void AfterSentence() override;
  void BeginRun() override;
  void EndRun() override;
  void AbortRun() override;
  double CostPerByte() const override;
  std::unique_ptr<TBLEU> MakeWorker() const override;
  void BeginBlock() override;
  std::unique_ptr<BlockPayload> EndBlock() override;
  void MergeBlock(BlockPayload& payload) override;
  // Zeroes the word and punctuation totals, the per-order counters and the METEOR totals.
  void DiscardRunTotals() override;

 private:
  struct Sentence;
  struct Alignment;
  struct Reach;
  struct SuffixCredit;
  struct WordKeyIndex;

  // The partial-match, repair and no-match steps for one distinct candidate
  // n-gram without a full match; returns its credit.
  double CreditMismatch(int n, int slot);
  double CachedWordCredit(int candidateWord, int referenceWord) const;
  // The rules text of a word pair whose credit is known; observers only.
  const std::string& CachedWordRules(int candidateWord, int referenceWord) const;
  int CachedWordDistance(int candidateWord, int referenceWord) const;
  const std::vector<int>& MorphemesOf(int word) const;
  // A key of the roots and morphemes of the words.
  uint64_t MorphemesKey(std::span<const int> words) const;
  // The earliest reference n-gram at morpheme distance 0 from `words`, or -1.
  int SameMorphemesSlot(int n, std::span<const int> words);
  // Suffix sharing on long sentences (Sentence::shareSuffixes).
  int SuffixIdOf(int word) const;
  int PosIdOf(int root) const;
  bool SharesSuffixCredit(int candidateWord, int referenceWord) const;
  SuffixCredit SharedSuffixCredit(int candidateWord, int referenceWord) const;
  SuffixCredit SharedSuffixCredit(uint32_t pos, uint32_t candidateSuffix, uint32_t referenceSuffix) const;
  double RootCredit(int candidateRoot, int referenceRoot) const;
  // SuffixScoreWithPos of two suffix texts by id, the part of speech by id;
  // the rules text only when asked.
  double SharedSuffixScore(int candidateSuffix, int referenceSuffix, int pos, std::string* rules) const;
  const Reach& ReachOf(int pos, int suffix, bool referenceSide) const;
  // Every word of a reference token or n-gram, by root.
  void FindReferenceWordsByRoot();
  // Reference words whose credit with the candidate word is not 0, ascending.
  // Valid until the next call: the lists share one pool.
  std::span<const int> MatchingReferenceWords(int candidateWord);
  // The reference words of clean roots by (root, key of their suffix), for one part of speech.
  const WordKeyIndex& ReferenceWordKeys(int pos);
  // The partial-match choice (chosen slot, its credit) over the reference
  // n-grams whose words all match the candidate's, found by matching words.
  void ChooseByMatchingWords(int n, std::span<const int> words, int& chosen, double& found);
  std::pair<uint32_t, uint32_t> SlotsOfRoots(int n, std::span<const int> words);
  // Word ids of tokens[start .. start+n-1] as the word pattern splits their key.
  void NgramWordIds(const StringList& tokens, const std::vector<int>& tokenIds, int start, int n, std::string_view key,
                    std::vector<int>& ids);
  void FindReferenceTokens();
  void FindReferenceNgramIndex();
  // The reference n-grams whose words have exactly the roots of `words`, of
  // those in `found` (the entries of its key in ngramsByRoots).
  RootGroup* FindRootGroup(int n, std::span<const int> words, std::span<const std::pair<uint64_t, int>> found);
  uint64_t RootsKey(std::span<const int> words) const;
  // The key of ngramsByRoots[n]: exact when Sentence::rootsKeyBits[n] is set, else RootsKey.
  uint64_t OrderRootsKey(int n, std::span<const int> words) const;
  static uint64_t FirstRootKey(int root);
  // METEOR figures of the sentence from its best reference.
  void ChooseMeteorReference();
  void FindReferenceNgramWords();
  // Aligns the candidate tokens with reference j of the current sentence.
  Alignment AlignWithReference(size_t j, bool withMarkup);
  // Reference root ids whose root relates to the candidate root under the parameters.
  const std::vector<int>& RelatedReferenceRoots(int candidateRoot);
  void Notify(const CreditEvent& event) const {
    for (CreditObserver* observer : activeObservers_) observer->Credit(event);
  }

  // The feasible pairs' index, made when first needed; workers share it.
  const PairIndex& Pairs() const;

  Regex wordMatcher_;           // words of an n-gram
  Regex morphemeMatcher_;       // morphemes of a word
  std::string rulesSeparator_;  // "«»" in the locale's character set
  mutable EditDistance distanceCalculator_;
  mutable std::shared_ptr<const PairIndex> pairIndex_;
  mutable PairIndex::Scratch pairScratch_;
  mutable std::vector<uint32_t> pairCandidates_;
  bool pairsOutsideRoots_ = true;
  std::unique_ptr<Sentence> sentence_;  // per-sentence words, ids and caches
  std::vector<int> idsScratch_;
  std::vector<int> slotsScratch_;
  std::vector<std::pair<int, double>> matchingScratch_;
  std::vector<int> foundScratch_;
  std::string rulesScratch_;
  std::vector<CreditObserver*> observers_;
  std::vector<CreditObserver*> activeObservers_;  // those the current sentence's events go to
  // A parallel run: on the main scorer, each observer as splittable (itself,
  // or one that replays to it); on a worker, one part per observer to make
  // the parts of each block from, and the parts of its current block.
  std::vector<SplittableCreditObserver*> splitObservers_;
  std::vector<std::unique_ptr<SplittableCreditObserver>> replayed_;
  std::vector<std::unique_ptr<SplittableCreditObserver>> partMakers_;
  std::vector<std::unique_ptr<SplittableCreditObserver>> parts_;
};

}  // namespace kestar
