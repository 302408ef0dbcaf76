/*
 * Checks how scored text becomes tokens and what can be worked out from the tokens alone.
 * ScoredTokens supplies the input for DerivedSentence, which gives each distinct n-gram a count
 * and a credit, and for NgramIs and MarkupStates, which compare tokens with a string. Derived
 * credits are flattened to one string, so a single comparison covers order, positions and figures.
 */
#include "report/ReportTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestar {
namespace {

struct DerivedCase {
  const char* name;
  std::string candidate;
  std::vector<std::string> references;
  int n;
  std::string expected;  // start:count:credit per distinct n-gram, in order of first appearance
};

// Reset has to come before Order, which works on the sentence and references loaded last.
std::string Derived(DerivedSentence& derivation, const DerivedCase& c) {
  const Tokens candidate = ScoredTokens(c.candidate, true);
  std::vector<Tokens> references;
  for (const std::string& reference : c.references) references.push_back(ScoredTokens(reference, true));
  derivation.Reset(candidate, references);
  std::string out;
  for (const DerivedCredit& credit : derivation.Order(c.n)) {
    out += (out.empty() ? "" : " ") + std::to_string(credit.start) + ":" + std::to_string(credit.count) + ":" +
           std::to_string(credit.credit);
  }
  return out;
}

class DerivedSentenceTest : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedSentenceTest, ClipsEachCountToTheMostOneReferenceHolds) {
  DerivedSentence fresh;
  EXPECT_EQ(Derived(fresh, GetParam()), GetParam().expected);
}

// One object reused over every case gives what a fresh one gives.
TEST(DerivedSentenceTest, ReusedGivesWhatFreshGives) {
  // The second case has fewer tokens, one reference and another order, and the second round goes
  // back to the larger case, so leftovers in either direction would show.
  DerivedSentence reused;
  for (int round = 0; round < 2; ++round) {
    for (const DerivedCase& c : {DerivedCase{"", "a b a c", {"a a b", "c"}, 1, "0:2:2 1:1:1 3:1:1"},
                                 DerivedCase{"", "x y z", {"x y"}, 2, "0:1:1 1:1:0"}}) {
      EXPECT_EQ(Derived(reused, c), c.expected) << c.candidate;
    }
  }
}

// Credit is the count capped by the best single reference, not by their sum: "a a a" against "a"
// and "a a" gives 0:3:2, not 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedSentenceTest,
    ::testing::Values(DerivedCase{"Unigrams", "a b a c", {"a a b", "c"}, 1, "0:2:2 1:1:1 3:1:1"},
                      DerivedCase{"ClippedByTheRichestReference", "a a a", {"a", "a a"}, 1, "0:3:2"},
                      DerivedCase{"NoReferenceHoldsIt", "a b", {"c d"}, 1, "0:1:0 1:1:0"},
                      DerivedCase{"Bigrams", "a b a b", {"a b", "b a b"}, 2, "0:2:1 1:1:1"},
                      DerivedCase{"BlanksAndTabsAreOneSeparator", " a \t b  a b ", {"a b"}, 2, "0:2:1 1:1:0"},
                      // Five-grams take the exact path without packed keys.
                      DerivedCase{
                          "FiveGrams", "a b c d e a b c d e", {"a b c d e"}, 5, "0:2:1 1:1:0 2:1:0 3:1:0 4:1:0"},
                      DerivedCase{"ShorterThanTheOrder", "a b", {"a b"}, 3, ""},
                      DerivedCase{"NoReferences", "a", {}, 1, "0:1:0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoredTokensTest, DropPunctuationUnlessScored) {
  EXPECT_EQ(ScoredTokens(" a , b. \t", false), (Tokens{"a", "b."}));
  EXPECT_EQ(ScoredTokens(" a , b. \t", true), (Tokens{"a", ",", "b."}));
  const Tokens tokens = ScoredTokens("ev+dA  kal", true);
  // The text must be the tokens joined by single blanks, whole tokens only, and a span running
  // past the last token does not match.
  EXPECT_TRUE(NgramIs(tokens, 0, 2, "ev+dA kal"));
  EXPECT_FALSE(NgramIs(tokens, 0, 2, "ev+dA  kal"));
  EXPECT_FALSE(NgramIs(tokens, 0, 1, "ev+d"));
  EXPECT_FALSE(NgramIs(tokens, 1, 2, "kal"));
  EXPECT_TRUE(NgramIs(tokens, 1, 1, "kal"));
}

// Letters: b and e open and close a chunk, m lies inside it, s is a chunk of one word, u is
// outside any. Markup that does not fit is kept raw after "=".
TEST(MarkupStatesTest, StatesWhenTheMarkupIsTheWordsElseTheMarkup) {
  const Tokens words = ScoredTokens("a b c d", true);
  EXPECT_EQ(MarkupStates(words, "(a b) c  (d)"), "beus");
  EXPECT_EQ(MarkupStates(words, "(a b)  c (d)"), "=(a b)  c (d)");
  EXPECT_EQ(MarkupStates(words, "a b c d"), "=a b c d");  // not what the METEOR step writes
  EXPECT_EQ(MarkupStates(words, "(a b) x"), "=(a b) x");
  EXPECT_EQ(MarkupStates(words, ""), "");
}

TEST(Utf8Test, ValidOnlyForWellFormedText) {
  EXPECT_TRUE(IsValidUtf8("ev+lAr kocaman \xC5\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"));
  // In turn: a byte UTF-8 never uses, a cut sequence, an overlong form, a surrogate, a value above
  // U+10FFFF and a missing continuation byte.
  for (const char* bad : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82z"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace kestar
