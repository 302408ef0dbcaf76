// The report as a browser draws it: headless Chromium runs the page's script
// and dumps the resulting DOM. Skipped when chromium is not on PATH.
#include <gtest/gtest.h>

#include <regex>

#include "Chromium.h"
#include "ReportFromRun.h"
#include "TestUtil.h"
#include "engine/BLEUMod2.h"
#include "report/ReportFixture.h"
#include "report/ReportWriter.h"

namespace kestar {
namespace {

// The body of the DOM without the page's own style and scripts.
std::string Body(const std::string& dom) {
  std::string body = dom.substr(std::min(dom.size(), dom.find("<body")));
  for (size_t at = body.find("<script"); at != std::string::npos; at = body.find("<script", at + 1)) {
    const size_t end = body.find("</script>", at);
    if (end == std::string::npos) break;
    body.replace(at, end + 9 - at, "<script></script>");
  }
  return body;
}

class ReportPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = chromium::Find();
    if (browser_.empty()) GTEST_SKIP() << "chromium is not on PATH (scripts/install-deps installs it)";
  }

  // Writes the report, opens it with `fragment` and returns the DOM; fails
  // on a script error in the console or on the page.
  std::string Render(const ReportData& data, const std::string& fragment = "", const std::string& size = "1280,1000") {
    const std::string path = dir_.File("report.html");
    WriteReport(data, path);
    const chromium::Result result = chromium::Run(browser_, "--dump-dom", chromium::FileUrl(path, fragment), size);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("Uncaught"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("id=\"script-error\""), std::string::npos) << Body(result.out);
    EXPECT_NE(result.out.find("data-ready=\"true\""), std::string::npos) << result.err;
    return result.out;
  }

  test::ScratchDir dir_;
  std::string browser_;
};

TEST_F(ReportPageTest, SystemsTableSentencesAndLegend) {
  const std::string dom = Render(test::FixtureReport());
  const std::string body = Body(dom);
  // Systems: two rows, intervals, the difference and the marked p-value of the second.
  EXPECT_EQ(test::CountOf(body, "<tr data-system="), 2u);
  EXPECT_NE(body.find("Δ Kestar"), std::string::npos);
  EXPECT_NE(body.find("±2.00  [59.00, 63.00]"), std::string::npos);
  EXPECT_NE(body.find("<span class=\"sig\" title=\"significant at 0.05\">0.012 *</span>"), std::string::npos);
  EXPECT_NE(body.find("0.400"), std::string::npos);  // METEOR's p-value, not significant
  EXPECT_NE(body.find("−3.00"), std::string::npos);
  // Charts drawn as inline SVG.
  EXPECT_NE(body.find("id=\"chart-precision\""), std::string::npos);
  EXPECT_GE(test::CountOf(body, "<rect"), 8u);
  // One row per sentence with scores, difference and lengths.
  EXPECT_EQ(test::CountOf(body, "<tr data-sentence="), 3u);
  EXPECT_NE(body.find("+59.00"), std::string::npos);  // sentence 2: 41 -> 100
  // The legend explains every colour and the weight.
  for (const char* kind : {"F", "P", "R", "N", "C"}) {
    EXPECT_NE(body.find("class=\"swatch k-" + std::string(kind) + "\" data-kind"), std::string::npos) << kind;
  }
  EXPECT_NE(body.find("harmonic mean"), std::string::npos);
  EXPECT_NE(body.find("root credit × product of the pair penalties"), std::string::npos);
  EXPECT_NE(body.find("2026-12-22T10:00:00+00:00"), std::string::npos);
  EXPECT_NE(body.find("kestar|scheme:fine|n:2|refs:2|version:0.1.0"), std::string::npos);
  EXPECT_NE(body.find("0123456789ab"), std::string::npos);
}

TEST_F(ReportPageTest, OpenedSentenceColoursEveryNgram) {
  const std::string order1 = Body(Render(test::FixtureReport(), "#s=1&o=1"));
  EXPECT_NE(order1.find("id=\"detail\""), std::string::npos);
  EXPECT_NE(order1.find("<span class=\"ng k-P\" data-kind=\"P\" title=\"partial: +dA «» +yA, 0.80\" data-start=\"3\">"
                        "okul+dA</span>"),
            std::string::npos)
      << order1;
  EXPECT_EQ(test::CountOf(order1, "class=\"ng k-F\" data-kind=\"F\""), 4u);
  EXPECT_NE(order1.find("<span class=\"tok k-P\" data-token=\"3\">okul+dA</span>"), std::string::npos);
  EXPECT_NE(order1.find("<span class=\"chunk\">"), std::string::npos);      // METEOR alignment
  EXPECT_NE(order1.find("no credit details recorded"), std::string::npos);  // the second system
  const std::string order2 = Body(Render(test::FixtureReport(), "#s=1&o=2"));
  EXPECT_NE(order2.find("title=\"partial: +dA «» +yA, 0.89\""), std::string::npos);
  EXPECT_NE(order2.find("harmonic mean: 2 / (1/1.00 + 1/0.80)"), std::string::npos);
  EXPECT_NE(order2.find("title=\"repaired, distance 1, 1.00\""), std::string::npos);
  EXPECT_NE(order2.find(">okul+yA git+DH</td>"), std::string::npos);  // what it was repaired from
  const std::string synonym = Body(Render(test::FixtureReport(), "#s=2&o=1"));
  EXPECT_NE(synonym.find("title=\"partial: synonym, 0.90\""), std::string::npos) << synonym;
  EXPECT_NE(synonym.find("title=\"no match; closest at distance 2\""), std::string::npos);
  EXPECT_NE(synonym.find(">masa+yA</td>"), std::string::npos);
}

// Words as written, stems in bold, each coloured by the credit of its token
// as scored, which its tooltip shows; the n-grams stay as scored.
TEST_F(ReportPageTest, WordsShowAsWrittenAndAreColouredAsScored) {
  const std::string body = Body(Render(test::FixtureReportAsWritten(), "#s=1&o=1"));
  EXPECT_NE(body.find("<span class=\"tok k-P written\" title=\"okul+dA\" data-token=\"3\"><b class=\"stem\">okul</b>da"
                      "</span>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("<span class=\"tok k-P written\" title=\"okul+yA\" data-token=\"3\"><b class=\"stem\">okul</b>a"
                      "</span>"),
            std::string::npos);  // the reference token the credit came from
  EXPECT_NE(body.find("<span class=\"tok k-F written\" title=\"ve\" data-token=\"2\">ve</span>"), std::string::npos);
  EXPECT_NE(body.find("data-start=\"3\">okul+dA</span>"), std::string::npos);  // the 1-gram as scored
  // The sentence list shows the text as written, the scored text in the tooltip.
  EXPECT_NE(
      body.find("title=\"evlerde kaldık ve okulda gitti .\nev+lAr+dA kal+DH+k ve okul+dA git+DH .\">evlerde kaldık ve "
                "okulda gitti .</td>"),
      std::string::npos);
  EXPECT_NE(body.find("as the files wrote them"), std::string::npos);
  // Without written texts the page shows the tokens as scored.
  const std::string plain = Body(Render(test::FixtureReport(), "#s=1&o=1"));
  EXPECT_EQ(plain.find(" written\""), std::string::npos);
  EXPECT_NE(plain.find("<span class=\"tok k-P\" data-token=\"3\">okul+dA</span>"), std::string::npos);
}

TEST_F(ReportPageTest, OneSystemHasNoSignificanceColumns) {
  ReportData data = test::FixtureReport();
  data.systems.pop_back();
  const std::string body = Body(Render(data));
  EXPECT_EQ(test::CountOf(body, "<tr data-system="), 1u);
  EXPECT_EQ(body.find("Δ"), std::string::npos);
  EXPECT_EQ(body.find("p (paired"), std::string::npos);
  EXPECT_EQ(body.find("Largest wins"), std::string::npos);
}

// chrF with word n-grams (the signature's third chrf figure) is named chrF++.
TEST_F(ReportPageTest, ChrfWithWordOrderIsNamedChrfPlusPlus) {
  struct Case {
    const char* wordOrder;
    const char* shown;
    const char* notShown;
  };
  for (const Case& c : {Case{"0", ">chrF<", ">chrF++<"}, Case{"2", ">chrF++<", ">chrF<"}}) {
    ReportData data = test::FixtureReport();
    data.header.signature += std::string("|chrf:2,6,") + c.wordOrder;
    for (ReportSystem& system : data.systems) {
      system.scores.push_back({"chrf", 0.5, std::nullopt, std::nullopt, std::nullopt});
    }
    const std::string body = Body(Render(data));
    EXPECT_NE(body.find(c.shown), std::string::npos) << c.wordOrder;
    EXPECT_EQ(body.find(c.notShown), std::string::npos) << c.wordOrder;
  }
}

// TER, an error rate, says that lower is better, and its fall is the gain.
TEST_F(ReportPageTest, TerIsAColumnWhereLowerIsBetter) {
  ReportData data = test::FixtureReport();
  double ter = 0.7;
  for (ReportSystem& system : data.systems) {
    system.scores.push_back({"ter", ter, std::nullopt, std::nullopt, std::nullopt, true});
    ter -= 0.05;
  }
  const std::string body = Body(Render(data));
  EXPECT_NE(body.find(">TER (lower is better)<"), std::string::npos);
  EXPECT_NE(body.find("<span class=\"win\">−5.00</span>"), std::string::npos) << body;
  EXPECT_NE(body.find("<span class=\"loss\">−3.00"), std::string::npos) << body;  // Kestar: higher is better
}

TEST_F(ReportPageTest, HostileSentencesStayText) {
  ReportData data = test::FixtureReport();
  const std::vector<std::string> hostile = {
      "</script><script>document.body.setAttribute('data-owned','1')</script>",
      "<img src=x onerror=\"document.body.setAttribute('data-owned','2')\"> \"quoted\" 'single'",
      "ctrl\x01\x02\x1b[31m \xFF\xFE bad\xC3 <!-- --> \xE2\x80\xA8 end"};
  data.systems[0].candidates = hostile;
  data.references = {{hostile[1]}, {hostile[0], hostile[2]}, {"<b>bold</b>"}};
  data.systems[0].name = "<svg onload=alert(1)>";
  data.header.settings.push_back({"<i>key</i>", "</style><style>body{display:none}</style>"});
  data.header.files[0].name = "x\"><img src=y>.txt";
  const std::string dom = Render(data, "#s=2&o=1");
  const std::string body = Body(dom);
  // The texts are on the page as text; none ran.
  EXPECT_EQ(body.find("data-owned=\""), std::string::npos) << body;
  EXPECT_NE(body.find("setAttribute('data-owned','1')"), std::string::npos);
  EXPECT_EQ(test::CountOf(dom, "<script"), 2u);
  EXPECT_EQ(test::CountOf(dom, "<style"), 1u);
  for (const char* tag : {"<img", "<b>", "<i>", "<svg onload"}) {
    EXPECT_EQ(body.find(tag), std::string::npos) << tag;
  }
  EXPECT_NE(body.find("&lt;img src=x onerror="), std::string::npos);
  EXPECT_NE(body.find("&lt;svg onload=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(body.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD for the invalid bytes
}

// The part of `text` from `open` to the first `close` after it.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t begin = text.find(open);
  if (begin == std::string::npos) return {};
  const size_t end = text.find(close, begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Ten systems: each name is in the systems table, every chart's labels, the
// sentence table's header and the picker, each file in a tooltip, and at
// 1,400 pixels nothing is wider than its room.
TEST_F(ReportPageTest, TenSystemsShowEveryNameInEveryLegendAndHeader) {
  ReportData data = test::FixtureReport();
  const std::vector<std::string> names = {"Facebook-AI",  "CUNI-DocTransformer", "Online-W",  "Online-B", "UEdin",
                                          "eTranslation", "Lingua-Custodia",     "HuaweiTSC", "MiSS",     "Manifold"};
  while (data.systems.size() < names.size()) data.systems.push_back(data.systems[1]);
  for (size_t k = 0; k < names.size(); ++k) {
    ReportSystem& system = data.systems[k];
    system.name = names[k];
    system.file = "/wmt21/newstest2021.en-cs.hyp." + names[k] + ".cs";
    system.scores[0].value = 0.2 + 0.01 * static_cast<double>((k * 7) % 10);
    for (double& score : system.sentenceScores) score = std::min(1.0, score + 0.03 * static_cast<double>(k));
  }
  const std::string dom = Render(data, "#s=2&o=1", "1400,1000");
  const std::string body = Body(dom);
  EXPECT_NE(body.find("data-cut=\"0\""), std::string::npos) << Between(body, "<body", ">");
  const std::string systemsTable = Between(body, "id=\"systems-table\"", "</table>");
  const std::string sentenceHead = Between(body, "id=\"sentence-table\"", "</thead>");
  const std::string picker = Between(body, "id=\"system-picker\"", "</select>");
  ASSERT_FALSE(systemsTable.empty());
  ASSERT_FALSE(sentenceHead.empty());
  EXPECT_EQ(test::CountOf(picker, "<option"), names.size() - 1);
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    EXPECT_NE(systemsTable.find(">" + name + "<"), std::string::npos) << name;
    EXPECT_NE(systemsTable.find("title=\"" + data.systems[k].file + "\""), std::string::npos) << name;
    EXPECT_NE(sentenceHead.find(">" + name + "<"), std::string::npos) << name;
    for (const char* chart : {"chart-scores", "chart-precision", "chart-credit"}) {
      EXPECT_NE(Between(body, std::string("id=\"") + chart + "\"", "</svg>").find(">" + name + "<"), std::string::npos)
          << chart << ": " << name;
    }
    if (k > 0) {
      EXPECT_NE(picker.find(">" + name + " vs Facebook-AI<"), std::string::npos) << name;
    }
  }
  // The opened sentence compares the baseline with the picked system; the others are one line each.
  EXPECT_EQ(test::CountOf(Between(body, "id=\"detail\"", "id=\"other-systems\""), "class=\"system-block\""), 2u);
  EXPECT_EQ(test::CountOf(body, "class=\"other-system\""), names.size() - 2);
  // Picking another system in the address compares that one.
  const std::string picked = Body(Render(data, "#s=2&o=1&c=4", "1400,1000"));
  EXPECT_NE(Between(picked, "id=\"detail\"", "id=\"other-systems\"").find(">Online-B<"), std::string::npos);
  EXPECT_NE(Between(picked, "id=\"sentence-table\"", "</thead>").find("data-key=\"d3\""), std::string::npos);
}

// A surface-scheme run is headed BLEU; intervals, p-values and the note on
// the asterisk show only when they were computed.
TEST_F(ReportPageTest, HeadingsAndFiguresOnlyAsComputed) {
  ReportData data = test::FixtureReport();
  data.scoreLabel = "BLEU";
  for (ReportSystem& system : data.systems) {
    for (ReportScore& score : system.scores)
      score.confidence.reset(), score.paired.reset(), score.randomisation.reset();
  }
  const std::string plain = Body(Render(data));
  EXPECT_NE(plain.find(">Δ BLEU<"), std::string::npos);
  EXPECT_NE(plain.find("Sentence BLEU ×100"), std::string::npos);
  EXPECT_EQ(plain.find("Δ Kestar"), std::string::npos);
  for (const char* absent : {"95% interval", "p (paired", "p (randomisation", "* marks", "class=\"whisker\""}) {
    EXPECT_EQ(plain.find(absent), std::string::npos) << absent;
  }
  const std::string tested = Body(Render(test::FixtureReport()));
  for (const char* present :
       {"95% interval", "p (paired bootstrap) Kestar", "* marks a p-value below 0.05", "class=\"whisker\""}) {
    EXPECT_NE(tested.find(present), std::string::npos) << present;
  }
}

// An order the data leaves to the page (0) shows as the recorded credits
// would: the same opened sentence from a collector that kept every credit.
TEST_F(ReportPageTest, CreditsWorkedOutInThePageAreTheRecordedOnes) {
  TextCorpus corpus;
  corpus.candidate = {"a b a b a , c", "x y x"};
  corpus.references = {{"a b , c", "x x y"}, {"b a b a b", "y"}};
  std::vector<std::string_view> candidates(corpus.candidate.begin(), corpus.candidate.end());
  std::vector<std::string_view> first(corpus.references[0].begin(), corpus.references[0].end());
  std::vector<std::string_view> second(corpus.references[1].begin(), corpus.references[1].end());
  ScorerParams params;
  params.usePunctuation = true;
  const auto collect = [&](bool texts) {
    TBLEUMod2 scorer(params);
    ReportCollector collector(params);
    if (texts) collector.UseTexts(candidates, {first, second});
    scorer.AddObserver(&collector);
    EXPECT_TRUE(scorer.Evaluate(corpus).HasScore());
    return collector.Take();
  };
  ReportData data = test::FixtureReport();
  data.usePunctuation = true;
  data.maxN = 4;
  data.references = {{corpus.references[0][0], corpus.references[1][0]},
                     {corpus.references[0][1], corpus.references[1][1]}};
  data.systems.resize(1);
  data.systems[0].candidates = corpus.candidate;
  data.systems[0].sentenceScores = {0.5, 0.4};
  ReportData recorded = data;
  data.systems[0].credits = collect(true);
  recorded.systems[0].credits = collect(false);
  ASSERT_EQ(data.systems[0].credits.sentences[0].derived, 15);
  ASSERT_FALSE(recorded.systems[0].credits.sentences[0].credits.empty());
  for (const char* fragment : {"#s=1&o=1", "#s=1&o=2", "#s=2&o=1"}) {
    const std::string derived = Between(Body(Render(data, fragment)), "id=\"detail\"", "</section>");
    EXPECT_NE(derived.find("class=\"ng k-"), std::string::npos) << fragment;
    EXPECT_EQ(derived, Between(Body(Render(recorded, fragment)), "id=\"detail\"", "</section>")) << fragment;
  }
}

TEST_F(ReportPageTest, ExampleRunThroughTheScorer) {
  ReportRunOptions options;
  options.candidates = {std::string(KESTAR_SOURCE_DIR) + "/examples/candidate.txt",
                        std::string(KESTAR_SOURCE_DIR) + "/examples/reference1.txt"};
  options.references = {std::string(KESTAR_SOURCE_DIR) + "/examples/reference0.txt"};
  options.home = std::string(KESTAR_SOURCE_DIR) + "/examples/home";
  options.profile = "example";
  options.matchType = kFineGrainedMatch;
  const ReportData data = ReportFromRun(options);
  ASSERT_EQ(data.systems.size(), 2u);
  ASSERT_EQ(data.references.size(), 8u);
  const std::string body = Body(Render(data, "#s=1&o=1"));
  EXPECT_EQ(test::CountOf(body, "<tr data-system="), 2u);
  EXPECT_EQ(test::CountOf(body, "<tr data-sentence="), 8u);
  // Sentence 1: "ev+lAr+HmHz+dA" earns partial credit through the pair +lAr+HmHz «» +HmHz.
  EXPECT_NE(body.find("title=\"partial: +lAr+HmHz «» +HmHz, 0.70\" data-start=\"1\">ev+lAr+HmHz+dA</span>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("class=\"ng k-F\""), std::string::npos);
  EXPECT_NE(body.find("id=\"legend\""), std::string::npos);
}

// The analysis section of kestar report: the buckets, a credit bar per
// system with the pairs that earn most, and the n-grams of each side.
TEST_F(ReportPageTest, AnalysisSection) {
  ReportRunOptions options;
  options.candidates = {std::string(KESTAR_SOURCE_DIR) + "/examples/candidate.txt",
                        std::string(KESTAR_SOURCE_DIR) + "/examples/reference1.txt"};
  options.references = {std::string(KESTAR_SOURCE_DIR) + "/examples/reference0.txt"};
  options.home = std::string(KESTAR_SOURCE_DIR) + "/examples/home";
  options.profile = "example";
  options.analysis = true;
  const ReportData data = ReportFromRun(options);
  ASSERT_FALSE(data.analysisJson.empty());
  const std::string body = Body(Render(data));
  ASSERT_NE(body.find("id=\"analysis\""), std::string::npos) << body;
  for (const char* text : {"Sentence scores by closest reference length", "Word F-measure by word frequency",
                           "Root F-measure by root frequency", "Where the credit comes from",
                           "Feasible pairs that earn most", "N-grams that separate a system from candidate",
                           "reference1 matches more", "candidate matches more", "Ratio = (m_S + 1)"}) {
    EXPECT_NE(body.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(test::CountOf(body, "class=\"an-bar\""), 2u);  // one stacked bar per system
  EXPECT_NE(body.find("an-seg an-src-full"), std::string::npos);
  EXPECT_NE(body.find("an-seg an-src-pairs"), std::string::npos);  // the example's pair earns credit
  EXPECT_NE(body.find("<td class=\"mono\">(+lAr+HmHz«»+HmHz)</td>"), std::string::npos) << body;
  // The page's sections keep their order: the analysis between the charts and the sentences.
  EXPECT_LT(body.find("id=\"charts\""), body.find("id=\"analysis\""));
  EXPECT_LT(body.find("id=\"analysis\""), body.find("id=\"sentences\""));
}

}  // namespace
}  // namespace kestar
