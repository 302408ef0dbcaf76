// CreditObserver: how a run tells what credit each n-gram earned and how each
// sentence aligned. The XML log and the HTML report are observers; with none
// attached the scorer formats nothing.
//
// Events come in run order: RunStart; per sentence SentenceStart, then for
// each order 1..maxN the OrderStart and one Credit per distinct candidate
// n-gram in order of first appearance, then SentenceEnd; last RunEnd when the
// run ended with a score, else RunAbort. The string views are valid only
// during the call. Texts are bytes as read (the scorer's codeSet).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/RunResult.h"
#include "core/ScorerParams.h"

namespace kestar {

enum class CreditKind {
  kFull,      // identical reference n-gram; credit is the clipped count
  kPartial,   // related roots or feasible suffix pairs; credit is the harmonic mean of word credits
  kRepaired,  // repaired from the closest reference n-gram within the distance threshold
  kNoMatch,   // no credit; reference holds the closest reference n-gram when it was looked for
};

struct CreditEvent {
  int order = 0;  // n
  CreditKind kind = CreditKind::kNoMatch;
  double credit = 0;           // what the n-gram adds to the order's matches
  std::string_view candidate;  // the candidate n-gram
  std::string_view reference;  // matched, repaired-from or closest reference n-gram; empty when none
  std::string_view rules;      // partial: "/rule/rule/" per word ("-" no rule), pairs as "(+dA«»+yA)"
  int distance = -1;           // repaired or closest: morpheme distance; -1 when not computed
};

// The words of an event's n-gram text, as the scorer splits it: on blanks
// and carriage returns.
inline std::vector<std::string_view> NgramWordsOf(std::string_view ngram) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t i = 0; i <= ngram.size(); ++i) {
    if (i == ngram.size() || ngram[i] == ' ' || ngram[i] == '\r') {
      if (i > start) words.push_back(ngram.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

// The METEOR alignment of a sentence's candidate with its first reference.
struct SentenceAlignment {
  int chunks = 0;
  int matches = 0;
  std::string_view candidateMarkup;  // words in brackets with their alignment
  std::string_view referenceMarkup;
};

// What a run is known to be before its first sentence.
struct RunInfo {
  const ScorerParams& params;
  int sentenceCount = 0;
  int referenceCount = 0;
  std::string_view codeSet;  // the character set of the texts of the events
};

class CreditObserver {
 public:
  virtual ~CreditObserver() = default;
  // On the run's own thread. RunAbort may also come without a RunStart,
  // when an earlier observer's RunStart failed.
  virtual void RunStart(const RunInfo& /*run*/) {}
  virtual void RunEnd(const RunResult& /*result*/) {}
  virtual void RunAbort() {}
  virtual void SentenceStart(int sentence, const SentenceAlignment& alignment) = 0;  // sentence is 1-based
  virtual void OrderStart(int order) = 0;
  virtual void Credit(const CreditEvent& event) = 0;
  virtual void OrderEnd(int order) = 0;
  virtual void SentenceEnd(int sentence) = 0;
};

// An observer whose work a parallel run does on its workers. Each worker
// gives the events of a block to a part made by NewPart (called on the
// worker's thread, on the observer or on another part); the run hands each
// block's part to the observer with Absorb, in sentence order, on the run's
// own thread. The observer then holds what the events in order would have
// given it. Parts see only the sentence events. Other observers get the
// events replayed in order on the run's thread (ReplayedObserver).
class SplittableCreditObserver : public CreditObserver {
 public:
  virtual std::unique_ptr<SplittableCreditObserver> NewPart() const = 0;
  virtual void Absorb(SplittableCreditObserver& part) = 0;
};

}  // namespace kestar
