// Stemmer: Snowball stems (libstemmer) as the roots of plain text, so that
// the root and fine schemes work on words as they are written.
//
// A word becomes its stem, the root, and the rest of the word, one morpheme:
// "evlerimizde" -> "ev+lerimizde". Where Snowball's stem is not a prefix of
// the word (Turkish "kitabı" -> "kitap"), the root is still the stem, so that
// the word's forms share it, and the morpheme is what follows the longest
// prefix the word and the stem have in common: "kitabı" -> "kitap+bı". A word
// stays as it is when its stem is the word itself, when nothing of the word
// would be left for the morpheme, when it is a punctuation token or when it
// already holds a "+".
//
// Snowball expects lower-case UTF-8: lower-case the text first (with the
// language's locale, "--lowercase tr"). Not thread-safe: one object per thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestar {

// In a word as written (Stemmer::ConvertLine's `written`): the end of the
// part of the word its root stands for, "ev\x1flerimizde". A control
// character, so that no text holds it and the log and the report can show
// the mark as they like.
inline constexpr char kStemEnd = '\x1f';

// The languages of the stemmers, as libstemmer names them ("turkish", ...).
std::vector<std::string> StemmerLanguages();

// "stem:LANG" with LANG one of StemmerLanguages() (or a code libstemmer
// knows, "tr"): the language; nullopt for anything else.
std::optional<std::string> StemmerLanguageOf(std::string_view roots);

class Stemmer {
 public:
  // Throws std::invalid_argument for a language libstemmer does not know.
  explicit Stemmer(const std::string& language);
  ~Stemmer();
  Stemmer(const Stemmer&) = delete;
  Stemmer& operator=(const Stemmer&) = delete;

  // Snowball's stem of one word.
  std::string Stem(std::string_view word);
  // The word as a root and one morpheme, as above.
  std::string Convert(std::string_view word);
  // Every token of a line converted, tokens joined by one space. With
  // `written`, sets it to the tokens as written, joined by one space, each
  // that changed with kStemEnd after the prefix it shares with its stem.
  void ConvertLine(std::string_view line, std::string& out, std::string* written = nullptr);
  // The root the scorer sees for a word: the root of Convert(word).
  std::string RootOfWord(std::string_view word);

  const std::string& language() const { return language_; }

 private:
  struct Handle;
  std::string language_;
  std::unique_ptr<Handle> handle_;
  std::unordered_map<std::string, std::string> converted_;  // memo of Convert, bounded
};

}  // namespace kestar
