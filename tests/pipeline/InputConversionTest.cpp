// The pipeline's reading of analyses and stems: chrF keeps the text as
// written, the warnings reach the caller, and analysers' parts of speech
// answer where the lexical database has none.
#include "pipeline/InputConversion.h"

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

EvaluationRequest Request(const test::ScratchDir& dir, const std::string& candidate, const std::string& reference) {
  EvaluationRequest request;
  request.systems = {dir.Write("c.txt", candidate)};
  request.references = {dir.Write("r.txt", reference)};
  request.params.matchType = kOnlyRootMatch;
  return request;
}

TEST(InputConversion, ChrfReadsTheWordsAsWritten) {
  test::ScratchDir dir;
  EvaluationRequest request = Request(dir, "EVLERİMİZDE kitaplar\n", "evimizde KİTAPLAR\n");
  request.chrf = true;
  request.lowercase = true;
  request.lowercaseLocale = "tr";
  request.params.matchType = kSurfaceMatch;
  const Evaluation plain = RunEvaluation(request);
  request.params.matchType = kOnlyRootMatch;
  request.params.roots = "stem:turkish";
  const Evaluation stems = RunEvaluation(request);
  ASSERT_TRUE(plain.HasScores() && stems.HasScores());
  EXPECT_EQ(stems.systems[0].chrf, plain.systems[0].chrf);
  EXPECT_EQ(stems.systemLines[0][0], "ev+lerimizde kitap+lar");
  EXPECT_EQ(stems.referenceLines[0].ChrfLines()[0], "evimizde kitaplar");
  EXPECT_EQ(plain.systems[0].run.matches[1], 1);
  EXPECT_EQ(stems.systems[0].run.matches[1], 2);
}

class Notes : public EvaluationObserver {
 public:
  void Note(const std::string& text) override { notes.push_back(text); }
  std::vector<std::string> notes;
};

TEST(InputConversion, WarningsGoToTheEvaluationAndTheObserver) {
  test::ScratchDir dir;
  const struct {
    std::string candidate;
    const char* named;  // what the warning names; empty: none
  } cases[] = {{"ev gel\n", "--roots stem:LANG"},
               {"ev[Noun]+[A3sg] gel[Verb]+DH[Past]\n", "--input-format sak"},
               {"ev+lAr gel+DH\n", ""}};
  for (const auto& c : cases) {
    Notes notes;
    const Evaluation evaluation = RunEvaluation(Request(dir, c.candidate, c.candidate), &notes);
    EXPECT_EQ(evaluation.warnings, notes.notes);
    if (*c.named) {
      ASSERT_EQ(evaluation.warnings.size(), 1u) << c.candidate;
      EXPECT_NE(evaluation.warnings[0].find(c.named), std::string::npos) << evaluation.warnings[0];
    } else {
      EXPECT_TRUE(evaluation.warnings.empty()) << c.candidate;
    }
  }
  // The surface scheme needs no roots.
  EvaluationRequest surface = Request(dir, "ev gel\n", "ev gel\n");
  surface.params.matchType = kSurfaceMatch;
  EXPECT_TRUE(RunEvaluation(surface).warnings.empty());
}

// The first tag of an analysis is the word's part of speech when the database has none.
TEST(InputConversion, TheDatabaseAnswersFirst) {
  test::ScratchDir dir;
  EvaluationRequest request = Request(dir, "ev[Noun]+[A3sg]+DA[Loc]\n", "ev[Noun]+[A3sg]+yA[Dat]\n");
  request.inputFormat = "sak";
  request.params.matchType = kFineGrainedMatch;
  request.params.maxN = 1;
  request.params.feasiblePairs = {{"+DA", "+yA", 0.5, "Noun"}};
  EXPECT_EQ(RunEvaluation(request).systems[0].run.matches[1], 0.5);
  // A database that says "v" for ev keeps the Noun-only pair away.
  request.lookups.getPOS = [](std::string_view root) { return root == "ev" ? std::string("v") : std::string(); };
  EXPECT_EQ(RunEvaluation(request).systems[0].run.matches[1], 0);
  request.lookups.getPOS = [](std::string_view) { return std::string(); };
  EXPECT_EQ(RunEvaluation(request).systems[0].run.matches[1], 0.5);
}

}  // namespace
}  // namespace kestar
