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
#include <optional>
#include <span>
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
  explicit InvalidUtf8Error(size_t offset, size_t line = std::string_view::npos);
  size_t offset() const { return offset_; }  // bytes before the first bad sequence
  size_t line() const { return line_; }      // 0-based, from TokenizeLines; else npos

 private:
  size_t offset_;
  size_t line_;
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

// One tokeniser. Each scans the line's bytes once, ASCII by table, and asks
// ICU only about characters beyond ASCII. Not thread-safe (scratch buffers
// reused line after line): one object per thread.
class LineTokenizer {
 public:
  // `locale`: the lower case's ICU locale; empty: the root locale.
  explicit LineTokenizer(InputTokenizer tokenizer, bool lowercase = false, std::string locale = {});

  // Sets `out` to the tokenised line. Throws InvalidUtf8Error as above.
  void Apply(std::string_view line, std::string& out) {
    out.clear();
    Append(line, out);
  }
  std::string Apply(std::string_view line) {
    std::string out;
    Append(line, out);
    return out;
  }
  // Appends the tokenised line to `out`; on an error `out` is as it was.
  void Append(std::string_view line, std::string& out);

  InputTokenizer tokenizer() const { return tokenizer_; }
  bool lowercase() const { return lowercase_; }

 private:
  InputTokenizer tokenizer_;
  bool lowercase_;
  std::string locale_;
  std::string lowered_;  // scratch buffers reused line after line
  std::string scratch_;
  std::string scratch2_;
};

// Puts every line through one tokeniser, in blocks of lines on up to
// `threads` threads (0: one per core; 1: the calling thread alone). The
// tokenised lines are views into `storage`, in order, the same bytes for
// every number of threads. Throws the InvalidUtf8Error of the first bad line,
// with its line().
// `locale`: the lower case's ICU locale; empty: the root locale.
void TokenizeLines(std::span<const std::string_view> lines, InputTokenizer tokenizer, bool lowercase, int threads,
                   std::vector<std::string>& storage, std::vector<std::string_view>& tokenized,
                   const std::string& locale = {});

// One line through a tokeniser kept per thread and kind.
std::string TokenizeLine(InputTokenizer tokenizer, std::string_view line, bool lowercase = false);

}  // namespace kestar
