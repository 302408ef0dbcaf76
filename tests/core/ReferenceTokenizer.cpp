#include "core/ReferenceTokenizer.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/Regex.h"

namespace kestar::reference {
namespace {

void ThrowIfInvalidUtf8(std::string_view text) {
  const size_t offset = FindInvalidUtf8(text);
  if (offset != std::string_view::npos) throw InvalidUtf8Error(offset);
}

// The tokens of `text` joined by one space.
std::string JoinAtBlanks(std::string_view text) {
  std::vector<std::string_view> words;
  SplitAtUnicodeBlanks(text, words);
  std::string out;
  for (const std::string_view word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Non-overlapping left-to-right replacement of a literal.
std::string ReplaceLiteral(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
    out.append(text, start, found - start);
    out += to;
    start = found + from.size();
  }
  out.append(text, start);
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPeriodOrComma(char c) { return c == '.' || c == ','; }

// [\{-\~\[-\` -\&\(-\+\:-\@\/] of mteval-v13a: ASCII punctuation and symbols
// but for the apostrophe, comma, dash and period, and the space.
bool Is13aSplitChar(char c) {
  return (c >= '{' && c <= '~') || (c >= '[' && c <= '`') || (c >= ' ' && c <= '&') || (c >= '(' && c <= '+') ||
         (c >= ':' && c <= '@') || c == '/';
}

// Each regular expression of mteval-v13a as one pass over the bytes (a
// multi-byte character never holds an ASCII byte).
std::string Apply13a(std::string text) {
  text = ReplaceLiteral(text, "<skipped>", "");
  text = ReplaceLiteral(text, "-\n", "");
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  text = ReplaceLiteral(text, "&quot;", "\"");
  text = ReplaceLiteral(text, "&amp;", "&");
  text = ReplaceLiteral(text, "&lt;", "<");
  text = ReplaceLiteral(text, "&gt;", ">");
  // The line padded with a space at each end, punctuation and symbols split off.
  std::string next = " ";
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
  return JoinAtBlanks(text);
}

}  // namespace

std::string LowerCase(std::string_view text) {
  ThrowIfInvalidUtf8(text);
  std::string lowered;
  icu::StringByteSink<std::string> sink(&lowered);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("lower case failed: ") + u_errorName(status));
  return lowered;
}

// The patterns of the international tokeniser.
struct ReferenceTokenizer::Patterns {
  Regex punctuationAfterNonDigit{"(\\P{N})(\\p{P})", RegexMode::kUnicode};
  Regex punctuationBeforeNonDigit{"(\\p{P})(\\P{N})", RegexMode::kUnicode};
  Regex symbol{"(\\p{S})", RegexMode::kUnicode};
};

ReferenceTokenizer::ReferenceTokenizer(InputTokenizer tokenizer, bool lowercase)
    : tokenizer_(tokenizer), lowercase_(lowercase), patterns_(std::make_unique<Patterns>()) {}

ReferenceTokenizer::~ReferenceTokenizer() = default;
ReferenceTokenizer::ReferenceTokenizer(ReferenceTokenizer&&) noexcept = default;
ReferenceTokenizer& ReferenceTokenizer::operator=(ReferenceTokenizer&&) noexcept = default;

std::string ReferenceTokenizer::Apply(std::string_view line) {
  std::string text(line);
  if (lowercase_) text = LowerCase(text);
  const Patterns& p = *patterns_;
  std::string a;
  std::string b;
  switch (tokenizer_) {
    case InputTokenizer::kNone:
      return text;
    case InputTokenizer::k13a:
      return Apply13a(text);
    case InputTokenizer::kIntl:
      ThrowIfInvalidUtf8(text);
      p.punctuationAfterNonDigit.ReplaceAll(text, "$1 $2 ", a);
      p.punctuationBeforeNonDigit.ReplaceAll(a, " $1 $2", b);
      p.symbol.ReplaceAll(b, " $1 ", a);
      return JoinAtBlanks(a);
    case InputTokenizer::kChar: {
      std::string out;
      for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = NextCharacter(text, pos, c);
        if (!IsUnicodeBlank(c)) {
          if (!out.empty()) out += ' ';
          out.append(text, pos, length);
        }
        pos += length;
      }
      return out;
    }
  }
  return text;
}

}  // namespace kestar::reference
