// The analyses of an evaluation: the credit outputs add up to the run's
// matches, the frequency source decides the buckets, and the report carries
// the section under "analysis".
#include "pipeline/Analyses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestUtil.h"
#include "pipeline/Evaluation.h"
#include "platform/Json.h"
#include "report/ReportWriter.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace kestar {
namespace {

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";

// The example profile (fine scheme, synonyms, pairs) with repair, over the
// example candidate and a second system made of the second reference with
// one word dropped from its first line.
EvaluationRequest ExampleRequest(WordNet& database, const std::string& second) {
  Profile profile;
  LoadProfile(profile, ProfilePath(kExamples + "home", "example"), kExamples + "home", &database);
  EvaluationRequest request;
  request.params = ToParams(profile);
  request.params.replaceWithReferences = true;
  request.lookups = LookupsOf(database);
  request.systems = {kExamples + "candidate.txt", second};
  request.names = {"A", "B"};
  request.references = {kExamples + "reference0.txt", kExamples + "reference1.txt"};
  request.analysis.emplace();
  return request;
}

std::string SecondSystem(test::ScratchDir& dir) {
  std::string text = ReadFileBytes(kExamples + "reference1.txt");
  text.erase(0, text.find(' ') + 1);
  return dir.Write("second.txt", text);
}

nlohmann::json AnalysesJson(const Evaluation& evaluation, size_t limit) {
  std::ostringstream out;
  {
    JsonWriter json(out);
    WriteAnalysesJson(json, evaluation, *evaluation.analyses, limit);
  }
  return nlohmann::json::parse(out.str());
}

TEST(Analyses, CreditOutputsAddUpToTheMatches) {
  WordNet database;
  test::ScratchDir dir;
  const Evaluation evaluation = RunEvaluation(ExampleRequest(database, SecondSystem(dir)));
  ASSERT_TRUE(evaluation.HasScores());
  ASSERT_TRUE(evaluation.analyses);
  const nlohmann::json json = AnalysesJson(evaluation, 0);
  ASSERT_EQ(json["systems"].size(), 2u);
  bool anyPairs = false;
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const nlohmann::json& c = json["systems"][k]["creditSources"];
    const RunResult& run = evaluation.systems[k].run;
    ASSERT_EQ(c["sources"].size(), kCreditSourceCount);
    EXPECT_EQ(c["pairs"].size(), c["pairCount"].get<size_t>());  // all of them
    for (int n = 1; n <= evaluation.params.maxN; ++n) {
      const double matches = run.matches[static_cast<size_t>(n)];
      EXPECT_EQ(c["matches"][n - 1].get<double>(), matches);
      double sum = 0;
      double shares = 0;
      for (const auto& source : c["sources"]) {
        sum += source["credit"][n - 1].get<double>();
        shares += source["share"][n - 1].get<double>();
      }
      EXPECT_NEAR(sum, matches, 1e-12 * std::max(1.0, matches)) << n;
      EXPECT_NEAR(shares, 1.0, 1e-12) << n;
      double pairs = 0;
      for (const auto& pair : c["pairs"]) pairs += pair["credit"][n - 1].get<double>();
      const double pairSource = c["sources"][static_cast<size_t>(CreditSource::kPairs)]["credit"][n - 1].get<double>();
      EXPECT_NEAR(pairs, pairSource, 1e-12 * std::max(1.0, pairSource)) << n;
      anyPairs = anyPairs || pairSource > 0;
    }
  }
  EXPECT_TRUE(anyPairs);
  // The fine scheme has root buckets; B is compared with A.
  EXPECT_TRUE(json["systems"][0].contains("rootBuckets"));
  ASSERT_EQ(json["comparisons"].size(), 1u);
  EXPECT_EQ(json["comparisons"][0]["baseline"], "A");
  EXPECT_EQ(json["comparisons"][0]["system"], "B");
}

TEST(Analyses, AFrequencyFileDecidesTheWordBuckets) {
  WordNet database;
  test::ScratchDir dir;
  EvaluationRequest request = ExampleRequest(database, SecondSystem(dir));
  // A corpus without any word of the texts: every word falls in bucket 0.
  request.analysis->frequencyFile = dir.Write("corpus.txt", "zzz zzz\n");
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.analyses);
  const SystemAnalysis& a = evaluation.analyses->systems.front();
  const RunResult& run = evaluation.systems.front().run;
  EXPECT_EQ(a.byWordFrequency.front().hypothesisWords, run.candidateLength);
  EXPECT_EQ(a.byWordFrequency.front().referenceWords, run.referenceWords);
  for (size_t b = 1; b < a.byWordFrequency.size(); ++b) EXPECT_EQ(a.byWordFrequency[b].referenceWords, 0) << b;
  // From the references, no reference word is unseen.
  request.analysis->frequencyFile.clear();
  const Evaluation fromReferences = RunEvaluation(request);
  EXPECT_EQ(fromReferences.analyses->systems.front().byWordFrequency.front().referenceWords, 0);
}

TEST(Analyses, TheReportCarriesTheSectionUnderAnalysis) {
  WordNet database;
  test::ScratchDir dir;
  EvaluationRequest request = ExampleRequest(database, SecondSystem(dir));
  request.reportData = true;
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.report);
  const nlohmann::json page = nlohmann::json::parse(ReportJson(*evaluation.report));
  ASSERT_TRUE(page.contains("analysis"));
  const nlohmann::json& analysis = page["analysis"];
  EXPECT_EQ(analysis, AnalysesJson(evaluation, 20));
  EXPECT_EQ(analysis["systems"].size(), 2u);
  EXPECT_EQ(analysis["systems"][1]["name"], "B");
  EXPECT_FALSE(analysis["systems"][0]["lengthBuckets"].empty());
  EXPECT_LE(analysis["comparisons"][0]["systemWins"].size(), 20u);
  // Without the analyses asked for, the page has no such key.
  request.analysis.reset();
  const Evaluation plain = RunEvaluation(request);
  EXPECT_FALSE(nlohmann::json::parse(ReportJson(*plain.report)).contains("analysis"));
}

}  // namespace
}  // namespace kestar
