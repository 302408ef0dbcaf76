#include "core/Tokenizers.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/uloc.h>
#include <unicode/utypes.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cctype>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/BlockPool.h"
#include "platform/Regex.h"

namespace kestar {
namespace {

// Length of the valid UTF-8 sequence at text[pos] and its code point, or 0
// when no valid sequence starts there.
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  return length;
}

// Non-overlapping left-to-right replacement of a literal.
void ReplaceLiteral(std::string& text, std::string_view from, std::string_view to, std::string& scratch) {
  size_t found = text.find(from);
  if (found == std::string::npos) return;
  scratch.clear();
  size_t start = 0;
  while (found != std::string::npos) {
    scratch.append(text, start, found - start);
    scratch += to;
    start = found + from.size();
    found = text.find(from, start);
  }
  scratch.append(text, start);
  text.swap(scratch);
}

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

void ThrowIfInvalidUtf8(std::string_view text) {
  const size_t offset = FindInvalidUtf8(text);
  if (offset != std::string_view::npos) throw InvalidUtf8Error(offset);
}

// The blanks of IsUnicodeBlank below U+0080.
constexpr bool IsAsciiBlank(unsigned char c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// Length of the blank beyond ASCII (IsUnicodeBlank) that starts at p, 0 when
// none does. Only the lead bytes C2, E1, E2 and E3 start one.
size_t NonAsciiBlankLength(const unsigned char* p, size_t left) {
  switch (p[0]) {
    case 0xC2:  // U+0085, U+00A0
      return left >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
    case 0xE1:  // U+1680
      return left >= 3 && p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;
    case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F; U+205F
      if (left < 3) return 0;
      if (p[1] == 0x80) return (p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF ? 3 : 0;
      return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;
    case 0xE3:  // U+3000
      return left >= 3 && p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// Writes tokens joined by one space at the end of a string, in room made
// for the worst case (a space before every byte). Until Finish the string is
// put back as it was when the writer goes (an error half-way).
class TokenWriter {
 public:
  // Bytes Put16 may write beyond what it puts.
  static constexpr size_t kSlack = 16;

  TokenWriter(std::string& out, size_t inputBytes) : out_(out), base_(out.size()) {
    out.resize(base_ + 2 * inputBytes + kSlack);
    start_ = out.data() + base_;
    w_ = start_;
  }
  TokenWriter(const TokenWriter&) = delete;
  TokenWriter& operator=(const TokenWriter&) = delete;
  ~TokenWriter() {
    if (!finished_) out_.resize(base_);
  }

  // A token ends here: the next byte put starts a new one.
  void Boundary() { gap_ = w_ != start_; }
  void Put(const char* p, size_t n) {
    if (gap_) {
      *w_++ = ' ';
      gap_ = false;
    }
    std::memcpy(w_, p, n);
    w_ += n;
  }
  // Puts the first `n` of the 16 bytes at p, writing all 16.
  void Put16(const char* p, size_t n) {
    if (gap_) {
      *w_++ = ' ';
      gap_ = false;
    }
    std::memcpy(w_, p, 16);
    w_ += n;
  }
  // A token of its own.
  void Token(const char* p, size_t n) {
    Boundary();
    Put(p, n);
    Boundary();
  }
  void Finish() {
    out_.resize(static_cast<size_t>(w_ - out_.data()));
    finished_ = true;
  }

 private:
  std::string& out_;
  size_t base_;
  char* start_ = nullptr;
  char* w_ = nullptr;
  bool gap_ = false;
  bool finished_ = false;
};

// Where the two passes (\D)(P) -> "$1 $2 " and (P)(\D) -> " $1 $2", made
// left to right without overlap (P a punctuation class, \D anything but a
// digit), put spaces about a maximal run of `count` characters of P. Worked
// through pair by pair, every gap inside the run gets a space. Before the run:
// unless a digit is before it, the first pass pairs the run's first character
// with what precedes it; after a digit only the second pass can split, and it
// does unless the run is one character followed by a digit. After the run:
// the second pass splits unless a digit follows; before a digit only the
// first pass can, and it does when its pairing, which starts at the run's
// first character after a digit and at the character before the run
// otherwise, takes the run's last character as a second.
struct RunEdges {
  bool before;
  bool after;
};
RunEdges PunctuationRunEdges(size_t count, bool digitBefore, bool digitAfter) {
  return {!digitBefore || count >= 2 || !digitAfter, !digitAfter || (count % 2 == 1) != digitBefore};
}

// How many of the 16 bytes at p are ASCII letters or digits, or (when
// `high`) bytes from 0x80 up other than the lead bytes of blanks: the bytes
// that are copied and nothing else, in 13a and (without `high`) in intl.
size_t PlainPrefix16(const unsigned char* p, bool high) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto atMost = [](__m128i x, char bound) {  // x <= bound, unsigned
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(bound)), x);
  };
  const __m128i letter = atMost(_mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), 25);
  const __m128i digit = atMost(_mm_sub_epi8(v, _mm_set1_epi8('0')), 9);
  unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letter, digit)));
  if (high) {
    const __m128i lead =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))),
                     atMost(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xE1))), 2));  // E1, E2, E3
    plain |= static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(lead, v)));          // the top bit
  }
  const unsigned special = ~plain & 0xFFFFu;
  return special == 0 ? 16 : static_cast<size_t>(__builtin_ctz(special));
#else
  size_t n = 0;
  while (n < 16) {
    const unsigned char c = p[n];
    const bool alnum = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    const bool plainHigh = high && c >= 0x80 && c != 0xC2 && (c < 0xE1 || c > 0xE3);
    if (!alnum && !plainHigh) break;
    ++n;
  }
  return n;
#endif
}

// 13a, per byte.
enum Class13a : uint8_t {
  kPlain13a,        // copied into the current token
  kBlank13a,        // ends the token
  kSplit13a,        // a token of its own: ASCII punctuation and symbols but ' , - .
  kPeriodComma13a,  // split off unless beside digits (PunctuationRunEdges)
  kDash13a,         // split off after a digit
  kMaybeBlank13a,   // the lead byte of a blank beyond ASCII, or plain
};

constexpr std::array<uint8_t, 256> k13aClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    uint8_t k = kPlain13a;
    // [\{-\~\[-\` -\&\(-\+\:-\@\/] of mteval-v13a.
    if ((c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
        (c >= ':' && c <= '@') || c == '/')
      k = kSplit13a;
    if (c == '.' || c == ',') k = kPeriodComma13a;
    if (c == '-') k = kDash13a;
    if (IsAsciiBlank(b)) k = kBlank13a;
    if (c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3) k = kMaybeBlank13a;
    classes[b] = k;
  }
  return classes;
}();

// mteval-v13a's rules after its replacements, all in one pass: every split
// character a token, a dash split off after a digit, runs of periods and
// commas as PunctuationRunEdges says (the line's edges count as non-digits:
// mteval pads the line with spaces), then the tokens joined at blanks. A
// multi-byte character never holds an ASCII byte, so bytes do.
void Tokenize13aText(std::string_view text, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  TokenWriter w(out, n);
  size_t i = 0;
  while (i < n) {
    if (n - i >= 16) {
      const size_t plain = PlainPrefix16(s + i, true);
      if (plain != 0) {
        w.Put16(text.data() + i, plain);
        i += plain;
        continue;
      }
    }
    const uint8_t k = k13aClasses[s[i]];
    if (k == kPlain13a) {
      size_t j = i + 1;
      while (j < n && k13aClasses[s[j]] == kPlain13a) ++j;
      w.Put(text.data() + i, j - i);
      i = j;
      continue;
    }
    switch (k) {
      case kBlank13a:
        w.Boundary();
        ++i;
        break;
      case kSplit13a:
        w.Token(text.data() + i, 1);
        ++i;
        break;
      case kDash13a:
        if (i > 0 && IsDigit(s[i - 1])) {
          w.Token(text.data() + i, 1);
        } else {
          w.Put(text.data() + i, 1);
        }
        ++i;
        break;
      case kMaybeBlank13a: {
        const size_t blank = NonAsciiBlankLength(s + i, n - i);
        if (blank != 0) {
          w.Boundary();
          i += blank;
        } else {
          w.Put(text.data() + i, 1);
          ++i;
        }
        break;
      }
      default: {  // kPeriodComma13a
        size_t j = i + 1;
        while (j < n && k13aClasses[s[j]] == kPeriodComma13a) ++j;
        const RunEdges edges = PunctuationRunEdges(j - i, i > 0 && IsDigit(s[i - 1]), j < n && IsDigit(s[j]));
        if (edges.before) w.Boundary();
        w.Put(text.data() + i, 1);
        for (size_t p = i + 1; p < j; ++p) {
          w.Boundary();
          w.Put(text.data() + p, 1);
        }
        if (edges.after) w.Boundary();
        i = j;
        break;
      }
    }
  }
  w.Finish();
}

// intl, per character: its general category as \p{N}, \p{P}, \p{S} see it,
// or a blank.
enum ClassIntl : uint8_t { kOtherIntl, kNumberIntl, kPunctuationIntl, kSymbolIntl, kBlankIntl };

constexpr std::array<uint8_t, 128> kIntlAsciiClasses = [] {
  std::array<uint8_t, 128> classes{};
  for (int c = 0; c < 128; ++c) {
    const auto b = static_cast<unsigned char>(c);
    uint8_t k = kOtherIntl;
    if (IsDigit(b)) k = kNumberIntl;
    if (std::string_view("!\"#%&'()*,-./:;?@[\\]_{}").find(static_cast<char>(c)) != std::string_view::npos)
      k = kPunctuationIntl;
    if (std::string_view("$+<=>^`|~").find(static_cast<char>(c)) != std::string_view::npos) k = kSymbolIntl;
    if (IsAsciiBlank(b)) k = kBlankIntl;
    classes[b] = k;
  }
  return classes;
}();

// Characters newer than the Unicode tables of the program's regular
// expressions count as unassigned, so that intl splits exactly where the
// patterns \p{P}, \p{S} and \p{N} over those tables split (the tests hold
// the two to each other on every code point).
bool NewerThanRegexTables(char32_t c) {
  static const std::array<uint8_t, U_MAX_VERSION_LENGTH> tables = [] {
    UVersionInfo version{};
    const std::string text = RegexUnicodeVersion();
    if (text.empty()) {
      std::fill(std::begin(version), std::end(version), uint8_t{0xFF});
    } else {
      u_versionFromString(version, text.c_str());
    }
    std::array<uint8_t, U_MAX_VERSION_LENGTH> result{};
    std::copy(std::begin(version), std::end(version), result.begin());
    return result;
  }();
  UVersionInfo age{};
  u_charAge(static_cast<UChar32>(c), age);
  return std::lexicographical_compare(tables.begin(), tables.end(), std::begin(age), std::end(age));
}

uint8_t IntlClassOfCategory(char32_t c) {
  const uint32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  uint8_t k = kOtherIntl;
  if (mask & U_GC_P_MASK) {
    k = kPunctuationIntl;
  } else if (mask & U_GC_S_MASK) {
    k = kSymbolIntl;
  } else if (mask & U_GC_N_MASK) {
    k = kNumberIntl;
  }
  if (k != kOtherIntl && NewerThanRegexTables(c)) k = kOtherIntl;
  return k;
}

// The class of a character beyond ASCII: of the two-byte ones from a table
// made once, of the others from ICU.
uint8_t IntlClassBeyondAscii(char32_t c) {
  static const std::array<uint8_t, 0x800 - 0x80> twoByteClasses = [] {
    std::array<uint8_t, 0x800 - 0x80> classes{};
    for (char32_t cp = 0x80; cp < 0x800; ++cp) {
      classes[cp - 0x80] = IsUnicodeBlank(cp) ? uint8_t{kBlankIntl} : IntlClassOfCategory(cp);
    }
    return classes;
  }();
  if (c < 0x800) return twoByteClasses[c - 0x80];
  if (IsUnicodeBlank(c)) return kBlankIntl;
  return IntlClassOfCategory(c);
}

// The class and length of the character at text[pos]; throws on a byte
// that starts no valid sequence.
uint8_t IntlClassAt(std::string_view text, size_t pos, size_t& length) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    length = 1;
    return kIntlAsciiClasses[b];
  }
  char32_t c = 0;
  length = DecodeUtf8(text, pos, c);
  if (length == 0) throw InvalidUtf8Error(pos);
  return IntlClassBeyondAscii(c);
}

// The three patterns of the international tokeniser, (\P{N})(\p{P}) ->
// "$1 $2 ", (\p{P})(\P{N}) -> " $1 $2" and (\p{S}) -> " $1 ", in one pass:
// symbols are tokens, runs of punctuation as PunctuationRunEdges says (with
// nothing padded, the line's edges count as digits), then the tokens joined
// at blanks.
void TokenizeIntlText(std::string_view text, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  TokenWriter w(out, n);
  bool numberBefore = true;  // the line's start
  size_t i = 0;
  while (i < n) {
    if (n - i >= 16) {
      const size_t plain = PlainPrefix16(s + i, false);
      if (plain != 0) {
        w.Put16(text.data() + i, plain);
        numberBefore = IsDigit(s[i + plain - 1]);
        i += plain;
        continue;
      }
    }
    if (s[i] < 0x80 && kIntlAsciiClasses[s[i]] <= kNumberIntl) {
      size_t j = i + 1;
      while (j < n && s[j] < 0x80 && kIntlAsciiClasses[s[j]] <= kNumberIntl) ++j;
      w.Put(text.data() + i, j - i);
      numberBefore = IsDigit(s[j - 1]);
      i = j;
      continue;
    }
    size_t length = 0;
    const uint8_t k = IntlClassAt(text, i, length);
    switch (k) {
      case kOtherIntl:
      case kNumberIntl:
        w.Put(text.data() + i, length);
        numberBefore = k == kNumberIntl;
        i += length;
        break;
      case kSymbolIntl:
        w.Token(text.data() + i, length);
        numberBefore = false;
        i += length;
        break;
      case kBlankIntl:
        w.Boundary();
        numberBefore = false;
        i += length;
        break;
      default: {  // kPunctuationIntl
        size_t count = 1;
        size_t j = i + length;
        bool numberAfter = true;  // the line's end
        while (j < n) {
          size_t next = 0;
          const uint8_t after = IntlClassAt(text, j, next);
          if (after != kPunctuationIntl) {
            numberAfter = after == kNumberIntl;
            break;
          }
          j += next;
          ++count;
        }
        const RunEdges edges = PunctuationRunEdges(count, numberBefore, numberAfter);
        if (edges.before) w.Boundary();
        w.Put(text.data() + i, length);
        for (size_t p = i + length; p < j; p += length) {
          char32_t c = 0;
          length = DecodeUtf8(text, p, c);
          w.Boundary();
          w.Put(text.data() + p, length);
        }
        if (edges.after) w.Boundary();
        numberBefore = false;
        i = j;
        break;
      }
    }
  }
  w.Finish();
}

// Every character but the blanks a token; a byte that starts no valid
// sequence is a character of its own.
void TokenizeCharsText(std::string_view text, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t base = out.size();
  out.resize(base + 2 * n);
  char* const start = out.data() + base;
  char* w = start;
  // The length of the character at i, 0 for a blank.
  const auto character = [&](size_t i, size_t& length) {
    if (s[i] < 0x80) {
      length = 1;
      return !IsAsciiBlank(s[i]);
    }
    char32_t c = 0;
    length = NextCharacter(text, i, c);
    return !IsUnicodeBlank(c);
  };
  size_t i = 0;
  size_t length = 0;
  while (i < n && w == start) {  // the first character, without a space before it
    if (character(i, length)) {
      std::memcpy(w, s + i, length);
      w += length;
    }
    i += length;
  }
  while (i < n) {
    if (character(i, length)) {
      *w++ = ' ';
      std::memcpy(w, s + i, length);
      w += length;
    }
    i += length;
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

// ICU's full lower case of the root locale, appended to `out`; the text is
// valid UTF-8.
void AppendIcuLowerCase(std::string_view text, std::string& out) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("text too long for lower case");
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: no language's special rules.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("lower case failed: ") + u_errorName(status));
}

constexpr std::array<char, 128> kAsciiLower = [] {
  std::array<char, 128> lower{};
  for (int c = 0; c < 128; ++c) lower[static_cast<size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower;
}();

// Writes the 16 bytes at p to w, ASCII capitals lowered (bytes from 0x80
// up come out changed: only the ASCII prefix of the result counts).
void LowerAscii16(const unsigned char* p, char* w) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('A'));
  const __m128i capital = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(25)), offset);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_add_epi8(v, _mm_and_si128(capital, _mm_set1_epi8(0x20))));
#else
  for (int k = 0; k < 16; ++k) w[k] = static_cast<char>(p[k] >= 'A' && p[k] <= 'Z' ? p[k] + 32 : p[k]);
#endif
}

// How many of the 16 bytes at p are ASCII.
size_t AsciiPrefix16(const unsigned char* p) {
#if defined(__SSE2__)
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  return high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
#else
  size_t k = 0;
  while (k < 16 && p[k] < 0x80) ++k;
  return k;
#endif
}

// Appends the lower case of `text` to `out` (LowerCaseUtf8). In the root
// locale only the final sigma (U+03A3) depends on its neighbours; a line
// without it is lowered character by character: ASCII by table, two-byte
// characters from a table ICU made once, longer ones by ICU run by run.
void AppendLowerCase(std::string_view text, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t base = out.size();
  size_t i = 0;
  while (i < n && s[i] < 0x80) ++i;
  if (i == n) {
    out.resize(base + n + 16);
    char* w = out.data() + base;
    size_t p = 0;
    for (; p + 16 <= n; p += 16) LowerAscii16(s + p, w + p);
    for (; p < n; ++p) w[p] = kAsciiLower[s[p]];
    out.resize(base + n);
    return;
  }
  if (text.find("\xCE\xA3", i) != std::string_view::npos) {
    ThrowIfInvalidUtf8(text);
    AppendIcuLowerCase(text, out);
    return;
  }
  // Two-byte characters lower-case to at most three bytes (U+0130, U+023A).
  struct Lowered {
    char bytes[3];
    uint8_t length;
  };
  static const std::array<Lowered, 0x800 - 0x80> twoByteLower = [] {
    std::array<Lowered, 0x800 - 0x80> lower{};
    std::string lowered;
    for (char32_t c = 0x80; c < 0x800; ++c) {
      const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      lowered.clear();
      AppendIcuLowerCase(std::string_view(bytes, 2), lowered);
      if (lowered.size() > 3) throw std::logic_error("a two-byte character lower-cases to more than three bytes");
      Lowered& entry = lower[c - 0x80];
      std::copy(lowered.begin(), lowered.end(), entry.bytes);
      entry.length = static_cast<uint8_t>(lowered.size());
    }
    return lower;
  }();
  // Room for the worst case but for the runs ICU lowers, and for the
  // 16 bytes LowerAscii16 writes.
  out.resize(base + i + (n - i) / 2 * 3 + 16);
  char* w = out.data() + base;
  for (size_t p = 0; p < i; ++p) *w++ = kAsciiLower[s[p]];
  try {
    while (i < n) {
      if (s[i] < 0x80) {
        if (n - i >= 16) {
          const size_t ascii = AsciiPrefix16(s + i);
          LowerAscii16(s + i, w);
          w += ascii;
          i += ascii;
        } else {
          *w++ = kAsciiLower[s[i++]];
        }
        continue;
      }
      char32_t c = 0;
      size_t length = DecodeUtf8(text, i, c);
      if (length == 0) throw InvalidUtf8Error(i);
      if (length == 2) {
        const Lowered& entry = twoByteLower[c - 0x80];
        std::memcpy(w, entry.bytes, 3);
        w += entry.length;
        i += 2;
        continue;
      }
      size_t j = i + length;
      while (j < n && s[j] >= 0xE0) {
        length = DecodeUtf8(text, j, c);
        if (length == 0) throw InvalidUtf8Error(j);
        j += length;
      }
      const size_t written = static_cast<size_t>(w - out.data());
      out.resize(written);
      AppendIcuLowerCase(text.substr(i, j - i), out);
      const size_t at = out.size();
      out.resize(at + (n - j) / 2 * 3 + 16);
      w = out.data() + at;
      i = j;
    }
  } catch (...) {
    out.resize(base);
    throw;
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

// The replacements mteval-v13a makes before it splits, in its order; false
// (and `text` untouched) when the line holds nothing they change.
bool Replace13a(std::string_view line, std::string& text, std::string& scratch) {
  const bool angle = line.find('<') != std::string_view::npos;
  const bool newline = line.find('\n') != std::string_view::npos;
  const bool ampersand = line.find('&') != std::string_view::npos;
  if (!angle && !newline && !ampersand) return false;
  text.assign(line);
  if (angle) ReplaceLiteral(text, "<skipped>", "", scratch);
  if (newline) {
    ReplaceLiteral(text, "-\n", "", scratch);
    std::replace(text.begin(), text.end(), '\n', ' ');
  }
  if (ampersand) {
    ReplaceLiteral(text, "&quot;", "\"", scratch);
    ReplaceLiteral(text, "&amp;", "&", scratch);
    ReplaceLiteral(text, "&lt;", "<", scratch);
    ReplaceLiteral(text, "&gt;", ">", scratch);
  }
  return true;
}

// Lines of a block of TokenizeLines: about this many bytes.
constexpr size_t kTokenizeBlockBytes = 256 * 1024;

}  // namespace

std::optional<InputTokenizer> ParseTokenizerName(std::string_view name) {
  if (name == "none") return InputTokenizer::kNone;
  if (name == "13a") return InputTokenizer::k13a;
  if (name == "intl") return InputTokenizer::kIntl;
  if (name == "char") return InputTokenizer::kChar;
  return std::nullopt;
}

const char* TokenizerName(InputTokenizer tokenizer) {
  switch (tokenizer) {
    case InputTokenizer::kNone:
      return "none";
    case InputTokenizer::k13a:
      return "13a";
    case InputTokenizer::kIntl:
      return "intl";
    case InputTokenizer::kChar:
      return "char";
  }
  return "none";
}

InvalidUtf8Error::InvalidUtf8Error(size_t offset, size_t line)
    : std::runtime_error("invalid UTF-8 at byte " + std::to_string(offset + 1)), offset_(offset), line_(line) {}

size_t NextCharacter(std::string_view text, size_t pos, char32_t& c) {
  const size_t length = DecodeUtf8(text, pos, c);
  if (length != 0) return length;
  c = 0xFFFD;  // not a blank, whatever the byte
  return 1;
}

size_t FindInvalidUtf8(std::string_view text) {
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t length = DecodeUtf8(text, pos, c);
    if (length == 0) return pos;
    pos += length;
  }
  return std::string_view::npos;
}

bool IsUnicodeBlank(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

void SplitAtUnicodeBlanks(std::string_view text, std::vector<std::string_view>& words) {
  size_t start = std::string_view::npos;  // start of the current word
  size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    const size_t length = NextCharacter(text, pos, c);
    if (IsUnicodeBlank(c)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += length;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
}

namespace {

// The lower case of a locale other than the root one, appended to `out`:
// ICU over the whole text (its special rules look at the neighbours).
void AppendLocaleLowerCase(std::string_view text, const std::string& locale, std::string& out) {
  ThrowIfInvalidUtf8(text);
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("text too long for lower case");
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower(locale.c_str(), 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                            nullptr, status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("lower case failed: ") + u_errorName(status));
}

}  // namespace

bool IsKnownLocale(const std::string& locale) {
  if (locale.empty() || locale.size() > 64) return false;
  for (const char c : locale) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  char language[16] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(locale.c_str(), language, sizeof language, &status);
  return U_SUCCESS(status) && *language != '\0' && *uloc_getISO3Language(locale.c_str()) != '\0';
}

std::string LowerCaseUtf8(std::string_view text, const std::string& locale) {
  std::string lowered;
  lowered.reserve(text.size());
  if (locale.empty()) {
    AppendLowerCase(text, lowered);
  } else {
    AppendLocaleLowerCase(text, locale, lowered);
  }
  return lowered;
}

LineTokenizer::LineTokenizer(InputTokenizer tokenizer, bool lowercase, std::string locale)
    : tokenizer_(tokenizer), lowercase_(lowercase), locale_(std::move(locale)) {}

void LineTokenizer::Append(std::string_view line, std::string& out) {
  if (lowercase_) {
    const auto lower = [this](std::string_view text, std::string& to) {
      if (locale_.empty()) {
        AppendLowerCase(text, to);
      } else {
        AppendLocaleLowerCase(text, locale_, to);
      }
    };
    if (tokenizer_ == InputTokenizer::kNone) {
      lower(line, out);
      return;
    }
    lowered_.clear();
    lower(line, lowered_);
    line = lowered_;
  }
  switch (tokenizer_) {
    case InputTokenizer::kNone:
      out.append(line);
      return;
    case InputTokenizer::k13a:
      if (Replace13a(line, scratch_, scratch2_)) line = scratch_;
      Tokenize13aText(line, out);
      return;
    case InputTokenizer::kIntl:
      TokenizeIntlText(line, out);
      return;
    case InputTokenizer::kChar:
      TokenizeCharsText(line, out);
      return;
  }
}

void TokenizeLines(std::span<const std::string_view> lines, InputTokenizer tokenizer, bool lowercase, int threads,
                   std::vector<std::string>& storage, std::vector<std::string_view>& tokenized,
                   const std::string& locale) {
  // Blocks of whole lines, each about kTokenizeBlockBytes.
  std::vector<size_t> blockStarts{0};
  size_t bytes = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i].size() + 1;
    if (bytes >= kTokenizeBlockBytes && i + 1 < lines.size()) {
      blockStarts.push_back(i + 1);
      bytes = 0;
    }
  }
  blockStarts.push_back(lines.size());
  const int blocks = static_cast<int>(blockStarts.size() - 1);
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, blocks);

  storage.resize(static_cast<size_t>(blocks));
  tokenized.assign(lines.size(), {});
  const auto work = [&](int, int block, const std::atomic<bool>&) {
    // The tokeniser's buffers and the block's text live on this thread, not
    // beside those of other threads in one cache line (its neighbours in
    // `storage` are written by other threads).
    LineTokenizer line(tokenizer, lowercase, locale);
    std::string text = std::move(storage[static_cast<size_t>(block)]);
    text.clear();
    const size_t begin = blockStarts[static_cast<size_t>(block)];
    const size_t end = blockStarts[static_cast<size_t>(block) + 1];
    size_t inputBytes = 0;
    for (size_t i = begin; i < end; ++i) inputBytes += lines[i].size();
    // About what the tokeniser makes of text (char: a space after nearly every byte).
    text.reserve((tokenizer == InputTokenizer::kChar ? 2 * inputBytes : inputBytes + inputBytes / 4) + 64);
    // Offsets first: the text may move while it grows.
    std::vector<size_t> ends(end - begin);
    for (size_t i = begin; i < end; ++i) {
      try {
        line.Append(lines[i], text);
      } catch (const InvalidUtf8Error& error) {
        throw InvalidUtf8Error(error.offset(), i);
      }
      ends[i - begin] = text.size();
    }
    std::string& kept = storage[static_cast<size_t>(block)];
    kept = std::move(text);
    size_t start = 0;
    for (size_t i = begin; i < end; ++i) {
      tokenized[i] = std::string_view(kept.data() + start, ends[i - begin] - start);
      start = ends[i - begin];
    }
  };
  if (threads <= 1) {
    const std::atomic<bool> cancelled{false};
    for (int block = 0; block < blocks; ++block) work(0, block, cancelled);
    return;
  }
  OrderedBlockPool::Run(threads, blocks, blocks, work, [](int) { return true; });
}

std::string TokenizeLine(InputTokenizer tokenizer, std::string_view line, bool lowercase) {
  thread_local std::array<std::array<std::unique_ptr<LineTokenizer>, 2>, 4> tokenizers;
  std::unique_ptr<LineTokenizer>& slot = tokenizers[static_cast<size_t>(tokenizer)][lowercase ? 1 : 0];
  if (!slot) slot = std::make_unique<LineTokenizer>(tokenizer, lowercase);
  return slot->Apply(line);
}

}  // namespace kestar
