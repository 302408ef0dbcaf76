#include "core/Ter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/Tokenizers.h"

namespace kestar {
namespace {

// --- Normalisation -------------------------------------------------------

// Characters split off by the general rule: { | } ~ [ \ ] ^ _ ` space ! " # $
// % & ( ) * + : ; < = > ? @ /, i.e. ASCII punctuation and symbols but the
// apostrophe, the comma, the dash and the period.
bool IsSplitSymbol(char c) {
  return (c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
         (c >= ':' && c <= '@') || c == '/';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void Replace(std::string& text, std::string_view from, std::string_view to) {
  size_t found = text.find(from);
  if (found == std::string::npos) return;
  std::string out;
  size_t pos = 0;
  while (found != std::string::npos) {
    out.append(text, pos, found - pos);
    out += to;
    pos = found + from.size();
    found = text.find(from, pos);
  }
  out.append(text, pos);
  text.swap(out);
}

// Left-to-right, non-overlapping replacement of two-character patterns
// first-second as `replace` writes them. Working on bytes gives the same
// result as on code points: the patterns' fixed parts are ASCII, and "any
// character but a digit" is re-emitted as it was.
template <typename Match, typename Write>
void ReplacePairs(std::string& text, Match&& match, Write&& write) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t i = 0;
  while (i < text.size()) {
    if (i + 1 < text.size() && match(text[i], text[i + 1])) {
      write(out, text[i], text[i + 1]);
      i += 2;
    } else {
      out += text[i++];
    }
  }
  text.swap(out);
}

void NormalizeGeneralAndWestern(std::string& s) {
  Replace(s, "\n-", "");
  Replace(s, "\n", " ");
  Replace(s, "&quot;", "\"");
  Replace(s, "&amp;", "&");
  Replace(s, "&lt;", "<");
  Replace(s, "&gt;", ">");
  s = " " + s + " ";
  {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char c : s) {
      if (IsSplitSymbol(c)) {
        out += ' ';
        out += c;
        out += ' ';
      } else {
        out += c;
      }
    }
    s.swap(out);
  }
  // Possessives. The rule for "'s" at the very end never applies: the line
  // ends with the space added above.
  Replace(s, "'s ", " 's ");
  const auto isPeriodOrComma = [](char c) { return c == '.' || c == ','; };
  ReplacePairs(
      s, [&](char a, char b) { return !IsDigit(a) && isPeriodOrComma(b); },
      [](std::string& out, char a, char b) {
        out += a;
        out += ' ';
        out += b;
        out += ' ';
      });
  ReplacePairs(
      s, [&](char a, char b) { return isPeriodOrComma(a) && !IsDigit(b); },
      [](std::string& out, char a, char b) {
        out += ' ';
        out += a;
        out += ' ';
        out += b;
      });
  ReplacePairs(
      s, [](char a, char b) { return IsDigit(a) && b == '-'; },
      [](std::string& out, char a, char b) {
        out += a;
        out += ' ';
        out += b;
        out += ' ';
      });
}

bool IsAsianPunctuation(char32_t c) {
  return c == 0x3001 || c == 0x3002 || (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) ||
         (c >= 0xFF61 && c <= 0xFF65) || c == 0x30FB;
}

bool IsFullWidthPunctuation(char32_t c) {
  return c == 0xFF0E || c == 0xFF0C || c == 0xFF1F || c == 0xFF1A || c == 0xFF1B || c == 0xFF01 || c == 0xFF02 ||
         c == 0xFF08 || c == 0xFF09;
}

// CJK ideographs, strokes, radicals, compatibility forms and enclosed
// letters (U+3200..U+3F22 as the tool writes it), and Asian punctuation.
bool IsAsianSplit(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x31C0 && c <= 0x31EF) ||
         (c >= 0x2E80 && c <= 0x2EFF) || (c >= 0x3300 && c <= 0x33FF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0x3200 && c <= 0x3F22) || IsAsianPunctuation(c) ||
         IsFullWidthPunctuation(c);
}

// The tool's passes pad each such character with spaces, one range after
// another; padding twice only adds blanks, so one pass over the union gives
// the same tokens. Its Hiragana and Katakana rules are anchored at the line's
// start, which after the general rules is a space, so they never apply.
void NormalizeAsian(std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  char32_t c = 0;
  for (size_t pos = 0; pos < s.size();) {
    const size_t length = NextCharacter(s, pos, c);
    if (length > 1 && IsAsianSplit(c)) {
      out += ' ';
      out.append(s, pos, length);
      out += ' ';
    } else {
      out.append(s, pos, length);
    }
    pos += length;
  }
  s.swap(out);
}

void RemovePunctuation(std::string& s, bool asian) {
  std::string out;
  out.reserve(s.size());
  char32_t c = 0;
  for (size_t pos = 0; pos < s.size();) {
    const size_t length = NextCharacter(s, pos, c);
    const bool ascii = length == 1 && std::string_view(".,?:;!\"()").find(s[pos]) != std::string_view::npos;
    const bool drop = ascii || (asian && length > 1 && (IsAsianPunctuation(c) || IsFullWidthPunctuation(c)));
    if (!drop) out.append(s, pos, length);
    pos += length;
  }
  s.swap(out);
}

std::string_view TrimTrailingBlanks(std::string_view line) {
  size_t end = 0;  // just after the last character that is not blank
  char32_t c = 0;
  for (size_t pos = 0; pos < line.size();) {
    const size_t length = NextCharacter(line, pos, c);
    pos += length;
    if (!IsUnicodeBlank(c)) end = pos;
  }
  return line.substr(0, end);
}

// --- Edit distance with shifts -------------------------------------------

constexpr int32_t kInfinity = 1 << 29;

enum Op : char { kNop, kSub, kIns, kDel, kUndefined };

// The word edit distance to one reference, limited to a beam around the
// diagonal scaled by the length ratio, as the tool computes it. Rows are
// hypothesis positions, columns reference positions; "deletion" consumes a
// hypothesis word, "insertion" a reference word. On a tie the diagonal wins,
// then deletion, then insertion; a cell outside the beam is infinite. The
// band of the current hypothesis is kept (O(length x beam) memory), so a
// candidate that shares a prefix with it starts from that row.
class BeamEditDistance {
 public:
  BeamEditDistance(std::span<const int32_t> reference, size_t hypothesisLength)
      : ref_(reference), m_(reference.size()), n_(hypothesisLength) {
    const double ratio = n_ > 0 ? static_cast<double>(m_) / static_cast<double>(n_) : 1.0;
    int64_t beam = kTerBeamWidth;
    if (kTerBeamWidth < ratio / 2) beam = static_cast<int64_t>(std::ceil(ratio / 2 + kTerBeamWidth));
    begin_.resize(n_ + 1);
    end_.resize(n_ + 1);
    offset_.resize(n_ + 2);
    begin_[0] = 0;
    end_[0] = m_ + 1;
    for (size_t i = 1; i <= n_; ++i) {
      const auto diagonal = static_cast<int64_t>(std::floor(static_cast<double>(i) * ratio));
      begin_[i] = static_cast<size_t>(std::max<int64_t>(0, diagonal - beam));
      end_[i] =
          i == n_ ? m_ + 1 : static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m_) + 1, diagonal + beam));
    }
    for (size_t i = 0; i <= n_; ++i) offset_[i + 1] = offset_[i] + (end_[i] - begin_[i]);
    cost_.assign(offset_[n_ + 1], kInfinity);
    op_.assign(offset_[n_ + 1], kUndefined);
    for (size_t j = 0; j <= m_; ++j) {
      cost_[j] = static_cast<int32_t>(j);
      op_[j] = kIns;
    }
    row_.assign(m_ + 1, kInfinity);
    previous_.assign(m_ + 1, kInfinity);
  }

  // Makes `hypothesis` the current one (rows from the first word that differs
  // from the last current one are computed again); returns its distance.
  int32_t SetCurrent(std::span<const int32_t> hypothesis) {
    size_t same = 0;
    if (!current_.empty()) {
      while (same < n_ && current_[same] == hypothesis[same]) ++same;
    }
    current_.assign(hypothesis.begin(), hypothesis.end());
    for (size_t i = same + 1; i <= n_; ++i) {
      const size_t begin = begin_[i];
      int32_t* row = &cost_[offset_[i]];  // row[j - begin] for j in [begin, end)
      char* ops = &op_[offset_[i]];
      const int32_t* up = &cost_[offset_[i - 1]];
      const size_t upBegin = begin_[i - 1];
      const size_t upEnd = end_[i - 1];
      const auto at = [&](size_t j) { return j >= upBegin && j < upEnd ? up[j - upBegin] : kInfinity; };
      const int32_t word = hypothesis[i - 1];
      int32_t left = kInfinity;
      for (size_t j = begin; j < end_[i]; ++j) {
        if (j == 0) {
          row[0] = left = at(0) + 1;  // begin is 0 here
          ops[0] = kDel;
          continue;
        }
        int32_t best = kInfinity;
        char op = kUndefined;
        const bool sameWord = word == ref_[j - 1];
        const int32_t diagonal = at(j - 1) + (sameWord ? 0 : 1);
        if (best > diagonal) best = diagonal, op = sameWord ? kNop : kSub;
        const int32_t deletion = at(j) + 1;
        if (best > deletion) best = deletion, op = kDel;
        const int32_t insertion = left + 1;
        if (best > insertion) best = insertion, op = kIns;
        row[j - begin] = left = best;
        ops[j - begin] = op;
      }
    }
    return Final();
  }

  // Distance of a candidate that equals the current hypothesis in its first
  // `prefix` words.
  int32_t Distance(std::span<const int32_t> hypothesis, size_t prefix) {
    if (prefix >= n_) return Final();
    // The band row `prefix` of the current hypothesis, then full-width scratch rows.
    const int32_t* up = &cost_[offset_[prefix]];
    size_t upBegin = begin_[prefix];
    size_t upEnd = end_[prefix];
    size_t upShift = upBegin;
    for (size_t i = prefix + 1; i <= n_; ++i) {
      const auto at = [&](size_t j) { return j >= upBegin && j < upEnd ? up[j - upShift] : kInfinity; };
      const int32_t word = hypothesis[i - 1];
      const size_t begin = begin_[i];
      const size_t end = end_[i];
      int32_t left = kInfinity;
      for (size_t j = begin; j < end; ++j) {
        int32_t best;
        if (j == 0) {
          best = at(0) + 1;
        } else {
          best = std::min(at(j - 1) + (word == ref_[j - 1] ? 0 : 1), at(j) + 1);
          best = std::min({best, left + 1, kInfinity});
        }
        row_[j] = left = best;
      }
      std::swap(row_, previous_);
      up = previous_.data();
      upBegin = begin;
      upEnd = end;
      upShift = 0;
    }
    return previous_[m_];
  }

  // The operations of the current hypothesis's best path, first to last.
  void Trace(std::vector<char>& trace) const {
    trace.clear();
    size_t i = n_;
    size_t j = m_;
    while (i > 0 || j > 0) {
      if (j < begin_[i] || j >= end_[i]) throw std::logic_error("TER: edit path outside the beam");
      const char op = op_[offset_[i] + j - begin_[i]];
      trace.push_back(op);
      if (op == kNop || op == kSub) {
        --i;
        --j;
      } else if (op == kIns) {
        --j;
      } else if (op == kDel) {
        --i;
      } else {
        throw std::logic_error("TER: edit path outside the beam");
      }
    }
    std::reverse(trace.begin(), trace.end());
  }

 private:
  int32_t Final() const { return cost_[offset_[n_] + m_ - begin_[n_]]; }

  std::span<const int32_t> ref_;
  size_t m_;
  size_t n_;
  std::vector<size_t> begin_;  // computed columns of each row: [begin, end)
  std::vector<size_t> end_;
  std::vector<size_t> offset_;  // where each row's band starts in cost_ and op_
  std::vector<int32_t> cost_;   // the band of the current hypothesis
  std::vector<char> op_;
  std::vector<int32_t> current_;
  std::vector<int32_t> row_;
  std::vector<int32_t> previous_;
};

// words[a:b] as a slice does it: clamped to the sequence.
void AppendSlice(std::vector<int32_t>& out, std::span<const int32_t> words, size_t a, size_t b) {
  a = std::min(a, words.size());
  b = std::min(b, words.size());
  if (a < b)
    out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(a),
               words.begin() + static_cast<std::ptrdiff_t>(b));
}

// Moves words[start, start + length) so that it starts before `target` (an
// index in the unshifted words). A target inside the span or just after it
// moves the words that follow the span before it, as the tool does.
void PerformShift(std::span<const int32_t> words, size_t start, size_t length, size_t target,
                  std::vector<int32_t>& out) {
  out.clear();
  if (target < start) {
    AppendSlice(out, words, 0, target);
    AppendSlice(out, words, start, start + length);
    AppendSlice(out, words, target, start);
    AppendSlice(out, words, start + length, words.size());
  } else if (target > start + length) {
    AppendSlice(out, words, 0, start);
    AppendSlice(out, words, start + length, target);
    AppendSlice(out, words, start, start + length);
    AppendSlice(out, words, target, words.size());
  } else {
    AppendSlice(out, words, 0, start);
    AppendSlice(out, words, start + length, length + target);
    AppendSlice(out, words, start, start + length);
    AppendSlice(out, words, length + target, words.size());
  }
}

struct Candidate {
  int64_t gain;
  size_t length;
  size_t start;
  size_t target;
  // The tool's ranking: highest gain, then longest, earliest start, earliest target.
  bool Beats(const Candidate& other) const {
    if (gain != other.gain) return gain > other.gain;
    if (length != other.length) return length > other.length;
    if (start != other.start) return start < other.start;
    return target < other.target;
  }
};

int64_t EditsWithShifts(std::span<const int32_t> hypothesis, std::span<const int32_t> reference) {
  const size_t n = hypothesis.size();
  const size_t m = reference.size();
  if (m == 0) return static_cast<int64_t>(n);
  BeamEditDistance distance(reference, n);
  std::vector<int32_t> words(hypothesis.begin(), hypothesis.end());
  std::vector<int32_t> shifted;
  std::vector<int32_t> best;
  std::vector<char> trace;
  std::vector<int32_t> align(m);          // reference position -> hypothesis position (-1: before all)
  std::vector<int32_t> hypErrors(n + 1);  // prefix sums of hypothesis positions in error
  std::vector<int32_t> refErrors(m + 1);
  int64_t shifts = 0;
  int checked = 0;
  while (true) {
    const int32_t before = distance.SetCurrent(words);
    distance.Trace(trace);
    // The path rewrites the hypothesis into the reference; read it the other
    // way round, as the alignment of reference words to hypothesis words.
    {
      int32_t h = -1;
      int32_t r = -1;
      for (const char op : trace) {
        if (op == kNop || op == kSub) {
          ++h;
          ++r;
          align[static_cast<size_t>(r)] = h;
          hypErrors[static_cast<size_t>(h) + 1] = op == kSub;
          refErrors[static_cast<size_t>(r) + 1] = op == kSub;
        } else if (op == kDel) {  // a hypothesis word without a reference word
          ++h;
          hypErrors[static_cast<size_t>(h) + 1] = 1;
        } else {  // a reference word without a hypothesis word
          ++r;
          align[static_cast<size_t>(r)] = h;
          refErrors[static_cast<size_t>(r) + 1] = 1;
        }
      }
      for (size_t k = 1; k <= n; ++k) hypErrors[k] += hypErrors[k - 1];
      for (size_t k = 1; k <= m; ++k) refErrors[k] += refErrors[k - 1];
    }

    bool found = false;
    Candidate top{};
    bool stop = false;
    for (size_t startH = 0; startH < n && !stop; ++startH) {
      const size_t fromR = startH > static_cast<size_t>(kTerMaxShiftDistance) ? startH - kTerMaxShiftDistance : 0;
      const size_t toR = std::min(m, startH + kTerMaxShiftDistance + 1);
      for (size_t startR = fromR; startR < toR && !stop; ++startR) {
        for (size_t length = 1; length <= static_cast<size_t>(kTerMaxShiftSize); ++length) {
          if (startH + length > n || startR + length > m) break;
          if (words[startH + length - 1] != reference[startR + length - 1]) break;
          if (hypErrors[startH + length] - hypErrors[startH] == 0) continue;
          if (refErrors[startR + length] - refErrors[startR] == 0) continue;
          const int32_t aligned = align[startR];
          if (static_cast<int64_t>(startH) <= aligned && aligned < static_cast<int64_t>(startH + length)) continue;
          int64_t previous = -1;
          for (int64_t offset = -1; offset < static_cast<int64_t>(length); ++offset) {
            const int64_t at = static_cast<int64_t>(startR) + offset;
            const int64_t target = at == -1 ? 0 : align[static_cast<size_t>(at)] + 1;
            if (target == previous) continue;
            previous = target;
            const auto to = static_cast<size_t>(target);
            PerformShift(words, startH, length, to, shifted);
            const int32_t after = distance.Distance(shifted, std::min(startH, to));
            ++checked;
            const Candidate candidate{before - after, length, startH, to};
            if (!found || candidate.Beats(top)) {
              found = true;
              top = candidate;
              best.swap(shifted);
            }
          }
          if (checked >= kTerMaxShiftCandidates) stop = true;
          if (stop) break;
        }
      }
    }
    // The tool drops the best shift once the candidates run out.
    if (checked >= kTerMaxShiftCandidates) break;
    if (!found || top.gain <= 0) break;
    ++shifts;
    words.swap(best);
  }
  return shifts + distance.SetCurrent(words);
}

void Tokens(std::string_view line, std::vector<std::string_view>& tokens) {
  tokens.clear();
  SplitAtUnicodeBlanks(line, tokens);
}

// Word ids shared by a hypothesis and its references.
class Vocabulary {
 public:
  void Encode(std::span<const std::string_view> words, std::vector<int32_t>& ids) {
    ids.clear();
    for (const std::string_view word : words) {
      const auto [it, added] = ids_.try_emplace(word, static_cast<int32_t>(ids_.size()));
      ids.push_back(it->second);
    }
  }

 private:
  std::unordered_map<std::string_view, int32_t> ids_;
};

template <typename References>
TerStats SentenceStats(std::string_view hypothesis, const References& references, const TerOptions& options) {
  const std::string hyp = TerNormalize(hypothesis, options);
  std::vector<std::string> refs;
  refs.reserve(std::size(references));
  for (const auto& reference : references) refs.push_back(TerNormalize(reference, options));
  const std::vector<std::string_view> views(refs.begin(), refs.end());
  return TerNormalizedStats(hyp, views);
}

}  // namespace

TerStats& TerStats::operator+=(const TerStats& other) {
  edits += other.edits;
  referenceLength += other.referenceLength;
  return *this;
}

std::string TerNormalize(std::string_view line, const TerOptions& options) {
  line = TrimTrailingBlanks(line);
  if (line.empty()) return {};
  std::string s = options.caseSensitive ? std::string(line) : LowerCaseUtf8(line);
  if (options.normalized) {
    NormalizeGeneralAndWestern(s);
    if (options.asianSupport) NormalizeAsian(s);
  }
  if (options.noPunct) RemovePunctuation(s, options.asianSupport);
  std::vector<std::string_view> words;
  SplitAtUnicodeBlanks(s, words);
  std::string out;
  out.reserve(s.size());
  for (const std::string_view word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

int64_t TerEdits(std::span<const std::string_view> hypothesis, std::span<const std::string_view> reference) {
  Vocabulary vocabulary;
  std::vector<int32_t> hypIds;
  std::vector<int32_t> refIds;
  vocabulary.Encode(hypothesis, hypIds);
  vocabulary.Encode(reference, refIds);
  return EditsWithShifts(hypIds, refIds);
}

TerStats TerSentenceStats(std::string_view hypothesis, std::span<const std::string_view> references,
                          const TerOptions& options) {
  return SentenceStats(hypothesis, references, options);
}

TerStats TerSentenceStats(std::string_view hypothesis, const std::vector<std::string>& references,
                          const TerOptions& options) {
  return SentenceStats(hypothesis, references, options);
}

TerStats TerNormalizedStats(std::string_view hypothesis, std::span<const std::string_view> references) {
  TerStats stats;
  if (references.empty()) return stats;
  std::vector<std::string_view> hypWords;
  Tokens(hypothesis, hypWords);
  std::vector<std::string_view> refWords;
  Vocabulary vocabulary;
  std::vector<int32_t> hypIds;
  vocabulary.Encode(hypWords, hypIds);
  std::vector<int32_t> refIds;
  int64_t bestEdits = 0;
  int64_t lengths = 0;
  for (size_t k = 0; k < references.size(); ++k) {
    Tokens(references[k], refWords);
    vocabulary.Encode(refWords, refIds);
    const int64_t edits = EditsWithShifts(hypIds, refIds);
    if (k == 0 || edits < bestEdits) bestEdits = edits;
    lengths += static_cast<int64_t>(refIds.size());
  }
  stats.edits = bestEdits;
  stats.referenceLength = static_cast<double>(lengths) / static_cast<double>(references.size());
  return stats;
}

double TerScore(const TerStats& stats) {
  if (stats.referenceLength > 0) return static_cast<double>(stats.edits) / stats.referenceLength;
  return stats.edits > 0 ? 1.0 : 0.0;
}

}  // namespace kestar
