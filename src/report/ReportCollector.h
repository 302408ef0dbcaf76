// ReportCollector: the report's observer of a run's credit events.
//
// Attach one collector per system to the scorer; after the run, Take() hands
// its record to ReportSystem::credits. The collector copies what it needs out
// of each event (the views die with the call), converts texts from the run's
// character set to UTF-8 and interns every string once, so a long run costs
// a few words per n-gram. For a partial credit it also works out, per word,
// which root relation (synonym, hypernym level) and which pair penalties
// explain the weight, from the scorer's relation penalties and pairs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScorerParams.h"
#include "core/SlotIndex.h"
#include "engine/CreditEvents.h"
#include "report/ReportTokens.h"

namespace kestar {

// One n-gram's credit as collected; strings are indexes into SystemCredits::strings.
struct CollectedCredit {
  int32_t candidate = -1;  // the candidate n-gram
  int32_t reference = -1;  // matched, repaired-from or closest reference n-gram; -1 when none
  int32_t rules = -1;      // partial: the rules text; -1 otherwise
  int32_t words = -1;      // partial: per word "relation,credit" between slashes (see WordCredits)
  double credit = 0;
  int16_t distance = -1;
  uint8_t order = 0;
  CreditKind kind = CreditKind::kNoMatch;
  bool operator==(const CollectedCredit&) const = default;
};

struct CollectedSentence {
  bool seen = false;  // the run reached this sentence
  // The markups below are MarkupStates of the texts (ReportTokens.h), not
  // the markups themselves: set when the collector knows the texts.
  bool markupStates = false;
  // Bit n-1: order n's credits are exactly what DerivedSentence gives for
  // the texts, so none of them is kept.
  uint16_t derived = 0;
  int32_t chunks = 0;
  int32_t matches = 0;
  std::string candidateMarkup;  // METEOR alignment with the first reference
  std::string referenceMarkup;
  std::vector<CollectedCredit> credits;  // in event order: order by order, first appearance within
  bool operator==(const CollectedSentence&) const = default;
};

struct SystemCredits {
  std::vector<std::string> strings;          // interned texts
  std::vector<CollectedSentence> sentences;  // index = sentence - 1
  bool empty() const { return sentences.empty(); }
};

// Per word of a partial match, between slashes: the root relation ("" same
// root, "s" synonym, "h1".."h3" hypernym of that level, several joined by "|"
// when the figures cannot tell them apart, "?" when they explain nothing)
// and the word's credit (root credit times the pair penalties), e.g.
// "/,1/s,0.8/". Exposed for tests.
std::string WordCredits(std::string_view candidateNgram, std::string_view referenceNgram, std::string_view rules,
                        double credit, const ScorerParams& params);

// On a parallel run the collector's parts collect on the workers, texts
// converted and word credits worked out there; Absorb then interns each
// distinct text of a block once, so the record is the serial run's.
//
// Given the texts the run scores (UseTexts), the collector keeps no credit
// of an order that the tokens alone explain (full matches and no matches,
// clipped counts, as DerivedSentence works them out) and keeps the METEOR
// markups as chunk states: a long run then costs little beyond its texts.
class ReportCollector : public SplittableCreditObserver {
 public:
  // codeSet: the character set of the run's texts (the scorer's codeSet).
  explicit ReportCollector(ScorerParams params, std::string codeSet = "UTF-8");

  // The lines as scored, sentence i at [i - 1]; they must outlive the run.
  // Used only when the run's texts are UTF-8 (or passed through).
  void UseTexts(std::span<const std::string_view> candidates,
                std::vector<std::span<const std::string_view>> references);

  std::unique_ptr<SplittableCreditObserver> NewPart() const override;
  void Absorb(SplittableCreditObserver& part) override;

  void SentenceStart(int sentence, const SentenceAlignment& alignment) override;
  void OrderStart(int order) override;
  void Credit(const CreditEvent& event) override;
  void OrderEnd(int order) override;
  void SentenceEnd(int sentence) override;

  // The record so far; the collector starts afresh.
  SystemCredits Take();

 private:
  int32_t Intern(std::string_view text);  // text in the run's character set
  int32_t InternUtf8(std::string utf8);
  // `owned`, when given, holds the text and may be moved from.
  int32_t InternView(std::string_view text, std::string* owned = nullptr);
  std::string Utf8(std::string_view text) const;
  // Keeps the current sentence's events: only those the texts do not explain.
  void Flush();
  std::string_view Pending(uint32_t at, uint32_t size) const { return std::string_view(pendingText_).substr(at, size); }

  ScorerParams params_;
  std::string codeSet_;
  bool passThrough_ = true;
  std::string rulesSeparator_;  // "«»" in the run's character set
  SystemCredits record_;
  // Hashes of record_.strings to their indexes: each text is kept once, and
  // a run of millions of n-grams allocates nothing per text but its string.
  SlotIndex index_;
  CollectedSentence* current_ = nullptr;
  int currentSentence_ = 0;
  // The current sentence's events, their texts in pendingText_.
  struct PendingCredit {
    CollectedCredit credit;
    uint32_t candidate = 0, candidateSize = 0;
    uint32_t reference = 0, referenceSize = 0;
    uint32_t rules = 0, rulesSize = 0;
    bool hasReference = false;
  };
  std::vector<PendingCredit> pending_;
  std::string pendingText_;
  std::span<const std::string_view> candidateTexts_;
  std::vector<std::span<const std::string_view>> referenceTexts_;
  bool texts_ = false;
  Tokens candidateTokens_;
  std::vector<Tokens> referenceTokens_;
  DerivedSentence derivation_;
  std::vector<bool> derivedScratch_;
  // The sentence of record_.sentences[0]: 1, but for a part, whose record
  // starts at its block's first sentence.
  int firstSentence_ = 1;
  bool part_ = false;
};

}  // namespace kestar
