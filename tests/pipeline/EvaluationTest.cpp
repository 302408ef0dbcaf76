// The evaluation pipeline: called as the desktop job calls it, it gives the
// command line's figures, signature, log and report; every input is read
// once, FIFOs included; a log that cannot be written costs only the log.
#include "pipeline/Evaluation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "TestUtil.h"
#include "cli/CliTestUtil.h"
#include "engine/BLEUMod2.h"
#include "platform/UsageError.h"
#include "report/ReportWriter.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace kestar {
namespace {

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";

std::string WithoutTimestamp(std::string log) {
  return std::regex_replace(log, std::regex("TIMESTAMP=\"[^\"]*\""), "TIMESTAMP=\"\"");
}
std::string WithoutDate(std::string report) {
  return std::regex_replace(report, std::regex("\"date\":\"[^\"]*\""), "\"date\":\"\"");
}
// The value of a top-level JSON field as written.
std::string JsonField(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\n  \"" + key + "\": ([^\n]*?),?\n"))) return "(none)";
  return match[1];
}

// A run with shorter ties and the example profile's lexical database (synonyms
// and POS-constrained pairs), as the desktop's Evaluate makes it after the
// user picked the profile: the scorer's parameters and lookups, the
// database's file, the log in the home and the report data.
TEST(Evaluation, TheDesktopRunEqualsEvaluateAndReport) {
  test::ScratchDir dir;
  const std::string home = dir.File("home");
  std::filesystem::copy(kExamples + "home", home, std::filesystem::copy_options::recursive);
  const std::string candidate = kExamples + "candidate.txt";
  const std::vector<std::string> references{kExamples + "reference0.txt", kExamples + "reference1.txt"};

  Profile profile;
  WordNet database;
  LoadProfile(profile, ProfilePath(home, "example"), home, &database);
  TBLEUMod2 engine;
  InstallLexicalLookups(database, engine);
  engine.SetParams(ToParams(profile));
  ScorerParams params = engine.params();
  params.lengthTies = LengthTies::kShorter;
  engine.SetParams(params);
  EvaluationRequest request;
  request.params = engine.params();
  request.systems = {candidate};
  request.references = references;
  request.logFile = dir.File("desktop.xml");
  request.profileName = "example";
  request.lookups = LookupsOf(engine);
  request.lexicalDatabaseFile = database.file();
  request.reportData = true;
  request.creditSources = true;
  request.analysis.emplace();
  const Evaluation desktop = RunEvaluation(request);
  ASSERT_TRUE(desktop.HasScores()) << desktop.systems.front().run.error;
  ASSERT_TRUE(desktop.report);
  EXPECT_EQ(desktop.log.file, request.logFile);
  EXPECT_NE(desktop.signature.find("ties:shorter"), std::string::npos) << desktop.signature;
  EXPECT_TRUE(std::regex_search(desktop.signature, std::regex("\\|lex:[0-9a-f]{8}\\|"))) << desktop.signature;
  EXPECT_GT(desktop.systems.front().run.partialMatches[1], 0);

  const std::string run = "--profile example --home " + test::Quoted(home) + " --length-ties shorter -c " +
                          test::Quoted(candidate) + " -r " + test::Quoted(references[0]) + " " +
                          test::Quoted(references[1]);
  const test::CliResult json =
      test::RunKestar("evaluate --json " + run + " --log " + test::Quoted(dir.File("cli.xml")));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(JsonField(json.out, "signature"), "\"" + desktop.signature + "\"");
  const RunResult& figures = desktop.systems.front().run;
  EXPECT_EQ(std::stod(JsonField(json.out, "score")), figures.score);
  EXPECT_EQ(std::stod(JsonField(json.out, "meteorScore")), figures.meteorScore);
  EXPECT_EQ(WithoutTimestamp(test::ReadAll(dir.File("cli.xml"))), WithoutTimestamp(test::ReadAll(request.logFile)));

  const test::CliResult report = test::RunKestar("report " + run + " -o " + test::Quoted(dir.File("cli.html")));
  ASSERT_EQ(report.exitCode, 0) << report.err;
  WriteReport(*desktop.report, dir.File("desktop.html"));
  EXPECT_TRUE(WithoutDate(test::ReadAll(dir.File("cli.html"))) == WithoutDate(test::ReadAll(dir.File("desktop.html"))))
      << "the reports differ";
}

// Writes `bytes` into a FIFO for as long as it takes the reader to read them.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string bytes) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    thread_ = std::thread([this, bytes = std::move(bytes)] { WriteFileAtomically(path_, bytes); });
  }
  ~FifoWriter() { thread_.join(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::thread thread_;
};

// chrF and the report read the text the scorer read: from FIFOs (read once)
// they give the figures and the page of the same files.
TEST(Evaluation, FifosGiveTheFiguresAndReportOfTheFiles) {
  test::ScratchDir dir;
  const std::string candidate = test::ReadAll(kExamples + "candidate.txt");
  const std::string reference = test::ReadAll(kExamples + "reference0.txt");
  EvaluationRequest request;
  request.tokenize = "13a";
  request.lowercase = true;
  request.chrf = true;
  request.reportData = true;
  request.systems = {dir.Write("c.txt", candidate)};
  request.references = {dir.Write("r.txt", reference)};
  const Evaluation files = RunEvaluation(request);
  ASSERT_TRUE(files.HasScores());
  ASSERT_GT(files.systems.front().chrf, 0.5);

  Evaluation fifos;
  {
    FifoWriter c(dir.File("c.fifo"), candidate);
    FifoWriter r(dir.File("r.fifo"), reference);
    request.systems = {c.path()};
    request.references = {r.path()};
    fifos = RunEvaluation(request);
  }
  ASSERT_TRUE(fifos.HasScores()) << fifos.systems.front().run.error;
  EXPECT_EQ(fifos.systems.front().chrf, files.systems.front().chrf);
  EXPECT_EQ(fifos.systems.front().run.score, files.systems.front().run.score);
  EXPECT_EQ(fifos.signature, files.signature);
  // The page names the FIFOs; all else, the files' hashes included, is the same.
  ReportData page = *fifos.report;
  page.header.date = files.report->header.date;
  page.header.files[0].name = page.systems[0].file = files.report->header.files[0].name;
  page.systems[0].name = files.report->systems[0].name;
  page.header.files[1].name = files.report->header.files[1].name;
  EXPECT_TRUE(ReportJson(page) == ReportJson(*files.report)) << "the report data differ";
}

// Tokenising is cut into blocks of lines on the run's threads: the lines as
// scored, the figures and chrF are those of one thread, and a bad line is
// named by its number wherever the blocks fall.
TEST(Evaluation, TokenisedLinesAreTheSameOnEveryThreadCount) {
  test::ScratchDir dir;
  const std::string c = test::ReadAll(kExamples + "candidate.txt");
  const std::string r = test::ReadAll(kExamples + "reference0.txt");
  std::string candidate;
  std::string reference;
  for (int i = 0; i < 1200; ++i) {  // about 340 KB each: two blocks
    candidate += c;
    reference += r;
  }
  EvaluationRequest request;
  request.tokenize = "intl";
  request.lowercase = true;
  request.chrf = true;
  request.systems = {dir.Write("c.txt", candidate)};
  request.references = {dir.Write("r.txt", reference)};
  request.jobs = 1;
  const Evaluation one = RunEvaluation(request);
  ASSERT_TRUE(one.HasScores()) << one.systems.front().run.error;
  for (const int jobs : {4, 0}) {
    request.jobs = jobs;
    const Evaluation many = RunEvaluation(request);
    ASSERT_TRUE(many.HasScores()) << many.systems.front().run.error;
    EXPECT_TRUE(many.systemLines.front().lines == one.systemLines.front().lines) << "jobs " << jobs;
    EXPECT_TRUE(many.referenceLines.front().lines == one.referenceLines.front().lines) << "jobs " << jobs;
    EXPECT_TRUE(many.referenceLines.front().ChrfLines()[7] == one.referenceLines.front().ChrfLines()[7]);
    EXPECT_EQ(many.systems.front().run.score, one.systems.front().run.score);
    EXPECT_EQ(many.systems.front().chrf, one.systems.front().chrf);
    EXPECT_TRUE(many.systems.front().chrfSentences == one.systems.front().chrfSentences) << "jobs " << jobs;
  }
  const size_t bad = 8001;  // 1-based, in the second block
  size_t at = 0;
  for (size_t line = 1; line < bad; ++line) at = candidate.find('\n', at) + 1;
  candidate.insert(at, "ok \xC3( ");
  request.systems = {dir.Write("bad.txt", candidate)};
  const Evaluation refused = RunEvaluation(request);
  EXPECT_EQ(refused.systems.front().run.error,
            dir.File("bad.txt") + ", line " + std::to_string(bad) + ": invalid UTF-8 at byte 4");
}

// Files read ahead on several threads fail as files read in turn: a
// missing reference stops the run with its message, a missing system costs
// only that system, and a system that is also a reference is scored.
TEST(Evaluation, FilesReadAheadFailWhereTheirTurnComes) {
  test::ScratchDir dir;
  const std::string reference = kExamples + "reference0.txt";
  const std::string candidate = kExamples + "candidate.txt";
  std::string messages[2];
  std::vector<std::string> errors[2];
  std::vector<double> scores[2];
  for (const int jobs : {1, 4}) {
    const size_t k = jobs == 1 ? 0 : 1;
    EvaluationRequest request;
    request.jobs = jobs;
    request.systems = {candidate};
    request.references = {reference, dir.File("missing-reference.txt")};
    try {
      RunEvaluation(request);
    } catch (const std::exception& error) {
      messages[k] = error.what();
    }
    request.systems = {dir.File("missing.txt"), candidate, reference};
    request.references = {reference};
    const Evaluation evaluation = RunEvaluation(request);
    for (const SystemResult& system : evaluation.systems) {
      errors[k].push_back(system.run.error);
      scores[k].push_back(system.run.score);
    }
  }
  EXPECT_NE(messages[0].find("missing-reference.txt"), std::string::npos) << messages[0];
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_NE(errors[0][0].find("missing.txt"), std::string::npos);
  EXPECT_EQ(errors[1], errors[0]);
  ASSERT_EQ(scores[1].size(), 3u);
  EXPECT_EQ(scores[1][1], scores[0][1]);
  EXPECT_EQ(scores[1][2], 1.0);
}

TEST(Evaluation, ALogThatCannotBeWrittenCostsOnlyTheLog) {
  test::ScratchDir dir;
  EvaluationRequest request;
  request.systems = {kExamples + "candidate.txt"};
  request.references = {kExamples + "reference0.txt"};
  const Evaluation without = RunEvaluation(request);
  request.logFile = dir.Write("plain", "a file, not a folder") + "/log.xml";
  const Evaluation with = RunEvaluation(request);
  ASSERT_TRUE(with.HasScores()) << with.systems.front().run.error;
  EXPECT_EQ(with.systems.front().run.score, without.systems.front().run.score);
  EXPECT_EQ(with.log.file, "");
  EXPECT_NE(with.log.error.find(request.logFile), std::string::npos) << with.log.error;
}

TEST(Evaluation, StoppedBeforeItStartsEndsWithoutAScore) {
  EvaluationRequest request;
  request.systems = {kExamples + "candidate.txt"};
  request.references = {kExamples + "reference0.txt"};
  EvaluationRun run(request);
  run.RequestStop();
  const Evaluation stopped = run.Run();
  EXPECT_TRUE(stopped.systems.front().run.stopped);
  EXPECT_FALSE(stopped.HasScores());
}

// A system may be one of the references, however named; a pipe, read once, may not.
TEST(Evaluation, ASystemMayBeAReferenceButAPipeIsReadOnce) {
  test::ScratchDir dir;
  EvaluationRequest request;
  request.systems = {kExamples + "../examples/reference1.txt"};
  request.references = {kExamples + "reference0.txt", kExamples + "reference1.txt"};
  EXPECT_EQ(SystemsThatAreReferences(request), request.systems);
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.HasScores()) << evaluation.systems.front().run.error;
  EXPECT_EQ(evaluation.systems.front().run.score, 1);
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  request.systems = {fifo};
  request.references = {kExamples + "reference0.txt", fifo};
  EXPECT_THROW(CheckUsage(request), UsageError);
}

struct UsageCase {
  const char* name;
  std::function<void(EvaluationRequest&)> edit;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, AreRefusedBeforeAnythingIsRead) {
  EvaluationRequest request;
  request.systems = {kExamples + "candidate.txt"};
  request.references = {kExamples + "reference0.txt"};
  GetParam().edit(request);
  EXPECT_THROW(RunEvaluation(request), UsageError);
}

const std::string kOther = kExamples + "reference1.txt";

INSTANTIATE_TEST_SUITE_P(
    Pipeline, UsageErrors,
    ::testing::Values(UsageCase{"NoSystem", [](EvaluationRequest& r) { r.systems.clear(); }},
                      UsageCase{"StandardInputTwice",
                                [](EvaluationRequest& r) {
                                  r.systems = {"-"};
                                  r.references = {"-"};
                                }},
                      UsageCase{"SystemTwice", [](EvaluationRequest& r) { r.systems.push_back(r.systems[0]); }},
                      UsageCase{"LogOfSeveralSystems",
                                [](EvaluationRequest& r) {
                                  r.systems.push_back(kOther);
                                  r.logFile = "/tmp/log.xml";
                                }},
                      UsageCase{"PairedWithOneSystem", [](EvaluationRequest& r) { r.pairedBootstrap = 10; }},
                      UsageCase{"LogOverAnInput", [](EvaluationRequest& r) { r.logFile = r.references[0]; }},
                      UsageCase{"SentencesOverAnInput", [](EvaluationRequest& r) { r.sentencesFile = r.systems[0]; }},
                      UsageCase{"ReportOverTheLexicalDatabase",
                                [](EvaluationRequest& r) {
                                  r.lexicalDatabaseFile = kExamples + "home/wordnet.csv";
                                  r.reportFile = kExamples + "home/../home/wordnet.csv";
                                }},
                      UsageCase{"LogOverAnotherInput",
                                [](EvaluationRequest& r) {
                                  r.otherInputs = {kExamples + "pairs.data"};
                                  r.logFile = r.otherInputs[0];
                                }},
                      UsageCase{"LogAndSentencesOneNewFile",
                                [](EvaluationRequest& r) {
                                  r.logFile = "/tmp/kestar-not-there/../x.xml";
                                  r.sentencesFile = "/tmp/x.xml";
                                }},
                      UsageCase{"TwoOutputsOnStandardOutput",
                                [](EvaluationRequest& r) {
                                  r.logFile = "-";
                                  r.reportFile = "-";
                                }},
                      UsageCase{"ResamplingPastItsLimit", [](EvaluationRequest& r) { r.confidence = 1'000'001; }},
                      UsageCase{"UnknownTokenizer", [](EvaluationRequest& r) { r.tokenize = "14b"; }},
                      UsageCase{"TokenizerWithoutSurface",
                                [](EvaluationRequest& r) {
                                  r.tokenize = "13a";
                                  r.params.matchType = kFineGrainedMatch;
                                }}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// TER takes part in the intervals and both paired tests as an error rate, and
// gives the field's figure on the shared files.
TEST(Evaluation, TerIsResampledAndEqualsTheFieldsFigure) {
  if (!test::SharedDataPresent()) GTEST_SKIP() << "shared data folder absent: " << KESTAR_SHARED_DATA;
  const std::string data = std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi/";
  EvaluationRequest request;
  request.params.calcMeteor = false;
  request.ter = true;
  request.terOptions.noPunct = true;
  request.tokenize = "13a";  // the scorer's tokeniser leaves TER's text alone
  request.confidence = 20;
  request.pairedBootstrap = 20;
  request.pairedRandomization = 20;
  request.systems = {data + "hyp.HY-pbsmt-constrained.fi", data + "hyp.hnmt-run105-106-ens.fi"};
  request.references = {data + "newstest2017-enfi.ref.A.fi", data + "newstest2017-enfi.ref.B.fi"};
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.HasScores()) << evaluation.systems.front().run.error;
  // ter-corpus.json: pbsmt, A+B, no_punct.
  EXPECT_NEAR(100 * evaluation.systems[0].ter, 70.62910675948214, 1e-9);
  EXPECT_EQ(evaluation.systems[0].terSentences.size(), 3002u);
  const SystemResult& second = evaluation.systems[1];
  ASSERT_TRUE(second.figures.count("ter"));
  const ScoreFigures& figures = second.figures.at("ter");
  ASSERT_TRUE(figures.confidence && figures.pairedBootstrap && figures.randomizationPValue);
  EXPECT_LT(figures.confidence->low, second.ter);
  EXPECT_GT(figures.confidence->high, second.ter);
  EXPECT_LT(figures.pairedBootstrap->pValue, 0.1);
  bool found = false;
  for (const MetricStats& m : ComputedMetrics(evaluation)) {
    if (m.metric.name != "ter") continue;
    found = true;
    EXPECT_TRUE(m.metric.lowerIsBetter);
    EXPECT_EQ(CorpusScore(m.metric, m.systems[1]), second.ter);
  }
  EXPECT_TRUE(found);
}

// Lower case needs characters: a system that is not UTF-8 has an error naming
// its line, a reference that is not stops the run.
TEST(Evaluation, TerOfTextThatIsNotUtf8) {
  test::ScratchDir dir;
  EvaluationRequest request;
  request.ter = true;
  request.systems = {dir.Write("c.txt", "a b\nc \xFF\n")};
  request.references = {dir.Write("r.txt", "a b\nc d\n")};
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_FALSE(evaluation.HasScores());
  EXPECT_EQ(evaluation.systems.front().run.error, request.systems.front() + ", line 2: invalid UTF-8 at byte 3");
  request.terOptions.caseSensitive = true;  // bytes then
  EXPECT_TRUE(RunEvaluation(request).HasScores());
  request.terOptions.caseSensitive = false;
  std::swap(request.systems, request.references);
  EXPECT_THROW(RunEvaluation(request), FileError);
}

}  // namespace
}  // namespace kestar

namespace kestar {
namespace {

// Ten systems get short unique names, which the results and the report data
// carry beside their files; names given are checked as a usage error.
TEST(Evaluation, TenSystemsAreNamedInTheResultsAndTheReport) {
  test::ScratchDir dir;
  EvaluationRequest request;
  request.references = {dir.Write("ref", "a b c d\n")};
  std::vector<std::string> teams;
  for (int k = 0; k < 10; ++k) {
    teams.push_back(k % 2 ? "Online-" + std::string(1, static_cast<char>('A' + k)) : "team_" + std::to_string(k));
    request.systems.push_back(dir.Write("newstest2021.en-cs.hyp." + teams.back() + ".cs", "a b c d\n"));
  }
  request.reportData = true;
  const Evaluation evaluation = RunEvaluation(request);
  ASSERT_TRUE(evaluation.HasScores());
  ASSERT_TRUE(evaluation.report);
  for (size_t k = 0; k < teams.size(); ++k) {
    EXPECT_EQ(evaluation.systems[k].name, teams[k]);
    EXPECT_EQ(evaluation.systems[k].file, request.systems[k]);
    EXPECT_EQ(evaluation.report->systems[k].name, teams[k]);
    EXPECT_EQ(evaluation.report->systems[k].file, request.systems[k]);
    EXPECT_EQ(evaluation.report->header.files[k].name, request.systems[k]);
  }
  const std::string json = ReportJson(*evaluation.report);
  EXPECT_NE(json.find("\"name\":\"Online-B\",\"file\":"), std::string::npos);

  request.names = {"one"};
  EXPECT_THROW(RunEvaluation(request), UsageError);
  request.names = teams;
  request.names[3] = teams[4];
  EXPECT_THROW(RunEvaluation(request), UsageError);
  request.names[3] = "";
  EXPECT_THROW(RunEvaluation(request), UsageError);
  request.names[3] = "fourth";
  EXPECT_EQ(RunEvaluation(request).systems[3].name, "fourth");
}

}  // namespace
}  // namespace kestar
