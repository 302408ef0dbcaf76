// Text helpers shared by every scorer and the unigram match tool.
//
// Text is a sequence of bytes; every comparison is byte-exact and
// case-sensitive. Tokens are separated by space (0x20) and tab (0x09) only.
// "Trimming" removes every leading and trailing byte whose code is 0x20 or
// below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestar {

using StringList = std::vector<std::string>;

inline bool IsDelimiter(char c) { return c == ' ' || c == '\t'; }
inline bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// One of , . : ; ! ? - " $ % & '
inline bool IsPunctuationChar(char c) {
  switch (c) {
    case ',':
    case '.':
    case ':':
    case ';':
    case '!':
    case '?':
    case '-':
    case '"':
    case '$':
    case '%':
    case '&':
    case '\'':
      return true;
    default:
      return false;
  }
}
// A non-empty token whose first byte is a punctuation character.
bool IsPunctuationToken(std::string_view token);

// Drops every leading and trailing byte 0x20 or below (blanks and control characters).
std::string_view TrimControls(std::string_view text);

// The text before the first "+"; the whole token when it holds none.
std::string_view RootOf(std::string_view token);

// Clears `list` and fills it with the tokens of `text`, in order. Punctuation
// tokens are left out when dropPunctuation is true.
void Tokenize(std::string_view text, StringList& list, bool dropPunctuation);

// As Tokenize; also counts punctuation and word tokens of the text. Both
// counts are the same whatever dropPunctuation says; only the list differs.
void TokenizeAndCount(std::string_view text, StringList& list, bool dropPunctuation, int& punctuationCount,
                      int& wordCount);

// As TokenizeAndCount, into views of `text` (valid while text lives): the
// scorer's hot path copies no token.
void TokenizeViews(std::string_view text, std::vector<std::string_view>& list, bool dropPunctuation,
                   int& punctuationCount, int& wordCount);
// As TokenizeViews, where the counts are not wanted.
std::vector<std::string_view> TokenViews(std::string_view text, bool dropPunctuation = false);

// Every double quote replaced by two apostrophes.
std::string EscapeQuotes(std::string_view text);

// SentenceWords: a sentence split into its words, as the unigram match tool
// reads it. Unlike Tokenize, Split does not trim
// the sentence first, drops pieces made only of control characters and keeps
// control characters at the edges of a word.
class SentenceWords {
 public:
  explicit SentenceWords(std::string sentence);

  void Split();
  // Sets word to the i-th word (1-based) when 1 <= i <= wordCount; otherwise
  // leaves it as it was.
  void GetWord(int i, std::string& word) const;

  std::string text;  // the sentence; each Split appends one space
  StringList words;
  int wordCount = 0;
};

}  // namespace kestar
