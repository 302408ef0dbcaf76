// InputFormats: morphological analyses as analysers write them, read into the
// notation the scorer works on (a root and "+" morphemes).
//
//   kestar   the notation itself ("ev+lAr+HmHz+dA"); lines pass unchanged.
//   sak      a root with its tag in brackets, then inflectional "+" and
//            derivational "-" morphemes, each with its tags in brackets; an
//            empty morpheme is a zero suffix and is left out:
//            "geç[Verb]+[Pos]-YAn[Adj+PresPart]" -> "geç+YAn",
//            "hafta[Noun]+[A3sg]+[Pnon]+DA[Loc]" -> "hafta+DA".
//            The part of speech is the first tag's first name ("Verb"). A
//            root holding "+" cannot be written so and does not parse.
//   oflazer  a root, then tags each introduced by "+", inflectional groups
//            joined by "^DB": the root is the text before the first "+", the
//            first tag is the part of speech and the tags after it are the
//            morphemes: "üre+Verb^DB+Verb+Caus+Pos^DB+Adj+PresPart" ->
//            "üre+Verb+Caus+Pos+Adj+PresPart" (part of speech "Verb").
//
// Several analyses of one word: a line either gives one analysis per word,
// or, when its first token is not an analysis (no "[" in sak, no "+" in
// oflazer), writes every word as it is written followed by its analyses, of
// which the first is taken; the next token that is not an analysis starts
// the next word. So "geçen geç[Verb]+[Pos]-YAn[Adj+PresPart]
// geçen[Noun]+[A3sg]+[Pnon]+[Nom] yıl yıl[Noun]+[A3sg]+[Pnon]+[Nom]" reads
// as "geç+YAn yıl", and so does "geç[Verb]+[Pos]-YAn[Adj+PresPart]
// yıl[Noun]+[A3sg]+[Pnon]+[Nom]". In the first form every token must be an
// analysis; in the second every written word needs one.
// Punctuation keeps its text: ".[Punc]" is ".".
//
// A token that does not parse, or a written word with no analysis after it,
// throws TokenError naming the token; the caller adds the file and line.
// The log and the report show each word converted ("hafta+DA") and as the
// file wrote it (the analysis taken).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

enum class InputFormat { kKestar, kSak, kOflazer };

// "kestar", "sak" or "oflazer"; nullopt for any other name.
std::optional<InputFormat> ParseInputFormatName(std::string_view name);
const char* InputFormatName(InputFormat format);

class TokenError : public std::runtime_error {
 public:
  TokenError(std::string token, const std::string& why);
  const std::string& token() const { return token_; }

 private:
  std::string token_;
};

// One analysis in the scorer's notation, with its part of speech.
struct AnalysedWord {
  std::string word;  // root and "+" morphemes
  std::string pos;   // empty: none
};

// One analysis of `format` (not kestar); nullopt when it does not parse.
std::optional<AnalysedWord> ParseAnalysis(InputFormat format, std::string_view token);

// A line of analyses as the scorer's tokens joined by one space. With `pos`,
// appends each word's part of speech (or an empty text) in word order; with
// `written`, sets it to the analyses taken, one per token, as the line
// writes them, joined by one space.
void ConvertAnalysisLine(InputFormat format, std::string_view line, std::string& out,
                         std::vector<std::string>* pos = nullptr, std::string* written = nullptr);

// How the words of some text look, to tell when the input does not suit the
// scheme: the word tokens (punctuation left out), those holding a "+", those
// holding "[" and "]".
struct InputShape {
  size_t words = 0;
  size_t withPlus = 0;
  size_t bracketed = 0;
  void Add(std::string_view line);
};

}  // namespace kestar
