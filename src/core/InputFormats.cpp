/*
 * Turns lines of analysed tokens in one of two tagged formats into plain words whose parts are
 * joined by "+", and reports the first tag text of each word separately. A line is cut into
 * tokens, each token goes to the parser of its format, and the parts are joined again with single
 * spaces. The parsers return nullopt for a malformed token, which the line conversion turns into
 * an exception carrying that token. The third format needs no parsing and passes through
 * unchanged. Separate counters record how many words look like each notation.
 */
#include "core/InputFormats.h"

#include "core/NLPLib.h"

namespace kestar {

namespace {

// The first name of a tag text: "Noun" of "Noun+Prop".
std::string FirstName(std::string_view tags) { return std::string(tags.substr(0, tags.find('+'))); }

// root[TAGS] then ([+-]MORPHEME[TAGS])*.
std::optional<AnalysedWord> ParseSak(std::string_view token) {
  const size_t open = token.find('[');
  // A root holding "+" cannot be written as a root and morphemes.
  if (open == 0 || open == std::string_view::npos || token.substr(0, open).find('+') != std::string_view::npos) {
    return std::nullopt;
  }
  AnalysedWord result;
  result.word = std::string(token.substr(0, open));
  size_t pos = open;
  bool first = true;
  // Each pass reads one bracket group and then the morpheme before the next one.
  // "ev[Noun]+lar[A3pl]" gives the word "ev+lar" and pos "Noun"; tags after the first group are
  // checked but dropped.
  while (pos < token.size()) {
    // token[pos] is "[" here.
    const size_t close = token.find(']', pos);
    if (close == std::string_view::npos || close == pos + 1) return std::nullopt;
    const std::string_view tags = token.substr(pos + 1, close - pos - 1);
    if (tags.find('[') != std::string_view::npos) return std::nullopt;
    if (first) result.pos = FirstName(tags);
    first = false;
    pos = close + 1;
    if (pos == token.size()) break;
    if (token[pos] != '+' && token[pos] != '-') return std::nullopt;
    const size_t next = token.find('[', pos + 1);
    if (next == std::string_view::npos) return std::nullopt;
    const std::string_view morpheme = token.substr(pos + 1, next - pos - 1);
    // A "+" inside a morpheme would read as two morphemes in the joined word.
    if (morpheme.find_first_of("]+") != std::string_view::npos) return std::nullopt;
    // An empty morpheme, as in "ev[Noun]+[A3sg]", adds nothing, so the word stays "ev". A "-"
    // separator also becomes "+".
    if (!morpheme.empty()) {
      result.word += '+';
      result.word += morpheme;
    }
    pos = next;
  }
  return result;
}

// root(+TAG)+ with "^DB" between inflectional groups.
std::optional<AnalysedWord> ParseOflazer(std::string_view token) {
  const size_t plus = token.find('+');
  if (plus == 0 || plus == std::string_view::npos) return std::nullopt;
  AnalysedWord result;
  result.word = std::string(token.substr(0, plus));
  size_t pos = plus;
  bool first = true;
  while (pos < token.size()) {
    // token[pos] is "+" here.
    size_t end = token.find_first_of("+^", pos + 1);
    if (end == std::string_view::npos) end = token.size();
    const std::string_view tag = token.substr(pos + 1, end - pos - 1);
    if (tag.empty() || tag.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    // The first tag becomes the pos and stays out of the word: "ev+Noun+A3pl" gives "ev+A3pl" with
    // pos "Noun".
    if (first) {
      result.pos = std::string(tag);
    } else {
      result.word += '+';
      result.word += tag;
    }
    first = false;
    pos = end;
    if (pos < token.size() && token[pos] == '^') {
      if (token.substr(pos, 4) != "^DB+") return std::nullopt;
      // Skips "^DB" but stops on its "+", where the next pass must start. The boundary leaves no
      // mark in the word.
      pos += 3;
    }
  }
  return result;
}

// Looks for a single character only, so a malformed analysis still counts as one and is rejected
// later by ParseAnalysis.
bool IsAnalysis(InputFormat format, std::string_view token) {
  return token.find(format == InputFormat::kSak ? '[' : '+') != std::string_view::npos;
}

}  // namespace

std::optional<InputFormat> ParseInputFormatName(std::string_view name) {
  if (name == "kestar") return InputFormat::kKestar;
  if (name == "sak") return InputFormat::kSak;
  if (name == "oflazer") return InputFormat::kOflazer;
  return std::nullopt;
}

const char* InputFormatName(InputFormat format) {
  switch (format) {
    case InputFormat::kSak:
      return "sak";
    case InputFormat::kOflazer:
      return "oflazer";
    case InputFormat::kKestar:
      break;
  }
  return "kestar";
}

// The base class is initialised first, so the message copies the token before it is moved into the
// member.
TokenError::TokenError(std::string token, const std::string& why)
    : std::runtime_error("\"" + token + "\" " + why), token_(std::move(token)) {}

std::optional<AnalysedWord> ParseAnalysis(InputFormat format, std::string_view token) {
  switch (format) {
    case InputFormat::kSak:
      return ParseSak(token);
    case InputFormat::kOflazer:
      return ParseOflazer(token);
    case InputFormat::kKestar:
      break;
  }
  return AnalysedWord{std::string(token), {}};
}

// `out` and `written` are cleared first, so `line` must not view either. `pos` is only appended
// to, one entry per word, and is left alone for kKestar. After a throw, the outputs hold the words
// converted so far.
void ConvertAnalysisLine(InputFormat format, std::string_view line, std::string& out, std::vector<std::string>* pos,
                         std::string* written) {
  out.clear();
  if (written) written->clear();
  if (format == InputFormat::kKestar) {
    out.assign(line);
    if (written) written->assign(line);
    return;
  }
  const std::vector<std::string_view> tokens = TokenViews(line);
  const std::string why = std::string("is not an analysis in the ") + InputFormatName(format) + " format";
  // A line that starts with a written word gives every word so.
  const bool wordsWritten = !tokens.empty() && !IsAnalysis(format, tokens.front());
  for (size_t i = 0; i < tokens.size(); ++i) {
    size_t analysis = i;
    if (wordsWritten) {
      if (i + 1 >= tokens.size() || !IsAnalysis(format, tokens[i + 1])) {
        throw TokenError(std::string(tokens[i]), why + ", and no analysis follows it");
      }
      // The first analysis is taken; the others are checked and skipped.
      analysis = i + 1;
      size_t next = analysis + 1;
      while (next < tokens.size() && IsAnalysis(format, tokens[next])) {
        if (!ParseAnalysis(format, tokens[next])) throw TokenError(std::string(tokens[next]), why);
        ++next;
      }
      // The loop's ++i then lands on the next written word. With a word at 0 and analyses at 1 and
      // 2, `next` ends at 3 and i becomes 2.
      i = next - 1;
    }
    const std::optional<AnalysedWord> word = ParseAnalysis(format, tokens[analysis]);
    if (!word) throw TokenError(std::string(tokens[analysis]), why);
    if (!out.empty()) out += ' ';
    out += word->word;
    if (pos) pos->push_back(word->pos);
    if (written) {
      if (!written->empty()) *written += ' ';
      *written += tokens[analysis];
    }
  }
}

// Counts add up over calls. One word can raise both: "ev[Noun]+lar[A3pl]" counts as withPlus and
// as bracketed.
void InputShape::Add(std::string_view line) {
  for (const std::string_view word : TokenViews(line)) {
    if (IsPunctuationToken(word)) continue;
    ++words;
    if (word.find('+') != std::string_view::npos) ++withPlus;
    if (word.find('[') != std::string_view::npos && word.find(']') != std::string_view::npos) ++bracketed;
  }
}

}  // namespace kestar
