// CreditSources: where each order's credit comes from, summed from a run's
// credit events: identical n-grams, words of the same root with other
// suffixes, synonyms, each hypernym level, each feasible pair (by the rules
// text of the word) and repair.
//
// A full or repaired n-gram's credit goes to its kind. A partial n-gram's
// credit is shared equally among its words that are not identical to the
// reference word: a word whose root relates to the reference word's root
// by a synonym or hypernym counts under that relation (whatever pairs its
// suffix took), a word of the same root under its pair rules, or, without
// rules, under "same root". So the sources of an order add up to the
// order's matches of the run. Figures are summed sentence by sentence in
// sentence order, so they are the same for every number of jobs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/RunResult.h"
#include "core/ScorerParams.h"
#include "engine/CreditEvents.h"

namespace kestar {

enum class CreditSource : uint8_t {
  kFull,       // identical reference n-gram
  kSameRoot,   // same root, another suffix, no pair (root scheme)
  kSynonym,    // synonym roots
  kHypernym1,  // hypernym roots of level 1..3
  kHypernym2,
  kHypernym3,
  kPairs,     // same root, suffixes reconciled by feasible pairs (every pair; by rules in `pairs`)
  kRepaired,  // repaired from the closest reference n-gram
};
inline constexpr size_t kCreditSourceCount = 8;

// The key of a source in outputs: "full", "sameRoot", "synonym", "hypernym1".., "pairs", "repaired".
const char* CreditSourceKey(CreditSource source);

struct CreditSources {
  std::array<PerOrder<double>, kCreditSourceCount> bySource{};  // credit per source and order (slots 1..5)
  std::map<std::string, PerOrder<double>> pairs;                // kPairs by the word's rules text
  PerOrder<double>& operator[](CreditSource source) { return bySource[static_cast<size_t>(source)]; }
  const PerOrder<double>& operator[](CreditSource source) const { return bySource[static_cast<size_t>(source)]; }
  // The sum over every source of order n.
  double Total(int n) const;
};

// The scorer's lookups of root relations, which tell synonyms and hypernym
// levels apart; empty ones answer "unrelated".
struct RootRelations {
  std::function<bool(std::string_view, std::string_view)> isSynonym;
  std::function<int(std::string_view, std::string_view)> hypernymLevel;
};

// The observer that sums them; attach one per system.
class CreditSourcesCollector : public SplittableCreditObserver {
 public:
  CreditSourcesCollector(ScorerParams params, RootRelations relations);
  ~CreditSourcesCollector() override;

  std::unique_ptr<SplittableCreditObserver> NewPart() const override;
  void Absorb(SplittableCreditObserver& part) override;

  void SentenceStart(int sentence, const SentenceAlignment& alignment) override;
  void OrderStart(int /*order*/) override {}
  void Credit(const CreditEvent& event) override;
  void OrderEnd(int /*order*/) override {}
  void SentenceEnd(int sentence) override;

  // The figures so far; the collector starts afresh.
  CreditSources Take();

 private:
  struct Sentence;
  CreditSource RootRelation(std::string_view candidateWord, std::string_view referenceWord) const;
  void Add(const Sentence& sentence);

  ScorerParams params_;
  RootRelations relations_;
  bool part_ = false;
  std::unique_ptr<Sentence> current_;
  std::vector<Sentence> block_;  // a part's sentences, in order, until absorbed
  CreditSources totals_;
};

}  // namespace kestar
