// Long sentences take the indexed paths (METEOR alignment through words that
// can match, partial match and repair through n-grams whose roots relate).
// They must give what comparing every pair gives: every figure, the log's
// bytes and the observers' events.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "EngineTestUtil.h"
#include "TestUtil.h"
#include "engine/BLEUMod2.h"

namespace kestar {
namespace {

std::string LongSentence(std::mt19937& random, int tokens) {
  static const test::SentenceShape shape{{"ev", "git", "sev", "okul", "kitap",
                                          "\x01"
                                          "ev",
                                          "ev\x02", "a", "b", ","},
                                         // A lone "+" is no morpheme: "ev++lAr" is at distance 0 from "ev+lAr".
                                         {"+lAr", "+dA", "+yA", "+DH", "+Hm", "+HmHz", "+"},
                                         2};
  return test::RandomTokens(random, tokens, shape);
}

class Events : public CreditObserver {
 public:
  void SentenceStart(int k, const SentenceAlignment& a) override {
    out << 'S' << k << ' ' << a.chunks << ' ' << a.matches << a.candidateMarkup << '|' << a.referenceMarkup << '\n';
  }
  void OrderStart(int n) override { out << 'O' << n << '\n'; }
  void Credit(const CreditEvent& e) override {
    out << 'C' << static_cast<int>(e.kind) << ' ' << e.credit << ' ' << e.candidate << '|' << e.reference << '|'
        << e.rules << '|' << e.distance << '\n';
  }
  void OrderEnd(int n) override { out << 'E' << n << '\n'; }
  void SentenceEnd(int k) override { out << 'Z' << k << '\n'; }
  std::ostringstream out;
};

struct Case {
  const char* name;
  unsigned char scheme;
  bool synonyms;
  bool repair;
  bool exactRepair = false;  // threshold 0, no closest n-grams logged: only distance 0 counts
};

class LongInput : public ::testing::TestWithParam<Case> {
 protected:
  test::ScratchDir dir;
};

TEST_P(LongInput, IndexedStepsEqualComparingEveryPair) {
  const Case c = GetParam();
  std::mt19937 random(99);
  std::string candidate;
  std::string references[2];
  for (int i = 0; i < 12; ++i) {
    const int length = 40 + static_cast<int>(random() % 120);
    candidate += LongSentence(random, length) + "\n";
    for (std::string& reference : references)
      reference += LongSentence(random, length + static_cast<int>(random() % 20)) + "\n";
  }
  const std::string candidateFile = dir.Write("cand", candidate);
  const std::vector<std::string> referenceFiles = {dir.Write("ref0", references[0]), dir.Write("ref1", references[1])};
  // Runs: every pair compared; indexed (the fine scheme sharing suffix
  // credits and finding words by suffix keys); indexed with so small a limit
  // of states that most suffixes are compared word by word, and n-grams by
  // roots keyed by a hash; indexed with a pair that never applies but
  // reaches into roots, so that nothing is shared.
  constexpr int kRuns = 4;
  std::string logs[kRuns];
  std::string events[kRuns];
  RunResult runs[kRuns];
  for (int run = 0; run < kRuns; ++run) {
    const bool indexed = run > 0;
    ScorerParams p;
    p.matchType = c.scheme;
    p.useSynonyms = c.synonyms;
    p.relationPenalty = {0.7, 1, 0.4, 1};
    // Pairs both ways round, sides that occur inside other morphemes, marks,
    // parts of speech.
    p.feasiblePairs = {FeasiblePair{"+dA", "+yA", 0.8, ""},    FeasiblePair{"+lAr$", "$", 0.5, "n"},
                       FeasiblePair{"+yA", "+Hm", 0.9, "v"},   FeasiblePair{"+Hm", "+DH", 0.6, ""},
                       FeasiblePair{"+HmHz", "+lAr", 0.7, ""}, FeasiblePair{"^+yA", "^", 0.9, ""},
                       FeasiblePair{"+DH$", "$", 0.75, "v/n"}, FeasiblePair{"+lAr", "+dA", 0.65, "n"}};
    if (run == 3) p.feasiblePairs.push_back(FeasiblePair{"qz", "zq", 0.5, ""});
    p.replaceWithReferences = c.repair;
    p.logClosestRefNgrams = c.repair && !c.exactRepair;
    p.distanceThreshold = c.exactRepair ? 0 : 1;
    TBLEUMod2 s(p);
    s.OnIsSynonym = [](std::string_view a, std::string_view b) { return a.size() + b.size() == 7; };
    s.OnHypernymLevel = [](std::string_view a, std::string_view b) { return a == "a" && b == "okul" ? 2 : 0; };
    s.OnGetPOS = [](std::string_view root) { return std::string(root.size() > 3 ? "n" : "v"); };
    s.codeSet = "UTF-8";
    s.plainAlignmentPairs = indexed ? 0 : SIZE_MAX;
    s.plainNgramScan = indexed ? 0 : INT_MAX;
    s.lookAheadTokens = indexed ? 0 : SIZE_MAX;
    if (run == 2) s.maxReachStates = 3;
    s.exactRootsKeys = run != 2;
    RunLog log(dir.File("log" + std::to_string(run)), test::FixedLogSettings());
    Events observer;
    s.AddObserver(&log);
    s.AddObserver(&observer);
    runs[run] = s.Evaluate(candidateFile, referenceFiles);
    ASSERT_TRUE(runs[run].HasScore()) << runs[run].error;
    log.Finish();
    logs[run] = test::ReadAll(log.path());
    events[run] = observer.out.str();
  }
  for (int run = 1; run < kRuns; ++run) {
    EXPECT_EQ(runs[0].score, runs[run].score) << run;
    EXPECT_EQ(runs[0].meteorScore, runs[run].meteorScore) << run;
    EXPECT_EQ(runs[0].sentences, runs[run].sentences) << run;
    EXPECT_EQ(runs[0].partialMatches, runs[run].partialMatches) << run;
    EXPECT_EQ(runs[0].repairedMatches, runs[run].repairedMatches) << run;
    EXPECT_TRUE(logs[0] == logs[run]) << "the logs differ, run " << run;
    EXPECT_TRUE(events[0] == events[run]) << "the events differ, run " << run;
  }
  // The cases reach the steps they are about.
  if (c.scheme != kSurfaceMatch) {
    EXPECT_GT(runs[0].partialMatches[1], 0);
  }
  // (Under the root scheme a reference n-gram with the same roots is always a
  // partial match, so repair has nothing left to find.)
  if (c.exactRepair) {
    EXPECT_GT(runs[0].repairedMatches[1] + runs[0].repairedMatches[2], 0);
  } else if (c.repair && c.scheme != kOnlyRootMatch) {
    EXPECT_NE(logs[0].find(" d=\""), std::string::npos) << "no closest reference n-gram was looked for";
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, LongInput,
                         ::testing::Values(Case{"Surface", kSurfaceMatch, false, false},
                                           Case{"SurfaceRepair", kSurfaceMatch, false, true},
                                           Case{"Root", kOnlyRootMatch, false, false},
                                           Case{"RootSynonymsRepair", kOnlyRootMatch, true, true},
                                           Case{"Fine", kFineGrainedMatch, false, true},
                                           Case{"FineSynonyms", kFineGrainedMatch, true, false},
                                           Case{"FineRepairExact", kFineGrainedMatch, false, true, true},
                                           Case{"SurfaceRepairExact", kSurfaceMatch, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two words whose suffix comparison succeeds share a key of the states each
// side may reach, and the comparison with a placeholder for the root gives
// what the words themselves give, rules included (the pairs stay outside roots).
TEST(SuffixReach, MatchingWordsShareAKey) {
  std::mt19937 random(17);
  const std::vector<std::string> morphemes = {"+lAr", "+dA", "+yA", "+Hm", "+HmHz", "+DH", "+sH"};
  for (int round = 0; round < 20; ++round) {
    ScorerParams p;
    p.matchType = kFineGrainedMatch;
    const std::vector<std::string> marks = {"$", "$", "^"};
    for (int k = 0; k < 6; ++k) {
      const std::string& a = morphemes[random() % morphemes.size()];
      std::string b = morphemes[random() % morphemes.size()];
      std::string first = a;
      if (random() % 4 == 0) {
        b = marks[random() % marks.size()];
        first = b == "^" ? "^" + a : a + "$";
      }
      if (first == b) continue;
      p.feasiblePairs.push_back(FeasiblePair{first, b, 0.5 + 0.05 * (random() % 10), random() % 3 ? "" : "n"});
    }
    ASSERT_TRUE(TBLEUMod2::PairsStayOutsideRoots(p.feasiblePairs));
    TBLEUMod2 s(p);
    s.OnGetPOS = [](std::string_view) { return std::string("n"); };
    std::vector<std::string> suffixes = {""};
    for (int k = 0; k < 40; ++k) {
      std::string suffix;
      for (unsigned m = random() % 4; m > 0; --m) suffix += morphemes[random() % morphemes.size()];
      suffixes.push_back(suffix);
    }
    int matches = 0;
    for (const std::string& c : suffixes) {
      std::vector<uint64_t> keys1;
      ASSERT_TRUE(s.SuffixReach("\x01" + c, "n", false, 100000, keys1));
      std::sort(keys1.begin(), keys1.end());
      for (const std::string& r : suffixes) {
        std::vector<uint64_t> keys2;
        ASSERT_TRUE(s.SuffixReach("\x01" + r, "n", true, 100000, keys2));
        std::sort(keys2.begin(), keys2.end());
        std::string rules;
        std::string wordRules;
        const double shared = s.SuffixScoreWithPos("\x01" + c, "\x01" + r, "n", rules);
        EXPECT_EQ(shared, s.SuffixScore("ev" + c, "ev" + r, wordRules)) << c << " " << r;
        EXPECT_EQ(rules, wordRules) << c << " " << r;
        if (!(shared > 0)) continue;
        ++matches;
        std::vector<uint64_t> common;
        std::set_intersection(keys1.begin(), keys1.end(), keys2.begin(), keys2.end(), std::back_inserter(common));
        EXPECT_FALSE(common.empty()) << c << " " << r;
      }
    }
    EXPECT_GT(matches, static_cast<int>(suffixes.size()));  // more than the identical ones
  }
}

TEST(SuffixReach, PairsThatMeetRootsAreSeen) {
  const std::vector<std::pair<FeasiblePair, bool>> cases = {
      {{"+dA", "+yA", 1, ""}, true}, {{"+lAr$", "$", 1, ""}, true}, {{"^+yA", "^", 1, ""}, true},
      {{"^", "$", 1, ""}, true},     {{"$+", "+", 1, ""}, true},    {{"dA", "yA", 1, ""}, false},
      {{"^ev", "^", 1, ""}, false},  {{"$e", "$", 1, ""}, false},   {{"+dA", "A+", 1, ""}, false},
  };
  for (const auto& [pair, outside] : cases) {
    EXPECT_EQ(TBLEUMod2::PairsStayOutsideRoots({pair}), outside) << pair.pair1 << " " << pair.pair2;
  }
}

// A line of 20,000 words of few roots: every step is indexed or linear, so
// this finishes (the suite's time limit is the check; figures are in bench/).
TEST(LongLine, ManyRelatedWordsFinish) {
  test::ScratchDir dir;
  std::mt19937 random(5);
  const std::string candidate = LongSentence(random, 20000);
  const std::string reference = LongSentence(random, 20000);
  ScorerParams p;
  p.matchType = kFineGrainedMatch;
  p.feasiblePairs = {FeasiblePair{"+dA", "+yA", 0.8, ""}};
  p.replaceWithReferences = true;
  p.distanceThreshold = 2;
  TBLEUMod2 s(p);
  const RunResult run = s.Evaluate(dir.Write("c", candidate + "\n"), {dir.Write("r", reference + "\n")});
  ASSERT_TRUE(run.HasScore()) << run.error;
  EXPECT_EQ(run.candidateLength, 20000 - run.candidatePunctuation);
  EXPECT_GT(run.meteorMatches, 0);
}

// A scorer that ran with three references and then with one gives the one
// run's figures, its indexes built over this run's references only.
TEST(LongLine, FewerReferencesThanTheRunBefore) {
  test::ScratchDir dir;
  ScorerParams p;
  p.matchType = kFineGrainedMatch;
  p.feasiblePairs = {FeasiblePair{"+dA", "+yA", 0.8, ""}};
  const auto indexed = [](TBLEUMod2& s) {
    s.plainAlignmentPairs = 0;
    s.plainNgramScan = 0;
  };
  TBLEUMod2 s(p);
  indexed(s);
  const std::string candidate = dir.Write("c", "ev+lAr+dA kal+DH+m .\n");
  const std::vector<std::string> three = {dir.Write("r1", "ev+lAr+yA kal+DHr .\n"),
                                          dir.Write("r2", "otomobil+dA bin+DH+m araba+yA gel+DH\n"),
                                          dir.Write("r3", "ev+dA ev+lAr+dA kal+DH+m kal+DH+m .\n")};
  ASSERT_TRUE(s.Evaluate(candidate, three).HasScore());
  const RunResult again = s.Evaluate(candidate, {three[0]});
  TBLEUMod2 fresh(p);
  indexed(fresh);
  const RunResult expected = fresh.Evaluate(candidate, {three[0]});
  ASSERT_TRUE(again.HasScore()) << again.error;
  EXPECT_EQ(again.score, expected.score);
  EXPECT_EQ(again.sentences, expected.sentences);
}

// Lines long enough for the look-ups made ahead (token ids, sentence words,
// n-gram tables sized for the line): the clipped counts of identical n-grams
// are those of a plain count, on the id path (nothing listening) and on the
// word-step path (an observer), and the two give one METEOR.
TEST(LongLine, LookUpsMadeAheadCountAsAPlainCount) {
  test::ScratchDir dir;
  std::mt19937 random(8);
  const test::SentenceShape shape{{"ev", "git", "sev", "okul", "kitap", "a", "b"}, {"+lAr", "+dA", "+yA", "+DH"}, 2};
  const std::string candidate = test::RandomTokens(random, 16000, shape);
  const std::string reference = test::RandomTokens(random, 16000, shape);
  ASSERT_GT(candidate.size(), 65536u);
  const auto counts = [](const std::string& line, int n) {
    std::istringstream in(line);
    const std::vector<std::string> tokens{std::istream_iterator<std::string>(in), {}};
    std::map<std::string, int64_t> found;
    for (size_t k = 0; k + static_cast<size_t>(n) <= tokens.size(); ++k) {
      std::string key = tokens[k];
      for (int m = 1; m < n; ++m) key += " " + tokens[k + static_cast<size_t>(m)];
      ++found[key];
    }
    return found;
  };
  ScorerParams p;
  RunResult runs[2];
  for (int run = 0; run < 2; ++run) {
    TBLEUMod2 s(p);
    Events observer;
    if (run == 1) s.AddObserver(&observer);
    runs[run] = s.Evaluate(dir.Write("c", candidate + "\n"), {dir.Write("r", reference + "\n")});
    ASSERT_TRUE(runs[run].HasScore()) << runs[run].error;
  }
  for (int n = 1; n <= p.maxN; ++n) {
    const auto c = counts(candidate, n);
    const auto r = counts(reference, n);
    int64_t clipped = 0;
    for (const auto& [key, count] : c) {
      const auto at = r.find(key);
      if (at != r.end()) clipped += std::min(count, at->second);
    }
    EXPECT_GT(clipped, 0) << n;
    EXPECT_EQ(runs[0].fullMatches[n], clipped) << n;
    EXPECT_EQ(runs[1].fullMatches[n], clipped) << n;
  }
  EXPECT_EQ(runs[0].score, runs[1].score);
  EXPECT_EQ(runs[0].meteorScore, runs[1].meteorScore);
  EXPECT_GT(runs[0].meteorMatches, 0);
}

// Several references on the id path, with a reference token the candidate
// lacks: counted order by order with every look-up made ahead, or position
// by position, the figures are one, for the standard scorer and for the
// surface scheme with METEOR.
TEST(LongLine, CountsMadeAheadWithSeveralReferencesEqualPlainCounts) {
  test::ScratchDir dir;
  std::mt19937 random(21);
  const test::SentenceShape shape{{"ev", "git", "sev", "okul", "kitap", "a", "b"}, {"+lAr", "+dA", "+yA", "+DH"}, 2};
  const std::string candidate = dir.Write("c", test::RandomTokens(random, 3000, shape) + "\n");
  std::vector<std::string> references;
  for (int j = 0; j < 3; ++j) {
    references.push_back(
        dir.Write("r" + std::to_string(j), test::RandomTokens(random, 2500 + 400 * j, shape) + " zz ev\n"));
  }
  for (const bool kestar : {false, true}) {
    RunResult runs[2];
    for (int run = 0; run < 2; ++run) {
      const bool ahead = run == 0;
      ScorerParams p;
      std::unique_ptr<TBLEU> s;
      if (kestar) {
        auto scorer = std::make_unique<TBLEUMod2>(p);
        scorer->plainAlignmentPairs = ahead ? 0 : SIZE_MAX;
        s = std::move(scorer);
      } else {
        s = std::make_unique<TBLEU>(p);
      }
      s->lookAheadTokens = ahead ? 0 : SIZE_MAX;
      runs[run] = s->Evaluate(candidate, references);
      ASSERT_TRUE(runs[run].HasScore()) << runs[run].error;
    }
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(runs[0].matches[n], runs[1].matches[n]) << kestar << ' ' << n;
    EXPECT_GT(runs[0].matches[4], 0) << kestar;
    EXPECT_EQ(runs[0].score, runs[1].score) << kestar;
    if (kestar) {
      EXPECT_EQ(runs[0].meteorScore, runs[1].meteorScore);
      EXPECT_GT(runs[0].meteorMatches, 0);
    }
  }
}

}  // namespace
}  // namespace kestar
