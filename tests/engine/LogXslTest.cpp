// docs/log.xsl applied by xsltproc to a hand-written log that holds every
// line form of the log: the page must be well-formed and show every sentence,
// the run's figures and each n-gram with the class of its credit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "XmlCheck.h"

namespace kestar::test {
namespace {

const std::string kSampleLog = std::string(KESTAR_TEST_DATA) + "/sample-log.xml";

// Blanks, tabs, CR and LF runs become one blank, as normalize-space() does.
std::string Collapse(const std::string& text) {
  // A blank is added only after some other character, so leading blanks vanish and a run leaves
  // one: "  a \r\n b " becomes "a b". At most one blank can then be left at the end for the last
  // step to remove.
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The texts of the sentences' own CANDIDATE lines (indent 2; a partial match's are indented 6).
std::vector<std::string> SentenceCandidates(const std::string& log) {
  // The line break and the exact indent are part of the search text. With six blanks the third
  // blank stands where "<" is expected, so the lines inside a partial match are passed over. The
  // log must therefore have CR LF line ends.
  const std::string open = "\r\n  <CANDIDATE>";
  const std::string close = "</CANDIDATE>";
  std::vector<std::string> texts;
  for (size_t at = log.find(open); at != std::string::npos; at = log.find(open, at + 1)) {
    const size_t begin = at + open.size();
    // The text is cut out as raw markup, so an entity such as "&amp;" stays escaped and can be
    // compared with the page's source directly.
    texts.push_back(Collapse(log.substr(begin, log.find(close, begin) - begin)));
  }
  return texts;
}

class LogXsl : public ::testing::Test {
 protected:
  // Renders the sample afresh for each test. When this skips or fails, GoogleTest does not run the
  // test body, so the tests can rely on html_ holding a page.
  void SetUp() override {
    if (!HaveProgram("xsltproc")) GTEST_SKIP() << "xsltproc is not installed (Debian package xsltproc)";
    ASSERT_TRUE(RendersWithLogXsl(kSampleLog, &html_)) << html_;
  }
  std::string html_;
};

TEST_F(LogXsl, RendersWellFormedPage) {
  if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  std::string message;
  // The sample itself is checked first, so that a mistake in it is not taken for one in the style
  // sheet.
  ASSERT_TRUE(IsWellFormedXml(kSampleLog, &message)) << message;
  const ScratchDir dir;
  // The checker reads a file, so the page, held in memory until now, is written to the scratch
  // folder.
  ASSERT_TRUE(IsWellFormedXml(dir.Write("page.html", html_), &message)) << message;
  EXPECT_EQ(html_.find("<script"), std::string::npos);
  // Self-contained: the only address is the XHTML namespace name; nothing is loaded.
  EXPECT_EQ(test::CountOf(html_, "http"), 1U);
  // Neither links nor embedded sources may appear, not even relative ones, which the search for
  // "http" would not notice.
  EXPECT_EQ(test::CountOf(html_, "href="), 0U);
  EXPECT_EQ(test::CountOf(html_, "src="), 0U);
}

TEST_F(LogXsl, ShowsEveryCandidateSentence) {
  const std::vector<std::string> candidates = SentenceCandidates(ReadAll(kSampleLog));
  // Fixes the number of sentences before the loops; with an empty list the second loop would pass
  // without checking anything.
  ASSERT_EQ(candidates.size(), 3U);
  const std::string page = Collapse(html_);
  for (int k = 1; k <= 3; ++k) {
    // The ids are looked up in the page as rendered, the sentences below in its collapsed form,
    // where line breaks and indents no longer matter.
    EXPECT_NE(html_.find("id=\"sentence-" + std::to_string(k) + "\""), std::string::npos) << k;
  }
  for (const std::string& candidate : candidates) {
    EXPECT_NE(page.find(candidate), std::string::npos) << candidate;
  }
}

TEST_F(LogXsl, ShowsRunFiguresAndCreditDetails) {
  const std::string page = Collapse(html_);
  // The fragments are written in collapsed form: one blank between two tags stands for whatever
  // line break and indent the page has there. A style sheet change that removes this white space
  // altogether breaks the match, though the page looks the same.
  for (const char* expected : {
           "Kestar score</th> <td class=\"number\">0.4823",
           "METEOR</th> <td class=\"number\">0.6715",
           "turkish-fine",
           "Kestar (Fine Grained Match)",
           "22.12.2026 03:10:38",
           "Punctuation</th> <td>YES",
           "Sentences</th> <td class=\"number\">3",
           "References</th> <td class=\"number\">2",
           "2 / 7 = 0.29",
           "0 / 0 = ???",
           "full match, count 2",
           "partial match 0.89 with <span class=\"ngram\">ve okul+yA</span>, rules "
           "<span class=\"rules\">/-/(+dA«»+yA)/</span>",
           "<span class=\"ngram\">ev+lAr+HmHz+dA</span> <span class=\"detail\"> repaired at distance 2 to "
           "<span class=\"ngram\">ev+HmHz+yA</span>",
           "<span class=\"ngram\">gel+mA+Hyor+lAr</span> <span class=\"detail\">no match, closest reference "
           "n-gram <span class=\"ngram\">gel+DH+k</span> at distance 3",
           "<span class=\"ngram\">x&lt;y&gt;z</span>",
           "AT&amp;T",
           "no n-grams of this order",
       }) {
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  }
}

// Ties a line form of the log to the look it must get on the page; the tests below take one such
// entry each.
struct CreditKind {
  const char* element;  // opening tag in the log
  const char* cssClass;
  const char* colour;  // border colour of the class
};

// Deriving from LogXsl brings its SetUp along, so the page is ready for each kind of credit too.
class LogXslCredit : public LogXsl, public ::testing::WithParamInterface<CreditKind> {};

TEST_P(LogXslCredit, EveryNgramCarriesTheClassOfItsCredit) {
  const CreditKind kind = GetParam();
  const std::string log = ReadAll(kSampleLog);
  const size_t inLog = test::CountOf(log, kind.element);
  // A kind missing from the sample would reduce the count below to the legend's swatch alone and
  // prove nothing, so the sample must hold each kind at least once.
  ASSERT_GT(inLog, 0U);
  // One item per n-gram of the kind, plus its swatch in the legend.
  EXPECT_EQ(test::CountOf(html_, std::string("class=\"credit ") + kind.cssClass + "\""), inLog + 1);
  EXPECT_NE(html_.find(std::string(".") + kind.cssClass + " {"), std::string::npos);
  // Cuts the style rule out from its selector up to the first closing brace, so that the colour
  // has to stand in this class's rule and not just somewhere on the page.
  const std::string rule = html_.substr(html_.find(std::string(".") + kind.cssClass + " {"));
  EXPECT_NE(rule.substr(0, rule.find('}')).find(kind.colour), std::string::npos) << kind.cssClass;
}

// The blank after three of the names marks tags that carry attributes. NOMATCH is given without
// it, because that tag also occurs bare, as in the log of the next test.
INSTANTIATE_TEST_SUITE_P(Kinds, LogXslCredit,
                         ::testing::Values(CreditKind{"<FULLMATCH ", "full", "#2e7d32"},
                                           CreditKind{"<PARTIALMATCH ", "partial", "#c77c00"},
                                           CreditKind{"<REPAIRED_MATCH ", "repaired", "#1f5fa8"},
                                           CreditKind{"<NOMATCH", "nomatch", "#b3261e"}),
                         [](const auto& info) { return std::string(info.param.cssClass); });

// Uses a log of its own whose DOCUMENT tag has no METEOR attribute. The word must then be missing
// from the whole page, labels and explanations included, not just its figure.
TEST_F(LogXsl, LeavesOutMeteorWhenTheRunHadNone) {
  const ScratchDir dir;
  const std::string log = dir.Write(
      "no-meteor.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"log.xsl\"?>\r\n"
      "<DOCUMENT KESTAR=\"0.0000\"  N=\"1\" PROFILE=\"p\" REFERENCES=\"1\" SENTENCES=\"1\" PUNCTUATION=\"NO\" "
      "SCHEME=\"Standard BLEU\" TIMESTAMP=\"1.1.2026 00:00:00\">\r\n"
      "<SENTENCE id=\"1\">\r\n"
      "  <FRAGMENTATION> 0 / 0 = ???  </FRAGMENTATION>\r\n"
      "  <CANDIDATE>  a </CANDIDATE>\r\n"
      "  <REFERENCE1>  b </REFERENCE1>\r\n"
      "  <N n=\"1\">\r\n"
      "    <NOMATCH> a </NOMATCH>\r\n"
      "  </N>\r\n"
      "</SENTENCE>\r\n"
      "\r\n"
      "</DOCUMENT>\r\n");
  std::string page;
  ASSERT_TRUE(RendersWithLogXsl(log, &page)) << page;
  EXPECT_EQ(page.find("METEOR"), std::string::npos);
  EXPECT_NE(page.find("Standard BLEU"), std::string::npos);
}

TEST_F(LogXsl, SummaryCountsOccurrencesAndTheLegendExplainsRules) {
  const std::string page = Collapse(html_);
  // Order 1 of the sample: full matches credit 6 + 2 occurrences ("ve" twice), 7 distinct n-grams.
  EXPECT_NE(page.find("<th>full (occurrences)</th>"), std::string::npos);
  EXPECT_NE(page.find("<tr> <td class=\"number\">1</td> <td class=\"number\">8</td> <td class=\"number\">1</td>"),
            std::string::npos)
      << page;
  // This line counts distinct n-grams, 6 + 1 = 7, whereas the table row above counts occurrences,
  // in which the repeated "ve" brings the full matches to 8.
  EXPECT_NE(page.find("6 full, 1 partial"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"rules\">/(+dA«»+yA)/-/</span> reads"), std::string::npos);
  EXPECT_NE(page.find("harmonic mean"), std::string::npos);
  EXPECT_NE(page.find("<title>Kestar log: turkish-fine, 22.12.2026 03:10:38</title>"), std::string::npos);
}

// The log pairs two different roots, büyük and kocaman, once alone and once followed by ev+dA
// against ev+yA. Its PROFILE attribute is present but empty, which must read differently from a
// named profile.
TEST_F(LogXsl, NamesRootRelationsAndLeavesOutAnEmptyProfile) {
  const ScratchDir dir;
  const std::string log =
      dir.Write("synonym.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                "<DOCUMENT KESTAR=\"0.5000\"  N=\"2\" PROFILE=\"\" REFERENCES=\"1\" SENTENCES=\"1\" PUNCTUATION=\"NO\" "
                "SCHEME=\"Kestar (Fine Grained Match)\" TIMESTAMP=\"22.12.26 10:00\">\r\n"
                "<SENTENCE id=\"1\">\r\n"
                "  <FRAGMENTATION> 1 / 2 = 0.50  </FRAGMENTATION>\r\n"
                "  <CANDIDATE> (büyük ev+dA) </CANDIDATE>\r\n"
                "  <REFERENCE1> (kocaman ev+yA) </REFERENCE1>\r\n"
                "  <N n=\"1\">\r\n"
                "    <PARTIALMATCH w=\"0.90\" rules=\"/-/\">\r\n"
                "      <CANDIDATE> büyük </CANDIDATE>\r\n"
                "      <MATCHWITH> kocaman </MATCHWITH>\r\n"
                "   </PARTIALMATCH>\r\n"
                "  </N>\r\n"
                "  <N n=\"2\">\r\n"
                "    <PARTIALMATCH w=\"0.84\" rules=\"/-/(+dA«»+yA)/\">\r\n"
                "      <CANDIDATE> büyük ev+dA </CANDIDATE>\r\n"
                "      <MATCHWITH> kocaman ev+yA </MATCHWITH>\r\n"
                "   </PARTIALMATCH>\r\n"
                "  </N>\r\n"
                "</SENTENCE>\r\n"
                "\r\n"
                "</DOCUMENT>\r\n");
  std::string page;
  ASSERT_TRUE(RendersWithLogXsl(log, &page)) << page;
  page = Collapse(page);
  // One mention for order 1 and one for order 2. The word ev has the same root on both sides, so
  // it must get no such note.
  EXPECT_EQ(test::CountOf(page, "büyük ~ kocaman: synonym or hypernym"), 2U) << page;
  EXPECT_EQ(page.find("ev+dA ~"), std::string::npos);  // same root, explained by its pair
  // Without a profile the title goes straight from "Kestar log" to a comma and the time; the colon
  // and the name are both left out.
  EXPECT_NE(page.find("<title>Kestar log, 22.12.26 10:00</title>"), std::string::npos);
  EXPECT_NE(page.find("Profile</th> <td>(none)</td>"), std::string::npos) << page;
  EXPECT_NE(page.find("22.12.26 10:00"), std::string::npos);
}

// Tests the checker that the other tests lean on: it has to return false for broken markup and
// name the file in its message, or their well-formedness checks would mean nothing.
TEST(XmlCheck, ReportsWhatIsWrongWithALog) {
  if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  const ScratchDir dir;
  std::string message;
  // A token with a bare "&", as a log that escapes nothing would hold it.
  EXPECT_FALSE(
      IsWellFormedXml(dir.Write("bad.xml", "<DOCUMENT>\r\n<NOMATCH> AT&T </NOMATCH>\r\n</DOCUMENT>\r\n"), &message));
  EXPECT_NE(message.find("bad.xml"), std::string::npos) << message;
  // A file that does not exist counts as not well-formed, so a log that was never written cannot
  // pass.
  EXPECT_FALSE(IsWellFormedXml(dir.File("missing.xml"), &message));
  EXPECT_FALSE(message.empty());
}

}  // namespace
}  // namespace kestar::test
