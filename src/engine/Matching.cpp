// Word and n-gram credit under the three match schemes.
#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "engine/BLEUMod2.h"
#include "engine/MathLib.h"
#include "engine/Sentence.h"

namespace kestar {

namespace {

// Where `text` first occurs in `in` from `start` on, or npos. The texts are
// a few morphemes long: a loop of its own beats the library's calls.
size_t FindFrom(std::string_view text, std::string_view in, size_t start) {
  const size_t m = text.size();
  if (m == 0 || m > in.size()) return std::string_view::npos;
  const char first = text[0];
  const size_t last = in.size() - m;
  for (size_t at = start; at <= last; ++at) {
    if (in[at] != first) continue;
    size_t k = 1;
    while (k < m && in[at + k] == text[k]) ++k;
    if (k == m) return at;
  }
  return std::string_view::npos;
}

// Plain substring search; an empty text occurs nowhere.
bool Occurs(std::string_view text, std::string_view in) { return FindFrom(text, in, 0) != std::string_view::npos; }

// Every non-overlapping occurrence of `from`, left to right, replaced by `to`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t at = FindFrom(from, text, 0);
  if (at == std::string_view::npos) return;
  // Kept between calls, so that a replacement allocates nothing once warm.
  thread_local std::string result;
  result.clear();
  size_t start = 0;
  for (; at != std::string_view::npos; at = FindFrom(from, text, start)) {
    result.append(text, start, at - start);
    result += to;
    start = at + from.size();
  }
  result.append(text, start, std::string::npos);
  text.swap(result);
}

// The word between the start and end marks: "^" + word + "$".
std::string Marked(std::string_view word) {
  std::string marked;
  marked.reserve(word.size() + 2);
  marked += '^';
  marked += word;
  marked += '$';
  return marked;
}

// A bit per pair of neighbouring bytes of the text: a text occurs in
// another only if its bits are among the other's.
uint64_t BytePairBits(std::string_view text) {
  uint64_t bits = 0;
  for (size_t k = 1; k < text.size(); ++k) {
    const uint32_t pair =
        static_cast<uint32_t>(static_cast<unsigned char>(text[k - 1])) << 8 | static_cast<unsigned char>(text[k]);
    bits |= uint64_t{1} << ((pair * 0x9E3779B1u) >> 26);
  }
  return bits;
}

}  // namespace

const char* const TBLEUMod2::kRulesSeparatorUtf8 = "\xC2\xAB\xC2\xBB";  // «»

bool TBLEUMod2::RootsEqual(std::string_view word1, std::string_view word2) const {
  return RootOf(word1) == RootOf(word2);
}

double TBLEUMod2::RootScore(std::string_view candidateWord, std::string_view referenceWord) const {
  if (RootsEqual(candidateWord, referenceWord)) return 1;
  if (!params_.useSynonyms) return 0;
  const std::string_view c = RootOf(candidateWord);
  const std::string_view r = RootOf(referenceWord);
  const std::array<double, 4>& penalty = params_.relationPenalty;
  if (OnIsSynonym && penalty[0] > 0 && OnIsSynonym(c, r)) return penalty[0];
  if (OnHypernymLevel && (penalty[1] > 0 || penalty[2] > 0 || penalty[3] > 0)) {
    const int level = OnHypernymLevel(c, r);
    if (level >= 1 && level <= 3) return penalty[static_cast<size_t>(level)];
  }
  return 0;
}

bool TBLEUMod2::PosAllowed(std::string_view pos, std::string_view constraints) {
  if (pos.empty() || constraints.empty() || pos == constraints) return true;
  const std::string posList = std::string(pos) + "/";
  const std::string names = std::string(constraints) + "/";
  size_t start = 0;
  for (size_t slash = names.find('/'); slash != std::string::npos; slash = names.find('/', start)) {
    const std::string_view name = std::string_view(names).substr(start, slash - start);
    if (!name.empty() && posList.find(std::string(name) + "/") != std::string::npos) return true;
    start = slash + 1;
  }
  return false;
}

namespace {

// One step of the suffix comparison: applies `pair` to the two texts when it
// can; returns whether it did.
bool ApplyPair(const FeasiblePair& pair, std::string& t1, std::string& t2) {
  const std::string& m1 = pair.pair1;
  const std::string& m2 = pair.pair2;
  const bool toMark = m2 == "$" || m2 == "^";
  if (Occurs(m1, t1)) {
    if (toMark) {
      ReplaceAll(t1, m1, m2);
      return true;
    }
    if (Occurs(m2, t2)) {
      ReplaceAll(t1, m1, "");
      ReplaceAll(t2, m2, "");
      return true;
    }
  }
  if (Occurs(m1, t2)) {
    if (toMark) {
      ReplaceAll(t2, m1, m2);
      return true;
    }
    if (Occurs(m2, t1)) {
      ReplaceAll(t1, m2, "");
      ReplaceAll(t2, m1, "");
      return true;
    }
  }
  return false;
}

}  // namespace

const PairIndex& TBLEUMod2::Pairs() const {
  if (!pairIndex_) pairIndex_ = std::make_shared<const PairIndex>(params_.feasiblePairs);
  return *pairIndex_;
}

double TBLEUMod2::SuffixScore(std::string_view candidateWord, std::string_view referenceWord,
                              std::string& rules) const {
  if (candidateWord == referenceWord) return 1;
  std::string pos = OnGetPOS ? OnGetPOS(RootOf(candidateWord)) : std::string();
  if (pos.empty() && OnGetWordPOS) pos = OnGetWordPOS(candidateWord);
  return SuffixScoreWithPos(candidateWord, referenceWord, pos, rules);
}

double TBLEUMod2::SuffixScoreWithPos(std::string_view candidateWord, std::string_view referenceWord,
                                     std::string_view pos, std::string& rules) const {
  if (candidateWord == referenceWord) return 1;
  std::string t1 = Marked(candidateWord);
  std::string t2 = Marked(referenceWord);
  rules.clear();
  double product = 1;
  const std::vector<FeasiblePair>& pairs = params_.feasiblePairs;
  // Whether the pair was used and the texts are now equal.
  const auto use = [&](const FeasiblePair& pair) {
    if (!PosAllowed(pos, pair.appliesToPOS) || !ApplyPair(pair, t1, t2)) return false;
    product *= pair.penalty;
    rules += "(" + pair.pair1 + rulesSeparator_ + pair.pair2 + ")";
    return true;
  };
  if (pairs.size() < plainPairScan) {
    for (const FeasiblePair& pair : pairs) {
      if (use(pair) && t1 == t2) return product;
    }
    return 0;
  }
  // Only the pairs that can apply to the texts as they are, in table order;
  // a used pair changes the texts, so the rest are looked up again.
  const PairIndex& index = Pairs();
  std::vector<uint32_t>& candidates = pairCandidates_;
  index.Candidates(t1, t2, 0, pairScratch_, candidates);
  size_t k = 0;
  while (k < candidates.size()) {
    const uint32_t i = candidates[k++];
    if (!use(pairs[i])) continue;
    if (t1 == t2) return product;
    index.Candidates(t1, t2, i + 1, pairScratch_, candidates);
    k = 0;
  }
  return 0;
}

// SuffixScoreWithPos of two shared suffixes, the pairs in table order: while
// a text is as it began, whether a side occurs in it is read from bits found
// once per suffix (two per pair), and the pairs the part of speech rules out
// are known once per part of speech.
double TBLEUMod2::SharedSuffixScore(int candidateSuffix, int referenceSuffix, int pos, std::string* rules) const {
  Sentence& s = *sentence_;
  if (candidateSuffix == referenceSuffix) return 1;
  const std::vector<FeasiblePair>& pairs = params_.feasiblePairs;
  // Sized once, before either reference below is taken.
  if (s.suffixSides.size() < s.suffixTexts.size()) s.suffixSides.resize(s.suffixTexts.size());
  const auto sidesOf = [&](int suffix) -> const std::vector<uint64_t>& {
    std::vector<uint64_t>& bits = s.suffixSides[static_cast<size_t>(suffix)];
    if (bits.empty()) {
      const std::string text = Marked(s.suffixTexts[static_cast<size_t>(suffix)]);
      bits.assign(pairs.size() / 32 + 1, 0);
      for (size_t k = 0; k < pairs.size(); ++k) {
        if (Occurs(pairs[k].pair1, text)) bits[k / 32] |= uint64_t{1} << (2 * (k % 32));
        if (Occurs(pairs[k].pair2, text)) bits[k / 32] |= uint64_t{2} << (2 * (k % 32));
      }
    }
    return bits;
  };
  const size_t words = pairs.size() / 32 + 1;
  if (s.posAllowed.size() <= static_cast<size_t>(pos)) {
    s.posAllowed.resize(s.posTexts.size());
    s.posAllowedBits.resize(s.posTexts.size());
  }
  std::vector<char>& allowed = s.posAllowed[static_cast<size_t>(pos)];
  std::vector<uint64_t>& allowedBits = s.posAllowedBits[static_cast<size_t>(pos)];
  if (allowed.empty()) {
    allowed.assign(pairs.size() + 1, 0);
    allowedBits.assign(words, 0);
    for (size_t k = 0; k < pairs.size(); ++k) {
      allowed[k] = PosAllowed(s.posTexts[static_cast<size_t>(pos)], pairs[k].appliesToPOS) ? 1 : 0;
      if (allowed[k]) allowedBits[k / 32] |= uint64_t{1} << (2 * (k % 32));
    }
  }
  if (s.pairSideBits.empty()) {
    s.pairMarkBits.assign(words, 0);
    for (size_t k = 0; k < pairs.size(); ++k) {
      const FeasiblePair& pair = pairs[k];
      s.pairSideBits.emplace_back(BytePairBits(pair.pair1), BytePairBits(pair.pair2));
      if (pair.pair2 == "$" || pair.pair2 == "^") s.pairMarkBits[k / 32] |= uint64_t{1} << (2 * (k % 32));
    }
  }
  const std::vector<uint64_t>& bits1 = sidesOf(candidateSuffix);
  const std::vector<uint64_t>& bits2 = sidesOf(referenceSuffix);
  // The texts, written out when a pair first applies (until then the bits say all).
  std::string& t1 = s.compareTexts[0];
  std::string& t2 = s.compareTexts[1];
  bool written = false;
  const auto write = [&] {
    if (written) return;
    for (int side = 0; side < 2; ++side) {
      std::string& t = s.compareTexts[side];
      t.assign(1, '^');
      t += s.suffixTexts[static_cast<size_t>(side == 0 ? candidateSuffix : referenceSuffix)];
      t += '$';
    }
    written = true;
  };
  bool changed1 = false;
  bool changed2 = false;
  uint64_t textBits1 = 0;  // BytePairBits of a changed text
  uint64_t textBits2 = 0;
  if (rules) rules->clear();
  double product = 1;
  // While both texts are as they began, a pair applies only where the bits
  // say so (side one in a text and, unless it marks, side two in the
  // other): the first such pair is where the comparison starts.
  size_t start = pairs.size();
  constexpr uint64_t kEven = 0x5555555555555555ULL;
  for (size_t w = 0; w < words; ++w) {
    const uint64_t a1 = bits1[w] & kEven;
    const uint64_t b1 = bits1[w] >> 1 & kEven;
    const uint64_t a2 = bits2[w] & kEven;
    const uint64_t b2 = bits2[w] >> 1 & kEven;
    const uint64_t mark = s.pairMarkBits[w];
    const uint64_t applies = ((a1 & (mark | b2)) | (a2 & (mark | b1))) & allowedBits[w];
    if (applies != 0) {
      start = w * 32 + static_cast<size_t>(__builtin_ctzll(applies)) / 2;
      break;
    }
  }
  for (size_t k = start; k < pairs.size(); ++k) {
    if (!allowed[k]) continue;
    const FeasiblePair& pair = pairs[k];
    const std::string& m1 = pair.pair1;
    const std::string& m2 = pair.pair2;
    const int shift = static_cast<int>(2 * (k % 32));
    // Whether side `second` of the pair occurs in text one (first) or two.
    const auto occurs = [&](bool second, bool first) {
      if (first ? !changed1 : !changed2) {
        const std::vector<uint64_t>& bits = first ? bits1 : bits2;
        return (bits[k / 32] >> (shift + (second ? 1 : 0)) & 1) != 0;
      }
      const uint64_t sideBits = second ? s.pairSideBits[k].second : s.pairSideBits[k].first;
      if ((sideBits & ~(first ? textBits1 : textBits2)) != 0) return false;
      return Occurs(second ? m2 : m1, first ? t1 : t2);
    };
    // As ApplyPair.
    bool used = false;
    if (occurs(false, true)) {
      const bool toMark = m2 == "$" || m2 == "^";
      write();
      if (toMark) {
        ReplaceAll(t1, m1, m2);
        changed1 = used = true;
      } else if (occurs(true, false)) {
        ReplaceAll(t1, m1, "");
        ReplaceAll(t2, m2, "");
        changed1 = changed2 = used = true;
      }
    }
    if (!used && occurs(false, false)) {
      const bool toMark = m2 == "$" || m2 == "^";
      write();
      if (toMark) {
        ReplaceAll(t2, m1, m2);
        changed2 = used = true;
      } else if (occurs(true, true)) {
        ReplaceAll(t1, m2, "");
        ReplaceAll(t2, m1, "");
        changed1 = changed2 = used = true;
      }
    }
    if (!used) continue;
    if (changed1) textBits1 = BytePairBits(t1);
    if (changed2) textBits2 = BytePairBits(t2);
    product *= pair.penalty;
    if (rules) *rules += "(" + pair.pair1 + rulesSeparator_ + pair.pair2 + ")";
    if (t1 == t2) return product;
  }
  return 0;
}

bool TBLEUMod2::PairsStayOutsideRoots(const std::vector<FeasiblePair>& pairs) {
  // A side that starts with "+", or is a lone mark, or a mark followed by a
  // mark or "+", can neither start inside a root (which holds no "+", "^" or
  // "$") nor run into one from the mark before it.
  const auto outside = [](std::string_view text) {
    if (text.empty() || text[0] == '+') return true;
    if (text[0] != '^' && text[0] != '$') return false;
    return text.size() == 1 || text[1] == '+' || text[1] == '^' || text[1] == '$';
  };
  return std::all_of(pairs.begin(), pairs.end(),
                     [&](const FeasiblePair& pair) { return outside(pair.pair1) && outside(pair.pair2); });
}

// Each side of SuffixScore changes its own text only through the pairs: side
// one (the candidate) by removing pair1 (the pair used as it stands) or
// pair2 (used the other way round), or by a mark pair when its pair1 occurs
// in it, which then always applies; side two by removing pair2 or pair1, or
// by a mark pair when its pair1 occurs (applied or not, as the other side
// decides). Both sides use the same two-sided pairs the same way, so when
// the texts become equal, both are in a state (two-sided pairs used, text)
// listed here: two words whose lists share no key never match.
bool TBLEUMod2::SuffixReach(std::string_view word, std::string_view pos, bool referenceSide, size_t limit,
                            std::vector<uint64_t>& keys) const {
  // The states by text: the future of a state depends on its text alone.
  // Each holds, for the ways to it, how many two-sided pairs were used and
  // which two came first; a state's key mixes that with its text.
  struct Group {
    std::string text;
    std::vector<uint64_t> used;
    // Lists put in; one sorted list (a group's as it was) needs no sorting.
    int sources = 0;
  };
  const auto mix = [](uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  };
  constexpr uint64_t kNamedUses = 2;
  constexpr uint64_t kNamedMask = (uint64_t{1} << 56) - 1;
  std::vector<Group> groups{Group{Marked(word), {0}}};
  std::vector<Group> next;
  keys.clear();
  // Keys of the states that end (and at the end, of all): a state that
  // stays lives on unchanged, with the same key.
  const auto emit = [&](const Group& group) {
    const uint64_t text = std::hash<std::string>{}(group.text);
    for (const uint64_t used : group.used) keys.push_back(mix(used ^ text));
  };
  const auto into = [&](std::string_view text) -> Group& {
    for (Group& group : next) {
      if (group.text == text) return group;
    }
    next.push_back(Group{std::string(text), {}});
    return next.back();
  };
  // The group's list as it is, sorted and without repeats.
  const auto keep = [&](Group& to, const Group& from) {
    to.used.insert(to.used.end(), from.used.begin(), from.used.end());
    ++to.sources;
  };
  const std::vector<FeasiblePair>& pairs = params_.feasiblePairs;
  for (size_t k = 0; k < pairs.size(); ++k) {
    const FeasiblePair& pair = pairs[k];
    const std::string& m1 = pair.pair1;
    const std::string& m2 = pair.pair2;
    const bool toMark = m2 == "$" || m2 == "^";
    // A two-sided pair with an empty side never applies.
    if (m1.empty() || (!toMark && m2.empty()) || !PosAllowed(pos, pair.appliesToPOS)) continue;
    // The side's text a use of the pair removes or marks, by way of use:
    // side one removes pair1 when the pair is used as it stands (way 0) and
    // pair2 when used the other way round (way 1); side two the converse.
    const std::string& way0 = toMark || !referenceSide ? m1 : m2;
    const std::string& way1 = referenceSide ? m1 : m2;
    const bool applies = std::any_of(groups.begin(), groups.end(), [&](const Group& group) {
      return Occurs(way0, group.text) || (!toMark && Occurs(way1, group.text));
    });
    if (!applies) continue;
    next.clear();
    for (Group& group : groups) {
      if (toMark) {
        if (!Occurs(m1, group.text)) {
          keep(into(group.text), group);
          continue;
        }
        std::string changed = group.text;
        ReplaceAll(changed, m1, m2);
        // Side one always applies it when it can (the state ends here, its
        // keys stay listed); side two as the other side decides.
        if (!referenceSide) emit(group);
        if (referenceSide) keep(into(group.text), group);
        keep(into(changed), group);
        continue;
      }
      for (int way = 0; way < 2; ++way) {
        const std::string& removed = way == 0 ? way0 : way1;
        if (!Occurs(removed, group.text)) continue;
        std::string changed = group.text;
        ReplaceAll(changed, removed, "");
        // The number of uses in the top byte, a hash of the first kNamedUses below it.
        const uint64_t code = static_cast<uint64_t>(k) * 2 + static_cast<uint64_t>(way) + 1;
        Group& to = into(changed);
        for (const uint64_t used : group.used) {
          const uint64_t uses = used >> 56;
          const uint64_t named = uses < kNamedUses ? mix(used + code) & kNamedMask : used & kNamedMask;
          to.used.push_back(std::min<uint64_t>(uses + 1, 255) << 56 | named);
        }
        to.sources += 2;  // in no order
      }
      keep(into(group.text), group);
    }
    size_t total = 0;
    for (Group& group : next) {
      if (group.sources > 1) {
        std::sort(group.used.begin(), group.used.end());
        group.used.erase(std::unique(group.used.begin(), group.used.end()), group.used.end());
      }
      group.sources = 0;
      total += group.used.size();
    }
    if (total > limit) return false;
    groups.swap(next);
  }
  // The states at the end differ by text or list: only a state that ended
  // before can repeat a key.
  const bool ended = !keys.empty();
  for (const Group& group : groups) emit(group);
  if (ended) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  return true;
}

double TBLEUMod2::WordScore(std::string_view candidateWord, std::string_view referenceWord, std::string& rules) const {
  if (candidateWord == referenceWord) return 1;
  if (params_.matchType != kFineGrainedMatch && params_.matchType != kOnlyRootMatch) return 0;
  const double rootCredit = RootScore(candidateWord, referenceWord);
  if (rootCredit == 0) return 0;
  // The reference word with the candidate's root in place of its own.
  const std::string_view referenceRoot = RootOf(referenceWord);
  std::string reference(referenceWord);
  if (!referenceRoot.empty()) {
    reference = std::string(RootOf(candidateWord)) + std::string(referenceWord.substr(referenceRoot.size()));
  }
  rules.clear();
  double suffixCredit = 1;
  if (params_.matchType == kFineGrainedMatch) suffixCredit = SuffixScore(candidateWord, reference, rules);
  // A root match whose suffixes no pairs reconcile earns nothing.
  return suffixCredit > 0 ? rootCredit * suffixCredit : 0;
}

double TBLEUMod2::NgramScore(std::string_view candidateNgram, std::string_view referenceNgram,
                             std::string& rules) const {
  if (params_.matchType == kSurfaceMatch) return candidateNgram == referenceNgram ? 1 : 0;
  const std::vector<std::string_view> candidateWords = wordMatcher_.Matches(candidateNgram);
  const std::vector<std::string_view> referenceWords = wordMatcher_.Matches(referenceNgram);
  if (candidateWords.size() != referenceWords.size() || candidateWords.empty()) return 0;
  rules.assign(1, '/');
  std::vector<double> credits;
  std::string wordRules;
  for (size_t k = 0; k < candidateWords.size(); ++k) {
    wordRules.clear();
    const double credit = WordScore(candidateWords[k], referenceWords[k], wordRules);
    rules += wordRules.empty() ? std::string("-/") : wordRules + "/";
    if (credit == 0) return 0;
    credits.push_back(credit);
  }
  return HarmonicMean(credits, static_cast<int>(credits.size()));
}

}  // namespace kestar
