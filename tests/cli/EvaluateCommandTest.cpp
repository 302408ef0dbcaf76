// Runs the kestar program as a user would, and checks its output and exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestUtil.h"
#include "TestUtil.h"

namespace kestar {
namespace {

using test::Quoted;
using Result = test::CliResult;

Result RunKestar(const std::string& arguments) { return test::RunKestar(arguments, false); }

TEST(EvaluateCommand, ReadableAndJsonOutput) {
  test::ScratchDir dir;
  const auto cand = dir.Write("c", "a b c d\n");
  const auto ref = dir.Write("r", "a b c d\n");
  Result readable = RunKestar("evaluate -c " + Quoted(cand) + " -r " + Quoted(ref));
  EXPECT_EQ(readable.exitCode, 0);
  EXPECT_NE(readable.out.find("1.0000"), std::string::npos) << readable.out;

  Result json = RunKestar("evaluate --json --max-n 2 -c " + Quoted(cand) + " -r " + Quoted(ref));
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_NE(json.out.find("\"score\": 1,"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"precisions\": [1, 1, null, null, null]"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"error\": null"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"meteorReferenceMatches\": 4,"), std::string::npos) << json.out;

  const Result version = RunKestar("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("kestar ", 0), 0u) << version.out;
}

// An order without a match scores 0; an empty line is scored, not refused.
TEST(EvaluateCommand, SoundScores) {
  test::ScratchDir dir;
  Result unrelated = RunKestar("evaluate --json -c " + Quoted(dir.Write("c", "a b c d\n")) + " -r " +
                               Quoted(dir.Write("r", "w x y z\n")));
  EXPECT_EQ(unrelated.exitCode, 0) << unrelated.err;
  EXPECT_NE(unrelated.out.find("\"score\": 0,"), std::string::npos) << unrelated.out;
  Result empty = RunKestar("evaluate --json --max-n 1 -c " + Quoted(dir.Write("ce", "a b\n\n")) + " -r " +
                           Quoted(dir.Write("re", "a b\nc\n")));
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_NE(empty.out.find("\"referenceLength\": 3,"), std::string::npos) << empty.out;
  Result noLines =
      RunKestar("evaluate --json -c " + Quoted(dir.Write("none", "")) + " -r " + Quoted(dir.Write("rn", "")));
  EXPECT_EQ(noLines.exitCode, 1);
  EXPECT_NE((noLines.out + noLines.err).find("no lines"), std::string::npos) << noLines.out << noLines.err;
}

// --corpus-smoothing exp: `a b c d` against `a x c y` scores 768^(-1/4), the
// field's 18.9959, in the table and in the JSON with its setting.
TEST(EvaluateCommand, CorpusSmoothing) {
  test::ScratchDir dir;
  const std::string run = " -c " + Quoted(dir.Write("c", "a b c d\n")) + " -r " + Quoted(dir.Write("r", "a x c y\n"));
  const Result readable = RunKestar("evaluate --corpus-smoothing exp" + run);
  EXPECT_EQ(readable.exitCode, 0) << readable.err;
  EXPECT_EQ(readable.out.rfind("BLEU          0.1900\n", 0), 0u) << readable.out;
  const Result json = RunKestar("evaluate --json --corpus-smoothing exp" + run);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto object = nlohmann::json::parse(json.out);
  EXPECT_NEAR(object["score"].get<double>(), 0.189959, 5e-7);
  EXPECT_EQ(object["settings"]["corpusSmoothing"], "exp");
  EXPECT_NE(object["signature"].get<std::string>().find("|csmooth:exp"), std::string::npos);
  const Result none = RunKestar("evaluate --json" + run);
  EXPECT_FALSE(nlohmann::json::parse(none.out)["settings"].contains("corpusSmoothing"));
  EXPECT_EQ(RunKestar("evaluate --corpus-smoothing add-1" + run).exitCode, 2);
}

// 9/32 = 0.28125 rounds half away from zero on its shortest form: 0.2813,
// as the windows show it; the label column stays 14 wide.
TEST(EvaluateCommand, ReadableFiguresRoundByTheOneRule) {
  test::ScratchDir dir;
  std::string candidate;
  std::string reference;
  for (int k = 1; k <= 32; ++k) {
    candidate += "w" + std::to_string(k) + (k < 32 ? " " : "\n");
    reference += (k <= 9 ? "w" : "x") + std::to_string(k) + (k < 32 ? " " : "\n");
  }
  const Result result = RunKestar("evaluate --max-n 1 -c " + Quoted(dir.Write("c", candidate)) + " -r " +
                                  Quoted(dir.Write("r", reference)));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("BLEU          0.2813\nprecision 1   0.2813\nBP            1.0000\n"
                             "r             32\nc             32\nMETEOR        ",
                             0),
            0u)
      << result.out;
}

// chrF with word n-grams is labelled chrF++ in every form that names it.
TEST(EvaluateCommand, ChrfPlusPlusIsLabelledSo) {
  test::ScratchDir dir;
  const std::string run =
      " --no-meteor --chrf -c " + Quoted(dir.Write("c", "a b c d\n")) + " -r " + Quoted(dir.Write("r", "a b c d\n"));
  struct Case {
    const char* options;
    const char* expected;
  };
  for (const Case& c : {Case{"", "\nchrF          1.0000\n"}, Case{" --chrf-word-order 2", "\nchrF++        1.0000\n"},
                        Case{" --chrf-word-order 2 --format tsv", "name\tfile\tBLEU\tchrF++\tprecision 1\t"},
                        Case{" --chrf-word-order 2 --format latex", " & BLEU & chrF++ \\\\"}}) {
    const Result result = RunKestar(std::string("evaluate") + c.options + run);
    EXPECT_EQ(result.exitCode, 0) << c.options << "\n" << result.err;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << c.options << "\n" << result.out;
  }
}

// TER in every output that shows chrF: one shift and one substitution over
// 4 + 2 reference words; lower is better, and each form says so.
TEST(EvaluateCommand, TerInEveryOutputSaysLowerIsBetter) {
  test::ScratchDir dir;
  const std::string files = " -c " + Quoted(dir.Write("c", "D a b c\nx y\n")) + " -c " +
                            Quoted(dir.Write("c2", "a b c d\nx y\n")) + " -r " +
                            Quoted(dir.Write("r", "a b c d\nx z\n"));
  const std::string one = " --no-meteor --ter -c " + Quoted(dir.File("c")) + " -r " + Quoted(dir.File("r"));
  const Result readable = RunKestar("evaluate" + one);
  ASSERT_EQ(readable.exitCode, 0) << readable.err;
  EXPECT_NE(readable.out.find("\nTER           0.3333 (lower is better)\n"), std::string::npos) << readable.out;
  EXPECT_NE(readable.out.find("|ter:lc,tercom,no,yes,no"), std::string::npos) << readable.out;
  const Result mixed = RunKestar("evaluate --ter-case-sensitive" + one);
  EXPECT_NE(mixed.out.find("\nTER           0.5000 (lower is better)\n"), std::string::npos) << mixed.out;
  EXPECT_NE(mixed.out.find("|ter:mixed,tercom,no,yes,no"), std::string::npos) << mixed.out;

  const Result tsv = RunKestar("evaluate --no-meteor --ter --paired-bs 10 --format tsv" + files);
  ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
  EXPECT_NE(tsv.out.find("\tTER\tTER p (bs)\tTER mean (bs)\tTER half-width (bs)\t"), std::string::npos) << tsv.out;
  const Result text = RunKestar("evaluate --no-meteor --ter --paired-bs 10" + files);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("; TER: lower is better\nsignature: "), std::string::npos) << text.out;

  const Result json = RunKestar("evaluate --json --confidence 10 --sentences " + Quoted(dir.File("s.jsonl")) + one);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json result = nlohmann::json::parse(json.out);
  EXPECT_EQ(result["ter"], 2.0 / 6);
  EXPECT_EQ(result["terLowerIsBetter"], true);
  EXPECT_EQ(result["terEdits"], 2);
  EXPECT_EQ(result["terReferenceLength"], 6);
  EXPECT_TRUE(result["confidence"]["ter"].is_object()) << json.out;
  EXPECT_EQ(result["settings"]["ter"], true);
  std::istringstream lines(test::ReadAll(dir.File("s.jsonl")));
  std::vector<double> sentences;
  for (std::string line; std::getline(lines, line);) sentences.push_back(nlohmann::json::parse(line)["ter"]);
  EXPECT_EQ(sentences, (std::vector<double>{0.25, 0.5}));
}

// A file name that is not UTF-8 is written with U+FFFD, so the output parses.
TEST(EvaluateCommand, JsonParsesForAFileNameThatIsNotUtf8) {
  test::ScratchDir dir;
  const auto cand = dir.Write("system\xFF", "a b c d\n");
  const auto ref = dir.Write("r", "a b c d\n");
  const Result result = RunKestar("evaluate --json --log " + Quoted(dir.File("log\xFE.xml")) + " -c " + Quoted(cand) +
                                  " -r " + Quoted(ref));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  nlohmann::json parsed;
  ASSERT_NO_THROW(parsed = nlohmann::json::parse(result.out)) << result.out;
  const std::string system = parsed["file"];
  EXPECT_EQ(system.substr(system.size() - 9), "system\xEF\xBF\xBD") << system;
  EXPECT_EQ(parsed["name"], "system\xEF\xBF\xBD");
  const std::string log = parsed["logFile"];
  EXPECT_NE(log.find("log\xEF\xBF\xBD.xml"), std::string::npos) << log;
  EXPECT_EQ(parsed["score"], 1);
}

TEST(EvaluateCommand, FailuresAndUsageErrors) {
  test::ScratchDir dir;
  const auto cand = dir.Write("c", "a\nb\n");
  const auto ref = dir.Write("r", "a\n");
  Result unequal = RunKestar("evaluate --json -c " + Quoted(cand) + " -r " + Quoted(ref));
  EXPECT_EQ(unequal.exitCode, 1);
  EXPECT_NE(unequal.out.find("\"score\": null"), std::string::npos) << unequal.out;
  EXPECT_NE(unequal.out.find("All reference files must have"), std::string::npos) << unequal.out;

  Result missing = RunKestar("evaluate --json -c " + Quoted(dir.File("absent")) + " -r " + Quoted(ref));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("absent"), std::string::npos) << missing.out;

  Result directory = RunKestar("evaluate -c " + Quoted(cand) + " -r " + Quoted(dir.path().string()));
  EXPECT_EQ(directory.exitCode, 1);

  EXPECT_EQ(RunKestar("evaluate --max-n 0 -c " + Quoted(cand) + " -r " + Quoted(ref)).exitCode, 2);
  EXPECT_EQ(RunKestar("evaluate --max-n 9 -c " + Quoted(cand) + " -r " + Quoted(ref)).exitCode, 2);
  EXPECT_EQ(RunKestar("evaluate -c " + Quoted(cand)).exitCode, 2);
  EXPECT_EQ(RunKestar("").exitCode, 2);
}

// Standard BLEU of the WMT17 English-Finnish test set, as published with the data.
struct Wmt17Case {
  const char* candidate;
  const char* references;
  const char* score;
  int c;
  int r;
};

void PrintTo(const Wmt17Case& c, std::ostream* out) { *out << c.candidate << " / " << c.references; }

class Wmt17SharedFigures : public ::testing::TestWithParam<Wmt17Case> {};

TEST_P(Wmt17SharedFigures, ScoreAndCountsEqualTheSharedFiles) {
  if (!test::SharedDataPresent()) GTEST_SKIP() << "shared test data not found at " << KESTAR_SHARED_DATA;
  const std::string data = std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi/";
  std::string refs;
  for (const char* r = GetParam().references; *r; ++r) {
    std::string file = data + "newstest2017-enfi.ref.";
    file += *r;
    file += ".fi";
    refs += ' ';
    refs += Quoted(file);
  }
  Result result = RunKestar("evaluate --json --punctuation -c " + Quoted(data + GetParam().candidate) + " -r" + refs);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find(std::string("\"score\": ") + GetParam().score + ","), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"candidateLength\": " + std::to_string(GetParam().c) + ","), std::string::npos);
  EXPECT_NE(result.out.find("\"referenceLength\": " + std::to_string(GetParam().r) + ","), std::string::npos);
  if (std::string(GetParam().candidate).find("hnmt") != std::string::npos &&
      std::string(GetParam().references) == "AB") {
    EXPECT_NE(result.out.find("\"matches\": [17151, 7735, 3670, 1779, 0]"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"candidateNgrams\": [37322, 34320, 31319, 28343, 0]"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SharedData, Wmt17SharedFigures,
    ::testing::Values(Wmt17Case{"hyp.HY-pbsmt-constrained.fi", "A", "0.11495225215153106", 38494, 38346},
                      Wmt17Case{"hyp.HY-pbsmt-constrained.fi", "AB", "0.13066647655837463", 38494, 38073},
                      Wmt17Case{"hyp.hnmt-run105-106-ens.fi", "A", "0.1422203197467824", 37322, 38346},
                      Wmt17Case{"hyp.hnmt-run105-106-ens.fi", "AB", "0.16348376063019268", 37322, 37922}),
    [](const ::testing::TestParamInfo<Wmt17Case>& info) {
      return std::string(std::string(info.param.candidate).find("hnmt") != std::string::npos ? "hnmt_" : "pbsmt_") +
             info.param.references;
    });

}  // namespace
}  // namespace kestar

namespace kestar {
namespace {

const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples/";
const std::string kExampleRun = "-c " + Quoted(kExamples + "candidate.txt") + " -r " +
                                Quoted(kExamples + "reference0.txt") + " " + Quoted(kExamples + "reference1.txt");

TEST(EvaluateCommand, FineSchemeWithPairsRepairAndLog) {
  test::ScratchDir dir;
  const std::string log = dir.File("out.xml");
  Result result = RunKestar("evaluate --json --scheme fine --pairs " + Quoted(kExamples + "pairs.data") +
                            " --repair --threshold 2 --log " + Quoted(log) + " " + kExampleRun);
  ASSERT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("\"logFile\": \"" + log + "\""), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("\"partialMatches\": [0, 0, 0, 0, 0]"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("\"repairedMatches\": [0, 0, 0, 0, 0]"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"meteorScore\": 0."), std::string::npos) << result.out;
  EXPECT_NE(test::ReadAll(log).find("SCHEME=\"Kestar (Fine Grained Match)\""), std::string::npos);

  Result readable = RunKestar("evaluate --scheme root --no-meteor " + kExampleRun);
  EXPECT_EQ(readable.exitCode, 0);
  EXPECT_NE(readable.out.find("Kestar "), std::string::npos) << readable.out;
  EXPECT_EQ(readable.out.find("METEOR"), std::string::npos) << readable.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("KestarLog1.xml")));
}

TEST(EvaluateCommand, BadScorerOptions) {
  test::ScratchDir dir;
  const std::string badPairs = dir.Write("bad.data", "use\tpair1\tpair2\tpenalty\tappliesToPOS\nx\n");
  Result pairs = RunKestar("evaluate --json --scheme fine --pairs " + Quoted(badPairs) + " " + kExampleRun);
  EXPECT_EQ(pairs.exitCode, 1);
  EXPECT_NE(pairs.err.find("bad.data, line 2"), std::string::npos) << pairs.err;
  for (const char* options :
       {"--scheme odd", "--scheme 0", "--scheme Fine", "--scheme fine-grained", "--threshold 0", "--synonym-penalty 2",
        "--hypernym-penalties 1,2", "--alpha -1", "--beta nan", "--gamma inf"}) {
    EXPECT_EQ(RunKestar(std::string("evaluate ") + options + " " + kExampleRun).exitCode, 2) << options;
  }
}

// A log whose folder cannot be written costs the log: the figures are
// printed, the message says why, and the exit code is 1.
TEST(EvaluateCommand, ALogThatCannotBeWrittenCostsOnlyTheLog) {
  test::ScratchDir dir;
  const std::string log = dir.Write("plain", "a file, not a folder") + "/log.xml";
  const Result fine = RunKestar("evaluate --json " + kExampleRun);
  for (const char* format : {"--json", "--format text"}) {
    const Result result = RunKestar(std::string("evaluate ") + format + " --log " + Quoted(log) + " " + kExampleRun);
    EXPECT_EQ(result.exitCode, 1) << format;
    EXPECT_NE(result.err.find("The log could not be written"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(log), std::string::npos) << result.err;
    if (std::string(format) == "--json") {
      EXPECT_EQ(result.out, fine.out);  // the same figures, and "logFile": null
    } else {
      EXPECT_NE(result.out.find("signature"), std::string::npos) << result.out;
    }
  }
  const Result report =
      RunKestar("report --log " + Quoted(log) + " -o " + Quoted(dir.File("r.html")) + " " + kExampleRun);
  EXPECT_EQ(report.exitCode, 1);
  EXPECT_NE(report.err.find("The log could not be written"), std::string::npos) << report.err;
  EXPECT_NE(test::ReadAll(dir.File("r.html")).find("Kestar evaluation report"), std::string::npos);
}

// Runs a bash script (process substitution, FIFOs); $K is the kestar program.
Result RunBash(const test::ScratchDir& dir, const std::string& script) {
  const std::string file = dir.Write("script.sh", "K=" + Quoted(KESTAR_CLI) + "\n" + script + "\n");
  Result result;
  FILE* pipe = popen(("bash " + Quoted(file) + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Replaced(std::string text, const std::string& pattern, const std::string& by) {
  return std::regex_replace(text, std::regex(pattern), by);
}

// Standard input, process substitution and a FIFO are read once: chrF of the
// untokenised text and the report (texts, hashes) equal those of the files.
TEST(EvaluateCommand, EveryInputIsReadOnce) {
  test::ScratchDir dir;
  const std::string c = Quoted(kExamples + "candidate.txt");
  const std::string r = Quoted(kExamples + "reference0.txt");
  // Named alike, since a name is made from the path.
  const std::string options = " --tokenize 13a --lowercase --chrf --names cand";
  const Result files = RunKestar("evaluate --json" + options + " -c " + c + " -r " + r);
  ASSERT_EQ(files.exitCode, 0) << files.err;
  ASSERT_NE(files.out.find("\"chrf\": 0."), std::string::npos) << files.out;
  const Result filesReport =
      RunKestar("report" + options + " -c " + c + " -r " + r + " -o " + Quoted(dir.File("f.html")));
  ASSERT_EQ(filesReport.exitCode, 0) << filesReport.err;
  const std::string system = "\"file\": [^\n]*\n";
  const std::string date = "\"date\":\"[^\"]*\"";
  // A system's name comes from its file, which the comparison below puts right.
  const std::string name = "\\{\"name\":\"[^\"]*\",\"file\"";
  const std::string page = Replaced(Replaced(test::ReadAll(dir.File("f.html")), date, ""), name, "{\"file\"");
  struct Case {
    const char* name;
    std::string prefix;     // before the command
    std::string arguments;  // -c and -r
    std::string shownAs;    // how the page names the input given another way
    std::string file;       // that input's file
  };
  const std::string fifo = Quoted(dir.File("fifo"));
  const std::vector<Case> cases{
      {"candidate from standard input", "cat " + c + " | ", "-c - -r " + r, "\"-\"", c},
      {"reference from standard input", "cat " + r + " | ", "-c " + c + " -r -", "\"-\"", r},
      {"candidate from <(...)", "", "-c <(cat " + c + ") -r " + r, "\"/dev/fd/[0-9]+\"", c},
      {"reference from <(...)", "", "-c " + c + " -r <(cat " + r + ")", "\"/dev/fd/[0-9]+\"", r},
      {"reference from a FIFO", "rm -f " + fifo + "; mkfifo " + fifo + "; cat " + r + " > " + fifo + " & ",
       "-c " + c + " -r " + fifo, "\"" + dir.File("fifo") + "\"", r}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const Result json = RunBash(dir, each.prefix + "$K evaluate --json" + options + " " + each.arguments);
    EXPECT_EQ(json.exitCode, 0) << json.out;
    EXPECT_EQ(Replaced(json.out, system, ""), Replaced(files.out, system, ""));
    const Result report =
        RunBash(dir, each.prefix + "$K report" + options + " " + each.arguments + " -o " + Quoted(dir.File("p.html")));
    EXPECT_EQ(report.exitCode, 0) << report.out;
    const std::string named = Replaced(test::ReadAll(dir.File("p.html")), each.shownAs,
                                       "\"" + each.file.substr(1, each.file.size() - 2) + "\"");
    EXPECT_TRUE(Replaced(Replaced(named, date, ""), name, "{\"file\"") == page) << "the reports differ";
  }
}

// The options of `note: X changes nothing ...` lines, in their order.
std::vector<std::string> NotedOptions(const std::string& err) {
  std::vector<std::string> options;
  const std::regex note("kestar: note: (--[a-z-]+) changes nothing ");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), note); it != std::sregex_iterator(); ++it) {
    options.push_back((*it)[1]);
  }
  return options;
}

// Every option typed that changes nothing is noted, by the one rule; a
// profile's values are not typed.
TEST(EvaluateCommand, OptionsThatChangeNothingAreNoted) {
  test::ScratchDir dir;
  const std::string home = Quoted(dir.path().string());
  ASSERT_EQ(RunKestar("profile save norepair --home " + home + " --threshold 2 --no-meteor --alpha 0.5").exitCode, 0);
  ASSERT_EQ(RunKestar("profile save repair --home " + home + " --repair").exitCode, 0);
  const std::string files = " -c " + Quoted(dir.Write("c", "a b c d\n")) + " -r " + Quoted(dir.Write("r0", "a b c\n"));
  const std::string twoRefs = files + " " + Quoted(dir.Write("r1", "a b x d\n"));
  const std::string wordnet = " --wordnet " + Quoted(kExamples + "home/wordnet.csv");
  const std::string pairs = " --pairs " + Quoted(kExamples + "pairs.data");
  const std::string profiles = " --home " + home + " --profile ";
  const std::string example = " --home " + Quoted(kExamples + "home") + " --profile example";
  struct Case {
    std::string options;
    std::vector<std::string> noted;
    std::string command = "evaluate";
  };
  const std::vector<Case> cases{
      {"--threshold 2 --log-closest", {"--threshold", "--log-closest"}},
      {"--repair --threshold 2 --log-closest", {}},
      {pairs, {"--pairs"}},
      {"--scheme fine" + pairs, {}},
      {"--synonyms --synonym-penalty 0.5 --hypernym-penalties 1,1,1",
       {"--synonyms", "--synonym-penalty", "--hypernym-penalties"}},
      {"--no-synonyms", {"--no-synonyms"}},
      {"--scheme root --synonym-penalty 0.5" + wordnet, {"--synonym-penalty", "--wordnet"}},
      {"--scheme root --synonyms --synonym-penalty 0.5" + wordnet, {}},
      {"--no-meteor --alpha 0.5 --beta 2 --gamma 0.5", {"--alpha", "--beta", "--gamma"}},
      {"--alpha 0.5 --beta 2 --gamma 0.5 --max-n 2 --punctuation --scheme root --repair", {}},
      {"--chrf-word-order 2", {"--chrf-word-order"}},
      {"--corpus-smoothing exp", {}},
      {"--scheme root --corpus-smoothing exp", {"--corpus-smoothing"}},
      {"--chrf --chrf-word-order 2", {}},
      {"--ter-normalized --ter-case-sensitive", {"--ter-normalized", "--ter-case-sensitive"}},
      {"--ter --ter-asian-support", {"--ter-asian-support"}},
      {"--ter --ter-no-punct --ter-asian-support", {}},
      {"--sentence-smoothing floor", {"--sentence-smoothing"}},
      {"--sentences " + Quoted(dir.File("s.jsonl")) + " --sentence-smoothing floor", {}},
      {"--seed 7", {"--seed"}},
      {"--confidence 10 --seed 7", {}},
      {"--length-ties shorter", {"--length-ties"}},
      {"--home " + home + " --skip-bad-rows", {"--skip-bad-rows", "--home"}},
      // Values of a profile are not typed: only the options given beside it count.
      {profiles + "norepair", {}},
      {profiles + "norepair --threshold 3 --gamma 0.5", {"--threshold", "--gamma"}},
      {profiles + "repair --threshold 3", {}},
      {example + " --synonym-penalty 0.5 --skip-bad-rows", {}},
      {"--sentence-smoothing floor -o " + Quoted(dir.File("p.html")), {}, "report"},
  };
  for (const Case& c : cases) {
    const bool twoReferences = c.options.find("--length-ties") == std::string::npos;
    const Result result = RunKestar(c.command + " " + c.options + (twoReferences ? twoRefs : files));
    EXPECT_EQ(result.exitCode, 0) << c.options << "\n" << result.err;
    EXPECT_EQ(NotedOptions(result.err), c.noted) << c.options << "\n" << result.err;
  }
  const Result threshold = RunKestar("evaluate --threshold 2" + files);
  EXPECT_NE(threshold.err.find("kestar: note: --threshold changes nothing without --repair\n"), std::string::npos)
      << threshold.err;
}

// A file may be both a system and a reference: a second reference scored
// against the first is a common check. Standard input twice, and an output
// over an input, stay refused.
TEST(EvaluateCommand, ASystemMayBeAReference) {
  test::ScratchDir dir;
  const std::string r0 = dir.Write("r0", "a b c d\ne f g h\n");
  const std::string r1 = Quoted(dir.Write("r1", "w x y z\nz y x w\n"));
  const std::string sameFile = Quoted(dir.path().string() + "/./r0");
  const Result result = RunKestar("evaluate --json -c " + sameFile + " -r " + Quoted(r0) + " " + r1);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("\"score\": 1,"), std::string::npos) << result.out;
  const std::string note = "kestar: note: \"" + dir.path().string() + "/./r0\" is both a system and a reference\n";
  EXPECT_NE(result.err.find(note), std::string::npos) << result.err;
  const Result other = RunKestar("evaluate --json -c " + r1 + " -r " + Quoted(r0) + " " + r1);
  EXPECT_EQ(other.exitCode, 0) << other.err;
  EXPECT_EQ(RunBash(dir, "$K evaluate -c - -r - < " + Quoted(r0)).exitCode, 2);
  EXPECT_EQ(RunKestar("evaluate -c " + Quoted(r0) + " -r " + r1 + " --sentences " + r1).exitCode, 2);
}

// With --sentences - standard output carries the JSON Lines alone; the
// results go to standard error.
TEST(EvaluateCommand, SentencesOnStandardOutputAlone) {
  test::ScratchDir dir;
  const std::string run = " --sentences - -c " + Quoted(dir.Write("c", "a b c d\na b\n")) + " -r " +
                          Quoted(dir.Write("r", "a b c d\na b c\n"));
  struct Case {
    const char* format;
    const char* results;  // in standard error
  };
  for (const Case& c : {Case{"--json", "\"brevityPenalty\": "}, Case{"--format text", "\nBP            "},
                        Case{"--format tsv", "\tsignature\n"}}) {
    const Result result = RunKestar(std::string("evaluate ") + c.format + run);
    EXPECT_EQ(result.exitCode, 0) << c.format << "\n" << result.err;
    EXPECT_NE(result.err.find(c.results), std::string::npos) << c.format << "\n" << result.err;
    std::istringstream lines(result.out);
    std::vector<int> numbers;
    for (std::string line; std::getline(lines, line);) {
      nlohmann::json parsed;
      ASSERT_NO_THROW(parsed = nlohmann::json::parse(line)) << c.format << ": " << line;
      numbers.push_back(parsed["line"]);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2})) << c.format << "\n" << result.out;
  }
}

// Synonyms in a root scheme, or POS constraints of active pairs in the fine
// scheme, need the lexical database.
TEST(EvaluateCommand, ARunNeedingTheLexicalDatabaseWithoutOneIsAnError) {
  test::ScratchDir dir;
  const std::string posPairs =
      Quoted(dir.Write("pos.data", "use\tpair1\tpair2\tpenalty\tappliesToPOS\n1\t+dA\t+yA\t0.8\tv\n"));
  const std::string wordnet = Quoted(kExamples + "home/wordnet.csv");
  for (const std::string& options : std::vector<std::string>{"--scheme root --synonyms", "--scheme fine --synonyms",
                                                             "--scheme fine --pairs " + posPairs}) {
    const Result without = RunKestar("evaluate --json " + options + " " + kExampleRun);
    EXPECT_EQ(without.exitCode, 1) << options;
    EXPECT_NE(without.err.find("lexical database"), std::string::npos) << options << "\n" << without.err;
    EXPECT_EQ(RunKestar("evaluate --json " + options + " --wordnet " + wordnet + " " + kExampleRun).exitCode, 0)
        << options;
  }
  // Without effect there is nothing to look up.
  EXPECT_EQ(RunKestar("evaluate --json --scheme surface --synonyms " + kExampleRun).exitCode, 0);
}

}  // namespace
}  // namespace kestar
