#include "core/Tokenizers.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/uloc.h>
#include <unicode/utypes.h>

#include <array>
#include <cctype>
#include <cstdint>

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

// The tokens of `text` joined by one space.
void JoinAtBlanks(std::string_view text, std::vector<std::string_view>& words, std::string& out) {
  words.clear();
  SplitAtUnicodeBlanks(text, words);
  out.clear();
  for (const std::string_view word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPeriodOrComma(char c) { return c == '.' || c == ','; }

// [\{-\~\[-\` -\&\(-\+\:-\@\/] of mteval-v13a: ASCII punctuation and symbols
// but for the apostrophe, comma, dash and period, and the space.
bool Is13aSplitChar(char c) {
  return (c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
         (c >= ':' && c <= '@') || c == '/';
}

void ThrowIfInvalidUtf8(std::string_view text) {
  const size_t offset = FindInvalidUtf8(text);
  if (offset != std::string_view::npos) throw InvalidUtf8Error(offset);
}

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

InvalidUtf8Error::InvalidUtf8Error(size_t offset)
    : std::runtime_error("invalid UTF-8 at byte " + std::to_string(offset + 1)), offset_(offset) {}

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
  ThrowIfInvalidUtf8(text);
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("text too long for lower case");
  std::string lowered;
  lowered.reserve(text.size());
  icu::StringByteSink<std::string> sink(&lowered);
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: no language's special rules.
  icu::CaseMap::utf8ToLower(locale.c_str(), 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                            nullptr, status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("lower case failed: ") + u_errorName(status));
  return lowered;
}

struct LineTokenizer::IntlPatterns {
  Regex punctuationAfterNonDigit{"(\\P{N})(\\p{P})", RegexMode::kUnicode};
  Regex punctuationBeforeNonDigit{"(\\p{P})(\\P{N})", RegexMode::kUnicode};
  Regex symbol{"(\\p{S})", RegexMode::kUnicode};
};

LineTokenizer::LineTokenizer(InputTokenizer tokenizer, bool lowercase, std::string locale)
    : tokenizer_(tokenizer), lowercase_(lowercase), locale_(std::move(locale)) {
  if (tokenizer == InputTokenizer::kIntl) intl_ = std::make_unique<IntlPatterns>();
}

LineTokenizer::~LineTokenizer() = default;
LineTokenizer::LineTokenizer(LineTokenizer&&) noexcept = default;
LineTokenizer& LineTokenizer::operator=(LineTokenizer&&) noexcept = default;

void LineTokenizer::Apply(std::string_view line, std::string& out) {
  if (lowercase_) {
    lowered_ = LowerCaseUtf8(line, locale_);
    line = lowered_;
  }
  switch (tokenizer_) {
    case InputTokenizer::kNone:
      out.assign(line);
      return;
    case InputTokenizer::k13a:
      Apply13a(line, out);
      return;
    case InputTokenizer::kIntl:
      ApplyIntl(line, out);
      return;
    case InputTokenizer::kChar: {
      out.clear();
      size_t pos = 0;
      char32_t c = 0;
      while (pos < line.size()) {
        const size_t length = NextCharacter(line, pos, c);
        if (!IsUnicodeBlank(c)) {
          if (!out.empty()) out += ' ';
          out.append(line, pos, length);
        }
        pos += length;
      }
      return;
    }
  }
}

// Each regular expression of mteval-v13a is one pass over the bytes. A
// multi-byte character never holds an ASCII byte, so a byte-wise pass splits
// exactly where a pass over characters does.
void LineTokenizer::Apply13a(std::string_view line, std::string& out) {
  std::string& text = scratch_;
  std::string& next = scratch2_;
  text.assign(line);
  ReplaceLiteral(text, "<skipped>", "", next);
  ReplaceLiteral(text, "-\n", "", next);
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  if (text.find('&') != std::string::npos) {
    ReplaceLiteral(text, "&quot;", "\"", next);
    ReplaceLiteral(text, "&amp;", "&", next);
    ReplaceLiteral(text, "&lt;", "<", next);
    ReplaceLiteral(text, "&gt;", ">", next);
  }

  // The line padded with a space at each end, punctuation and symbols split off.
  next.clear();
  next += ' ';
  for (const char c : text) {
    if (Is13aSplitChar(c)) {
      next += ' ';
      next += c;
      next += ' ';
    } else {
      next += c;
    }
  }
  next += ' ';

  // ([^0-9])([\.,]) -> "$1 $2 ": period and comma unless after a digit.
  text.clear();
  for (size_t i = 0; i < next.size();) {
    if (i + 1 < next.size() && !IsDigit(next[i]) && IsPeriodOrComma(next[i + 1])) {
      text += next[i];
      text += ' ';
      text += next[i + 1];
      text += ' ';
      i += 2;
    } else {
      text += next[i++];
    }
  }
  // ([\.,])([^0-9]) -> " $1 $2": period and comma unless before a digit.
  next.clear();
  for (size_t i = 0; i < text.size();) {
    if (i + 1 < text.size() && IsPeriodOrComma(text[i]) && !IsDigit(text[i + 1])) {
      next += ' ';
      next += text[i];
      next += ' ';
      next += text[i + 1];
      i += 2;
    } else {
      next += text[i++];
    }
  }
  // ([0-9])(-) -> "$1 $2 ": a dash after a digit.
  text.clear();
  for (size_t i = 0; i < next.size();) {
    if (i + 1 < next.size() && IsDigit(next[i]) && next[i + 1] == '-') {
      text += next[i];
      text += " - ";
      i += 2;
    } else {
      text += next[i++];
    }
  }
  JoinAtBlanks(text, words_, out);
}

void LineTokenizer::ApplyIntl(std::string_view line, std::string& out) {
  ThrowIfInvalidUtf8(line);
  intl_->punctuationAfterNonDigit.ReplaceAll(line, "$1 $2 ", scratch_);
  intl_->punctuationBeforeNonDigit.ReplaceAll(scratch_, " $1 $2", scratch2_);
  intl_->symbol.ReplaceAll(scratch2_, " $1 ", scratch_);
  JoinAtBlanks(scratch_, words_, out);
}

std::string TokenizeLine(InputTokenizer tokenizer, std::string_view line, bool lowercase) {
  thread_local std::array<std::array<std::unique_ptr<LineTokenizer>, 2>, 4> tokenizers;
  std::unique_ptr<LineTokenizer>& slot = tokenizers[static_cast<size_t>(tokenizer)][lowercase ? 1 : 0];
  if (!slot) slot = std::make_unique<LineTokenizer>(tokenizer, lowercase);
  return slot->Apply(line);
}

}  // namespace kestar
