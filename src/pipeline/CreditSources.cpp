#include "pipeline/CreditSources.h"

#include "core/NLPLib.h"

namespace kestar {
namespace {

// The rules of each word of "/r1/r2/../" ("-": none); empty when the text
// does not hold one field per word.
std::vector<std::string_view> WordRules(std::string_view rules, size_t words) {
  std::vector<std::string_view> fields;
  if (rules.size() < 2 || rules.front() != '/' || rules.back() != '/') return fields;
  size_t start = 1;
  for (size_t i = 1; i < rules.size(); ++i) {
    if (rules[i] != '/') continue;
    const std::string_view field = rules.substr(start, i - start);
    fields.push_back(field == "-" ? std::string_view() : field);
    start = i + 1;
  }
  if (fields.size() != words) fields.clear();
  return fields;
}

}  // namespace

const char* CreditSourceKey(CreditSource source) {
  switch (source) {
    case CreditSource::kFull:
      return "full";
    case CreditSource::kSameRoot:
      return "sameRoot";
    case CreditSource::kSynonym:
      return "synonym";
    case CreditSource::kHypernym1:
      return "hypernym1";
    case CreditSource::kHypernym2:
      return "hypernym2";
    case CreditSource::kHypernym3:
      return "hypernym3";
    case CreditSource::kPairs:
      return "pairs";
    case CreditSource::kRepaired:
      return "repaired";
  }
  return "";
}

double CreditSources::Total(int n) const {
  double total = 0;
  for (const PerOrder<double>& source : bySource) total += source[static_cast<size_t>(n)];
  return total;
}

// One sentence's figures: the dense sources, and the pairs as they come.
struct CreditSourcesCollector::Sentence {
  std::array<PerOrder<double>, kCreditSourceCount> bySource{};
  std::vector<std::pair<std::string, std::pair<int, double>>> pairs;  // rules, (order, credit)
};

CreditSourcesCollector::CreditSourcesCollector(ScorerParams params, RootRelations relations)
    : params_(std::move(params)), relations_(std::move(relations)) {}

CreditSourcesCollector::~CreditSourcesCollector() = default;

std::unique_ptr<SplittableCreditObserver> CreditSourcesCollector::NewPart() const {
  auto part = std::make_unique<CreditSourcesCollector>(params_, relations_);
  part->part_ = true;
  return part;
}

void CreditSourcesCollector::Absorb(SplittableCreditObserver& observer) {
  auto& part = static_cast<CreditSourcesCollector&>(observer);
  for (const Sentence& sentence : part.block_) Add(sentence);
  part.block_.clear();
}

void CreditSourcesCollector::SentenceStart(int /*sentence*/, const SentenceAlignment& /*alignment*/) {
  current_ = std::make_unique<Sentence>();
}

// As the scorer's root credit: a synonym first, then a hypernym level, each
// only where its credit is above 0.
CreditSource CreditSourcesCollector::RootRelation(std::string_view candidateWord,
                                                  std::string_view referenceWord) const {
  const std::string_view c = RootOf(candidateWord);
  const std::string_view r = RootOf(referenceWord);
  if (c == r || !params_.useSynonyms) return CreditSource::kSameRoot;
  const std::array<double, 4>& penalty = params_.relationPenalty;
  if (relations_.isSynonym && penalty[0] > 0 && relations_.isSynonym(c, r)) return CreditSource::kSynonym;
  if (relations_.hypernymLevel) {
    const int level = relations_.hypernymLevel(c, r);
    if (level >= 1 && level <= 3 && penalty[static_cast<size_t>(level)] > 0) {
      return static_cast<CreditSource>(static_cast<int>(CreditSource::kHypernym1) + level - 1);
    }
  }
  return CreditSource::kSameRoot;
}

void CreditSourcesCollector::Credit(const CreditEvent& event) {
  if (!current_ || event.credit == 0) return;
  Sentence& s = *current_;
  const auto n = static_cast<size_t>(event.order);
  switch (event.kind) {
    case CreditKind::kFull:
      s.bySource[static_cast<size_t>(CreditSource::kFull)][n] += event.credit;
      return;
    case CreditKind::kRepaired:
      s.bySource[static_cast<size_t>(CreditSource::kRepaired)][n] += event.credit;
      return;
    case CreditKind::kNoMatch:
      return;
    case CreditKind::kPartial:
      break;
  }
  const std::vector<std::string_view> candidate = NgramWordsOf(event.candidate);
  const std::vector<std::string_view> reference = NgramWordsOf(event.reference);
  const std::vector<std::string_view> rules = WordRules(event.rules, candidate.size());
  std::vector<size_t> related;  // the words that are not identical
  if (candidate.size() == reference.size()) {
    for (size_t k = 0; k < candidate.size(); ++k) {
      if (candidate[k] != reference[k]) related.push_back(k);
    }
  }
  if (related.empty() || rules.empty()) {  // not as the scorer writes them: the n-gram's rules as one pair
    s.pairs.push_back({std::string(event.rules), {event.order, event.credit}});
    s.bySource[static_cast<size_t>(CreditSource::kPairs)][n] += event.credit;
    return;
  }
  const double share = event.credit / static_cast<double>(related.size());
  for (const size_t k : related) {
    CreditSource source = RootRelation(candidate[k], reference[k]);
    if (source == CreditSource::kSameRoot && !rules[k].empty()) {
      source = CreditSource::kPairs;
      s.pairs.push_back({std::string(rules[k]), {event.order, share}});
    }
    s.bySource[static_cast<size_t>(source)][n] += share;
  }
}

void CreditSourcesCollector::SentenceEnd(int /*sentence*/) {
  if (!current_) return;
  if (part_) {
    block_.push_back(std::move(*current_));
  } else {
    Add(*current_);
  }
  current_.reset();
}

void CreditSourcesCollector::Add(const Sentence& sentence) {
  for (size_t source = 0; source < kCreditSourceCount; ++source) {
    for (size_t n = 1; n <= kMaxOrder; ++n) totals_.bySource[source][n] += sentence.bySource[source][n];
  }
  for (const auto& [rules, credit] : sentence.pairs) {
    totals_.pairs[rules][static_cast<size_t>(credit.first)] += credit.second;
  }
}

CreditSources CreditSourcesCollector::Take() {
  CreditSources taken = std::move(totals_);
  totals_ = {};
  return taken;
}

}  // namespace kestar
