// TBLEUMod2: the Kestar scorer. Extends TBLEU so that a candidate n-gram
// without an identical reference n-gram can still earn partial credit
// (related roots, feasible suffix pairs) or be repaired from the closest
// reference n-gram (oracle score); also computes METEOR with the same word
// matching and keeps an XML log of how every n-gram was credited.
//
// The Parameter set is the fields marked (P) below together with the
// inherited usePunctuation and maxN. Values after construction are the
// scorer's own defaults.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/BLEUMod.h"
#include "core/levenshteinDist.h"
#include "engine/LogLines.h"
#include "platform/Regex.h"

namespace kestar {

class TBLEUMod2 : public TBLEU {
 public:
  TBLEUMod2();
  ~TBLEUMod2() override;

  using TBLEU::Evaluate;
  double Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) override;
  void ScoreSentence() override;
  void AfterSentence() override;

  // Zeroes the run totals: word and punctuation totals, per-order counters, METEOR totals.
  void ResetRunTotals();

  // Feasible pairs are always replaced as a whole.
  void ClearFeasiblePairs() { feasiblePairList.clear(); feasiblePairCount = 0; }
  void AddFeasiblePair(FeasiblePair pair) {
    feasiblePairList.push_back(std::move(pair));
    feasiblePairCount = static_cast<int>(feasiblePairList.size());
  }

  // Word and n-gram credit under the current scheme.
  bool RootsEqual(std::string_view word1, std::string_view word2) const;
  double RootScore(std::string_view candidateWord, std::string_view referenceWord) const;
  static bool PosAllowed(std::string_view pos, std::string_view constraints);
  double SuffixScore(std::string_view candidateWord, std::string_view referenceWord, std::string& rules) const;
  double WordScore(std::string_view candidateWord, std::string_view referenceWord, std::string& rules) const;
  double NgramScore(std::string_view candidateNgram, std::string_view referenceNgram, std::string& rules) const;

  // Morpheme distance; 9999 stands for no distance at all.
  static constexpr int kNoDistance = 9999;
  int MorphemeDistance(std::string_view word1, std::string_view word2) const;
  int NgramDistance(std::string_view candidateNgram, std::string_view referenceNgram) const;

  // METEOR: alignment of two sentences, returns the number of chunks.
  int MeteorAlign(std::string_view candidateSentence, std::string_view referenceSentence,
                  std::string& candidateMarkup, std::string& referenceMarkup, int& matchCount,
                  int& candidateWordCount, int& referenceWordCount) const;
  double MeteorScore(int64_t matchCount, int64_t candidateWordCount, int64_t referenceWordCount,
                     int64_t chunks) const;

  // Completes the DOCUMENT tag and closes the document; Evaluate calls it
  // after a run that ends with a score.
  void FinishLog();
  // Writes logLines to a stream: CR LF line ends, converted to UTF-8 from the
  // locale's character set. Evaluate saves it to logFileName when that is set.
  void WriteLog(std::ostream& out) const;

  // The separator of a rules text, "«»", in UTF-8.
  static const char* const kRulesSeparatorUtf8;

  // Parameter set (P).
  unsigned char matchType = kSurfaceMatch;     // (P) 0 surface, 1 fine grained, 2 only root
  double onlyRootMatchPenalty = 0;             // (P) kept with the profile; the scoring does not use it
  bool useSynonyms = false;                    // (P) roots may match as synonyms or hypernyms
  double relationPenalty[4] = {0, 0, 0, 0};    // (P) [0] synonym, [1..3] hypernym of level 1..3
  std::vector<FeasiblePair> feasiblePairList;  // (P) active pairs in table order
  int feasiblePairCount = 0;                   // (P) entries of feasiblePairList
  bool logClosestRefNgrams = false;            // (P) log the closest reference n-gram of a mismatch
  int distanceThreshold = 0;                   // (P) morpheme edits allowed per word for repair
  bool replaceWithReferences = false;          // (P) oracle repair on
  bool calcMeteor = true;                      // (P)
  double meteorAlpha = 0.82;                   // (P)
  double meteorBeta = 1.0;                     // (P)
  double meteorGamma = 0.21;                   // (P)

  std::string logFileName;  // where Evaluate saves the log; empty: the log is kept in memory only
  std::string profileName;  // written into the log

  // Run totals, per order 1..5.
  PerOrder<int64_t> partialMatches{};
  PerOrder<int64_t> fullMatches{};
  PerOrder<int64_t> repairedMatches{};
  int64_t meteorMatches = 0;
  int64_t meteorCandidateWords = 0;
  int64_t meteorReferenceWords = 0;
  int64_t meteorChunks = 0;
  double meteorScore = 0;  // NaN after a run without a score

  // Lexical lookups; empty means unassigned. Always called with roots, the
  // candidate word's root first.
  std::function<bool(std::string_view, std::string_view)> OnIsSynonym;
  std::function<std::string(std::string_view)> OnGetPOS;
  std::function<int(std::string_view, std::string_view)> OnHypernymLevel;

  LogLines logLines;                  // the log of the current run, one entry per line or group
  bool keepLog = true;                // off: a run builds no log and saves none (saves time and memory)
  // How the log writes what depends on the user's locale; taken from the
  // locale at construction, replaceable so that tests get fixed forms.
  std::function<std::string()> timestamp;  // local date and time
  std::string decimalSeparator;             // of every number in the log
  std::string codeSet;                      // character set the input text is in

 private:
  struct Sentence;
  struct Alignment;

  // The partial-match, repair and log steps for one distinct candidate n-gram
  // without a full match; returns its credit.
  double CreditMismatch(int n, int slot);
  double CachedWordCredit(int candidateWord, int referenceWord) const;
  int CachedWordDistance(int candidateWord, int referenceWord) const;
  // Word ids of tokens[start .. start+n-1] as the word pattern splits their key.
  void NgramWordIds(const StringList& tokens, const std::vector<int>& tokenIds, int start, int n,
                    const std::string& key, std::vector<int>& ids);
  void FindReferenceTokens();
  void FindReferenceNgramWords();
  // Aligns the candidate tokens with reference j of the current sentence;
  // throws when either holds no words.
  Alignment AlignWithReference(size_t j, bool withMarkup);

  void LogSentenceHead(const Alignment& alignment);

  Regex wordMatcher_;       // words of an n-gram
  Regex morphemeMatcher_;   // morphemes of a word
  std::string rulesSeparator_;  // "«»" in the locale's character set
  mutable Tdistance distanceCalculator_;
  std::unique_ptr<Sentence> sentence_;  // per-sentence words, ids and caches
  std::vector<int> idsScratch_;
};

}  // namespace kestar
