// The words of the input as the scorer needs them: an analyser's output read
// in its format (core/InputFormats.h), or plain text with Snowball stems as
// roots (core/Stemmer.h), after the tokeniser and the lower case; and the
// warnings for input that does not look as the scheme needs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/InputFormats.h"
#include "core/Stemmer.h"
#include "pipeline/Evaluation.h"

namespace kestar {

// The part of speech an analysis gave each word (in the scorer's notation);
// a word given several, their names joined by "/" in order of appearance.
using WordPartsOfSpeech = std::unordered_map<std::string, std::string>;

class InputConverter {
 public:
  // The format and the stems the request asks for (checked by CheckUsage).
  explicit InputConverter(const EvaluationRequest& request);
  // Whether any line changes.
  bool active() const { return format_ != InputFormat::kKestar || stemmer_.has_value(); }
  Stemmer* stemmer() { return stemmer_ ? &*stemmer_ : nullptr; }

  // Converts the lines as scored; chrF keeps reading them as they were. A
  // token that does not parse throws FileError naming the file, the line and
  // the token. Adds the parts of speech given to `pos`. Keeps the tokens as
  // written in text.written.
  void Convert(const std::string& file, TextLines& text, WordPartsOfSpeech& pos);

 private:
  InputFormat format_;
  std::optional<Stemmer> stemmer_;
};

// The warnings for text that does not suit a root or fine scheme read as it
// stands: most words tagged in brackets (an analyser's output) or fewer than
// 5% of the words with a "+" (plain text), judged on the first 10,000 lines
// of each file. None for the surface scheme, stems or another input format.
std::vector<std::string> InputWarnings(const EvaluationRequest& request, const std::vector<const TextLines*>& files);

class WordNet;
// The lexical database of `file` with every word replaced by the root its
// stem gives, for a run on stems.
std::unique_ptr<WordNet> StemmedDatabase(const std::string& file, Stemmer& stemmer);

}  // namespace kestar
