#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestUtil.h"
#include "engine/BLEUMod2.h"
#include "engine/MathLib.h"

namespace kestar {
namespace {

using test::Pair;

const std::string kSeparator = TBLEUMod2::kRulesSeparatorUtf8;

struct WordCase {
  const char* name;
  unsigned char scheme;
  std::vector<FeasiblePair> pairs;
  const char* candidate;
  const char* reference;
  double credit;
  std::string rules;
};

class WordScoreTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordScoreTest, Credit) {
  const WordCase& c = GetParam();
  ScorerParams params;
  params.matchType = c.scheme;
  params.feasiblePairs = c.pairs;
  const TBLEUMod2 scorer(params);
  std::string rules;
  EXPECT_DOUBLE_EQ(scorer.WordScore(c.candidate, c.reference, rules), c.credit);
  EXPECT_EQ(rules, c.rules);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, WordScoreTest,
    ::testing::Values(
        WordCase{"IdenticalUnderSurface", kSurfaceMatch, {}, "ev+dA", "ev+dA", 1, ""},
        WordCase{"SameRootUnderSurface", kSurfaceMatch, {}, "ev+dA", "ev+yA", 0, ""},
        WordCase{"OnlyRootIgnoresSuffixes", kOnlyRootMatch, {}, "ev+lAr+HmHz+dA", "ev+HmHz+yA", 1, ""},
        WordCase{"OnlyRootUnrelatedRoots", kOnlyRootMatch, {}, "ev+dA", "okul+dA", 0, ""},
        WordCase{"FinePair",
                 kFineGrainedMatch,
                 {Pair("+dA", "+yA", 0.8)},
                 "ev+HmHz+dA",
                 "ev+HmHz+yA",
                 0.8,
                 "(+dA" + kSeparator + "+yA)"},
        WordCase{"FinePairReverse",
                 kFineGrainedMatch,
                 {Pair("+yA", "+dA", 0.8)},
                 "ev+HmHz+dA",
                 "ev+HmHz+yA",
                 0.8,
                 "(+yA" + kSeparator + "+dA)"},
        WordCase{"FineEndMark",
                 kFineGrainedMatch,
                 {Pair("+dA$", "$", 0.9)},
                 "ev+lAr+HmHz+dA",
                 "ev+lAr+HmHz",
                 0.9,
                 "(+dA$" + kSeparator + "$)"},
        WordCase{"FineEndMarkOtherWay",
                 kFineGrainedMatch,
                 {Pair("+dA$", "$", 0.9)},
                 "ev+lAr+HmHz",
                 "ev+lAr+HmHz+dA",
                 0.9,
                 "(+dA$" + kSeparator + "$)"},
        // Pairs combine; the product of their penalties is the credit.
        WordCase{"FinePairsCombine",
                 kFineGrainedMatch,
                 {Pair("+dA", "+yA", 0.5), Pair("+lAr$", "$", 0.5)},
                 "ev+dA+lAr",
                 "ev+yA",
                 0.25,
                 "(+dA" + kSeparator + "+yA)(+lAr$" + kSeparator + "$)"},
        WordCase{
            "FineSuffixesNotReconciled", kFineGrainedMatch, {Pair("+dA", "+yA", 0.8)}, "ev+HmHz+dA", "ev+HmHz", 0, ""},
        WordCase{"FineUnrelatedRoots", kFineGrainedMatch, {Pair("+dA", "+yA", 0.8)}, "ev+dA", "okul+yA", 0, ""},
        WordCase{"FinePairRemovesEveryOccurrence",
                 kFineGrainedMatch,
                 {Pair("+dA", "+yA", 0.5)},
                 "ev+dA+dA",
                 "ev+yA+yA",
                 0.5,
                 "(+dA" + kSeparator + "+yA)"},
        WordCase{"FineEmptyPairNeverOccurs", kFineGrainedMatch, {Pair("", "+yA", 0.5)}, "ev", "ev+yA", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuffixScore, FailedComparisonKeepsRulesOfUsedPairs) {
  const TBLEUMod2 scorer(test::Params([](ScorerParams& p) {
    p.matchType = kFineGrainedMatch;
    p.feasiblePairs = {Pair("+dA", "+yA", 0.8)};
  }));
  std::string rules;
  EXPECT_EQ(scorer.SuffixScore("ev+dA+lAr", "ev+yA", rules), 0);
  EXPECT_EQ(rules, "(+dA" + kSeparator + "+yA)");
  EXPECT_EQ(scorer.SuffixScore("ev+HmHz+dA", "ev+HmHz", rules), 0);
}

TEST(PosAllowed, SubstringSemantics) {
  struct Case {
    const char* pos;
    const char* constraints;
    bool allowed;
  };
  for (const Case& c : {Case{"", "v", true}, Case{"n", "", true}, Case{"n", "n", true}, Case{"n/v", "v", true},
                        Case{"n/v", "a/n", true}, Case{"av", "v", true}, Case{"n", "v", false}, Case{"n/v", "a", false},
                        Case{"adv", "/", false}, Case{"va", "v", false}}) {
    EXPECT_EQ(TBLEUMod2::PosAllowed(c.pos, c.constraints), c.allowed) << c.pos << " | " << c.constraints;
  }
}

TEST(SuffixScore, PartOfSpeechConstrainsPairs) {
  TBLEUMod2 scorer(test::Params([](ScorerParams& p) {
    p.matchType = kFineGrainedMatch;
    p.feasiblePairs = {Pair("+dA", "+yA", 0.8, "v")};
  }));
  std::string rules;
  EXPECT_DOUBLE_EQ(scorer.WordScore("ev+dA", "ev+yA", rules), 0.8);  // no POS callback: every pair applies
  std::vector<std::string> asked;
  scorer.OnGetPOS = [&](std::string_view root) {
    asked.emplace_back(root);
    return std::string("n");
  };
  EXPECT_EQ(scorer.WordScore("ev+dA", "ev+yA", rules), 0);
  EXPECT_EQ(asked, std::vector<std::string>{"ev"});
  scorer.OnGetPOS = [](std::string_view) { return std::string(); };
  EXPECT_DOUBLE_EQ(scorer.WordScore("ev+dA", "ev+yA", rules), 0.8);
}

TEST(RootScore, RelationsAndWhenCallbacksAreAsked) {
  ScorerParams params;
  params.matchType = kOnlyRootMatch;
  params.relationPenalty = {0, 0, 0, 0};
  TBLEUMod2 scorer(params);
  int synonymCalls = 0;
  int hypernymCalls = 0;
  scorer.OnIsSynonym = [&](std::string_view c, std::string_view r) {
    ++synonymCalls;
    return c == "sev" && r == "beğen";
  };
  scorer.OnHypernymLevel = [&](std::string_view c, std::string_view r) {
    ++hypernymCalls;
    if (c == "köpek" && r == "hayvan") return 2;
    return c == "kedi" ? 4 : -1;
  };
  EXPECT_EQ(scorer.RootScore("sev+DH", "beğen+DH"), 0);  // synonyms off
  EXPECT_EQ(synonymCalls + hypernymCalls, 0);

  params.useSynonyms = true;
  scorer.SetParams(params);
  EXPECT_EQ(scorer.RootScore("sev+DH", "beğen+Hyor"), 0);  // penalties 0: callbacks are not asked
  EXPECT_EQ(synonymCalls + hypernymCalls, 0);

  params.relationPenalty[0] = 0.7;
  params.relationPenalty[2] = 0.4;
  scorer.SetParams(params);
  std::string rules;
  EXPECT_DOUBLE_EQ(scorer.WordScore("sev+DH", "beğen+Hyor+lAr", rules), 0.7);
  EXPECT_DOUBLE_EQ(scorer.RootScore("köpek+lAr", "hayvan"), 0.4);  // a failed synonym test falls through
  EXPECT_EQ(scorer.RootScore("kedi", "hayvan"), 0);                // level 4 is no level
  EXPECT_EQ(scorer.RootScore("ev+dA", "ev"), 1);
  EXPECT_EQ(synonymCalls, 3);
  EXPECT_EQ(hypernymCalls, 2);
}

TEST(RootScore, DefaultPenaltiesGiveRelatedRootsFullCredit) {
  TBLEUMod2 scorer(test::Params([](ScorerParams& p) {
    p.matchType = kOnlyRootMatch;
    p.useSynonyms = true;
  }));
  scorer.OnIsSynonym = [](std::string_view c, std::string_view r) { return c == "sev" && r == "beğen"; };
  scorer.OnHypernymLevel = [](std::string_view c, std::string_view r) {
    return c == "köpek" && r == "hayvan" ? 3 : -1;
  };
  EXPECT_EQ(scorer.RootScore("sev+DH", "beğen+DH"), 1);
  EXPECT_EQ(scorer.RootScore("köpek", "hayvan+lAr"), 1);
  EXPECT_EQ(scorer.RootScore("kedi", "hayvan"), 0);
}

TEST(NgramScore, HarmonicMeanOfWordCredits) {
  ScorerParams params;
  params.matchType = kFineGrainedMatch;
  params.feasiblePairs = {Pair("+dA", "+yA", 0.5)};
  TBLEUMod2 scorer(params);
  std::string rules;
  EXPECT_NEAR(scorer.NgramScore("ev+lAr ev+HmHz+dA", "ev+lAr ev+HmHz+yA", rules), 2.0 / 3, 1e-15);
  EXPECT_EQ(rules, "/-/(+dA" + kSeparator + "+yA)/");
  EXPECT_EQ(scorer.NgramScore("ev+lAr okul+dA", "ev+lAr ev+yA", rules), 0);
  EXPECT_EQ(scorer.NgramScore("ev+lAr", "ev+lAr ev", rules), 0);
  params.matchType = kSurfaceMatch;
  scorer.SetParams(params);
  EXPECT_EQ(scorer.NgramScore("a b", "a b", rules), 1);
  EXPECT_EQ(scorer.NgramScore("a b", "a c", rules), 0);
  const double values[] = {1, 0.5};
  EXPECT_NEAR(HarmonicMean(values, 2), 2.0 / 3, 1e-15);
}

}  // namespace
}  // namespace kestar
