// Fuzzes the readers of analysers' output and the stems of plain text: each
// line of the input read as sak and as oflazer analyses, and stemmed in
// Turkish and English. A reader either refuses a line, naming a token of it,
// or gives one word per word of the line; stems keep the tokens and their
// count.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "core/InputFormats.h"
#include "core/NLPLib.h"
#include "core/Stemmer.h"
#include "platform/TextFile.h"

namespace {

void CheckJoined(std::string_view out) {
  FUZZ_CHECK(out.empty() || (out.front() != ' ' && out.back() != ' '), "a space at an edge of the words");
  FUZZ_CHECK(out.find("  ") == std::string_view::npos, "two spaces between words");
}

void CheckFormat(kestar::InputFormat format, std::string_view line) {
  std::string out;
  std::vector<std::string> pos;
  try {
    kestar::ConvertAnalysisLine(format, line, out, &pos);
  } catch (const kestar::TokenError& error) {
    bool found = false;
    for (const std::string_view token : kestar::TokenViews(line)) found = found || token == error.token();
    FUZZ_CHECK(found, "the token named is not one of the line's");
    return;
  }
  CheckJoined(out);
  const std::vector<std::string_view> words = kestar::TokenViews(out);
  // A word of control characters only is trimmed away by the scorer's split, as any such token is.
  FUZZ_CHECK(words.size() <= pos.size(), "a part of speech per word");
  FUZZ_CHECK(words.size() <= kestar::TokenViews(line).size(), "more words than tokens");
  // Each word as converted (before the scorer trims control characters) has a root.
  for (size_t start = 0; start < out.size();) {
    const size_t end = std::min(out.find(' ', start), out.size());
    FUZZ_CHECK(!kestar::RootOf(out.substr(start, end - start)).empty(), "a word without a root");
    start = end + 1;
  }
}

void CheckStems(kestar::Stemmer& stemmer, std::string_view line) {
  std::string out;
  stemmer.ConvertLine(line, out);
  CheckJoined(out);
  const std::vector<std::string_view> tokens = kestar::TokenViews(line);
  const std::vector<std::string_view> words = kestar::TokenViews(out);
  FUZZ_CHECK(tokens.size() == words.size(), "stems change the number of tokens");
  for (size_t i = 0; i < tokens.size() && i < words.size(); ++i) {
    // Unchanged, or a stem and the rest of the word after "+".
    const size_t plus = words[i].find('+');
    FUZZ_CHECK(words[i] == tokens[i] || (plus != std::string_view::npos && plus > 0 &&
                                         tokens[i].ends_with(words[i].substr(plus + 1)) && plus + 1 < words[i].size()),
               "a stemmed word is not its stem and the rest of the word");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kestar::Stemmer turkish("turkish");
  static kestar::Stemmer english("english");
  for (const std::string_view line : kestar::LinesOf(kestar::fuzz::AsText(data, size))) {
    CheckFormat(kestar::InputFormat::kSak, line);
    CheckFormat(kestar::InputFormat::kOflazer, line);
    CheckStems(turkish, line);
    CheckStems(english, line);
  }
  return 0;
}
