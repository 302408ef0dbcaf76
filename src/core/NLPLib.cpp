/*
 * Cuts lines into tokens at blanks and tabs, as copied strings or as views into the caller's text,
 * and counts words apart from punctuation. Tokenize and TokenViews hand their work to the counting
 * versions and drop the counts, so a rule changed in one counting loop has to be changed in the
 * other. SentenceWords has a splitter of its own with looser trimming, and its wordCount must stay
 * in step with its list.
 */
#include "core/NLPLib.h"

namespace kestar {

// The first byte alone decides, so "-5" is punctuation and "5-" is a word. The empty test comes
// first because front() needs a byte.
bool IsPunctuationToken(std::string_view token) { return !token.empty() && IsPunctuationChar(token.front()); }

std::string_view TrimControls(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimmable(text[begin])) ++begin;
  while (end > begin && IsTrimmable(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string_view RootOf(std::string_view token) {
  const size_t plus = token.find('+');
  return plus == std::string_view::npos ? token : token.substr(0, plus);
}

void TokenizeAndCount(std::string_view text, StringList& list, bool dropPunctuation, int& punctuationCount,
                      int& wordCount) {
  // Existing entries are overwritten rather than rebuilt, so that a list
  // reused line after line keeps its storage.
  size_t used = 0;
  punctuationCount = 0;
  wordCount = 0;
  const std::string_view trimmed = TrimControls(text);
  // A long line: room for about a token per 8 bytes at once, not grown (and copied) on the way.
  if (trimmed.size() / 8 > list.capacity()) list.reserve(trimmed.size() / 8);
  size_t start = 0;
  // Runs one step past the last byte, so that the end of the text closes the last token as a
  // delimiter would. Two delimiters in a row give an empty piece, which is neither counted nor
  // stored.
  for (size_t i = 0; i <= trimmed.size(); ++i) {
    if (i < trimmed.size() && !IsDelimiter(trimmed[i])) continue;
    const std::string_view piece = trimmed.substr(start, i - start);
    start = i + 1;
    const bool punctuation = IsPunctuationToken(piece);
    if (punctuation) ++punctuationCount;
    if (piece.empty() || (dropPunctuation && punctuation)) continue;
    if (used < list.size()) {
      list[used].assign(piece);
    } else {
      list.emplace_back(piece);
    }
    ++used;
    ++wordCount;
  }
  list.resize(used);
  // Kept punctuation was counted as words above and is taken off here; dropped punctuation never
  // reached that count. For "ev , yol" both ways give 2 words and 1 punctuation token.
  if (!dropPunctuation) wordCount -= punctuationCount;
}

void TokenizeViews(std::string_view text, std::vector<std::string_view>& list, bool dropPunctuation,
                   int& punctuationCount, int& wordCount) {
  list.clear();
  punctuationCount = 0;
  wordCount = 0;
  const std::string_view trimmed = TrimControls(text);
  const char* p = trimmed.data();
  const char* const end = p + trimmed.size();
  while (p < end) {
    const char* start = p;
    while (p < end && !IsDelimiter(*p)) ++p;
    if (p > start) {
      const std::string_view piece(start, static_cast<size_t>(p - start));
      const bool punctuation = IsPunctuationChar(*start);
      if (punctuation) ++punctuationCount;
      if (!(dropPunctuation && punctuation)) {
        list.push_back(piece);
        ++wordCount;
      }
    }
    ++p;
  }
  if (!dropPunctuation) wordCount -= punctuationCount;
}

std::vector<std::string_view> TokenViews(std::string_view text, bool dropPunctuation) {
  std::vector<std::string_view> tokens;
  int punctuation = 0;
  int words = 0;
  TokenizeViews(text, tokens, dropPunctuation, punctuation, words);
  return tokens;
}

void Tokenize(std::string_view text, StringList& list, bool dropPunctuation) {
  int punctuationCount = 0;
  int wordCount = 0;
  TokenizeAndCount(text, list, dropPunctuation, punctuationCount, wordCount);
}

std::string EscapeQuotes(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c == '"') {
      result += "''";
    } else {
      result += c;
    }
  }
  return result;
}

SentenceWords::SentenceWords(std::string sentence) : text(std::move(sentence)) { Split(); }

void SentenceWords::Split() {
  words.clear();
  // The added space closes the last word, since a piece is stored only where a delimiter follows
  // it. Splitting again lengthens text but finds the same words.
  text += ' ';
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsDelimiter(text[i])) continue;
    const std::string_view piece = std::string_view(text).substr(start, i - start);
    if (!TrimControls(piece).empty()) words.emplace_back(piece);
    start = i + 1;
  }
  wordCount = static_cast<int>(words.size());
}

void SentenceWords::GetWord(int i, std::string& word) const {
  if (i >= 1 && i <= wordCount) word = words[static_cast<size_t>(i - 1)];
}

}  // namespace kestar
