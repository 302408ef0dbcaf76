// METEOR: word alignment of a candidate sentence with a reference sentence,
// chunks and markup, and the score from summed figures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/Scores.h"
#include "engine/BLEUMod2.h"
#include "engine/Sentence.h"

namespace kestar {

namespace {

// No alignment; farther from any position than two real positions can be.
constexpr int64_t kNone = -1'000'000'000'000LL;

int64_t Distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// The reference word points back to the candidate word (i or j) whose
// neighbours continue a run; `back` is indexed by the shared position a.
// Pairs i < j with the same forward value are visited in the order of a
// plain double loop over i and j, but only those pairs: the words are
// grouped by forward value first (counted and placed, each group ascending).
void ResolveConflicts(const std::vector<int64_t>& forward, std::vector<int64_t>& back) {
  const size_t count = forward.size();
  const auto last = static_cast<int64_t>(back.size()) - 1;
  // begin[a]: where the positions pointing to a start in order.
  // On a long line these outgrow the caches: the places of a position
  // kAhead on are asked for first.
  constexpr size_t kAhead = 16;
  const auto ask = [&](const std::vector<uint32_t>& by, size_t i) {
    if (i < count && forward[i] != kNone) __builtin_prefetch(by.data() + forward[i]);
  };
  std::vector<uint32_t> begin(back.size() + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    ask(begin, i + kAhead);
    const int64_t a = forward[i];
    if (a != kNone) ++begin[static_cast<size_t>(a) + 1];
  }
  for (size_t a = 1; a < begin.size(); ++a) begin[a] += begin[a - 1];
  std::vector<uint32_t> order(begin.back());
  std::vector<uint32_t> next(begin.begin(), begin.end() - 1);
  for (size_t i = 0; i < count; ++i) {
    ask(next, i + kAhead);
    const int64_t a = forward[i];
    if (a != kNone) order[next[static_cast<size_t>(a)]++] = static_cast<uint32_t>(i);
  }
  // Walking i ascending meets each group's positions in their order: next[a] is i's place.
  std::copy(begin.begin(), begin.end() - 1, next.begin());
  for (size_t i = 0; i + 1 < count; ++i) {
    ask(next, i + kAhead);
    ask(begin, i + kAhead);
    const int64_t a = forward[i];
    if (a == kNone) continue;
    const auto at = static_cast<size_t>(a);
    const uint32_t end = begin[at + 1];
    for (uint32_t k = ++next[at]; k < end; ++k) {
      const auto j = static_cast<int64_t>(order[k]);
      const auto self = static_cast<int64_t>(i);
      int64_t& target = back[at];
      const int64_t following = back[static_cast<size_t>(std::min(a + 1, last))];
      const int64_t previous = back[static_cast<size_t>(std::max<int64_t>(a - 1, 0))];
      if (target != self && (following == self + 1 || previous == self - 1)) {
        target = self;
      } else if (target != j && (following == j + 1 || previous == j - 1)) {
        target = j;
      }
    }
  }
}

// Brackets every chunk of aligned words; counts matches and chunks.
void Markup(const StringList& words, const std::vector<int64_t>& alignment, std::string* markup, int& matches,
            int& chunks) {
  matches = 0;
  chunks = 0;
  const size_t count = words.size();
  if (count == 0) return;
  auto aligned = [&](size_t i) { return alignment[i] != kNone; };
  auto linked = [&](size_t i) { return alignment[i] != kNone && alignment[i] + 1 == alignment[i + 1]; };
  auto append = [&](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    if (!markup) return;
    markup->append(a);
    markup->append(b);
    markup->append(c);
  };
  bool inChunk = false;
  for (size_t i = 0; i + 1 < count; ++i) {
    const std::string& word = words[i];
    if (inChunk) {
      ++matches;
      append(" ", word);
      if (!linked(i)) {
        append(") ");
        ++chunks;
        inChunk = false;
      }
    } else if (linked(i)) {
      append("(", word);
      ++matches;
      inChunk = true;
    } else if (aligned(i)) {
      append("(", word, ") ");
      ++matches;
      ++chunks;
    } else {
      append(word, " ");
    }
  }
  const std::string& last = words[count - 1];
  if (inChunk) {
    append(" ", last, ")");
    ++matches;
    ++chunks;
  } else if (aligned(count - 1)) {
    append(" (", last, ")");
    ++matches;
    ++chunks;
  } else {
    append(" ", last);
  }
}

// Chunks, matches and markup from the alignment both ways.
void FinishAlignment(const StringList& candidate, const StringList& reference, std::vector<int64_t>& candidateAlignment,
                     std::vector<int64_t>& referenceAlignment, bool withMarkup, int& chunks, int& matches,
                     int& referenceMatches, std::string& candidateMarkup, std::string& referenceMarkup) {
  ResolveConflicts(candidateAlignment, referenceAlignment);
  ResolveConflicts(referenceAlignment, candidateAlignment);
  candidateMarkup.clear();
  referenceMarkup.clear();
  Markup(candidate, candidateAlignment, withMarkup ? &candidateMarkup : nullptr, matches, chunks);
  referenceMatches = static_cast<int>(
      std::count_if(referenceAlignment.begin(), referenceAlignment.end(), [](int64_t a) { return a != kNone; }));
  if (withMarkup) {
    int ignoredMatches = 0;
    int ignoredChunks = 0;
    Markup(reference, referenceAlignment, &referenceMarkup, ignoredMatches, ignoredChunks);
  }
}

// `matching(i, j)`: candidate word i and reference word j have a word credit
// other than 0. Each word points to the nearest word it matches, the
// earlier one of two equally near.
template <typename Matching>
void Align(const StringList& candidate, const StringList& reference, Matching&& matching, bool withMarkup, int& chunks,
           int& matches, int& referenceMatches, std::string& candidateMarkup, std::string& referenceMarkup) {
  std::vector<int64_t> candidateAlignment(candidate.size(), kNone);
  std::vector<int64_t> referenceAlignment(reference.size(), kNone);
  for (int64_t i = 0; i < static_cast<int64_t>(candidate.size()); ++i) {
    for (int64_t j = 0; j < static_cast<int64_t>(reference.size()); ++j) {
      if (!matching(static_cast<size_t>(i), static_cast<size_t>(j))) continue;
      int64_t& forward = candidateAlignment[static_cast<size_t>(i)];
      if (Distance(i, j) < Distance(forward, i)) forward = j;
      int64_t& back = referenceAlignment[static_cast<size_t>(j)];
      if (Distance(i, j) < Distance(back, j)) back = i;
    }
  }
  FinishAlignment(candidate, reference, candidateAlignment, referenceAlignment, withMarkup, chunks, matches,
                  referenceMatches, candidateMarkup, referenceMarkup);
}

// Positions of each id (ids are dense and not negative), ascending, counted
// and placed: no table of vectors for a line of a million words.
class Positions {
 public:
  explicit Positions(const std::vector<int>& ids) {
    int top = -1;
    for (const int id : ids) top = std::max(top, id);
    begin_.assign(static_cast<size_t>(top) + 2, 0);
    for (const int id : ids) ++begin_[static_cast<size_t>(id) + 1];
    for (size_t k = 1; k < begin_.size(); ++k) {
      if (begin_[k] != 0) present_.push_back(static_cast<int>(k) - 1);
      begin_[k] += begin_[k - 1];
    }
    at_.resize(ids.size());
    std::vector<uint32_t> next(begin_.begin(), begin_.end() - 1);
    for (size_t k = 0; k < ids.size(); ++k) at_[next[static_cast<size_t>(ids[k])]++] = static_cast<int64_t>(k);
  }
  // The ids that occur, ascending.
  const std::vector<int>& ids() const { return present_; }
  bool Has(int id) const {
    const auto k = static_cast<size_t>(id);
    return id >= 0 && k + 1 < begin_.size() && begin_[k + 1] != begin_[k];
  }
  std::span<const int64_t> Of(int id) const {
    if (!Has(id)) return {};
    const auto k = static_cast<size_t>(id);
    return std::span<const int64_t>(at_).subspan(begin_[k], begin_[k + 1] - begin_[k]);
  }

 private:
  std::vector<uint32_t> begin_;  // by id, one more at the end: into at_
  std::vector<int64_t> at_;
  std::vector<int> present_;
};

// Points every position of `from` to the nearest position in `to` (the
// earlier of two equally near) where that is nearer than what it has. Both
// ascend: each search starts where the last one ended and gallops, so a
// call costs about the shorter side times the log of the gaps.
void PointToNearest(std::span<const int64_t> from, std::span<const int64_t> to, std::vector<int64_t>& alignment) {
  size_t at = 0;  // the first place of `to` whose position is not below the last i
  // A frequent word's positions spread over a long line: their alignment
  // places are asked for a few positions ahead.
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < std::min(kAhead, from.size()); ++k) __builtin_prefetch(alignment.data() + from[k]);
  for (size_t k = 0; k < from.size(); ++k) {
    if (k + kAhead < from.size()) __builtin_prefetch(alignment.data() + from[k + kAhead]);
    const int64_t i = from[k];
    if (at < to.size() && to[at] < i) {
      size_t low = at;  // to[low] < i
      size_t step = 1;
      size_t high = low + step;
      while (high < to.size() && to[high] < i) {
        low = high;
        step *= 2;
        high = low + step;
      }
      high = std::min(high, to.size());
      at = static_cast<size_t>(std::lower_bound(to.begin() + static_cast<std::ptrdiff_t>(low) + 1,
                                                to.begin() + static_cast<std::ptrdiff_t>(high), i) -
                               to.begin());
    }
    int64_t& current = alignment[static_cast<size_t>(i)];
    const auto consider = [&](int64_t j) {
      const int64_t d = Distance(i, j);
      const int64_t best = Distance(current, i);
      if (d < best || (d == best && j < current)) current = j;
    };
    if (at < to.size()) consider(to[at]);
    if (at > 0) consider(to[at - 1]);
  }
}

}  // namespace

int TBLEUMod2::MeteorAlign(std::string_view candidateSentence, std::string_view referenceSentence,
                           std::string& candidateMarkup, std::string& referenceMarkup, int& matchCount,
                           int& candidateWordCount, int& referenceWordCount, int* referenceMatchCount) const {
  StringList candidate;
  StringList reference;
  Tokenize(candidateSentence, candidate, !params_.usePunctuation);
  Tokenize(referenceSentence, reference, !params_.usePunctuation);
  std::string rules;
  int chunks = 0;
  int referenceMatches = 0;
  Align(
      candidate, reference, [&](size_t i, size_t j) { return WordScore(candidate[i], reference[j], rules) != 0; }, true,
      chunks, matchCount, referenceMatches, candidateMarkup, referenceMarkup);
  candidateWordCount = static_cast<int>(candidate.size());
  referenceWordCount = static_cast<int>(reference.size());
  if (referenceMatchCount) *referenceMatchCount = referenceMatches;
  return chunks;
}

// A line without words aligns nothing: its words enter the totals, no matches.
// Short sentences compare every pair of words; long ones compare only words
// that can match (the same word, or roots the scheme relates), found through
// an index, so that the cost grows with the related pairs.
TBLEUMod2::Alignment TBLEUMod2::AlignWithReference(size_t j, bool withMarkup) {
  Sentence& s = *sentence_;
  FindReferenceTokens();
  const StringList& reference = s.referenceTokens[j];
  const std::vector<int>& referenceIds = s.referenceTokenIds[j];
  Alignment alignment;
  const std::vector<int>& candidateIds = s.candidateTokenIds;
  alignment.candidateWords = static_cast<int>(s.candidateTokens.size());
  alignment.referenceWords = static_cast<int>(reference.size());
  if (candidateIds.size() * referenceIds.size() <= plainAlignmentPairs) {
    Align(
        s.candidateTokens, reference,
        [&](size_t i, size_t k) { return CachedWordCredit(candidateIds[i], referenceIds[k]) != 0; }, withMarkup,
        alignment.chunks, alignment.matches, alignment.referenceMatches, alignment.candidateMarkup,
        alignment.referenceMarkup);
    return alignment;
  }
  std::vector<int64_t> candidateAlignment(candidateIds.size(), kNone);
  std::vector<int64_t> referenceAlignment(referenceIds.size(), kNone);
  if (params_.matchType == kOnlyRootMatch) {
    // Two words match exactly when their roots relate (suffixes are ignored):
    // each word points to the nearest word of a related root, so the work
    // grows with the positions and the related roots, not the word pairs.
    const auto rootsOf = [&](const std::vector<int>& ids) {
      std::vector<int> roots(ids.size());
      for (size_t k = 0; k < ids.size(); ++k) roots[k] = s.words[static_cast<size_t>(ids[k])].rootId;
      return roots;
    };
    const Positions candidateByRoot(rootsOf(candidateIds));
    const Positions referenceByRoot(rootsOf(referenceIds));
    for (const int a : candidateByRoot.ids()) {
      const std::span<const int64_t> from = candidateByRoot.Of(a);
      for (const int b : RelatedReferenceRoots(a)) {
        if (!referenceByRoot.Has(b)) continue;
        PointToNearest(from, referenceByRoot.Of(b), candidateAlignment);
        PointToNearest(referenceByRoot.Of(b), from, referenceAlignment);
      }
    }
    FinishAlignment(s.candidateTokens, reference, candidateAlignment, referenceAlignment, withMarkup, alignment.chunks,
                    alignment.matches, alignment.referenceMatches, alignment.candidateMarkup,
                    alignment.referenceMarkup);
    return alignment;
  }
  const Positions candidatePositions(candidateIds);
  const Positions referencePositions(referenceIds);
  const bool byRoot = params_.matchType == kFineGrainedMatch;
  // Reference words by root (ascending: the ids come so), where words are compared.
  std::unordered_map<int, std::vector<int>> wordsByRoot;
  if (byRoot && !s.shareSuffixes) {
    for (const int word : referencePositions.ids())
      wordsByRoot[s.words[static_cast<size_t>(word)].rootId].push_back(word);
  }
  std::vector<std::pair<int, int>> pairs;  // (reference word, candidate word) with a credit
  for (const int a : candidatePositions.ids()) {
    const std::span<const int64_t> from = candidatePositions.Of(a);
    const auto align = [&](int b) {
      PointToNearest(from, referencePositions.Of(b), candidateAlignment);
      pairs.emplace_back(b, a);
    };
    const auto tryWord = [&](int b) {
      if (CachedWordCredit(a, b) != 0) align(b);
    };
    if (!byRoot) {
      // Only identical words match.
      if (referencePositions.Has(a)) tryWord(a);
      continue;
    }
    if (s.shareSuffixes) {
      // Every word of the list has a credit other than 0.
      for (const int b : MatchingReferenceWords(a)) {
        if (referencePositions.Has(b)) align(b);
      }
      continue;
    }
    for (const int root : RelatedReferenceRoots(s.words[static_cast<size_t>(a)].rootId)) {
      const auto found = wordsByRoot.find(root);
      if (found == wordsByRoot.end()) continue;
      for (const int b : found->second) tryWord(b);
    }
  }
  for (const auto& [b, a] : pairs) {
    PointToNearest(referencePositions.Of(b), candidatePositions.Of(a), referenceAlignment);
  }
  FinishAlignment(s.candidateTokens, reference, candidateAlignment, referenceAlignment, withMarkup, alignment.chunks,
                  alignment.matches, alignment.referenceMatches, alignment.candidateMarkup, alignment.referenceMarkup);
  return alignment;
}

const std::vector<int>& TBLEUMod2::RelatedReferenceRoots(int candidateRoot) {
  Sentence& s = *sentence_;
  auto& [rootsSeen, related] = s.relatedRoots[candidateRoot];
  // Made again when roots were added since (words of n-gram keys).
  if (rootsSeen == s.roots.size() && !related.empty()) return related;
  related.clear();
  rootsSeen = s.roots.size();
  if (!params_.useSynonyms) {
    related.push_back(candidateRoot);
    return related;
  }
  // Every distinct root of the sentence once: the relation depends on the roots only.
  const std::string_view c = s.roots[static_cast<size_t>(candidateRoot)];
  for (size_t root = 0; root < s.roots.size(); ++root) {
    if (RootScore(c, s.roots[root]) > 0) related.push_back(static_cast<int>(root));
  }
  return related;
}

double TBLEUMod2::MeteorScore(int64_t matchCount, int64_t referenceMatchCount, int64_t candidateWordCount,
                              int64_t referenceWordCount, int64_t chunks) const {
  return kestar::MeteorScore(static_cast<double>(matchCount), static_cast<double>(referenceMatchCount),
                             static_cast<double>(candidateWordCount), static_cast<double>(referenceWordCount),
                             static_cast<double>(chunks), params_.meteorAlpha, params_.meteorBeta, params_.meteorGamma);
}

}  // namespace kestar
