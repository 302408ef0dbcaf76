// The results as a researcher puts them in a paper: system names, scores
// x100, tables that mark the best system and the ones a paired test cannot
// tell from the baseline, TSV for spreadsheets, and --preset sacrebleu, which
// reproduces the field's figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "CliTestUtil.h"
#include "TestUtil.h"

namespace kestar {
namespace {

using test::Quoted;
using Result = test::CliResult;

Result RunIn(const test::ScratchDir& dir, const std::string& arguments) {
  return test::RunKestar(arguments, false, dir.path().string());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

// Three systems of four lines against one reference: the last equals it.
struct ThreeSystems {
  test::ScratchDir dir;
  ThreeSystems() {
    dir.Write("ref", "a b c d\ne f g h\ni j k l\nm n o p\n");
    dir.Write("wmt.hyp.base.txt", "a b c d\ne f g x\ni j k l\nm n o y\n");
    dir.Write("wmt.hyp.new.txt", "a b c d\ne f g x\ni j k l\nm n o p\n");
    dir.Write("wmt.hyp.best.txt", "a b c d\ne f g h\ni j k l\nm n o p\n");
  }
  const std::string run = " -c wmt.hyp.base.txt wmt.hyp.new.txt - -r ref < wmt.hyp.best.txt";
};

// Each system is named by what tells it apart, in every format; --names names them instead.
TEST(ResultTables, SystemNamesInEveryFormat) {
  ThreeSystems corpus;
  const Result json = RunIn(corpus.dir, "evaluate --json" + corpus.run);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto systems = nlohmann::json::parse(json.out);
  ASSERT_EQ(systems.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"base", "wmt.hyp.base.txt"}, {"new", "wmt.hyp.new.txt"}, {"stdin", "-"}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(systems[k]["name"], expected[k].first);
    EXPECT_EQ(systems[k]["file"], expected[k].second);
  }
  const Result text = RunIn(corpus.dir, "evaluate" + corpus.run);
  const std::vector<std::string> rows = Lines(text.out);
  ASSERT_GE(rows.size(), 4u) << text.out;
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(rows[k + 1].rfind(expected[k].first + "  ", 0), 0u) << text.out;
  const Result latex = RunIn(corpus.dir, "evaluate --format latex" + corpus.run);
  EXPECT_NE(latex.out.find("\nnew & 0.8666 & "), std::string::npos) << latex.out;
  const Result tsv = RunIn(corpus.dir, "evaluate --format tsv" + corpus.run);
  EXPECT_EQ(Split(Lines(tsv.out).at(3), '\t').at(0), "stdin") << tsv.out;
  EXPECT_EQ(Split(Lines(tsv.out).at(3), '\t').at(1), "-") << tsv.out;

  const Result named =
      RunIn(corpus.dir, "evaluate --names Base,New_1,Best --format latex --sentences s.jsonl" + corpus.run);
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_NE(named.out.find("\nNew\\_1 & 0.8666 & "), std::string::npos) << named.out;
  const std::vector<std::string> sentences = Lines(test::ReadAll(corpus.dir.File("s.jsonl")));
  ASSERT_EQ(sentences.size(), 12u);
  EXPECT_EQ(nlohmann::json::parse(sentences[4])["name"], "New_1");
  EXPECT_EQ(nlohmann::json::parse(sentences[4])["file"], "wmt.hyp.new.txt");
  EXPECT_EQ(nlohmann::json::parse(sentences[11])["name"], "Best");

  for (const char* names : {"A,B", "A,B,C,D", "A,B,A"}) {
    const Result refused = RunIn(corpus.dir, std::string("evaluate --names ") + names + corpus.run);
    EXPECT_EQ(refused.exitCode, 2) << names;
    EXPECT_NE(refused.err.find("--names"), std::string::npos) << refused.err;
  }
}

// The whole text table: the best of each column marked, a legend under the
// table; x100 with two decimals.
TEST(ResultTables, TheBestSystemIsMarked) {
  ThreeSystems corpus;
  const Result text = RunIn(corpus.dir, "evaluate --no-meteor --chrf --scale 100" + corpus.run);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out,
            "system    BLEU      chrF\n"
            "base     72.31     73.96\n"
            "new      86.66     86.98\n"
            "stdin   100.00 *  100.00 *\n"
            "* best in its column\n"
            "signature: kestar:0.2.0|nrefs:1|tok:none|case:mixed|n:4|punct:no|scheme:surface|syn:no|repair:no|"
            "meteor:no|chrf:2,6,0\n");
  const Result latex = RunIn(corpus.dir, "evaluate --no-meteor --format latex --scale 100" + corpus.run);
  EXPECT_EQ(latex.out,
            "\\begin{tabular}{lr}\n\\hline\nsystem & BLEU \\\\\n\\hline\n"
            "base & 72.31 \\\\\nnew & 86.66 \\\\\nstdin & \\textbf{100.00} \\\\\n\\hline\n"
            "\\multicolumn{2}{l}{\\footnotesize bold: best in its column} \\\\\n\\end{tabular}\n"
            "% signature: kestar:0.2.0|nrefs:1|tok:none|case:mixed|n:4|punct:no|scheme:surface|syn:no|repair:no|"
            "meteor:no\n");
}

// A paired test that finds no significant difference marks the system with a
// dagger; one that does, not; the legend says against which system.
TEST(ResultTables, SystemsAlikeToTheBaselineAreMarked) {
  test::ScratchDir dir;
  std::string ref, base, alike, better;
  for (int i = 0; i < 40; ++i) {
    const std::string w = "w" + std::to_string(i);
    ref += w + "a " + w + "b " + w + "c " + w + "d " + w + "e\n";
    base += w + "a " + w + "b x y " + w + "e\n";
    alike += i == 0 ? w + "a " + w + "b " + w + "c y " + w + "e\n" : w + "a " + w + "b x y " + w + "e\n";
  }
  better = ref;
  const std::string run = " --no-meteor --scale 100 -c " + Quoted(dir.Write("base", base)) + " " +
                          Quoted(dir.Write("alike", alike)) + " " + Quoted(dir.Write("better", better)) + " -r " +
                          Quoted(dir.Write("ref", ref));
  for (const char* test : {"--paired-bs", "--paired-ar", "--paired-bs --paired-ar --confidence"}) {
    SCOPED_TRACE(test);
    const Result text = RunIn(dir, std::string("evaluate ") + test + run);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 6u) << text.out;
    EXPECT_EQ(lines[1].find("†"), std::string::npos) << text.out;
    EXPECT_NE(lines[2].find(" †"), std::string::npos) << text.out;
    EXPECT_EQ(lines[3].find("†"), std::string::npos) << text.out;
    EXPECT_NE(lines[3].find(" *"), std::string::npos) << text.out;
    EXPECT_EQ(lines[4].rfind("* best in its column; p-values against base; † not significantly different from it "
                             "(p ≥ 0.05",
                             0),
              0u)
        << text.out;
    const Result latex = RunIn(dir, std::string("evaluate --format latex ") + test + run);
    EXPECT_NE(latex.out.find("\nalike & "), std::string::npos) << latex.out;
    EXPECT_NE(latex.out.find("$^\\dagger$"), std::string::npos) << latex.out;
    EXPECT_NE(latex.out.find("\nbetter & \\textbf{100.00}"), std::string::npos) << latex.out;
  }
}

// Every score, interval bound and p-value in a row per system, under one
// header row; the JSON keeps 0..1 and says how the others show the scores.
TEST(ResultTables, TsvAndJsonWithScale) {
  ThreeSystems corpus;
  const std::string options = " --no-meteor --chrf --confidence 50 --paired-bs 50 --paired-ar 50 --scale 100";
  const Result tsv = RunIn(corpus.dir, "evaluate --format tsv" + options + corpus.run);
  ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
  const std::vector<std::string> lines = Lines(tsv.out);
  ASSERT_EQ(lines.size(), 4u) << tsv.out;
  const std::vector<std::string> header = Split(lines[0], '\t');
  const std::vector<std::string> expected{"name",
                                          "file",
                                          "BLEU",
                                          "BLEU mean",
                                          "BLEU half-width",
                                          "BLEU low",
                                          "BLEU high",
                                          "BLEU p (bs)",
                                          "BLEU mean (bs)",
                                          "BLEU half-width (bs)",
                                          "BLEU p (ar)",
                                          "chrF",
                                          "chrF mean",
                                          "chrF half-width",
                                          "chrF low",
                                          "chrF high",
                                          "chrF p (bs)",
                                          "chrF mean (bs)",
                                          "chrF half-width (bs)",
                                          "chrF p (ar)",
                                          "precision 1",
                                          "precision 2",
                                          "precision 3",
                                          "precision 4",
                                          "BP",
                                          "c",
                                          "r",
                                          "signature"};
  EXPECT_EQ(header, expected);
  const auto json = nlohmann::json::parse(RunIn(corpus.dir, "evaluate --json" + options + corpus.run).out);
  for (size_t k = 0; k < 3; ++k) {
    const std::vector<std::string> row = Split(lines[k + 1], '\t');
    ASSERT_EQ(row.size(), header.size()) << lines[k + 1];
    const auto& system = json[k];
    EXPECT_EQ(system["scale"], 100);
    EXPECT_EQ(row[2], k == 2 ? "100.00" : k == 0 ? "72.31" : "86.66");
    EXPECT_LT(system["score"].get<double>(), 1.0001);
    const auto& bleu = system["confidence"]["score"];
    // The bounds, x100 with two decimals.
    for (const auto& [column, bound] : {std::pair{5, "low"}, std::pair{6, "high"}}) {
      ASSERT_EQ(row[column].size(), row[column].find('.') + 3) << row[column];
      EXPECT_NEAR(std::stod(row[column]), 100 * bleu[bound].get<double>(), 0.005 + 1e-9) << bound;
    }
    EXPECT_EQ(row[7].empty(), k == 0) << "the baseline has no p-value";
    EXPECT_EQ(row[24], "1.0000");
    EXPECT_EQ(row[25], "16");
    EXPECT_EQ(row.back(), system["signature"]);
  }
  const Result text =
      RunIn(corpus.dir, "evaluate --no-meteor --confidence 50" + std::string(" --scale 100") + corpus.run);
  EXPECT_NE(text.out.find("\nbase    72.31 (± 48.50)\nnew     86.66 (± 20.34)\nstdin   100.00 (± 0.00) *\n"),
            std::string::npos)
      << text.out;
  const Result one = RunIn(corpus.dir, "evaluate --scale 100 --chrf -c wmt.hyp.new.txt -r ref");
  EXPECT_NE(one.out.find("BLEU          86.66\nprecision 1   93.75\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\nBP            1.0000\n"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\nchrF          86.98\n"), std::string::npos) << one.out;
  EXPECT_EQ(RunIn(corpus.dir, "evaluate --scale 10" + corpus.run).exitCode, 2);
}

// The surface scheme is BLEU in every heading, with an oracle repair too.
TEST(ResultTables, SurfaceSchemeIsHeadedBleu) {
  ThreeSystems corpus;
  for (const char* format : {"text", "tsv", "latex"}) {
    const Result result = RunIn(corpus.dir, std::string("evaluate --repair --format ") + format + corpus.run);
    EXPECT_NE(result.out.find("BLEU"), std::string::npos) << format << "\n" << result.out;
    EXPECT_EQ(result.out.find("Kestar"), std::string::npos) << format << "\n" << result.out;
  }
  const Result one = RunIn(corpus.dir, "evaluate --repair -c wmt.hyp.new.txt -r ref");
  EXPECT_EQ(one.out.rfind("BLEU  ", 0), 0u) << one.out;
  const Result fine = RunIn(corpus.dir, "evaluate --scheme root -c wmt.hyp.new.txt -r ref");
  EXPECT_EQ(fine.out.rfind("Kestar  ", 0), 0u) << fine.out;
}

std::string SignatureOf(const Result& result) {
  const size_t at = result.out.find("\"signature\": \"");
  return at == std::string::npos ? "" : result.out.substr(at + 14, result.out.find('"', at + 14) - at - 14);
}

// --preset sacrebleu sets the field's conventions under the options typed,
// wherever these stand, and over a profile's values; chrF, as in the field's
// tool, only when asked.
TEST(ResultTables, PresetUnderTheOptionsTyped) {
  ThreeSystems corpus;
  const std::string two = " --json -c wmt.hyp.new.txt -r ref ref";
  const std::string preset = SignatureOf(RunIn(corpus.dir, "evaluate --preset sacrebleu" + two));
  EXPECT_EQ(preset,
            "kestar:0.2.0|nrefs:2|ties:shorter|tok:13a|case:mixed|n:4|punct:yes|scheme:surface|syn:no|repair:no|"
            "meteor:no|csmooth:exp");
  struct Case {
    const char* options;
    const char* from;
    const char* to;
  };
  for (const Case& c :
       {Case{"--max-n 2 --preset sacrebleu", "n:4", "n:2"}, Case{"--preset sacrebleu --max-n 2", "n:4", "n:2"},
        Case{"--tokenize none --preset sacrebleu", "tok:13a", "tok:none"},
        Case{"--preset sacrebleu --no-punctuation", "punct:yes", "punct:no"},
        Case{"--length-ties earlier --preset sacrebleu", "ties:shorter", "ties:earlier"},
        Case{"--preset sacrebleu --corpus-smoothing floor", "csmooth:exp", "csmooth:floor"},
        Case{"--meteor --preset sacrebleu", "meteor:no", "meteor:0.82,1,0.21"},
        Case{"--chrf --preset sacrebleu", "csmooth:exp", "csmooth:exp|chrf:2,6,0"},
        Case{"--preset sacrebleu --chrf --chrf-word-order 2", "csmooth:exp", "csmooth:exp|chrf:2,6,2"},
        Case{"--lowercase --preset sacrebleu", "case:mixed", "case:lc"}}) {
    std::string expected = preset;
    expected.replace(expected.find(c.from), std::string(c.from).size(), c.to);
    EXPECT_EQ(SignatureOf(RunIn(corpus.dir, std::string("evaluate ") + c.options + two)), expected) << c.options;
  }
  // A profile's fine scheme, synonyms and pairs give way to the preset; a scheme typed is refused with it.
  const std::string examples = std::string(KESTAR_SOURCE_DIR) + "/examples/";
  const Result profile =
      RunIn(corpus.dir, "evaluate --preset sacrebleu --profile example --home " + Quoted(examples + "home") + two);
  ASSERT_EQ(profile.exitCode, 0) << profile.err;
  EXPECT_NE(SignatureOf(profile).find("|scheme:surface|"), std::string::npos) << profile.out;
  const Result typed = RunIn(corpus.dir, "evaluate --preset sacrebleu --scheme fine" + two);
  EXPECT_EQ(typed.exitCode, 2);
  EXPECT_NE(typed.err.find("--preset sacrebleu scores surface BLEU"), std::string::npos) << typed.err;
}

// With --preset sacrebleu the shared WMT17 files give the field's corpus BLEU
// and chrF (peer-figures/corpus-scores.json: 13a, mixed case), and the
// signature names every setting.
TEST(ResultTables, PresetGivesTheFieldsFiguresOnTheSharedFiles) {
  if (!test::SharedDataPresent()) GTEST_SKIP() << "shared test data not found at " << KESTAR_SHARED_DATA;
  const std::string data = std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi/";
  const auto peer =
      nlohmann::json::parse(test::ReadAll(std::string(KESTAR_SHARED_DATA) + "/peer-figures/corpus-scores.json"));
  const std::vector<std::string> systems{"hyp.HY-pbsmt-constrained.fi", "hyp.hnmt-run105-106-ens.fi"};
  int checked = 0;
  for (const std::vector<std::string>& refs :
       {std::vector<std::string>{"newstest2017-enfi.ref.A.fi"},
        std::vector<std::string>{"newstest2017-enfi.ref.A.fi", "newstest2017-enfi.ref.B.fi"}}) {
    std::string arguments = "evaluate --preset sacrebleu --chrf --json -c";
    for (const std::string& system : systems) arguments += " " + Quoted(data + system);
    arguments += " -r";
    for (const std::string& ref : refs) arguments += " " + Quoted(data + ref);
    const Result result = test::RunKestar(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto ours = nlohmann::json::parse(result.out);
    for (size_t k = 0; k < systems.size(); ++k) {
      SCOPED_TRACE(systems[k] + " against " + std::to_string(refs.size()) + " references");
      const auto& system = ours[k];
      EXPECT_EQ(system["signature"], "kestar:0.2.0|nrefs:" + std::to_string(refs.size()) +
                                         (refs.size() > 1 ? "|ties:shorter" : "") +
                                         "|tok:13a|case:mixed|n:4|punct:yes|scheme:surface|syn:no|repair:no|"
                                         "meteor:no|csmooth:exp|chrf:2,6,0");
      EXPECT_EQ(system["meteorScore"], nullptr);
      for (const auto& record : peer) {
        if (record["candidate"] != systems[k] || record["references"] != refs) continue;
        if (record["metric"] == "bleu" && record["tokenize"] == "13a" && record["lowercase"] == false) {
          EXPECT_NEAR(100 * system["score"].get<double>(), record["score"].get<double>(), 1e-12);
          std::vector<int64_t> matches, totals;
          for (int n = 0; n < 4; ++n) {
            matches.push_back(system["matches"][n].get<int64_t>());
            totals.push_back(system["candidateNgrams"][n].get<int64_t>());
          }
          EXPECT_EQ(matches, record["counts"].get<std::vector<int64_t>>());
          EXPECT_EQ(totals, record["totals"].get<std::vector<int64_t>>());
          EXPECT_EQ(system["candidateLength"], record["sys_len"]);
          EXPECT_EQ(system["referenceLength"], record["ref_len"]);
          ++checked;
        } else if (record["metric"] == "chrf" && record["word_order"] == 0) {
          EXPECT_NEAR(100 * system["chrf"].get<double>(), record["score"].get<double>(), 1e-12);
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 8);
}

}  // namespace
}  // namespace kestar
