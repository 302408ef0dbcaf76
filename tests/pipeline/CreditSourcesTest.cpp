// Credit sources: every order's sources add up to the run's matches, for
// every number of jobs, and each kind of credit lands where it comes from.
#include "pipeline/CreditSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "TestUtil.h"
#include "engine/BLEUMod2.h"
#include "pipeline/Evaluation.h"
#include "platform/TextFile.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace kestar {
namespace {

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";

EvaluationRequest ExampleRequest(WordNet& database, int jobs) {
  Profile profile;
  LoadProfile(profile, ProfilePath(kExamples + "home", "example"), kExamples + "home", &database);
  EvaluationRequest request;
  request.params = ToParams(profile);
  request.params.replaceWithReferences = true;
  request.params.distanceThreshold = 2;
  request.lookups = LookupsOf(database);
  request.systems = {kExamples + "candidate.txt"};
  request.references = {kExamples + "reference0.txt", kExamples + "reference1.txt"};
  request.creditSources = true;
  request.jobs = jobs;
  return request;
}

// Within 1e-12 of the matches, relative: the sources are summed in another
// order than the matches.
void ExpectSumsAreTheMatches(const SystemResult& system, int maxN) {
  ASSERT_TRUE(system.creditSources);
  const CreditSources& sources = *system.creditSources;
  for (int n = 1; n <= maxN; ++n) {
    const double matches = system.run.matches[static_cast<size_t>(n)];
    EXPECT_NEAR(sources.Total(n), matches, 1e-12 * std::max(1.0, matches)) << n;
    double pairs = 0;
    for (const auto& [rules, credit] : sources.pairs) pairs += credit[static_cast<size_t>(n)];
    const double pairSum = sources[CreditSource::kPairs][static_cast<size_t>(n)];
    EXPECT_NEAR(pairs, pairSum, 1e-12 * std::max(1.0, pairSum)) << n;
  }
}

// The example profile: fine scheme, synonyms and POS-constrained pairs, with repair.
TEST(CreditSources, AddUpToTheMatchesForEveryNumberOfJobs) {
  WordNet database;
  const Evaluation serial = RunEvaluation(ExampleRequest(database, 1));
  ASSERT_TRUE(serial.HasScores());
  const SystemResult& system = serial.systems.front();
  ExpectSumsAreTheMatches(system, serial.params.maxN);
  const CreditSources& sources = *system.creditSources;
  EXPECT_GT(sources[CreditSource::kFull][1], 0);
  EXPECT_GT(sources[CreditSource::kPairs][1], 0);
  EXPECT_FALSE(sources.pairs.empty());
  for (const int jobs : {2, 3}) {
    const Evaluation parallel = RunEvaluation(ExampleRequest(database, jobs));
    EXPECT_EQ(parallel.systems.front().creditSources->bySource, sources.bySource) << jobs;
    EXPECT_EQ(parallel.systems.front().creditSources->pairs, sources.pairs) << jobs;
  }
}

// One line per source: a root-scheme pair of words with one root, a synonym
// and a hypernym from a small database, and a repaired n-gram.
TEST(CreditSources, EachCreditLandsWithItsSource) {
  test::ScratchDir dir;
  const std::string wordnet = dir.Write("wn.csv",
                                        "word;senseNo;synsetID;pos;hypernymID\n"
                                        "ev;1;1;n;9\nkonut;1;1;n;9\nyapı;1;9;n;\nbina;1;9;n;\n");
  const std::string candidate = dir.Write("c.txt", "ev+dA kal+DH\nkonut güzel\nyapı güzel\n");
  const std::string reference = dir.Write("r.txt", "ev+DA kal+DH\nev güzel\nev güzel\n");
  WordNet database;
  database.Load(wordnet);
  EvaluationRequest request;
  request.params.matchType = kOnlyRootMatch;
  request.params.useSynonyms = true;
  request.params.calcMeteor = false;
  request.params.maxN = 2;
  request.lookups = LookupsOf(database);
  request.systems = {candidate};
  request.references = {reference};
  request.creditSources = true;
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.HasScores()) << evaluation.systems.front().run.error;
  const SystemResult& system = evaluation.systems.front();
  ExpectSumsAreTheMatches(system, 2);
  const CreditSources& s = *system.creditSources;
  EXPECT_EQ(s[CreditSource::kFull][1], 3);      // kal+DH, güzel twice
  EXPECT_EQ(s[CreditSource::kSameRoot][1], 1);  // ev+dA against ev+DA
  EXPECT_EQ(s[CreditSource::kSynonym][1], 1);   // konut against ev
  EXPECT_EQ(s[CreditSource::kSameRoot][2], 1);  // "ev+dA kal+DH": one word related
  EXPECT_EQ(s[CreditSource::kSynonym][2], 1);
  EXPECT_EQ(s[CreditSource::kHypernym1][1] + s[CreditSource::kHypernym1][2], 2);  // yapı above ev
}

// A reference made from the shared WMT17 English source with every third
// word replaced by a synonym and the next by a hypernym from the full
// Princeton WordNet: the sums hold on a real run split into blocks.
TEST(CreditSources, AddUpOnTheSharedFilesWithAWordnet) {
  const std::string data = std::string(KESTAR_SHARED_DATA);
  const std::string wordnet = data + "/wordnet-en/pwn30-en.table.csv.gz";
  if (!std::filesystem::exists(wordnet)) GTEST_SKIP() << "the shared data set is not in " << data;
  test::ScratchDir dir;
  const std::string table = dir.File("wn.csv");
  ASSERT_EQ(std::system(("gzip -dc '" + wordnet + "' > '" + table + "'").c_str()), 0);
  // word -> its first synset; synset -> its words and its hypernym.
  std::map<std::string, std::string> synsetOf;
  std::map<std::string, std::vector<std::string>> words;
  std::map<std::string, std::string> hypernym;
  std::istringstream rows(ReadTextFile(table));
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    std::vector<std::string> f;
    std::istringstream fields(row);
    for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
    if (f.size() < 3) continue;
    synsetOf.emplace(f[0], f[2]);
    words[f[2]].push_back(f[0]);
    if (f.size() > 4 && !f[4].empty()) hypernym.emplace(f[2], f[4]);
  }
  std::string reference;
  const std::string source = ReadTextFile(data + "/wmt17-enfi/newstest2017-enfi.src.en");
  for (const std::string_view line : LinesOf(source)) {
    std::istringstream tokens{std::string(line)};
    int k = 0;
    for (std::string token; tokens >> token; ++k) {
      const auto synset = synsetOf.find(token);
      if (synset != synsetOf.end() && k % 3 == 0) {
        for (const std::string& other : words[synset->second]) {
          if (other != token) {
            token = other;
            break;
          }
        }
      } else if (synset != synsetOf.end() && k % 3 == 1 && hypernym.count(synset->second)) {
        token = words[hypernym[synset->second]].front();
      }
      reference += (k ? " " : "") + token;
    }
    reference += '\n';
  }
  WordNet database;
  database.Load(table);
  EvaluationRequest request;
  request.params.matchType = kOnlyRootMatch;
  request.params.useSynonyms = true;
  request.params.relationPenalty = {0.9, 0.8, 0.7, 0.6};
  request.params.calcMeteor = false;
  request.lookups = LookupsOf(database);
  request.systems = {data + "/wmt17-enfi/newstest2017-enfi.src.en"};
  request.references = {dir.Write("ref.en", reference)};
  request.creditSources = true;
  request.jobs = 4;
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.HasScores());
  const SystemResult& system = evaluation.systems.front();
  ExpectSumsAreTheMatches(system, 4);
  EXPECT_GT((*system.creditSources)[CreditSource::kSynonym][2], 100);
  EXPECT_GT((*system.creditSources)[CreditSource::kHypernym1][2], 100);
  request.jobs = 1;
  EXPECT_EQ(RunEvaluation(request).systems.front().creditSources->bySource, system.creditSources->bySource);
}

// Under the surface scheme without repair the sources are the full matches,
// whether or not the events are observed (the fast path takes none).
TEST(CreditSources, OfTheSurfaceSchemeAreTheFullMatches) {
  EvaluationRequest request;
  request.systems = {kExamples + "candidate.txt"};
  request.references = {kExamples + "reference0.txt", kExamples + "reference1.txt"};
  request.creditSources = true;
  for (const bool report : {false, true}) {
    request.reportData = report;
    const Evaluation evaluation = RunEvaluation(request);
    ASSERT_TRUE(evaluation.HasScores());
    const SystemResult& system = evaluation.systems.front();
    ExpectSumsAreTheMatches(system, 4);
    EXPECT_EQ((*system.creditSources)[CreditSource::kFull], system.run.matches);
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(system.run.fullMatches[static_cast<size_t>(n)], system.run.matches[static_cast<size_t>(n)]);
    }
  }
}

}  // namespace
}  // namespace kestar
