/*
 * Runs the scorer on small inputs and checks the XML log that results: byte for byte against
 * stored logs, rendered through the style sheet, written under a Turkish ISO-8859-9 locale, and
 * sent to places that cannot take it. Where a test builds its own scorer, the RunLog is added as
 * an observer before Evaluate and completed by Finish, so the file is read only after that call.
 * The EvalLogLines tests need no run; they call the evallog formatting functions directly with
 * chosen values.
 */
#include "engine/EvalLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "EngineTestUtil.h"
#include "XmlCheck.h"
#include "engine/BLEUMod2.h"
#include "platform/Encoding.h"
#include "settings/PairsFile.h"

// glibc's newlocale keeps the LOCPATH list it splits when LOCPATH is set
// (the ISO-8859-9 test sets it); that is not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace kestar {
namespace {

const std::string kLogData = std::string(KESTAR_TEST_DATA) + "/log/";

std::vector<FeasiblePair> ActivePairsOf(const std::string& file) { return ActivePairs(ReadPairsFile(file)); }

// The parameter switches METEOR on or off. GoogleTest ties a fixture to one parameter type, so the
// test that varies the number of jobs needs a class of its own.
class GoldenLog : public test::ScorerRun, public ::testing::WithParamInterface<bool> {};
class GoldenLogWritten : public test::ScorerRun, public ::testing::WithParamInterface<int> {};

// A small run with every kind of n-gram line, compared byte for byte.
TEST_P(GoldenLog, MatchesTheStoredLog) {
  const bool meteor = GetParam();
  params.calcMeteor = meteor;
  params.maxN = 2;
  params.matchType = kFineGrainedMatch;
  params.feasiblePairs = {test::Pair("+dA", "+yA", 0.8)};
  params.replaceWithReferences = true;
  params.distanceThreshold = 1;
  params.logClosestRefNgrams = true;
  // The name holds "&", "<" and ">" so that the comparison also covers escaping inside an
  // attribute.
  logSettings.profileName = "demo & <test>";
  logFile = dir.File("KestarLog1.xml");
  RunFiles(kLogData + "candidate.txt", {kLogData + "reference.txt"});
  // The failure message is evaluated only when the check fails, so front() is not reached on an
  // empty vector.
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(result.HasScore());
  const std::string expected = test::ReadAll(kLogData + (meteor ? "meteor-on.xml" : "meteor-off.xml"));
  EXPECT_EQ(test::ReadAll(logFile), expected);
  std::ostringstream inMemory;
  // Writing the log once more, to a stream, must give the same bytes as the file.
  log->Write(inMemory);
  EXPECT_EQ(inMemory.str(), expected);
  std::string message;
  if (test::HaveProgram("xmllint")) {
    EXPECT_TRUE(test::IsWellFormedXml(logFile, &message)) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Meteor, GoldenLog, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The sentences as written go after each REFERENCE1, escaped, stems marked;
// every other byte is the stored log's.
TEST_P(GoldenLogWritten, AddsTheSentencesAsWritten) {
  // One job and three jobs are held to the same expected bytes, so the log may not depend on the
  // number of jobs.
  scorer.jobs = GetParam();
  params.calcMeteor = true;
  params.maxN = 2;
  params.matchType = kFineGrainedMatch;
  params.feasiblePairs = {test::Pair("+dA", "+yA", 0.8)};
  params.replaceWithReferences = true;
  params.distanceThreshold = 1;
  params.logClosestRefNgrams = true;
  logSettings.profileName = "demo & <test>";
  // The byte 0x1f ends the stem: "ev", 0x1f, "lerde" is expected with "ev" inside STEM and "lerde"
  // right after it. An entry without that byte, such as "b & c", gets no STEM.
  const std::vector<std::string> candidates = {
      "ev\x1f"
      "lerde <a>",
      "b & c"};
  const std::vector<std::string> references = {"x",
                                               "y\x1f"
                                               "z"};
  logSettings.writtenCandidates = candidates;
  logSettings.writtenReferences = references;
  logFile = dir.File("KestarLog1.xml");
  RunFiles(kLogData + "candidate.txt", {kLogData + "reference.txt"});
  ASSERT_TRUE(errors.empty()) << errors.front();
  std::string expected = test::ReadAll(kLogData + "meteor-on.xml");
  const std::string written[] = {
      "  <WRITTEN_CANDIDATE> <STEM>ev</STEM>lerde &lt;a&gt; </WRITTEN_CANDIDATE>\r\n"
      "  <WRITTEN_REFERENCE1> x </WRITTEN_REFERENCE1>\r\n",
      "  <WRITTEN_CANDIDATE> b &amp; c </WRITTEN_CANDIDATE>\r\n"
      "  <WRITTEN_REFERENCE1> <STEM>y</STEM>z </WRITTEN_REFERENCE1>\r\n"};
  // The position carries over between rounds, so the first block lands after the first sentence's
  // REFERENCE1 and the second block after the next one. The search resumes at the start of the
  // text just inserted, which is harmless: its closing tag reads WRITTEN_REFERENCE1 after the
  // slash and cannot match.
  size_t at = 0;
  for (const std::string& lines : written) {
    at = expected.find("</REFERENCE1>\r\n", at);
    // Without this stop, npos plus the 15 bytes of the tag would wrap round to 14 and the lines
    // would go into the head of the log.
    ASSERT_NE(at, std::string::npos);
    at += std::string_view("</REFERENCE1>\r\n").size();
    expected.insert(at, lines);
  }
  EXPECT_EQ(test::ReadAll(logFile), expected);
  std::ostringstream inMemory;
  log->Write(inMemory);
  EXPECT_EQ(inMemory.str(), expected);
  std::string message;
  if (test::HaveProgram("xmllint")) {
    EXPECT_TRUE(test::IsWellFormedXml(logFile, &message)) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, GoldenLogWritten, ::testing::Values(1, 3),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

class ExampleLog : public test::ScorerRun {};

// The log of a fine-grained run with repair on the bundled example is
// well-formed and renders with the style sheet, every sentence included.
TEST_F(ExampleLog, RendersWithTheStyleSheet) {
  if (!test::HaveProgram("xmllint") || !test::HaveProgram("xsltproc")) GTEST_SKIP() << "xmllint or xsltproc missing";
  const std::string examples = std::string(KESTAR_SOURCE_DIR) + "/examples/";
  params.matchType = kFineGrainedMatch;
  params.feasiblePairs = ActivePairsOf(examples + "pairs.data");
  params.replaceWithReferences = true;
  params.distanceThreshold = 2;
  logFile = dir.File("log.xml");
  RunFiles(examples + "candidate.txt", {examples + "reference0.txt", examples + "reference1.txt"});
  ASSERT_TRUE(errors.empty());
  std::string message;
  EXPECT_TRUE(test::IsWellFormedXml(logFile, &message)) << message;
  std::string html;
  ASSERT_TRUE(test::RendersWithLogXsl(logFile, &html)) << html;
  for (const char* text : {"okul+yA", "sinema+yA", "kitap+yH"}) EXPECT_NE(html.find(text), std::string::npos) << text;
}

// The log of a user whose locale is Turkish in ISO-8859-9: the input bytes,
// the rules separator and the numbers are the locale's; the file is UTF-8.
class Iso8859Log : public ::testing::Test {
 protected:
  // Builds the locale in the scratch folder and points the environment at it, so the test does not
  // depend on which locales the machine has installed.
  void SetUp() override {
    const std::string locales = dir.File("locales");
    std::filesystem::create_directories(locales);
    const std::string command = "localedef -i tr_TR -f ISO-8859-9 '" + locales + "/tr_TR.ISO-8859-9' >/dev/null 2>&1";
    // A non-zero exit status of localedef is not taken as failure. What counts is whether the
    // LC_CTYPE file exists afterwards.
    if (std::system(command.c_str()) == -1 || !std::filesystem::exists(locales + "/tr_TR.ISO-8859-9/LC_CTYPE")) {
      GTEST_SKIP() << "localedef cannot make tr_TR.ISO-8859-9 here";
    }
    // Both values must be saved before the first setenv, or TearDown would restore the test's own
    // settings.
    Save("LOCPATH");
    Save("LC_ALL");
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", "tr_TR.ISO-8859-9", 1);
    // GoogleTest still calls TearDown after a skip in SetUp, so the two variables are put back on
    // this path too.
    if (UserCodeSet() != "ISO-8859-9") GTEST_SKIP() << "the locale made in " << locales << " does not load";
  }
  // A variable that was not set before is removed again, not left as an empty string, since the
  // two can mean different things to the C library. After an early skip the list is empty and
  // nothing is touched.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Copies the text at once, because the pointer from getenv may no longer be valid after a later
  // setenv.
  void Save(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  test::ScratchDir dir;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Iso8859Log, ConvertsToUtf8) {
  EXPECT_EQ(UserDecimalSeparator(), ",");
  // The bytes FE, F0, FD and DD are ş, ğ, ı and İ in ISO-8859-9. Each takes two bytes in UTF-8,
  // while the plain "a" stays as it is.
  EXPECT_EQ(ToUtf8("a\xFE\xF0\xFD\xDD", "ISO-8859-9"), "a\xC5\x9F\xC4\x9F\xC4\xB1\xC4\xB0");
  EXPECT_EQ(FromUtf8("\xC5\x9F\xC2\xAB\xC2\xBB", "ISO-8859-9"), "\xFE\xAB\xBB");

  TBLEUMod2 scorer(test::Params([](ScorerParams& p) {
    p.maxN = 1;
    p.matchType = kFineGrainedMatch;
    p.feasiblePairs = {test::Pair("+dA", "+yA", 0.8)};
  }));
  // The settings are created after SetUp has changed the locale; the comma checked below comes
  // from there, not from an assignment in this test.
  LogSettings settings;
  // A fixed text in place of the clock keeps the log the same on each run.
  settings.timestamp = [] { return std::string("t"); };
  EXPECT_EQ(scorer.codeSet, "ISO-8859-9");
  EXPECT_EQ(settings.decimalSeparator, ",");
  std::vector<std::string> errors;
  scorer.onError = [&](const std::string& message) { errors.push_back(message); };
  RunLog runLog(dir.File("log.xml"), settings);
  scorer.AddObserver(&runLog);
  // "ağaç+dA şu" against "ağaç+yA şu", in ISO-8859-9.
  const RunResult result = scorer.Evaluate(dir.Write("cand",
                                                     "a\xF0"
                                                     "a\xE7+dA \xFEu\n"),
                                           std::vector<std::string>{dir.Write("ref",
                                                                              "a\xF0"
                                                                              "a\xE7+yA \xFEu\n")});
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The first word differs only by the pair +dA/+yA and earns 0.8, the second is identical and
  // earns 1, which makes 1.8.
  EXPECT_DOUBLE_EQ(result.matches[1], 1.8);
  runLog.Finish();
  const std::string log = test::ReadAll(runLog.path());
  // The literals are cut after \x9F because a hex escape takes in as many hex digits as follow,
  // and the next letter, "a", is one.
  for (const std::string line : {"    <PARTIALMATCH w=\"0,80\" rules=\"/(+dA\xC2\xAB\xC2\xBB+yA)/\">\r\n",
                                 "      <CANDIDATE> a\xC4\x9F"
                                 "a\xC3\xA7+dA </CANDIDATE>\r\n",
                                 "      <MATCHWITH> a\xC4\x9F"
                                 "a\xC3\xA7+yA </MATCHWITH>\r\n",
                                 "    <FULLMATCH c=\"1\"> \xC5\x9Fu </FULLMATCH>\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // With maxN 1 the score is 1.8 over 2 words, 0.9, as both sentences have the same length. It is
  // written with four decimals and the locale's comma.
  EXPECT_NE(log.find("KESTAR=\"0,9000\""), std::string::npos) << log;
  EXPECT_EQ(ToXmlSafeUtf8(log), log);  // valid UTF-8 throughout
}

// A log streamed to a file that cannot take it: the run keeps its score,
// the log is lost and Finish says why; nothing is left at the path.
class RunLogFile : public ::testing::TestWithParam<int> {
 protected:
  // Scores a text against itself while the given log listens. The scorer keeps only a pointer to
  // the log and is gone on return, so the caller owns the log and calls Finish itself.
  RunResult Run(RunLog& log) {
    TBLEUMod2 scorer(test::Params([](ScorerParams& p) {
      p.matchType = kFineGrainedMatch;
      p.feasiblePairs = {test::Pair("+dA", "+yA", 0.8)};
    }));
    // A new scorer takes its code set from the user's locale; fixing it here keeps the log
    // independent of the machine.
    scorer.codeSet = "UTF-8";
    scorer.jobs = GetParam();
    scorer.blockSize = 2;
    scorer.AddObserver(&log);
    const std::string lines = "ev+dA git\nev+yA gel\nokul+dA\nkitap oku\nev\n";
    return scorer.Evaluate(dir.Write("cand", lines), std::vector<std::string>{dir.Write("ref", lines)});
  }
  test::ScratchDir dir;
};

TEST_P(RunLogFile, AFailedWriteCostsTheLogNotTheRun) {
  // The two paths fail at different moments: the first cannot be opened, as its folders do not
  // exist, while /dev/full opens but refuses the data with "no space left".
  std::vector<std::string> paths = {dir.File("no/such/folder/log.xml")};
  if (std::filesystem::exists("/dev/full")) paths.push_back("/dev/full");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Neither the constructor nor the run may throw for such a path. The failure is kept until
    // Finish, and error() still tells it after the throw.
    RunLog log(path, test::FixedLogSettings());
    EXPECT_TRUE(Run(log).HasScore());
    EXPECT_THROW(log.Finish(), FileError);
    EXPECT_FALSE(log.error().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("no/such/folder")));
}

// Through a pipe (no rewriting in place) the log has the bytes of a file.
TEST_P(RunLogFile, ALogThroughAPipeIsTheFilesLog) {
  RunLog file(dir.File("log.xml"), test::FixedLogSettings());
  ASSERT_TRUE(Run(file).HasScore());
  file.Finish();
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread,
  // and that thread must start before the log is made.
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  {
    RunLog piped(fifo, test::FixedLogSettings());
    // EXPECT rather than ASSERT: an early return here would destroy a thread that is still
    // joinable, which ends the whole program.
    EXPECT_TRUE(Run(piped).HasScore());
    piped.Finish();
  }
  // The join also makes "received" readable here, since the other thread writes it. The log's
  // scope is closed first, because the reader sees the end of the data only when no writer is
  // left.
  reader.join();
  EXPECT_EQ(received, test::ReadAll(dir.File("log.xml")));
  // Two logs cut short in the same way would still be equal, so the closing tag is checked as
  // well.
  EXPECT_NE(received.find("</DOCUMENT>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Jobs, RunLogFile, ::testing::Values(1, 3),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

TEST(EvalLogLines, EscapingAndNumberForms) {
  // Inside the rules attribute a double quote turns into two apostrophes, while in element text it
  // stays and only the markup characters are escaped.
  EXPECT_EQ(evallog::PartialMatch(2.0 / 3, "/-/(\"x" + std::string(TBLEUMod2::kRulesSeparatorUtf8) + "+yA)/", "a \"b\"",
                                  "a <c>", ","),
            "    <PARTIALMATCH w=\"0,67\" rules=\"/-/(''x\xC2\xAB\xC2\xBB+yA)/\">\r\n"
            "      <CANDIDATE> a \"b\" </CANDIDATE>\r\n"
            "      <MATCHWITH> a &lt;c&gt; </MATCHWITH>\r\n"
            "   </PARTIALMATCH>");
  EXPECT_EQ(evallog::FullMatch(2, "\"q\" & r", "."), "    <FULLMATCH c=\"2\"> \"q\" &amp; r </FULLMATCH>");
  EXPECT_EQ(evallog::NoMatch(4, "a \"b", "c"), "    <NOMATCH d=\"4\" mismatch=\"a ''b\"> c </NOMATCH>");
  // A zero denominator prints question marks instead of a quotient.
  EXPECT_EQ(evallog::Fragmentation(0, 0, "."), "  <FRAGMENTATION> 0 / 0 = ???  </FRAGMENTATION>");
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Halves go up as the decimal number reads, not as the binary value is stored: 1.005 is held
  // slightly below that figure, yet 1.01 is expected, and the exact tie 0.125 gives 0.13 where
  // rounding to even would give 0.12. 9.99995 shows a carry that adds a digit in front.
  for (const Case& c : {Case{0.125, 2, "0.13"}, Case{2.0 / 3, 2, "0.67"}, Case{1.005, 2, "1.01"},
                        Case{0.995, 2, "1.00"}, Case{0.99999, 2, "1.00"}, Case{9.99995, 4, "10.0000"},
                        Case{0, 2, "0.00"}, Case{0.23449999999999999, 4, "0.2345"}, Case{1, 4, "1.0000"}}) {
    EXPECT_EQ(evallog::FormatFixed(c.value, c.decimals, "."), c.text) << c.value;
  }
}

TEST(EvalLogLines, TripleQuotesBecomeTwoAndTextBecomesSafeUtf8) {
  std::ostringstream out;
  // Of the four quotes the first three become two and the fourth is copied, which leaves three.
  // The result is not scanned again, or these would shrink once more.
  evallog::WriteEntry(out, "a\"\"\"\"b", "UTF-8");
  // A control character and a byte that is not valid UTF-8 are each replaced by U+FFFD, the bytes
  // EF BF BD.
  evallog::WriteEntry(out, std::string_view("x\x01y\xFFz", 5), "UTF-8");
  EXPECT_EQ(out.str(), "a\"\"\"b\r\nx\xEF\xBF\xBDy\xEF\xBF\xBDz\r\n");
}

TEST(EvalLogLines, DocumentTagWithoutMeteorHasTwoBlanks) {
  // The METEOR value is left unset, so only the two blanks remain where it would stand. The quote
  // in the profile becomes an entity here, unlike in the rules and mismatch attributes.
  evallog::DocumentValues values;
  values.score = 0.23449;
  values.maxN = 4;
  values.profile = "p\"1";
  values.references = 2;
  values.sentences = 10;
  values.timestamp = "t";
  EXPECT_EQ(evallog::DocumentTag(values, "."),
            "<DOCUMENT KESTAR=\"0.2345\"  N=\"4\" PROFILE=\"p&quot;1\" REFERENCES=\"2\" SENTENCES=\"10\" "
            "PUNCTUATION=\"NO\" SCHEME=\"Standard BLEU\" TIMESTAMP=\"t\">");
}

}  // namespace
}  // namespace kestar
