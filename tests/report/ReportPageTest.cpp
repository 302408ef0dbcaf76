// The report as a browser draws it: headless Chromium runs the page's script
// and dumps the resulting DOM. Skipped when chromium is not on PATH.
#include <gtest/gtest.h>

#include <regex>

#include "Chromium.h"
#include "ReportFromRun.h"
#include "TestUtil.h"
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
  std::string Render(const ReportData& data, const std::string& fragment = "") {
    const std::string path = dir_.File("report.html");
    WriteReport(data, path);
    const chromium::Result result = chromium::Run(browser_, "--dump-dom", chromium::FileUrl(path, fragment));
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
