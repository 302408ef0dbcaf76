#include "platform/Regex.h"

#include <gtest/gtest.h>

namespace kestar {
namespace {

using Views = std::vector<std::string_view>;

TEST(Regex, ReportsOnlyNonEmptyMatches) {
  const Regex words("[^ \r]*");
  EXPECT_EQ(words.Matches("ev+lAr  gel+dH"), (Views{"ev+lAr", "gel+dH"}));
  EXPECT_EQ(words.Matches(" a "), (Views{"a"}));
  EXPECT_EQ(words.Matches(""), (Views{}));
  const Regex morphemes("\\+[^\\+]+");
  EXPECT_EQ(morphemes.Matches("ev+lAr+HmHz+dA"), (Views{"+lAr", "+HmHz", "+dA"}));
  EXPECT_EQ(morphemes.Matches("ev++dA+"), (Views{"+dA"}));
  EXPECT_EQ(morphemes.Matches("ev"), (Views{}));
}

TEST(Regex, BadPatternThrowsNamingIt) {
  try {
    Regex bad("(unclosed");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("(unclosed"), std::string::npos);
  }
}

TEST(Regex, ReplaceAllSubstitutesEveryMatchLeftToRight) {
  std::string out = "old content";
  const Regex digitThenDash("([0-9])(-)");
  digitThenDash.ReplaceAll("1-2-x-", "$1 $2 ", out);
  EXPECT_EQ(out, "1 - 2 - x-");
  digitThenDash.ReplaceAll("", "$1 $2 ", out);
  EXPECT_EQ(out, "");
  // Results far longer than the subject are measured and redone.
  const Regex any(".");
  any.ReplaceAll("abcd", "[$0 $0 $0 $0 $0 $0 $0 $0]", out);
  EXPECT_EQ(out.size(), 4 * 17u);
  EXPECT_EQ(out.substr(0, 34), "[a a a a a a a a][b b b b b b b b]");
}

TEST(Regex, UnicodeModeUsesPropertiesOfCodePoints) {
  const Regex punctuation("(\\p{P})", RegexMode::kUnicode);
  std::string out;
  punctuation.ReplaceAll("«ä»—b¿", "<$1>", out);
  EXPECT_EQ(out, "<«>ä<»><—>b<¿>");
  const Regex letters("\\w+", RegexMode::kUnicode);
  EXPECT_EQ(letters.Matches("päivä ÄÖ, x"), (Views{"päivä", "ÄÖ", "x"}));
  // Empty matches resume after the whole code point, not inside it.
  const Regex maybeA("a*", RegexMode::kUnicode);
  EXPECT_EQ(maybeA.Matches("äaäaa"), (Views{"a", "aa"}));
}

TEST(Regex, InvalidUtf8InUnicodeModeThrows) {
  const Regex letters("\\w+", RegexMode::kUnicode);
  std::string out;
  EXPECT_THROW(letters.ReplaceAll("ab\xC3(", "x", out), RegexMatchError);
  EXPECT_THROW(letters.Matches("\xFF"), RegexMatchError);
  // Byte mode takes any bytes.
  const Regex bytes("[a-z]+");
  EXPECT_EQ(bytes.Matches("ab\xC3(c"), (Views{"ab", "c"}));
}

}  // namespace
}  // namespace kestar
