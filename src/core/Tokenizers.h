// Input tokenisers and Unicode lower case, applied to a line before the
// scorer splits it into tokens at space and tab.
//
// A tokeniser turns one line into its tokens joined by one space:
//   none  the line as it stands (today's behaviour, byte for byte);
//   13a   the mteval-v13a rules: "<skipped>" removed, hyphen-newline joined,
//         &quot; &amp; &lt; &gt; unescaped, ASCII punctuation and symbols but
//         the apostrophe, comma, dash and period split off, period and comma
//         split off unless between digits, a dash split off after a digit;
//   intl  the international rules: Unicode punctuation (\p{P}) split off unless
//         each side is a digit (\p{N}) or the line's edge, Unicode symbols
//         (\p{S}) split off; entities and tags are left as they are;
//   char  every character a token.
// 13a, intl and char end by joining the tokens around every run of Unicode
// blanks (IsUnicodeBlank) with one space, with none at either end, so their
// output holds no blank but the single spaces between tokens.
//
// Lower case is the full Unicode mapping of the root locale (ICU), with the
// final-sigma rule, or of the locale named ("tr": I -> ı, İ -> i); it comes
// before the tokeniser.
//
// Invalid UTF-8: intl and lower case need characters, and throw
// InvalidUtf8Error (a std::runtime_error) with the byte offset of the first
// bad sequence; the caller adds the file and line. 13a and char work on any
// bytes: a byte that starts no valid sequence is a character of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

enum class InputTokenizer { kNone, k13a, kIntl, kChar };

// "none", "13a", "intl" or "char"; nullopt for any other name.
std::optional<InputTokenizer> ParseTokenizerName(std::string_view name);
const char* TokenizerName(InputTokenizer tokenizer);

class InvalidUtf8Error : public std::runtime_error {
 public:
  explicit InvalidUtf8Error(size_t offset);
  size_t offset() const { return offset_; }  // bytes before the first bad sequence

 private:
  size_t offset_;
};

// Offset of the first byte that starts no valid UTF-8 sequence (overlong
// forms, surrogates and code points above U+10FFFF are invalid); npos when
// the text is valid.
size_t FindInvalidUtf8(std::string_view text);

// Length of the character at text[pos] and its code point: a valid UTF-8
// sequence, else the one byte there (c is then U+FFFD).
size_t NextCharacter(std::string_view text, size_t pos, char32_t& c);

// The characters that separate words: tab, LF, VT, FF, CR, U+001C..U+001F,
// space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool IsUnicodeBlank(char32_t c);

// Appends to `words` the pieces of `text` between runs of Unicode blanks.
void SplitAtUnicodeBlanks(std::string_view text, std::vector<std::string_view>& words);

// Full Unicode lower case of UTF-8 text, with the rules of an ICU locale
// ("tr", "az"; empty: the root locale). Throws InvalidUtf8Error.
std::string LowerCaseUtf8(std::string_view text, const std::string& locale = {});

// Whether ICU knows the language of a locale name ("tr", "az_AZ", "de-CH").
bool IsKnownLocale(const std::string& locale);

// One tokeniser with its patterns compiled once. Not thread-safe (the
// patterns keep match state): one object per thread.
class LineTokenizer {
 public:
  // `locale`: the lower case's ICU locale; empty: the root locale.
  explicit LineTokenizer(InputTokenizer tokenizer, bool lowercase = false, std::string locale = {});
  ~LineTokenizer();
  LineTokenizer(LineTokenizer&&) noexcept;
  LineTokenizer& operator=(LineTokenizer&&) noexcept;

  // Sets `out` to the tokenised line. Throws InvalidUtf8Error as above.
  void Apply(std::string_view line, std::string& out);
  std::string Apply(std::string_view line) {
    std::string out;
    Apply(line, out);
    return out;
  }

  InputTokenizer tokenizer() const { return tokenizer_; }
  bool lowercase() const { return lowercase_; }

 private:
  void Apply13a(std::string_view line, std::string& out);
  void ApplyIntl(std::string_view line, std::string& out);

  struct IntlPatterns;
  InputTokenizer tokenizer_;
  bool lowercase_;
  std::string locale_;
  std::unique_ptr<IntlPatterns> intl_;  // compiled for intl only
  std::string lowered_;                 // scratch buffers reused line after line
  std::string scratch_;
  std::string scratch2_;
  std::vector<std::string_view> words_;
};

// One line through a tokeniser kept per thread and kind (patterns compiled
// once per thread).
std::string TokenizeLine(InputTokenizer tokenizer, std::string_view line, bool lowercase = false);

}  // namespace kestar
