#include "report/ReportCollector.h"

#include <algorithm>
#include <cmath>

#include "core/NLPLib.h"
#include "core/NgramIds.h"
#include "platform/Encoding.h"
#include "platform/NumberFormat.h"
#include "report/ReportTokens.h"

namespace kestar {

namespace {

constexpr std::string_view kSeparator = "\xC2\xAB\xC2\xBB";  // «» in UTF-8

// The rules of each word: "/a/b/" gives "a", "b".
std::vector<std::string_view> WordRules(std::string_view rules) {
  std::vector<std::string_view> parts;
  if (rules.size() < 2 || rules.front() != '/') return parts;
  size_t start = 1;
  for (size_t slash = rules.find('/', start); slash != std::string_view::npos; slash = rules.find('/', start)) {
    parts.push_back(rules.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Product of the penalties of the pairs named in one word's rules, "(m1«»m2)(m3«»m4)".
double PairProduct(std::string_view wordRules, const std::vector<FeasiblePair>& pairs) {
  double product = 1;
  size_t at = 0;
  while ((at = wordRules.find('(', at)) != std::string_view::npos) {
    const size_t separator = wordRules.find(kSeparator, at);
    if (separator == std::string_view::npos) break;
    const size_t close = wordRules.find(')', separator + kSeparator.size());
    if (close == std::string_view::npos) break;
    const std::string_view m1 = wordRules.substr(at + 1, separator - at - 1);
    const std::string_view m2 = wordRules.substr(separator + kSeparator.size(), close - separator - kSeparator.size());
    for (const FeasiblePair& pair : pairs) {
      if (pair.pair1 == m1 && pair.pair2 == m2) {
        product *= pair.penalty;
        break;
      }
    }
    at = close + 1;
  }
  return product;
}

void AppendNumber(std::string& out, double value) { out += ShortestNumber(RoundedToDecimals(value, 4)); }

}  // namespace

std::string WordCredits(std::string_view candidateNgram, std::string_view referenceNgram, std::string_view rules,
                        double credit, const ScorerParams& params) {
  const std::vector<std::string_view> candidate = NgramWordsOf(candidateNgram);
  const std::vector<std::string_view> reference = NgramWordsOf(referenceNgram);
  const std::vector<std::string_view> perWord = WordRules(rules);
  const size_t n = candidate.size();
  if (n == 0 || reference.size() != n) return {};

  // Relations a root pair may stand in, with the credit each gives.
  std::vector<int> relations;  // 0 synonym, 1..3 hypernym level
  if (params.useSynonyms) {
    for (int r = 0; r < 4; ++r) {
      if (params.relationPenalty[static_cast<size_t>(r)] > 0) relations.push_back(r);
    }
  }
  std::vector<double> pairCredit(n, 1);
  std::vector<size_t> related;  // words whose roots differ
  for (size_t k = 0; k < n; ++k) {
    if (k < perWord.size()) pairCredit[k] = PairProduct(perWord[k], params.feasiblePairs);
    if (candidate[k] != reference[k] && RootOf(candidate[k]) != RootOf(reference[k])) related.push_back(k);
  }

  // Every assignment of relations to the related words whose harmonic mean
  // gives the credit; at most 4^5 of them.
  std::vector<std::vector<bool>> fits(related.size(), std::vector<bool>(4, false));
  bool anyFit = false;
  if (!related.empty() && !relations.empty()) {
    std::vector<size_t> choice(related.size(), 0);
    for (;;) {
      double inverseSum = 0;
      size_t r = 0;
      for (size_t k = 0; k < n; ++k) {
        double word = pairCredit[k];
        if (r < related.size() && related[r] == k) {
          word *= params.relationPenalty[static_cast<size_t>(relations[choice[r]])];
          ++r;
        }
        inverseSum += 1 / word;
      }
      const double mean = static_cast<double>(n) / inverseSum;
      if (std::fabs(mean - credit) <= 1e-9 * std::max(1.0, credit)) {
        anyFit = true;
        for (size_t i = 0; i < related.size(); ++i) fits[i][static_cast<size_t>(relations[choice[i]])] = true;
      }
      size_t i = 0;
      while (i < choice.size() && ++choice[i] == relations.size()) choice[i++] = 0;
      if (i == choice.size()) break;
    }
  }

  std::string out = "/";
  size_t r = 0;
  for (size_t k = 0; k < n; ++k) {
    double word = pairCredit[k];
    if (r < related.size() && related[r] == k) {
      std::string names;
      double rootCredit = -1;
      if (anyFit) {
        for (int rel = 0; rel < 4; ++rel) {
          if (!fits[r][static_cast<size_t>(rel)]) continue;
          if (!names.empty()) names += '|';
          names += rel == 0 ? std::string("s") : "h" + std::to_string(rel);
          rootCredit = rootCredit < 0 || params.relationPenalty[static_cast<size_t>(rel)] == rootCredit
                           ? params.relationPenalty[static_cast<size_t>(rel)]
                           : -2;  // the candidates disagree on the credit
        }
      }
      out += names.empty() ? std::string("?") : names;
      out += ',';
      if (rootCredit >= 0) AppendNumber(out, word * rootCredit);
      ++r;
    } else {
      out += ',';
      AppendNumber(out, word);
    }
    out += '/';
  }
  return out;
}

ReportCollector::ReportCollector(ScorerParams params, std::string codeSet)
    : params_(std::move(params)), codeSet_(std::move(codeSet)) {
  passThrough_ = IsPassThroughCodeSet(codeSet_);
}

std::string ReportCollector::Utf8(std::string_view text) const {
  return passThrough_ ? std::string(text) : ToUtf8(text, codeSet_);
}

int32_t ReportCollector::Intern(std::string_view text) {
  if (!passThrough_) return InternUtf8(Utf8(text));
  // Most texts were met before: look them up without making a string.
  return InternView(text);
}

int32_t ReportCollector::InternUtf8(std::string utf8) { return InternView(utf8, &utf8); }

int32_t ReportCollector::InternView(std::string_view text, std::string* owned) {
  const uint64_t hash = HashBytes(text);
  size_t place = 0;
  const int found = index_.Find(
      hash, [this, text](int id) { return record_.strings[static_cast<size_t>(id)] == text; }, &place);
  if (found >= 0) return found;
  const auto id = static_cast<int32_t>(record_.strings.size());
  record_.strings.push_back(owned ? std::move(*owned) : std::string(text));
  index_.InsertAt(place, hash, id, record_.strings.size());
  return id;
}

void ReportCollector::UseTexts(std::span<const std::string_view> candidates,
                               std::vector<std::span<const std::string_view>> references) {
  candidateTexts_ = candidates;
  referenceTexts_ = std::move(references);
  texts_ = passThrough_;
}

std::unique_ptr<SplittableCreditObserver> ReportCollector::NewPart() const {
  auto part = std::make_unique<ReportCollector>(params_, codeSet_);
  part->part_ = true;
  part->candidateTexts_ = candidateTexts_;
  part->referenceTexts_ = referenceTexts_;
  part->texts_ = texts_;
  return part;
}

void ReportCollector::Absorb(SplittableCreditObserver& observer) {
  auto& part = static_cast<ReportCollector&>(observer);
  std::vector<int32_t> ids(part.record_.strings.size());
  for (size_t k = 0; k < ids.size(); ++k) {
    std::string& text = part.record_.strings[k];
    ids[k] = InternView(text, &text);
  }
  const auto remap = [&ids](int32_t& id) {
    if (id >= 0) id = ids[static_cast<size_t>(id)];
  };
  const auto first = static_cast<size_t>(part.firstSentence_ - firstSentence_);
  if (record_.sentences.size() < first + part.record_.sentences.size()) {
    record_.sentences.resize(first + part.record_.sentences.size());
  }
  for (size_t k = 0; k < part.record_.sentences.size(); ++k) {
    CollectedSentence& sentence = part.record_.sentences[k];
    for (CollectedCredit& credit : sentence.credits) {
      remap(credit.candidate);
      remap(credit.reference);
      remap(credit.rules);
      remap(credit.words);
    }
    record_.sentences[first + k] = std::move(sentence);
  }
  part.record_ = SystemCredits{};
}

void ReportCollector::SentenceStart(int sentence, const SentenceAlignment& alignment) {
  Flush();
  if (part_ && record_.sentences.empty() && sentence >= 1) firstSentence_ = sentence;
  if (sentence < firstSentence_) {
    current_ = nullptr;
    return;
  }
  const auto index = static_cast<size_t>(sentence - firstSentence_);
  if (record_.sentences.size() <= index) record_.sentences.resize(index + 1);
  current_ = &record_.sentences[index];
  currentSentence_ = sentence;
  *current_ = CollectedSentence{};
  current_->seen = true;
  current_->chunks = alignment.chunks;
  current_->matches = alignment.matches;
  current_->candidateMarkup = Utf8(alignment.candidateMarkup);
  current_->referenceMarkup = Utf8(alignment.referenceMarkup);
}

void ReportCollector::OrderStart(int) {}
void ReportCollector::OrderEnd(int) {}

void ReportCollector::Credit(const CreditEvent& event) {
  if (!current_) return;
  PendingCredit pending;
  CollectedCredit& credit = pending.credit;
  credit.order = static_cast<uint8_t>(event.order);
  credit.kind = event.kind;
  credit.credit = event.credit;
  credit.distance = static_cast<int16_t>(std::clamp(event.distance, -1, 32767));
  const auto keep = [this](std::string_view text, uint32_t& at, uint32_t& size) {
    at = static_cast<uint32_t>(pendingText_.size());
    size = static_cast<uint32_t>(text.size());
    pendingText_.append(text);
  };
  keep(event.candidate, pending.candidate, pending.candidateSize);
  pending.hasReference = !event.reference.empty();
  keep(event.reference, pending.reference, pending.referenceSize);
  if (event.kind == CreditKind::kPartial) keep(event.rules, pending.rules, pending.rulesSize);
  pending_.push_back(pending);
}

void ReportCollector::SentenceEnd(int) {
  Flush();
  current_ = nullptr;
}

void ReportCollector::Flush() {
  if (!current_) return;
  CollectedSentence& sentence = *current_;
  const auto index = static_cast<size_t>(currentSentence_ - 1);
  const bool known = texts_ && currentSentence_ >= 1 && index < candidateTexts_.size() &&
                     std::all_of(referenceTexts_.begin(), referenceTexts_.end(),
                                 [index](const auto& lines) { return index < lines.size(); });
  // Which orders the texts explain: their events are exactly the derived credits.
  std::vector<bool>& derived = derivedScratch_;
  derived.assign(pending_.size(), false);
  if (known) {
    const std::string_view candidateText = candidateTexts_[index];
    bool valid = IsValidUtf8(candidateText);
    Tokens& candidate = candidateTokens_;
    ScoredTokens(candidateText, params_.usePunctuation, candidate);
    std::vector<Tokens>& references = referenceTokens_;
    references.resize(referenceTexts_.size());
    for (size_t j = 0; j < referenceTexts_.size(); ++j) {
      valid = valid && IsValidUtf8(referenceTexts_[j][index]);
      ScoredTokens(referenceTexts_[j][index], params_.usePunctuation, references[j]);
    }
    if (valid) {
      sentence.markupStates = true;
      sentence.candidateMarkup = MarkupStates(candidate, sentence.candidateMarkup);
      sentence.referenceMarkup =
          MarkupStates(references.empty() ? Tokens() : references.front(), sentence.referenceMarkup);
      DerivedSentence& derivation = derivation_;
      derivation.Reset(candidate, references);
      size_t next = 0;
      for (int n = 1; n <= params_.maxN && n <= 16; ++n) {
        const size_t first = next;
        bool plain = true;
        for (; next < pending_.size() && pending_[next].credit.order == n; ++next) {
          const PendingCredit& p = pending_[next];
          const CreditKind kind = p.credit.kind;
          // A full match names its own text as the reference n-gram.
          const bool ownReference =
              !p.hasReference || (kind == CreditKind::kFull &&
                                  Pending(p.reference, p.referenceSize) == Pending(p.candidate, p.candidateSize));
          plain = plain && (kind == CreditKind::kFull || kind == CreditKind::kNoMatch) && ownReference &&
                  p.credit.distance < 0;
        }
        if (!plain) continue;
        const std::vector<DerivedCredit>& credits = derivation.Order(n);
        bool same = credits.size() == next - first;
        for (size_t k = 0; same && k < credits.size(); ++k) {
          const PendingCredit& p = pending_[first + k];
          const DerivedCredit& d = credits[k];
          same = NgramIs(candidate, d.start, n, Pending(p.candidate, p.candidateSize)) &&
                 (p.credit.kind == CreditKind::kFull ? d.credit > 0 && p.credit.credit == d.credit
                                                     : d.credit == 0 && p.credit.credit == 0);
        }
        if (!same) continue;
        sentence.derived = static_cast<uint16_t>(sentence.derived | (1u << (n - 1)));
        for (size_t k = first; k < next; ++k) derived[k] = true;
      }
      // Events out of order or beyond the orders: keep them all.
      if (next < pending_.size()) {
        sentence.derived = 0;
        derived.assign(pending_.size(), false);
      }
    }
  }
  for (size_t k = 0; k < pending_.size(); ++k) {
    if (derived[k]) continue;
    const PendingCredit& p = pending_[k];
    CollectedCredit credit = p.credit;
    credit.candidate = Intern(Pending(p.candidate, p.candidateSize));
    if (p.hasReference) credit.reference = Intern(Pending(p.reference, p.referenceSize));
    if (credit.kind == CreditKind::kPartial) {
      credit.rules = Intern(Pending(p.rules, p.rulesSize));
      const std::string& candidateText = record_.strings[static_cast<size_t>(credit.candidate)];
      static const std::string kNone;
      const std::string& reference =
          credit.reference < 0 ? kNone : record_.strings[static_cast<size_t>(credit.reference)];
      const std::string& rules = record_.strings[static_cast<size_t>(credit.rules)];
      // The strings are only read here; interning the words may add to them afterwards.
      std::string words = WordCredits(candidateText, reference, rules, credit.credit, params_);
      credit.words = InternUtf8(std::move(words));
    }
    sentence.credits.push_back(credit);
  }
  pending_.clear();
  pendingText_.clear();
}

SystemCredits ReportCollector::Take() {
  Flush();
  SystemCredits taken = std::move(record_);
  record_ = SystemCredits{};
  index_ = SlotIndex();
  current_ = nullptr;
  return taken;
}

}  // namespace kestar
