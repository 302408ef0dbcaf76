// Fuzzes the line reader and every tokeniser: the input is a file's bytes,
// read into lines (LinesOf, SplitLines, ForEachLine), each line split by the
// scorer's Tokenize family and the unigram tool's SentenceWords, and put
// through none, 13a, intl and char, each with and without lower case, and
// through the pattern form of each, which must give the same bytes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "core/NLPLib.h"
#include "core/ReferenceTokenizer.h"
#include "core/Tokenizers.h"
#include "platform/TextFile.h"

namespace {

using kestar::InputTokenizer;

// The tokenisers are built once: their patterns are the costly part.
std::array<kestar::LineTokenizer, 8>& Tokenizers() {
  static std::array<kestar::LineTokenizer, 8> tokenizers{
      kestar::LineTokenizer(InputTokenizer::kNone, false), kestar::LineTokenizer(InputTokenizer::kNone, true),
      kestar::LineTokenizer(InputTokenizer::k13a, false),  kestar::LineTokenizer(InputTokenizer::k13a, true),
      kestar::LineTokenizer(InputTokenizer::kIntl, false), kestar::LineTokenizer(InputTokenizer::kIntl, true),
      kestar::LineTokenizer(InputTokenizer::kChar, false), kestar::LineTokenizer(InputTokenizer::kChar, true)};
  return tokenizers;
}

std::array<kestar::reference::ReferenceTokenizer, 8>& References() {
  using kestar::reference::ReferenceTokenizer;
  static std::array<ReferenceTokenizer, 8> references{
      ReferenceTokenizer(InputTokenizer::kNone, false), ReferenceTokenizer(InputTokenizer::kNone, true),
      ReferenceTokenizer(InputTokenizer::k13a, false),  ReferenceTokenizer(InputTokenizer::k13a, true),
      ReferenceTokenizer(InputTokenizer::kIntl, false), ReferenceTokenizer(InputTokenizer::kIntl, true),
      ReferenceTokenizer(InputTokenizer::kChar, false), ReferenceTokenizer(InputTokenizer::kChar, true)};
  return references;
}

// The reference's bytes, or the offset of the bad sequence it refused.
std::string ReferenceResult(size_t index, std::string_view line) {
  try {
    return References()[index].Apply(line);
  } catch (const kestar::InvalidUtf8Error& error) {
    return "error at " + std::to_string(error.offset());
  }
}

// 13a, intl and char leave single spaces between tokens and no other blank.
void CheckJoinedTokens(std::string_view out) {
  FUZZ_CHECK(out.empty() || (out.front() != ' ' && out.back() != ' '), "a space at an edge of the tokens");
  FUZZ_CHECK(out.find("  ") == std::string_view::npos, "two spaces between tokens");
  for (size_t pos = 0; pos < out.size();) {
    char32_t c = 0;
    const size_t length = kestar::NextCharacter(out, pos, c);
    FUZZ_CHECK(length >= 1 && pos + length <= out.size(), "a character past the text");
    FUZZ_CHECK(c == U' ' || !kestar::IsUnicodeBlank(c), "a blank other than a single space");
    pos += length;
  }
}

void CheckTokenizers(std::string_view line, bool first) {
  const size_t invalid = kestar::FindInvalidUtf8(line);
  for (size_t index = 0; index < Tokenizers().size(); ++index) {
    kestar::LineTokenizer& tokenizer = Tokenizers()[index];
    const std::string expected = ReferenceResult(index, line);
    // Only the steps that need characters refuse bad UTF-8, and they say where.
    const bool needsCharacters = tokenizer.lowercase() || tokenizer.tokenizer() == InputTokenizer::kIntl;
    std::string out;
    try {
      tokenizer.Apply(line, out);
    } catch (const kestar::InvalidUtf8Error& error) {
      FUZZ_CHECK(needsCharacters && invalid != std::string_view::npos, "refused text it takes");
      FUZZ_CHECK(error.offset() == invalid, "the offset of the bad sequence");
      FUZZ_CHECK(expected == "error at " + std::to_string(invalid), "the reference took what was refused");
      continue;
    }
    FUZZ_CHECK(!needsCharacters || invalid == std::string_view::npos, "took invalid UTF-8");
    FUZZ_CHECK(out == expected, "the tokeniser and its pattern form differ");
    if (tokenizer.tokenizer() == InputTokenizer::kNone) {
      if (!tokenizer.lowercase()) FUZZ_CHECK(out == line, "none changed the line");
    } else {
      CheckJoinedTokens(out);
    }
    if (first) {
      FUZZ_CHECK(out == kestar::TokenizeLine(tokenizer.tokenizer(), line, tokenizer.lowercase()),
                 "a tokeniser object and TokenizeLine differ");
    }
  }
}

void CheckTokenize(std::string_view line) {
  kestar::StringList all, words;
  int punctuation = 0, wordCount = 0, punctuation2 = 0, wordCount2 = 0;
  kestar::TokenizeAndCount(line, all, false, punctuation, wordCount);
  kestar::TokenizeAndCount(line, words, true, punctuation2, wordCount2);
  FUZZ_CHECK(punctuation == punctuation2 && wordCount == wordCount2, "counts depend on dropping punctuation");
  FUZZ_CHECK(static_cast<int>(all.size()) == punctuation + wordCount, "tokens and counts differ");
  FUZZ_CHECK(static_cast<int>(words.size()) == wordCount, "words and their count differ");
  for (const std::string& token : all) {
    FUZZ_CHECK(!token.empty(), "an empty token");
    FUZZ_CHECK(token.find_first_of(" \t") == std::string::npos, "a token holds a delimiter");
  }
  kestar::StringList plain;
  kestar::Tokenize(line, plain, false);
  FUZZ_CHECK(plain == all, "Tokenize and TokenizeAndCount differ");
  std::vector<std::string_view> views;
  int p3 = 0, w3 = 0;
  kestar::TokenizeViews(line, views, false, p3, w3);
  FUZZ_CHECK(views.size() == all.size() && p3 == punctuation && w3 == wordCount, "TokenizeViews differs");
  for (size_t i = 0; i < views.size(); ++i) FUZZ_CHECK(views[i] == all[i], "TokenizeViews differs");

  kestar::SentenceWords sentence{std::string(line)};
  sentence.Split();
  FUZZ_CHECK(sentence.wordCount == static_cast<int>(sentence.words.size()), "SentenceWords counts");
  std::string word;
  for (int i = 0; i <= sentence.wordCount + 1; ++i) sentence.GetWord(i, word);
  (void)kestar::EscapeQuotes(line);
  (void)kestar::RootOf(line);
  (void)kestar::TrimControls(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = kestar::fuzz::AsText(data, size);
  const std::string_view text = kestar::WithoutByteOrderMark(bytes);
  const std::vector<std::string_view> lines = kestar::LinesOf(text);
  const std::vector<std::string> copies = kestar::SplitLines(text);
  FUZZ_CHECK(lines.size() == copies.size(), "LinesOf and SplitLines differ");
  size_t visited = 0;
  size_t lineBytes = 0;
  kestar::ForEachLine(text, [&](std::string_view line) {
    FUZZ_CHECK(visited < lines.size() && line == lines[visited] && line == copies[visited], "the readers differ");
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, "a line holds a line end");
    ++visited;
    lineBytes += line.size();
  });
  FUZZ_CHECK(visited == lines.size(), "ForEachLine and LinesOf differ");
  FUZZ_CHECK(lineBytes <= text.size(), "lines longer than the text");
  for (size_t i = 0; i < lines.size(); ++i) {
    CheckTokenize(lines[i]);
    CheckTokenizers(lines[i], i == 0);
  }
  return 0;
}
