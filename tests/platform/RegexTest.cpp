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

}  // namespace
}  // namespace kestar
