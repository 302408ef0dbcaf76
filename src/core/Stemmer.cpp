#include "core/Stemmer.h"

#include <libstemmer.h>

#include <stdexcept>

#include "core/NLPLib.h"

namespace kestar {

namespace {

constexpr size_t kMemoLimit = 1 << 20;  // words remembered before the memo starts again

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

struct Stemmer::Handle {
  sb_stemmer* stemmer = nullptr;
  ~Handle() {
    if (stemmer) sb_stemmer_delete(stemmer);
  }
};

std::vector<std::string> StemmerLanguages() {
  std::vector<std::string> languages;
  for (const char** name = sb_stemmer_list(); *name; ++name) languages.emplace_back(*name);
  return languages;
}

std::optional<std::string> StemmerLanguageOf(std::string_view roots) {
  constexpr std::string_view kPrefix = "stem:";
  if (!roots.starts_with(kPrefix)) return std::nullopt;
  const std::string language(roots.substr(kPrefix.size()));
  if (language.empty() || language.find('\0') != std::string::npos) return std::nullopt;
  sb_stemmer* stemmer = sb_stemmer_new(language.c_str(), "UTF_8");
  if (!stemmer) return std::nullopt;
  sb_stemmer_delete(stemmer);
  return language;
}

Stemmer::Stemmer(const std::string& language) : language_(language), handle_(std::make_unique<Handle>()) {
  handle_->stemmer = sb_stemmer_new(language.c_str(), "UTF_8");
  if (!handle_->stemmer) throw std::invalid_argument("no stemmer for the language \"" + language + "\"");
}

Stemmer::~Stemmer() = default;

std::string Stemmer::Stem(std::string_view word) {
  const sb_symbol* stem =
      sb_stemmer_stem(handle_->stemmer, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
  if (!stem) throw std::bad_alloc();
  return {reinterpret_cast<const char*>(stem), static_cast<size_t>(sb_stemmer_length(handle_->stemmer))};
}

std::string Stemmer::Convert(std::string_view word) {
  if (word.empty() || IsPunctuationChar(word.front()) || word.find('+') != std::string_view::npos) {
    return std::string(word);
  }
  if (const auto found = converted_.find(std::string(word)); found != converted_.end()) return found->second;
  const std::string stem = Stem(word);
  size_t common = 0;
  while (common < stem.size() && common < word.size() && stem[common] == word[common]) ++common;
  // The morpheme starts on a character.
  while (common > 0 && common < word.size() && IsContinuationByte(word[common])) --common;
  std::string result(word);
  if (!stem.empty() && stem != word && common < word.size()) {
    result = stem;
    result += '+';
    result.append(word.substr(common));
  }
  if (converted_.size() >= kMemoLimit) converted_.clear();
  converted_.emplace(word, result);
  return result;
}

void Stemmer::ConvertLine(std::string_view line, std::string& out, std::string* written) {
  out.clear();
  if (written) written->clear();
  line = TrimControls(line);  // as the scorer trims it, so that the tokens are the scorer's
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (IsDelimiter(line[pos]))) ++pos;
    const size_t start = pos;
    while (pos < line.size() && !IsDelimiter(line[pos])) ++pos;
    if (pos == start) break;
    if (!out.empty()) out += ' ';
    const std::string_view word = line.substr(start, pos - start);
    const std::string converted = Convert(word);
    out += converted;
    if (!written) continue;
    if (!written->empty()) *written += ' ';
    // The morpheme is the word's tail after what it shares with the stem.
    const size_t plus = converted.rfind('+');
    const size_t common =
        converted == word || plus == std::string::npos ? 0 : word.size() - (converted.size() - plus - 1);
    written->append(word.substr(0, common));
    if (common > 0) *written += kStemEnd;
    written->append(word.substr(common));
  }
}

std::string Stemmer::RootOfWord(std::string_view word) { return std::string(RootOf(Convert(word))); }

}  // namespace kestar
