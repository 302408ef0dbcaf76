// Text as it comes: Snowball stems as roots of plain text (--roots
// stem:LANG), analysers' output in its own format (--input-format), the
// lower case of a locale (--lowercase tr), and the warnings for input that
// does not suit the scheme.
#include <gtest/gtest.h>

#include <fstream>

#include "TestUtil.h"
#include "XmlCheck.h"
#include "cli/CliTestUtil.h"

namespace kestar {
namespace {

using test::Quoted;
using test::RunKestar;

const std::string kData = std::string(KESTAR_TEST_DATA) + "/morphology/";

std::string Files(const std::string& candidate, const std::string& reference) {
  return " -c " + Quoted(kData + candidate) + " -r " + Quoted(kData + reference);
}

// The figures of a JSON result, byte for byte: from the score to the log's field.
std::string Figures(const std::string& json) {
  const size_t start = json.find("\"score\"");
  const size_t end = json.find("\"logFile\"");
  if (start == std::string::npos || end == std::string::npos) return "(no figures) " + json;
  return json.substr(start, end - start);
}

std::string Field(const std::string& json, const std::string& key) {
  const size_t start = json.find("\"" + key + "\": ");
  if (start == std::string::npos) return "(none)";
  return json.substr(start, json.find('\n', start) - start);
}

test::CliResult Evaluate(const std::string& arguments) {
  test::CliResult result = RunKestar("evaluate --json" + arguments);
  EXPECT_EQ(result.exitCode, 0) << arguments << "\n" << result.err;
  return result;
}

TEST(MorphologyInput, StemsAsRootsCreditWordsThatShareAStem) {
  const std::string files = Files("stems-candidate.txt", "stems-reference.txt");
  const test::CliResult surface = Evaluate(files);
  const test::CliResult stems = Evaluate(files + " --scheme root --roots stem:turkish");
  EXPECT_EQ(Field(surface.out, "score"), "\"score\": 0,");
  EXPECT_EQ(Field(stems.out, "score"), "\"score\": 0.7510499815709779,");
  EXPECT_EQ(Field(surface.out, "matches"), "\"matches\": [3, 1, 0, 0, 0],");
  EXPECT_EQ(Field(stems.out, "matches"), "\"matches\": [10, 7, 4, 1, 0],");
  EXPECT_NE(Field(stems.out, "signature").find("|scheme:root|roots:stem-turkish|"), std::string::npos) << stems.out;
  EXPECT_NE(stems.out.find("\"roots\": \"stem:turkish\""), std::string::npos) << stems.out;
  EXPECT_EQ(stems.err, "");  // no warning: the stems give the roots
  // Without stems the root scheme on plain text matches whole words only, and says so.
  const test::CliResult plain = Evaluate(files + " --scheme root");
  EXPECT_EQ(Figures(plain.out).substr(0, 40), Figures(surface.out).substr(0, 40));
  EXPECT_NE(plain.err.find("--roots stem:LANG"), std::string::npos) << plain.err;
  // The log shows the words with their stems marked.
  test::ScratchDir dir;
  const std::string log = dir.File("log.xml");
  Evaluate(files + " --scheme root --roots stem:turkish --log " + Quoted(log));
  const std::string text = test::ReadAll(log);
  EXPECT_NE(text.find("<CANDIDATE> (ev+lerimizde eski kitap+lar var) </CANDIDATE>"), std::string::npos) << text;
  EXPECT_NE(
      text.find("<WRITTEN_CANDIDATE> <STEM>ev</STEM>lerimizde eski <STEM>kitap</STEM>lar var </WRITTEN_CANDIDATE>"),
      std::string::npos)
      << text;
}

// Words none of which has a stem shorter than itself: the root scheme on stems is the surface scheme.
TEST(MorphologyInput, StemsThatAreTheWordsGiveTheSurfaceFigures) {
  const std::string files = Files("unstemmed-candidate.txt", "unstemmed-reference.txt");
  const std::string surface = Figures(Evaluate(files).out);
  for (const char* scheme : {"root", "fine"}) {
    EXPECT_EQ(Figures(Evaluate(files + " --roots stem:turkish --scheme " + std::string(scheme)).out), surface)
        << scheme;
  }
}

// Lower case, then stems; the tokeniser too.
TEST(MorphologyInput, TokeniserAndLowerCaseComeBeforeTheStems) {
  test::ScratchDir dir;
  const std::string candidate = dir.Write("c.txt", "EVLERİMİZDE, KİTAPLAR.\n");
  const std::string reference = dir.Write("r.txt", "evimizde kitaplarımız\n");
  const test::CliResult run = Evaluate(" -c " + Quoted(candidate) + " -r " + Quoted(reference) +
                                       " --scheme root --roots stem:turkish --lowercase tr --tokenize 13a --max-n 1");
  EXPECT_EQ(Field(run.out, "matches"), "\"matches\": [2, 0, 0, 0, 0],") << run.out;
  EXPECT_NE(Field(run.out, "signature").find("|tok:13a|case:lc-tr|"), std::string::npos) << run.out;
}

// The lexical database's words get the stems' roots: "happy" is "happi", as "happiness" is.
TEST(MorphologyInput, TheLexicalDatabaseIsStemmedAsTheText) {
  test::ScratchDir dir;
  const std::string database = dir.Write("db.csv", "word;synsetID;pos\nhappy;s1;n\njoy;s1;n\n");
  const std::string files = " -c " + Quoted(dir.Write("c.txt", "happiness\n")) + " -r " +
                            Quoted(dir.Write("r.txt", "joy\n")) + " --max-n 1 --scheme root --synonyms --wordnet " +
                            Quoted(database) + " --synonym-penalty 0.5";
  EXPECT_EQ(Field(Evaluate(files).out, "matches"), "\"matches\": [0, 0, 0, 0, 0],");
  EXPECT_EQ(Field(Evaluate(files + " --roots stem:english").out, "matches"), "\"matches\": [0.5, 0, 0, 0, 0],");
}

// Analysers' output gives the figures of the same sentences written by hand,
// the parts of speech of its tags standing in for a lexical database's.
TEST(MorphologyInput, AnalysesGiveTheFiguresOfTheSameSentencesByHand) {
  for (const std::string format : {"sak", "oflazer"}) {
    SCOPED_TRACE(format);
    const std::string pairs = " --pairs " + Quoted(kData + format + ".pairs");
    for (const std::string scheme : {"root", "fine"}) {
      SCOPED_TRACE(scheme);
      const test::CliResult analyses = Evaluate(Files(format + "-candidate.txt", format + "-reference.txt") +
                                                " --input-format " + format + " --scheme " + scheme + pairs);
      const test::CliResult byHand =
          Evaluate(Files(format + "-candidate.kestar", format + "-reference.kestar") + " --scheme " + scheme + pairs +
                   " --wordnet " + Quoted(kData + "parts-of-speech.db"));
      EXPECT_EQ(Figures(analyses.out), Figures(byHand.out));
      EXPECT_NE(Field(analyses.out, "signature").find("|input:" + format + "|"), std::string::npos) << analyses.out;
      EXPECT_EQ(analyses.err.find("warning"), std::string::npos) << analyses.err;
    }
    // The constraints count: without them the Verb-only pair would credit "ev".
    test::ScratchDir dir;
    std::string unconstrained = test::ReadAll(kData + format + ".pairs");
    for (const char* pos : {"\tNoun\n", "\tVerb\n"}) unconstrained.replace(unconstrained.find(pos), 6, "\t\n");
    const test::CliResult constrained = Evaluate(Files(format + "-candidate.txt", format + "-reference.txt") +
                                                 " --input-format " + format + " --scheme fine" + pairs);
    const test::CliResult free =
        Evaluate(Files(format + "-candidate.txt", format + "-reference.txt") + " --input-format " + format +
                 " --scheme fine --pairs " + Quoted(dir.Write("free.pairs", unconstrained)));
    EXPECT_NE(Figures(constrained.out), Figures(free.out));
  }
}

// The log and the report show each token as the file wrote it (the analysis
// taken where a line gives several) beside the converted one; the same
// sentences in the kestar format show none.
TEST(MorphologyInput, TheLogAndTheReportShowTheTokensAsWritten) {
  const struct {
    std::string format;
    std::string third;  // the analyses taken on the third line
  } cases[] = {
      {"sak",
       "geç[Verb]+[Pos]-YAn[Adj+PresPart] yıl[Noun]+[A3sg]+[Pnon]+[Nom] okul[Noun]+[A3sg]+[Pnon]+yA[Dat] "
       "git[Verb]+[Pos]+DH[Past]+m[A1sg]"},
      {"oflazer",
       "geç+Verb+Pos^DB+Adj+PresPart yıl+Noun+A3sg+Pnon+Nom okul+Noun+A3sg+Pnon+Dat "
       "üre+Verb^DB+Verb+Caus+Pos^DB+Adj+PresPart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    test::ScratchDir dir;
    const std::string analyses = Files(c.format + "-candidate.txt", c.format + "-reference.txt") + " --input-format " +
                                 c.format + " --scheme fine";
    const std::string log = dir.File("log.xml");
    Evaluate(analyses + " --log " + Quoted(log));
    const std::string text = test::ReadAll(log);
    const std::string candidate = test::ReadAll(kData + c.format + "-candidate.txt");
    const std::string reference = test::ReadAll(kData + c.format + "-reference.txt");
    const std::string first = candidate.substr(0, candidate.find('\n'));
    EXPECT_NE(text.find("  <WRITTEN_CANDIDATE> " + first + " </WRITTEN_CANDIDATE>\r\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find("  <WRITTEN_REFERENCE1> " + reference.substr(0, reference.find('\n')) + " </WRITTEN_REFERENCE1>\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("  <WRITTEN_CANDIDATE> " + c.third + " </WRITTEN_CANDIDATE>\r\n"), std::string::npos);
    EXPECT_EQ(test::CountOf(text, "<WRITTEN_CANDIDATE>"), 3u);
    std::string message;
    if (test::HaveProgram("xmllint")) {
      EXPECT_TRUE(test::IsWellFormedXml(log, &message)) << message;
    }
    const std::string report = dir.File("report.html");
    const test::CliResult made = RunKestar("report" + analyses + " -o " + Quoted(report));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string page = test::ReadAll(report);
    EXPECT_NE(page.find("\"" + first + "\""), std::string::npos);
    EXPECT_NE(page.find("\"" + c.third + "\""), std::string::npos);
    EXPECT_NE(page.find("\"wcand\":["), std::string::npos);
    EXPECT_NE(page.find("\"wrefs\":["), std::string::npos);
    // Written by hand in the kestar format: the tokens as scored only.
    const std::string byHand = Files(c.format + "-candidate.kestar", c.format + "-reference.kestar") + " --scheme fine";
    Evaluate(byHand + " --log " + Quoted(log));
    EXPECT_EQ(test::ReadAll(log).find("WRITTEN_"), std::string::npos);
    ASSERT_EQ(RunKestar("report" + byHand + " -o " + Quoted(report)).exitCode, 0);
    EXPECT_EQ(test::ReadAll(report).find("\"wcand\""), std::string::npos);
  }
}

TEST(MorphologyInput, ATokenThatDoesNotParseNamesFileLineAndToken) {
  test::ScratchDir dir;
  const std::string good = dir.Write("good.txt", "ev[Noun]+[A3sg]\nev[Noun]+[A3sg]\n");
  const std::string bad = dir.Write("bad.txt", "ev[Noun]+[A3sg]\nev[Noun]+[A3sg] gel[Verb+[Pos]\n");
  const test::CliResult system = RunKestar("evaluate --input-format sak -c " + Quoted(bad) + " -r " + Quoted(good));
  EXPECT_EQ(system.exitCode, 1);
  EXPECT_NE(system.err.find(bad + ", line 2: \"gel[Verb+[Pos]\" is not an analysis in the sak format"),
            std::string::npos)
      << system.err;
  const test::CliResult reference =
      RunKestar("evaluate --input-format oflazer -c " + Quoted(good) + " -r " + Quoted(bad));
  EXPECT_EQ(reference.exitCode, 1);
  EXPECT_NE(reference.err.find(bad + ", line 1: \"ev[Noun]+[A3sg]\" is not an analysis in the oflazer format"),
            std::string::npos)
      << reference.err;
}

// The example: İSTANBUL IĞDIR KIŞ IŞIK against istanbul ığdır kış ışık.
TEST(MorphologyInput, TurkishLowerCase) {
  test::ScratchDir dir;
  const std::string files = " --max-n 1 -c " + Quoted(dir.Write("c.txt", "İSTANBUL IĞDIR KIŞ IŞIK\n")) + " -r " +
                            Quoted(dir.Write("r.txt", "istanbul ığdır kış ışık\n"));
  const test::CliResult root = Evaluate(files + " --lowercase");
  EXPECT_EQ(Field(root.out, "matches"), "\"matches\": [0, 0, 0, 0, 0],");
  EXPECT_NE(Field(root.out, "signature").find("|case:lc|"), std::string::npos) << root.out;
  for (const char* locale : {"tr", "az"}) {
    const test::CliResult turkish = Evaluate(files + " --lowercase " + locale);
    EXPECT_EQ(Field(turkish.out, "matches"), "\"matches\": [4, 0, 0, 0, 0],") << locale;
    EXPECT_NE(Field(turkish.out, "signature").find("|case:lc-" + std::string(locale) + "|"), std::string::npos)
        << turkish.out;
  }
  const test::CliResult unknown = RunKestar("evaluate" + files + " --lowercase xx");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("Unknown locale of --lowercase: xx"), std::string::npos) << unknown.err;
}

TEST(MorphologyInput, WarnsWhenTheInputDoesNotSuitTheScheme) {
  const std::string sak = Files("sak-candidate.txt", "sak-reference.txt");
  const test::CliResult tagged = Evaluate(sak + " --scheme root");
  EXPECT_NE(tagged.err.find("kestar: warning: most words hold \"[\" and \"]\""), std::string::npos) << tagged.err;
  EXPECT_NE(tagged.err.find("--input-format sak"), std::string::npos) << tagged.err;
  EXPECT_EQ(Evaluate(sak).err.find("warning"), std::string::npos);  // the surface scheme needs no roots
  const test::CliResult kestar = Evaluate(Files("sak-candidate.kestar", "sak-reference.kestar") + " --scheme root");
  EXPECT_EQ(kestar.err.find("warning"), std::string::npos) << kestar.err;
}

TEST(MorphologyInput, UsageOfTheOptions) {
  const test::CliResult list = RunKestar("--list-stemmers");
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("\nturkish\n"), std::string::npos) << list.out;
  const std::string files = Files("stems-candidate.txt", "stems-reference.txt");
  struct Refused {
    const char* options;
    const char* message;
  };
  for (const Refused& refused :
       {Refused{" --scheme root --roots stem:klingon", "unknown roots \"stem:klingon\""},
        Refused{" --scheme root --roots turkish", "unknown roots \"turkish\""},
        Refused{" --scheme root --roots stem:turkish --input-format sak",
                "--roots stem:LANG reads plain text: not with --input-format sak"},
        Refused{" --scheme root --lowercase", "--tokenize and --lowercase apply to plain text"},
        Refused{" --input-format sak --tokenize 13a", "--tokenize and --lowercase apply to plain text"},
        Refused{" --input-format latin", "--input-format"}}) {
    const test::CliResult run = RunKestar("evaluate" + files + refused.options);
    EXPECT_EQ(run.exitCode, 2) << refused.options;
    EXPECT_NE(run.err.find(refused.message), std::string::npos) << refused.options << "\n" << run.err;
  }
  const test::CliResult surface = Evaluate(files + " --roots stem:turkish");
  EXPECT_NE(surface.err.find("--roots changes nothing with --scheme surface"), std::string::npos) << surface.err;
  EXPECT_EQ(Field(surface.out, "signature").find("roots"), std::string::npos) << surface.out;
}

// A profile keeps the roots; one without them keeps its bytes.
TEST(MorphologyInput, AProfileStoresTheRoots) {
  test::ScratchDir dir;
  const std::string home = " --home " + Quoted(dir.File("home"));
  ASSERT_EQ(RunKestar("profile save plain --scheme root" + home).exitCode, 0);
  EXPECT_EQ(test::ReadAll(dir.File("home/plain.prof")).find("Roots"), std::string::npos);
  ASSERT_EQ(RunKestar("profile save stems --scheme root --roots stem:turkish" + home).exitCode, 0);
  EXPECT_NE(test::ReadAll(dir.File("home/stems.prof")).find("Roots=stem:turkish"), std::string::npos);
  const std::string files = Files("stems-candidate.txt", "stems-reference.txt");
  EXPECT_EQ(Evaluate(files + " --profile stems" + home).out.find("\"roots\": \"stem:turkish\"") != std::string::npos,
            true);
  EXPECT_EQ(Figures(Evaluate(files + " --profile stems" + home).out),
            Figures(Evaluate(files + " --scheme root --roots stem:turkish").out));
  ASSERT_EQ(RunKestar("profile save stems --roots none" + home).exitCode, 0);
  EXPECT_NE(test::ReadAll(dir.File("home/stems.prof")).find("Roots=\n"), std::string::npos);
}

}  // namespace
}  // namespace kestar
