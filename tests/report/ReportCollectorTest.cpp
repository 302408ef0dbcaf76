#include "report/ReportCollector.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/BLEUMod2.h"

#include "report/ReportFixture.h"

namespace kestar {
namespace {

const std::string kSep = "\xC2\xAB\xC2\xBB";

struct WordCase {
  const char* name;
  std::string candidate;
  std::string reference;
  std::string rules;
  double credit;
  std::string expected;
};

class WordCreditsTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordCreditsTest, NamesRelationsAndWordCredits) {
  ScorerParams params = test::FixtureParams();
  params.feasiblePairs.push_back({"+lAr$", "$", 0.5, ""});
  const WordCase& c = GetParam();
  EXPECT_EQ(WordCredits(c.candidate, c.reference, c.rules, c.credit, params), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordCreditsTest,
    ::testing::Values(
        WordCase{"OnePair", "okul+dA", "okul+yA", "/(+dA" + kSep + "+yA)/", 0.8, "/,0.8/"},
        WordCase{"PairInBigram", "ve okul+dA", "ve okul+yA", "/-/(+dA" + kSep + "+yA)/", 2 / (1 + 1 / 0.8),
                 "/,1/,0.8/"},
        WordCase{"TwoPairsInWord", "ev+lAr+dA", "ev+yA", "/(+dA" + kSep + "+yA)(+lAr$" + kSep + "$)/", 0.4, "/,0.4/"},
        WordCase{"Synonym", "büyük", "kocaman", "/-/", 0.9, "/s,0.9/"},
        WordCase{"HypernymLevel2", "köpek", "hayvan", "/-/", 0.6, "/h2,0.6/"},
        WordCase{"SynonymWithPair", "büyük+dA", "kocaman+yA", "/(+dA" + kSep + "+yA)/", 0.9 * 0.8, "/s,0.72/"},
        WordCase{"HypernymInTrigram", "bir köpek gel+DH", "bir hayvan gel+DH", "/-/-/-/", 3 / (1 + 1 / 0.4 + 1),
                 "/,1/h3,0.4/,1/"},
        // A credit clipped by what the references hold fits no relation.
        WordCase{"Clipped", "büyük", "kocaman", "/-/", 0.5, "/?,/"},
        // Two related words with swapped credits give the same mean: both readings stay.
        WordCase{"Ambiguous", "a b", "x y", "/-/-/", 2 / (1 / 0.9 + 1 / 0.6), "/s|h2,/s|h2,/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordCreditsTest, EqualPenaltiesNameBothRelations) {
  ScorerParams params = test::FixtureParams();
  params.relationPenalty = {0.8, 0.8, 0, 0};
  EXPECT_EQ(WordCredits("büyük", "kocaman", "/-/", 0.8, params), "/s|h1,0.8/");
  params.useSynonyms = false;
  EXPECT_EQ(WordCredits("büyük", "kocaman", "/-/", 0.8, params), "/?,/");
}

TEST(ReportCollectorTest, KeepsEventsPerSentenceAndInternsTexts) {
  const ReportData data = test::FixtureReport();
  const SystemCredits& credits = data.systems[0].credits;
  ASSERT_EQ(credits.sentences.size(), 3u);
  const CollectedSentence& first = credits.sentences[0];
  EXPECT_TRUE(first.seen);
  EXPECT_EQ(first.candidateMarkup, "(ev+lAr+dA kal+DH+k ve okul+dA git+DH)");
  ASSERT_EQ(first.credits.size(), 9u);
  const CollectedCredit& partial = first.credits[3];
  EXPECT_EQ(partial.kind, CreditKind::kPartial);
  EXPECT_EQ(partial.order, 1);
  EXPECT_EQ(credits.strings[static_cast<size_t>(partial.candidate)], "okul+dA");
  EXPECT_EQ(credits.strings[static_cast<size_t>(partial.reference)], "okul+yA");
  EXPECT_EQ(credits.strings[static_cast<size_t>(partial.words)], "/,0.8/");
  const CollectedCredit& repaired = first.credits[8];
  EXPECT_EQ(repaired.kind, CreditKind::kRepaired);
  EXPECT_EQ(repaired.distance, 1);
  EXPECT_EQ(repaired.rules, -1);
  // "okul+dA" as the candidate of the unigram and inside no other string: one entry.
  EXPECT_EQ(std::count(credits.strings.begin(), credits.strings.end(), "okul+dA"), 1);
  EXPECT_EQ(first.credits[0].candidate, credits.sentences[0].credits[0].candidate);
}

TEST(ReportCollectorTest, TakeStartsAfreshAndSkipsEventsOutsideSentences) {
  ReportCollector collector(test::FixtureParams());
  test::EventFeed feed{collector};
  feed.Credit(1, CreditKind::kFull, 1, "stray");  // before any sentence: dropped
  feed.Sentence(2);
  feed.Credit(1, CreditKind::kFull, 1, "ev");
  collector.SentenceEnd(2);
  feed.Credit(1, CreditKind::kFull, 1, "after");  // after the sentence: dropped
  SystemCredits taken = collector.Take();
  ASSERT_EQ(taken.sentences.size(), 2u);
  EXPECT_FALSE(taken.sentences[0].seen);
  ASSERT_EQ(taken.sentences[1].credits.size(), 1u);
  EXPECT_EQ(taken.strings, std::vector<std::string>{"ev"});
  EXPECT_TRUE(collector.Take().empty());
}

TEST(ReportCollectorTest, ConvertsFromTheRunsCharacterSet) {
  ReportCollector collector(test::FixtureParams(), "ISO-8859-9");
  test::EventFeed feed{collector};
  feed.Sentence(1,
                "(\xFE"
                "ey)",
                "(\xFE"
                "ey)");  // ş in ISO-8859-9
  feed.Credit(1, CreditKind::kFull, 1,
              "\xFE"
              "ey");
  const SystemCredits taken = collector.Take();
  EXPECT_EQ(taken.strings[0],
            "\xC5\x9F"
            "ey");
  EXPECT_EQ(taken.sentences[0].candidateMarkup,
            "(\xC5\x9F"
            "ey)");
}

// Given the texts, the collector keeps no credit of an order the tokens
// explain, keeps every credit of an order they do not, and keeps the METEOR
// markups as chunk states.
TEST(ReportCollectorTest, KeepsOnlyTheCreditsTheTextsDoNotExplain) {
  const std::vector<std::string_view> candidates = {"a b a c .", "x y", "a \xFF"};
  const std::vector<std::string_view> reference = {"a b c a .", "x z", "a \xFF"};
  ReportCollector collector(test::FixtureParams());
  collector.UseTexts(candidates, {reference});
  test::EventFeed feed{collector};
  feed.Sentence(1, "(a b) a  c", "(a b)  c a");
  feed.Credit(1, CreditKind::kFull, 2, "a", "a");  // as the scorer names a full match's reference
  feed.Credit(1, CreditKind::kFull, 1, "b");
  feed.Credit(1, CreditKind::kFull, 1, "c");
  feed.Credit(2, CreditKind::kFull, 1, "a b");
  feed.Credit(2, CreditKind::kNoMatch, 0, "b a");
  feed.Credit(2, CreditKind::kPartial, 0.5, "a c", "c a", "/-/-/");  // not what the tokens give
  collector.SentenceEnd(1);
  feed.Sentence(2);
  feed.Credit(1, CreditKind::kFull, 1, "x");
  feed.Credit(1, CreditKind::kFull, 1, "y");  // "y" is in no reference: kept
  feed.Credit(2, CreditKind::kNoMatch, 0, "x y");
  collector.SentenceEnd(2);
  feed.Sentence(3);
  feed.Credit(1, CreditKind::kFull, 1, "a");  // invalid UTF-8 in the texts: nothing is left to the page
  collector.SentenceEnd(3);
  const SystemCredits taken = collector.Take();
  ASSERT_EQ(taken.sentences.size(), 3u);
  const CollectedSentence& first = taken.sentences[0];
  EXPECT_EQ(first.derived, 1);
  ASSERT_EQ(first.credits.size(), 3u);
  EXPECT_EQ(first.credits[2].kind, CreditKind::kPartial);
  EXPECT_TRUE(first.markupStates);
  EXPECT_EQ(first.candidateMarkup, "beuu");
  EXPECT_EQ(first.referenceMarkup, "=(a b)  c a");  // four reference tokens, not the markup's
  const CollectedSentence& second = taken.sentences[1];
  EXPECT_EQ(second.derived, 2);
  ASSERT_EQ(second.credits.size(), 2u);
  EXPECT_EQ(taken.strings[static_cast<size_t>(second.credits[1].candidate)], "y");
  EXPECT_EQ(taken.sentences[2].derived, 0);
  EXPECT_FALSE(taken.sentences[2].markupStates);
  EXPECT_EQ(taken.sentences[2].credits.size(), 1u);
  // Only the kept credits' texts are interned: none of the first sentence's unigrams.
  for (const char* unigram : {"b", "c"}) EXPECT_EQ(std::count(taken.strings.begin(), taken.strings.end(), unigram), 0);
}

// On a parallel run the collector's parts collect on the workers; what the
// collector holds after the run is the serial run's, string ids included.
TEST(ReportCollectorTest, AParallelRunCollectsWhatASerialRunDoes) {
  std::mt19937 random(20261222u);
  const char* const words[] = {"ev", "ev+dA", "ev+yA", "okul+dA", "okul+yA", "büyük", "kocaman", "git+DH", ","};
  const auto line = [&] {
    std::string text;
    for (unsigned k = 0, n = 3 + random() % 10; k < n; ++k) text += std::string(k ? " " : "") + words[random() % 9];
    return text;
  };
  TextCorpus corpus;
  corpus.references.resize(2);
  for (int i = 0; i < 200; ++i) {
    corpus.candidate.push_back(line());
    for (auto& reference : corpus.references) reference.push_back(line());
  }
  ScorerParams params = test::FixtureParams();
  params.replaceWithReferences = true;
  params.distanceThreshold = 1;
  std::vector<std::string_view> candidates(corpus.candidate.begin(), corpus.candidate.end());
  std::vector<std::vector<std::string_view>> references;
  for (const auto& reference : corpus.references) references.emplace_back(reference.begin(), reference.end());
  const auto collect = [&](int jobs, bool texts) {
    TBLEUMod2 scorer(params);
    scorer.OnIsSynonym = [](std::string_view a, std::string_view b) { return a.size() + b.size() == 12; };
    scorer.OnHypernymLevel = [](std::string_view, std::string_view) { return -1; };
    scorer.jobs = jobs;
    scorer.blockSize = 16;
    ReportCollector collector(params);
    if (texts) collector.UseTexts(candidates, {references[0], references[1]});
    scorer.AddObserver(&collector);
    const RunResult result = scorer.Evaluate(corpus);
    EXPECT_TRUE(result.HasScore()) << result.error;
    return collector.Take();
  };
  for (const bool texts : {false, true}) {
    const SystemCredits serial = collect(1, texts);
    ASSERT_EQ(serial.sentences.size(), 200u);
    for (const int jobs : {2, 3, 8}) {
      const SystemCredits parallel = collect(jobs, texts);
      EXPECT_EQ(parallel.strings, serial.strings) << jobs << " jobs";
      EXPECT_TRUE(parallel.sentences == serial.sentences) << jobs << " jobs";
    }
  }
}

// In the surface scheme every order of every sentence is what the tokens
// give: the scorer and the derivation agree, clipping included.
TEST(ReportCollectorTest, TheSurfaceSchemeLeavesEveryOrderToThePage) {
  std::mt19937 random(20261225u);
  const char* const words[] = {"ev", "ev", "okul", "git", "a", ",", "."};
  const auto line = [&] {
    std::string text;
    for (unsigned k = 0, n = 1 + random() % 12; k < n; ++k) text += std::string(k ? " " : "") + words[random() % 7];
    return text;
  };
  TextCorpus corpus;
  corpus.references.resize(2);
  for (int i = 0; i < 300; ++i) {
    corpus.candidate.push_back(line());
    for (auto& reference : corpus.references) reference.push_back(line());
  }
  for (const bool punctuation : {false, true}) {
    ScorerParams params;
    params.usePunctuation = punctuation;
    TBLEUMod2 scorer(params);
    std::vector<std::string_view> candidates(corpus.candidate.begin(), corpus.candidate.end());
    std::vector<std::string_view> first(corpus.references[0].begin(), corpus.references[0].end());
    std::vector<std::string_view> second(corpus.references[1].begin(), corpus.references[1].end());
    ReportCollector collector(params);
    collector.UseTexts(candidates, {first, second});
    scorer.AddObserver(&collector);
    ASSERT_TRUE(scorer.Evaluate(corpus).HasScore());
    const SystemCredits taken = collector.Take();
    ASSERT_EQ(taken.sentences.size(), 300u);
    for (size_t i = 0; i < taken.sentences.size(); ++i) {
      EXPECT_EQ(taken.sentences[i].derived, (1 << params.maxN) - 1) << i << ": " << corpus.candidate[i];
      EXPECT_TRUE(taken.sentences[i].credits.empty()) << i;
    }
    EXPECT_TRUE(taken.strings.empty());
  }
}

}  // namespace
}  // namespace kestar
