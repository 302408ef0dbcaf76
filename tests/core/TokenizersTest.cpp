#include "core/Tokenizers.h"

#include <gtest/gtest.h>

namespace kestar {
namespace {

TEST(TokenizerName, ParsesTheFourNamesAndNothingElse) {
  for (const InputTokenizer kind :
       {InputTokenizer::kNone, InputTokenizer::k13a, InputTokenizer::kIntl, InputTokenizer::kChar}) {
    EXPECT_EQ(ParseTokenizerName(TokenizerName(kind)), kind);
  }
  for (const char* name : {"", "13A", "Intl", "zh", "none ", "spm"}) EXPECT_FALSE(ParseTokenizerName(name)) << name;
}

struct TokenizeCase {
  InputTokenizer kind;
  const char* line;
  const char* tokens;
};

std::ostream& operator<<(std::ostream& out, const TokenizeCase& c) {
  return out << TokenizerName(c.kind) << " \"" << c.line << "\"";
}

class TokenizeLineTest : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(TokenizeLineTest, GivesTheTokensJoinedByOneSpace) {
  const TokenizeCase& c = GetParam();
  LineTokenizer tokenizer(c.kind);
  EXPECT_EQ(tokenizer.Apply(c.line), c.tokens);
  EXPECT_EQ(tokenizer.Apply(c.line), c.tokens) << "a second line through the same object";
  EXPECT_EQ(TokenizeLine(c.kind, c.line), c.tokens);
}

constexpr InputTokenizer kNone = InputTokenizer::kNone;
constexpr InputTokenizer k13a = InputTokenizer::k13a;
constexpr InputTokenizer kIntl = InputTokenizer::kIntl;
constexpr InputTokenizer kChar = InputTokenizer::kChar;

INSTANTIATE_TEST_SUITE_P(Cases, TokenizeLineTest,
                         ::testing::Values(
                             // none keeps the line byte for byte, blanks included.
                             TokenizeCase{kNone,
                                          " a\tb\xC2\xA0"
                                          "c, d. ",
                                          " a\tb\xC2\xA0"
                                          "c, d. "},
                             // 13a: period and comma split off unless beside a digit.
                             TokenizeCase{k13a, "Hello, world.", "Hello , world ."},
                             TokenizeCase{k13a, "3.14 and 1,000.", "3.14 and 1,000 ."},
                             TokenizeCase{k13a, "Mr. Smith", "Mr . Smith"}, TokenizeCase{k13a, "a.b", "a . b"},
                             TokenizeCase{k13a, "1.a a.1 .5", "1 . a a . 1 . 5"},
                             // Dash split off only after a digit; the apostrophe never.
                             TokenizeCase{k13a, "1-2 a-b 3-a", "1 - 2 a-b 3 - a"}, TokenizeCase{k13a, "It's", "It's"},
                             // ASCII punctuation and symbols.
                             TokenizeCase{k13a, "(a) [b] {c} $5 #x@y/z", "( a ) [ b ] { c } $ 5 # x @ y / z"},
                             TokenizeCase{k13a, "\"q\";x:y!?", "\" q \" ; x : y ! ?"},
                             // Entities unescaped in order (quot, amp, lt, gt), once; skipped tags dropped.
                             TokenizeCase{k13a, "&quot;hi&quot; &amp; &lt;b&gt;", "\" hi \" & < b >"},
                             TokenizeCase{k13a, "&amp;quot; &amp;lt;", "& quot ; <"},
                             TokenizeCase{k13a, "<skipped>word <skipped>", "word"},
                             TokenizeCase{k13a, "line-\nend\nnext", "lineend next"},
                             // Unicode blanks join into one space; other non-ASCII text is left alone.
                             TokenizeCase{k13a,
                                          "  15\xC2\xA0"
                                          "000\t\xE3\x80\x80x  ",
                                          "15 000 x"},
                             TokenizeCase{k13a,
                                          "p\xC3\xA4iv\xC3\xA4. \xE2\x82\xAC"
                                          "5 \xC2\xAB"
                                          "a\xC2\xBB",
                                          "p\xC3\xA4iv\xC3\xA4 . \xE2\x82\xAC"
                                          "5 \xC2\xAB"
                                          "a\xC2\xBB"},
                             TokenizeCase{k13a, "a\xFF.b", "a\xFF . b"}, TokenizeCase{k13a, "", ""},
                             // intl: Unicode punctuation split off unless between digits, symbols always.
                             TokenizeCase{kIntl, "Hello, world.", "Hello , world ."},
                             // Unlike 13a, intl pads nothing: the line's edge counts as a digit.
                             TokenizeCase{kIntl, "3.14 and 1,000.", "3.14 and 1,000."},
                             TokenizeCase{kIntl, ".5 x.", ".5 x ."}, TokenizeCase{kIntl, "1.a It's", "1 . a It ' s"},
                             TokenizeCase{kIntl,
                                          "\xC2\xAB"
                                          "Hei\xC2\xBB a\xE2\x80\x94"
                                          "b",
                                          "\xC2\xAB Hei \xC2\xBB a \xE2\x80\x94 b"},
                             TokenizeCase{kIntl,
                                          "\xE2\x82\xAC"
                                          "5+3=8",
                                          "\xE2\x82\xAC 5 + 3 = 8"},
                             TokenizeCase{kIntl, "&amp; 1-2", "& amp ; 1-2"},
                             TokenizeCase{kIntl,
                                          "15\xC2\xA0"
                                          "000  x\t",
                                          "15 000 x"},
                             TokenizeCase{kIntl, "", ""},
                             // char: every character but the blanks; a stray byte is a character.
                             TokenizeCase{kChar, "ab c", "a b c"}, TokenizeCase{kChar, "p\xC3\xA4i", "p \xC3\xA4 i"},
                             TokenizeCase{kChar,
                                          " a\xC2\xA0"
                                          "b\t",
                                          "a b"},
                             TokenizeCase{kChar,
                                          "a\xFF"
                                          "b",
                                          "a \xFF b"},
                             TokenizeCase{kChar, "", ""}));

struct LowerCaseCase {
  const char* text;
  const char* lowered;
};

class LowerCaseTest : public ::testing::TestWithParam<LowerCaseCase> {};

TEST_P(LowerCaseTest, FullUnicodeMapping) { EXPECT_EQ(LowerCaseUtf8(GetParam().text), GetParam().lowered); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LowerCaseTest,
    ::testing::Values(LowerCaseCase{"ABC xyz 123 ,.", "abc xyz 123 ,."},
                      LowerCaseCase{"\xC3\x84\xC3\x96\xC3\x85 P\xC3\x84IV\xC3\x84",
                                    "\xC3\xA4\xC3\xB6\xC3\xA5 p\xC3\xA4iv\xC3\xA4"},
                      // Capital I with dot above: i and a combining dot (root locale, not Turkish).
                      LowerCaseCase{"\xC4\xB0I", "i\xCC\x87i"},
                      // Final sigma at the end of a word, medial sigma inside.
                      LowerCaseCase{"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91",
                                    "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 \xCF\x83\xCE\xB1"},
                      LowerCaseCase{"\xE1\xBA\x9E", "\xC3\x9F"},  // capital sharp s
                      LowerCaseCase{"", ""}));

TEST(LowerCase, AppliesBeforeTheTokenizer) {
  LineTokenizer tokenizer(InputTokenizer::k13a, true);
  EXPECT_EQ(tokenizer.Apply("HELLO, \xC3\x84ITI."), "hello , \xC3\xA4iti .");
  EXPECT_EQ(TokenizeLine(InputTokenizer::kNone, "A\tB", true), "a\tb");
  EXPECT_EQ(TokenizeLine(InputTokenizer::kChar, "AB", true), "a b");
}

struct Utf8Case {
  const char* text;
  size_t firstInvalid;
};

class FindInvalidUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(FindInvalidUtf8Test, FindsTheFirstBadSequence) {
  EXPECT_EQ(FindInvalidUtf8(GetParam().text), GetParam().firstInvalid);
}

constexpr size_t kValid = std::string_view::npos;

INSTANTIATE_TEST_SUITE_P(Cases, FindInvalidUtf8Test,
                         ::testing::Values(Utf8Case{"", kValid}, Utf8Case{"abc", kValid},
                                           Utf8Case{"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", kValid},
                                           Utf8Case{"\xC3", 0},              // truncated
                                           Utf8Case{"ab\x80", 2},            // stray continuation
                                           Utf8Case{"a\xC0\x80", 1},         // overlong NUL
                                           Utf8Case{"\xE0\x9F\xBF", 0},      // overlong
                                           Utf8Case{"\xED\xA0\x80", 0},      // surrogate
                                           Utf8Case{"\xF4\x90\x80\x80", 0},  // above U+10FFFF
                                           Utf8Case{"\xE2\x82x", 0}, Utf8Case{"ok\xFF", 2}));

TEST(InvalidUtf8, IntlAndLowerCaseThrowWithTheOffset) {
  const std::string bad = "abc \xC3(";
  for (const bool lowercase : {false, true}) {
    for (const InputTokenizer kind : {InputTokenizer::kIntl, InputTokenizer::kNone, InputTokenizer::k13a}) {
      if (kind != InputTokenizer::kIntl && !lowercase) continue;
      LineTokenizer tokenizer(kind, lowercase);
      try {
        tokenizer.Apply(bad);
        ADD_FAILURE() << TokenizerName(kind) << " lowercase " << lowercase << ": no error";
      } catch (const InvalidUtf8Error& e) {
        EXPECT_EQ(e.offset(), 4u);
        EXPECT_STREQ(e.what(), "invalid UTF-8 at byte 5");
      }
      EXPECT_EQ(tokenizer.Apply("ok."), kind == InputTokenizer::kNone ? "ok." : "ok .") << "usable after an error";
    }
  }
  EXPECT_THROW(LowerCaseUtf8("\xFF"), InvalidUtf8Error);
  // Without lower case, 13a and char take any bytes.
  EXPECT_EQ(TokenizeLine(InputTokenizer::k13a, bad), "abc \xC3 (");
  EXPECT_EQ(TokenizeLine(InputTokenizer::kChar, bad), "a b c \xC3 (");
}

TEST(UnicodeBlanks, SplitAtEveryBlankAndNothingElse) {
  std::vector<std::string_view> words{"kept"};
  SplitAtUnicodeBlanks(
      " a\tb\nc\x1F"
      "d\xC2\x85"
      "e\xC2\xA0"
      "f\xE1\x9A\x80g\xE2\x80\x8Ah\xE2\x80\xA8i\xE2\x80\xAFj"
      "\xE2\x81\x9Fk\xE3\x80\x80l ",
      words);
  EXPECT_EQ(words, (std::vector<std::string_view>{"kept", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
  // Zero-width space and word joiner are not blanks; nor is a stray byte.
  words.clear();
  SplitAtUnicodeBlanks(
      "a\xE2\x80\x8B"
      "b\xE2\x81\xA0"
      "c\xA0"
      "d",
      words);
  EXPECT_EQ(words.size(), 1u);
  EXPECT_FALSE(IsUnicodeBlank(0x180E));
  EXPECT_TRUE(IsUnicodeBlank(0x0B));
  EXPECT_FALSE(IsUnicodeBlank(0x08));
}

}  // namespace
}  // namespace kestar
