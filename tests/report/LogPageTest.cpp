// The log as a page: log.xsl applied in-process with libxslt. The page is
// read as HTML would be (no "<span/>"), bytes that cannot be XML text do not
// stop it, a broken log or style sheet is an error naming the cause, and
// the log file is never changed.
#include "report/LogPage.h"

#include <gtest/gtest.h>

#include <string>

#include "TestUtil.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

const std::string kStylesheet = std::string(KESTAR_SOURCE_DIR) + "/docs/log.xsl";
const std::string kSampleLog = std::string(KESTAR_TEST_DATA) + "/sample-log.xml";

std::string OneSentenceLog(std::string_view candidate) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"log.xsl\"?>\r\n"
             "<DOCUMENT KESTAR=\"0.1000\"  N=\"1\" PROFILE=\"\" REFERENCES=\"1\" SENTENCES=\"1\" PUNCTUATION=\"NO\" "
             "SCHEME=\"Standard BLEU\" TIMESTAMP=\"t\">\r\n<SENTENCE id=\"1\">\r\n"
             "  <FRAGMENTATION> 0 / 0 = ???  </FRAGMENTATION>\r\n  <CANDIDATE> ") +
         std::string(candidate) +
         " </CANDIDATE>\r\n  <REFERENCE1> r </REFERENCE1>\r\n  <N n=\"1\">\r\n"
         "    <NOMATCH d=\"1\" mismatch=\"\"> x </NOMATCH>\r\n  </N>\r\n</SENTENCE>\r\n\r\n</DOCUMENT>\r\n";
}

TEST(LogPage, ShowsTheSentencesInOneSelfContainedPage) {
  const std::string page = LogToHtml(ReadFileBytes(kSampleLog), kStylesheet);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html")) << page.substr(0, 80);
  for (const char* expected :
       {"<title>Kestar log: turkish-fine, 22.12.2026 03:10:38</title>", "id=\"sentence-1\"", "id=\"sentence-3\"",
        "<style>", "0 / 0 = ???", "full match, count 2", "<span class=\"ngram\">x&lt;y&gt;z</span>", "AT&amp;T"}) {
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);  // an HTML page, not the log
  // Same bytes as xsltproc writes, but for the one void element it leaves as it is.
  EXPECT_NE(page.find("<meta charset=\"UTF-8\"/>"), std::string::npos);
}

TEST(LogPage, EmptyElementsAreOpenedAndClosedForHtml) {
  // The mismatch is empty: its span has no text.
  const std::string page = LogToHtml(OneSentenceLog("a b"), kStylesheet);
  EXPECT_NE(page.find("<span class=\"ngram\"></span>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<span class=\"ngram\"/>"), std::string::npos);
}

// The sentences as written (converted input) follow the scored ones, stems in bold.
TEST(LogPage, ShowsTheSentencesAsWrittenWhenTheLogHasThem) {
  std::string log = OneSentenceLog("(ev+ler) x");
  const std::string after = "</REFERENCE1>\r\n";
  log.insert(log.find(after) + after.size(),
             "  <WRITTEN_CANDIDATE> <STEM>ev</STEM>ler x&lt;y </WRITTEN_CANDIDATE>\r\n"
             "  <WRITTEN_REFERENCE1> hafta[Noun]+DA[Loc] </WRITTEN_REFERENCE1>\r\n");
  const std::string page = LogToHtml(log, kStylesheet);
  EXPECT_NE(page.find("<span class=\"label\">as written</span><b>ev</b>ler x&lt;y </p>"), std::string::npos) << page;
  EXPECT_NE(page.find("<span class=\"label\">ref. 1 written</span> hafta[Noun]+DA[Loc] </p>"), std::string::npos);
  EXPECT_EQ(LogToHtml(OneSentenceLog("a b"), kStylesheet).find("written"), std::string::npos);
}

TEST(LogPage, BytesThatAreNoXmlTextBecomeReplacementCharacters) {
  // Latin-1 "ü", a lone continuation byte, a control character, an overlong "/".
  const std::string page = LogToHtml(OneSentenceLog("g\xFC"
                                                    "r \x80 a\x01 \xC0\xAF ok\xC3\xBC"),
                                     kStylesheet);
  EXPECT_NE(page.find("g\uFFFDr \uFFFD a\uFFFD \uFFFD\uFFFD ok\u00FC"), std::string::npos) << page;
}

TEST(LogPage, BrokenLogOrStyleSheetIsAnErrorWithItsCause) {
  try {
    LogToHtml("<?xml version=\"1.0\"?>\n<DOCUMENT>\n<SENTENCE>\n</DOCUMENT>\n", kStylesheet);
    FAIL() << "a broken log made a page";
  } catch (const FileError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("not well-formed"), std::string::npos) << message;
    EXPECT_NE(message.find("line 4"), std::string::npos) << message;
  }
  EXPECT_THROW(LogToHtml("", kStylesheet), FileError);
  const test::ScratchDir dir;
  for (const std::string& sheet : {dir.File("missing.xsl"), dir.Write("bad.xsl", "<xsl:stylesheet/>")}) {
    try {
      LogToHtml(ReadFileBytes(kSampleLog), sheet);
      FAIL() << sheet;
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(sheet), std::string::npos) << error.what();
    }
  }
}

TEST(LogPage, PageBesideTheLogLeavesTheLogAsItIs) {
  const test::ScratchDir dir;
  const std::string bytes = ReadFileBytes(kSampleLog);
  const std::string log = dir.Write("KestarLog3.xml", bytes);
  WriteLogPage(log, LogPagePath(log), kStylesheet);
  EXPECT_EQ(ReadFileBytes(log), bytes);
  EXPECT_EQ(ReadFileBytes(dir.File("KestarLog3.html")), LogToHtml(bytes, kStylesheet));
  try {
    WriteLogPage(dir.File("KestarLog4.xml"), dir.File("KestarLog4.html"), kStylesheet);
    FAIL() << "a missing log made a page";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("KestarLog4.xml"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(IsExistingFile(dir.File("KestarLog4.html")));
}

TEST(LogPage, PagePathReplacesTheXmlExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/h/KestarLog7.xml", "/h/KestarLog7.html"},
      {"run.log", "run.log.html"},
      {"/h/.xml", "/h/.xml.html"},
      {"a.xml/log", "a.xml/log.html"},
      {"KestarLog1.XML", "KestarLog1.XML.html"},
  };
  for (const auto& [log, page] : cases) EXPECT_EQ(LogPagePath(log), page) << log;
}

}  // namespace
}  // namespace kestar
