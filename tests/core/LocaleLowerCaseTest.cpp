// Lower case by a locale's rules: Turkish and Azerbaijani dotted and dotless i.
#include <gtest/gtest.h>

#include "core/Tokenizers.h"

namespace kestar {
namespace {

TEST(LocaleLowerCase, TurkishCapitalsLowerAsTurkishWritesThem) {
  const std::string capitals = "İSTANBUL IĞDIR KIŞ IŞIK";
  const std::string small = "istanbul ığdır kış ışık";
  EXPECT_EQ(LowerCaseUtf8(capitals, "tr"), small);
  EXPECT_EQ(LowerCaseUtf8(capitals, "az"), small);
  EXPECT_EQ(LowerCaseUtf8(capitals, "tr_TR"), small);
  // The root locale: I is i, and İ keeps its dot as a combining mark.
  EXPECT_EQ(LowerCaseUtf8(capitals), "i\xCC\x87stanbul iğdir kiş işik");
  EXPECT_EQ(LowerCaseUtf8(capitals, ""), LowerCaseUtf8(capitals));
  LineTokenizer tokenizer(InputTokenizer::kNone, true, "tr");
  EXPECT_EQ(tokenizer.Apply(capitals), small);
}

TEST(LocaleLowerCase, KnowsLocalesByTheirLanguage) {
  for (const char* locale : {"tr", "az", "tr_TR", "de-CH", "lt", "en"}) EXPECT_TRUE(IsKnownLocale(locale)) << locale;
  for (const char* locale : {"", "xx", "tr;rm", "../tr", "tr tr", "qqqqqqqqq"}) {
    EXPECT_FALSE(IsKnownLocale(locale)) << locale;
  }
}

}  // namespace
}  // namespace kestar
