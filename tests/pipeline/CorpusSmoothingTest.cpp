// Corpus smoothing through the pipeline: the score, its bootstrap interval,
// the log, the signature and the report settings agree; it takes part in
// the surface scheme only; an unknown name is a usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestUtil.h"
#include "pipeline/Evaluation.h"
#include "platform/UsageError.h"

namespace kestar {
namespace {

// `a b c d` against `a x c y`: no match of orders 2..4, 768^(-1/4) under exp.
struct ZeroOrders {
  test::ScratchDir dir;
  EvaluationRequest request;
  ZeroOrders() {
    request.systems = {dir.Write("c", "a b c d\n")};
    request.references = {dir.Write("r", "a x c y\n")};
  }
};

bool HasSetting(const Evaluation& evaluation, const std::string& key) {
  const auto& settings = evaluation.report->header.settings;
  return std::any_of(settings.begin(), settings.end(), [&](const auto& s) { return s.first == key; });
}

TEST(CorpusSmoothing, TheScoreItsIntervalLogSignatureAndReportAgree) {
  ZeroOrders z;
  z.request.corpusSmoothing = "exp";
  z.request.confidence = 20;
  z.request.logFile = z.dir.File("log.xml");
  z.request.reportData = true;
  const Evaluation e = RunEvaluation(z.request);
  ASSERT_TRUE(e.HasScores()) << e.systems.front().run.error;
  const double score = e.systems.front().run.score;
  EXPECT_NEAR(score, std::pow(768.0, -0.25), 1e-15);
  // One sentence: every resample is the corpus itself, so the interval is the score.
  const Confidence& c = *e.systems.front().figures.at("score").confidence;
  EXPECT_EQ(c.low, score);
  EXPECT_EQ(c.high, score);
  EXPECT_NE(test::ReadAll(z.request.logFile).find("KESTAR=\"0.1900\""), std::string::npos);
  EXPECT_NE(e.signature.find("|meteor:0.82,1,0.21|csmooth:exp"), std::string::npos) << e.signature;
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(HasSetting(e, "corpus smoothing"));
  EXPECT_EQ(e.report->systems.front().scores.front().value, score);
}

TEST(CorpusSmoothing, NoneAndTheRootSchemeLeaveTheScoreUnsmoothed) {
  for (const bool root : {false, true}) {
    SCOPED_TRACE(root ? "root, exp" : "surface, none");
    ZeroOrders z;
    z.request.corpusSmoothing = root ? "exp" : "none";
    if (root) z.request.params.matchType = kOnlyRootMatch;
    z.request.confidence = 20;
    z.request.reportData = true;
    const Evaluation e = RunEvaluation(z.request);
    ASSERT_TRUE(e.HasScores());
    EXPECT_EQ(e.corpusSmoothing, BleuSmoothing::kNone);
    EXPECT_EQ(e.systems.front().run.score, 0);
    EXPECT_EQ(e.systems.front().figures.at("score").confidence->high, 0);
    EXPECT_EQ(e.signature.find("csmooth"), std::string::npos) << e.signature;
    EXPECT_FALSE(HasSetting(e, "corpus smoothing"));
    // The report heads the score as every output does, and names the system by its file.
    EXPECT_EQ(e.report->scoreLabel, root ? "Kestar" : "BLEU");
    EXPECT_EQ(e.report->systems.front().name, "c");
    EXPECT_EQ(e.report->systems.front().file, z.request.systems.front());
  }
  EXPECT_FALSE(CorpusSmoothingApplies([] {
    ScorerParams p;
    p.matchType = kFineGrainedMatch;
    return p;
  }()));
  EXPECT_TRUE(CorpusSmoothingApplies(ScorerParams()));
}

TEST(CorpusSmoothing, AnUnknownNameIsAUsageError) {
  ZeroOrders z;
  z.request.corpusSmoothing = "add-1";
  EXPECT_THROW(RunEvaluation(z.request), UsageError);
}

}  // namespace
}  // namespace kestar
