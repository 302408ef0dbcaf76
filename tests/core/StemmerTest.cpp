// Snowball stems as roots: a word becomes its stem and the rest of the word.
#include "core/Stemmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "TestUtil.h"

namespace kestar {
namespace {

TEST(Stemmer, ListsTheLanguagesOfTheIssue) {
  const std::vector<std::string> languages = StemmerLanguages();
  for (const char* language : {"turkish", "finnish", "hungarian", "russian", "arabic", "english"}) {
    EXPECT_NE(std::find(languages.begin(), languages.end(), language), languages.end()) << language;
  }
}

TEST(Stemmer, ReadsStemColonLanguageOnly) {
  EXPECT_EQ(StemmerLanguageOf("stem:turkish"), "turkish");
  EXPECT_EQ(StemmerLanguageOf("stem:english"), "english");
  for (const char* roots : {"", "turkish", "stem:", "stem:klingon", "stems:turkish", "stem:Turkish"}) {
    EXPECT_EQ(StemmerLanguageOf(roots), std::nullopt) << roots;
  }
  EXPECT_THROW(Stemmer("klingon"), std::invalid_argument);
}

struct Case {
  const char* language;
  const char* word;
  const char* converted;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.language << " " << c.word; }

class StemmerCases : public ::testing::TestWithParam<Case> {};

TEST_P(StemmerCases, SplitsAWordIntoItsStemAndTheRest) {
  Stemmer stemmer(GetParam().language);
  EXPECT_EQ(stemmer.Convert(GetParam().word), GetParam().converted);
  // Asked again, from the memo.
  EXPECT_EQ(stemmer.Convert(GetParam().word), GetParam().converted);
}

INSTANTIATE_TEST_SUITE_P(
    Words, StemmerCases,
    ::testing::Values(Case{"turkish", "evlerimizde", "ev+lerimizde"}, Case{"turkish", "kitaplar", "kitap+lar"},
                      Case{"turkish", "ev", "ev"},                 // the stem is the word
                      Case{"turkish", "kitabı", "kitap+bı"},       // not a prefix: the stem, then the rest
                      Case{"turkish", "gittiler", "git+tiler"},    //
                      Case{"turkish", ".", "."},                   // punctuation
                      Case{"turkish", "ev+lAr", "ev+lAr"},         // already a root and morphemes
                      Case{"english", "happiness", "happi+ness"},  //
                      Case{"english", "happy", "happi+y"}),
    [](const ::testing::TestParamInfo<Case>& info) { return test::ParamName(info.index, info.param.word); });

TEST(Stemmer, ConvertsEveryTokenOfALine) {
  Stemmer stemmer("turkish");
  std::string out;
  stemmer.ConvertLine("  evlerimizde\teski kitaplar var .  ", out);
  EXPECT_EQ(out, "ev+lerimizde eski kitap+lar var .");
  stemmer.ConvertLine("", out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(stemmer.RootOfWord("evlerimizde"), "ev");
  EXPECT_EQ(stemmer.RootOfWord("ev"), "ev");
}

// The words as written beside the converted ones: one per token, each stem's end marked.
TEST(Stemmer, KeepsTheWordsAsWrittenWithTheirStemsMarked) {
  Stemmer stemmer("turkish");
  std::string out, written = "stale";
  stemmer.ConvertLine("  evlerimizde\teski kitabı var .  ", out, &written);
  EXPECT_EQ(out, "ev+lerimizde eski kitap+bı var .");
  EXPECT_EQ(written,
            "ev\x1f"
            "lerimizde eski kita\x1f"
            "bı var .");
  stemmer.ConvertLine("", out, &written);
  EXPECT_EQ(written, "");
}

// A stem that shares only part of a character with the word: the morpheme starts on a whole character.
TEST(Stemmer, CutsOnCharacters) {
  Stemmer stemmer("turkish");
  for (const char* word : {"ağacı", "köpeği", "kitabı", "ağaçlar"}) {
    const std::string converted = stemmer.Convert(word);
    const size_t plus = converted.find('+');
    if (plus == std::string::npos) continue;
    const unsigned char first = static_cast<unsigned char>(converted[plus + 1]);
    EXPECT_NE(first & 0xC0, 0x80) << word << " -> " << converted;
  }
}

}  // namespace
}  // namespace kestar
