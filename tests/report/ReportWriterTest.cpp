/*
 * Checks the path from ReportData to the finished page: ReportJson turns the data into compact
 * JSON, and WriteReport places that JSON with style and script in one HTML document. Most tests
 * start from the shared fixture and change a few fields. Where credits matter, an EventFeed plays
 * scorer events into a ReportCollector, SentenceEnd closes each sentence, and Take hands the
 * result to a system before the JSON is built. The last tests cover the figures per order, the
 * date format and the SHA-256 helpers.
 */
#include "report/ReportWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TestUtil.h"
#include "report/ReportAssets.h"
#include "report/ReportFixture.h"
#include "report/Sha256.h"

namespace kestar {
namespace {

// An order is an array: first the letter string, then a detail for each letter that needs one, in
// letter order. F stands alone, while P, R, C and the clipped f carry figures. These searches
// match exact text, so a change in number formatting or field order breaks them.
TEST(ReportJsonTest, CodesOneLetterPerNgramAndDetailsOnlyWhereNeeded) {
  const std::string json = ReportJson(test::FixtureReport());
  // Sentence 1, order 1: full, full, full, partial (credit, reference 0 token 3, rules, words), full.
  EXPECT_NE(json.find("[[\"FFFPF\",[0.8,0,3,"), std::string::npos) << json;
  // Order 2: the partial at 0.8889 and the repair at distance 1 from reference 0, token 3.
  EXPECT_NE(json.find("[\"FFPR\",[0.8889,0,2,"), std::string::npos);
  // Credit 1, reference 0, token 3, distance 1. The 0.8889 above is the harmonic mean of the word
  // credits 1 and 0.8: 2 / (1 + 1.25).
  EXPECT_NE(json.find("[1,0,3,1]"), std::string::npos);
  // Sentence 2: synonym partial, full, no match with the closest reference n-gram at distance 2.
  EXPECT_NE(json.find("[\"PFC\",[0.9,0,0,"), std::string::npos);
  // The same four fields as a repair, here with credit 0: the closest n-gram starts at token 2 of
  // reference 0, at distance 2.
  EXPECT_NE(json.find("[0,0,2,2]"), std::string::npos);
  // Sentence 3: "bir" occurs twice and earned 1: a clipped full match.
  EXPECT_NE(json.find("[\"fF\",[1]]"), std::string::npos);
  EXPECT_NE(json.find("\"/s,0.9/\""), std::string::npos);
  EXPECT_NE(json.find("\"/,1/,0.8/\""), std::string::npos);
  // METEOR chunks as one state letter per word.
  EXPECT_NE(json.find("\"mc\":[\"bmmme\",\"beu\",\"beu\"]"), std::string::npos);
  EXPECT_NE(json.find("\"mr\":[\"bmmme\",\"beu\",\"beu\"]"), std::string::npos);
  // A system without a collector has no credits; texts appear once, scores in full precision.
  EXPECT_NE(json.find("\"credits\":null"), std::string::npos);
  // Credits point into a reference by number and token position. If they copied the n-gram's text
  // instead, this count would rise above 2.
  EXPECT_EQ(test::CountOf(json, "okul+yA"), 2u);  // the two references of sentence 1 only
  EXPECT_NE(json.find("[\"score\",0.61,[0.61,0.02,"), std::string::npos);
  EXPECT_NE(json.find("[0.012,-0.03,0.01],0.02]"), std::string::npos);
}

// Every text once: references and candidates by id, and a line two systems
// share (here a reference given as a system) once.
TEST(ReportJsonTest, TextsOnceAndColumnsOfNumbers) {
  ReportData data = test::FixtureReport();
  // Makes a candidate equal to a reference, so the two must end up sharing one id.
  data.systems[1].candidates[2] = data.references[2][0];
  data.scoreLabel = "BLEU";
  const nlohmann::json json = nlohmann::json::parse(ReportJson(data));
  EXPECT_EQ(json["format"], 2);
  EXPECT_EQ(json["scoreLabel"], "BLEU");
  const auto& texts = json["texts"];
  // May hold the same line twice, which does no harm: each is looked up in the JSON's text list,
  // where it must occur exactly once.
  std::vector<std::string> all;
  for (const auto& sentence : data.references) all.insert(all.end(), sentence.begin(), sentence.end());
  for (const auto& system : data.systems) all.insert(all.end(), system.candidates.begin(), system.candidates.end());
  for (const std::string& text : all) EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
  ASSERT_EQ(json["refs"].size(), 2u);
  // The JSON turns the nesting round: data.references goes by sentence and then reference,
  // json["refs"] by reference and then sentence.
  for (size_t j = 0; j < 2; ++j) {
    ASSERT_EQ(json["refs"][j].size(), data.references.size());
    for (size_t i = 0; i < data.references.size(); ++i)
      EXPECT_EQ(texts[json["refs"][j][i].get<size_t>()], data.references[i][j]);
  }
  for (size_t s = 0; s < data.systems.size(); ++s) {
    const auto& system = json["systems"][s];
    EXPECT_EQ(system["name"], data.systems[s].name);
    EXPECT_EQ(system["file"], data.systems[s].file);
    for (size_t i = 0; i < data.systems[s].candidates.size(); ++i) {
      EXPECT_EQ(texts[system["cand"][i].get<size_t>()], data.systems[s].candidates[i]);
    }
    EXPECT_EQ(system["score"].size(), 3u);
    EXPECT_EQ(system["clen"].size(), 3u);
  }
  // Compares ids, not texts: equal strings stored under two ids would fail here.
  EXPECT_EQ(json["systems"][1]["cand"][2], json["refs"][0][2]);
}

// The texts as written come by id beside the scored ones, only when the run has them.
TEST(ReportJsonTest, TextsAsWrittenOnlyWhereTheRunConvertedThem) {
  // Without written texts the keys are left out altogether, not written as null or as empty lists.
  const std::string plain = ReportJson(test::FixtureReport());
  EXPECT_EQ(plain.find("\"wrefs\""), std::string::npos);
  EXPECT_EQ(plain.find("\"wcand\""), std::string::npos);
  const ReportData data = test::FixtureReportAsWritten();
  const nlohmann::json json = nlohmann::json::parse(ReportJson(data));
  const auto& texts = json["texts"];
  ASSERT_EQ(json["wrefs"].size(), 2u);
  for (size_t j = 0; j < 2; ++j) {
    for (size_t i = 0; i < data.references.size(); ++i) {
      EXPECT_EQ(texts[json["wrefs"][j][i].get<size_t>()], data.writtenReferences[i][j]);
      EXPECT_EQ(texts[json["refs"][j][i].get<size_t>()], data.references[i][j]);
    }
  }
  for (size_t s = 0; s < data.systems.size(); ++s) {
    for (size_t i = 0; i < data.systems[s].writtenCandidates.size(); ++i) {
      EXPECT_EQ(texts[json["systems"][s]["wcand"][i].get<size_t>()], data.systems[s].writtenCandidates[i]);
    }
  }
  // A written text that is also a scored one is kept once.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "kocaman ev"), 1);
}

// What the collector left to the page is 0: a sentence whose every order the
// tokens explain, or one order of a sentence.
TEST(ReportJsonTest, OrdersTheTokensExplainAreZero) {
  ReportData data = test::FixtureReport();
  // These views point into the strings held by data, so the candidates and references must stay
  // unchanged while the collector uses them. Only the credits of the system are replaced below.
  std::vector<std::string_view> candidates(data.systems[1].candidates.begin(), data.systems[1].candidates.end());
  std::vector<std::string_view> first;
  for (const auto& sentence : data.references) first.push_back(sentence[0]);
  ReportCollector collector(test::FixtureParams());
  // Handing over the texts is what lets the collector leave an order to the page. The test after
  // this one does not call it, and its credits are written out.
  collector.UseTexts(candidates, {first});
  test::EventFeed feed{collector};
  feed.Sentence(1);  // "ev kal+DH+k" against "ev+lAr+dA kal+DH+k ve ...": one full match, one none
  feed.Credit(1, CreditKind::kNoMatch, 0, "ev");
  feed.Credit(1, CreditKind::kFull, 1, "kal+DH+k", "kal+DH+k");
  feed.Credit(2, CreditKind::kNoMatch, 0, "ev kal+DH+k");
  collector.SentenceEnd(1);
  // The chunk markup covers both candidate words and leaves the reference's third word outside,
  // hence "be" and "beu" below.
  feed.Sentence(2, "(kocaman ev)", "(kocaman ev)  masa+yA");
  feed.Credit(1, CreditKind::kFull, 1, "kocaman");
  feed.Credit(1, CreditKind::kFull, 1, "ev");
  // Both words stand in the reference, so the tokens alone would explain a full match. The event
  // says repaired, which they cannot show, so order 2 has to be recorded.
  feed.Credit(2, CreditKind::kRepaired, 1, "kocaman ev", "kocaman ev", {}, 0);
  collector.SentenceEnd(2);
  data.systems[1].credits = collector.Take();
  const nlohmann::json json = nlohmann::json::parse(ReportJson(data));
  const auto& credits = json["systems"][1]["credits"];
  // Two entries, as only two sentences were fed. The feed numbers sentences from 1, the JSON array
  // from 0.
  ASSERT_EQ(credits.size(), 2u);
  // A single 0 stands for the whole sentence. In the next one the 0 replaces order 1 only, and
  // order 2 keeps its letters.
  EXPECT_EQ(credits[0], 0);
  EXPECT_EQ(credits[1][0], 0);
  EXPECT_EQ(credits[1][1][0], "R");
  EXPECT_EQ(json["systems"][1]["mc"][1], "be");
  EXPECT_EQ(json["systems"][1]["mr"][1], "beu");
}

TEST(ReportJsonTest, KeepsWhatTheTokensCannotExplain) {
  ReportData data = test::FixtureReport();
  ReportCollector collector(test::FixtureParams());
  test::EventFeed feed{collector};
  // The chunk opened here is never closed and the words are not the candidate's, so no state
  // letters fit and the markup is stored raw behind "=".
  feed.Sentence(1, "odd (markup", "");
  feed.Credit(1, CreditKind::kFull, 1, "ev+lAr+dA");
  feed.Credit(1, CreditKind::kNoMatch, 0, "not-in-the-text");
  feed.Credit(1, CreditKind::kPartial, 0.5, "kal+DH+k", "nowhere", "/-/");
  collector.SentenceEnd(1);
  data.systems[0].credits = collector.Take();
  const std::string json = ReportJson(data);
  // An X in the letter string marks the letter after it as an n-gram whose text is written out: F,
  // then N and P with their own texts.
  EXPECT_NE(json.find("\"mc\":[\"=odd (markup\""), std::string::npos) << json;
  // The second and third n-grams are not the text's: written out, as is a reference n-gram not in the references.
  EXPECT_NE(json.find("\"FXNXP\""), std::string::npos);
  EXPECT_NE(json.find("\"not-in-the-text\""), std::string::npos);
  EXPECT_NE(json.find("\"nowhere\""), std::string::npos);
}

TEST(ReportWriterTest, OnePageWithStyleDataAndScript) {
  std::ostringstream out;
  WriteReport(test::FixtureReport(), out);
  const std::string page = out.str();
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // One script element holds the JSON data, the other the program that draws the page.
  EXPECT_EQ(test::CountOf(page, "<script"), 2u);
  EXPECT_EQ(test::CountOf(page, "type=\"application/json\""), 1u);
  EXPECT_EQ(test::CountOf(page, "</script>"), 2u);
  // Neither placeholder may survive, or the data or the script was not filled in.
  EXPECT_EQ(page.find("@DATA@"), std::string::npos);
  EXPECT_EQ(page.find("/*@SCRIPT@*/"), std::string::npos);
  EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));  // the SVG namespace is no request
  EXPECT_EQ(page.find("https://"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
}

// Control characters (C0 but tab and newline, C1 such as U+008F, the line
// separators) reach the page's data only as escapes, and the data parses
// back to the characters.
TEST(ReportWriterTest, ControlCharactersInTheDataAreEscaped) {
  ReportData data = test::FixtureReport();
  // The length 17 is given because the literal ends in a NUL, which would otherwise cut the
  // string: 3 letters, 5 two-byte characters and 4 single bytes.
  const std::string name =
      std::string("sys\xC2\x8F\xC2\x80\xC2\x9F\xC2\x85\xC2\xA0\x1B\x01\x7F\0", 17) + "\xE2\x80\xA8\xE2\x80\xA9-a.txt";
  data.systems[0].name = name;
  data.references[0][0] = "ev\xC2\x8F";
  std::ostringstream out;
  WriteReport(data, out);
  const std::string page = out.str();
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const size_t begin = page.find(open);
  ASSERT_NE(begin, std::string::npos);
  const size_t end = page.find("</script>", begin);
  ASSERT_NE(end, std::string::npos);
  // Just the JSON between the tags, so the raw-byte checks do not depend on the rest of the page.
  const std::string island = page.substr(begin + open.size(), end - begin - open.size());
  for (unsigned c = 0; c < 0x20; ++c) {
    if (c == '\t' || c == '\n') continue;
    EXPECT_EQ(island.find(static_cast<char>(c)), std::string::npos) << c;
  }
  for (const char* raw : {"\x7F", "\xC2\x80", "\xC2\x85", "\xC2\x8F", "\xC2\x9F", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(island.find(raw), std::string::npos) << raw;
  }
  // U+00A0 is the first character after the C1 range and stays as its raw bytes, which pins the
  // upper edge of what gets escaped.
  EXPECT_NE(island.find("sys\\u008f\\u0080\\u009f\\u0085\xC2\xA0\\u001b\\u0001\\u007f\\u0000\\u2028\\u2029-a.txt"),
            std::string::npos)
      << island;
  EXPECT_NE(island.find("ev\\u008f"), std::string::npos);
  // Searches the whole tree, so the test does not depend on where the name is stored. A
  // std::function is used because the lambda has to call itself by name.
  const std::function<bool(const nlohmann::json&)> holdsName = [&](const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>() == name;
    if (!value.is_structured()) return false;
    return std::any_of(value.begin(), value.end(), holdsName);
  };
  EXPECT_TRUE(holdsName(nlohmann::json::parse(island)));
}

TEST(ReportWriterTest, AssetsCannotEndTheirElements) {
  // A browser reads style and script as raw text up to the closing tag, so "</" inside an asset
  // could end its element early, and "<!--" changes how the rest of a script is read.
  for (const std::string_view asset :
       {report_assets::kCss, report_assets::kJs, report_assets::kAnalysisCss, report_assets::kAnalysisJs}) {
    EXPECT_EQ(asset.find("</"), std::string_view::npos);
    EXPECT_EQ(asset.find("<!--"), std::string_view::npos);
  }
  // Sentences and file names come from outside. Assigning them to innerHTML would have the browser
  // parse them as markup.
  EXPECT_EQ(report_assets::kJs.find("innerHTML"), std::string_view::npos);
  EXPECT_EQ(report_assets::kAnalysisJs.find("innerHTML"), std::string_view::npos);
}

TEST(ReportWriterTest, PathIsReplacedWholeOrNotAtAll) {
  test::ScratchDir dir;
  const std::string path = dir.Write("report.html", "old");
  WriteReport(test::FixtureReport(), path);
  EXPECT_NE(test::ReadAll(path).find("Kestar report"), std::string::npos);
  // One directory entry means that no temporary file was left beside the report.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // The parent directory does not exist, so writing must throw an error that names the path, and
  // must create nothing.
  const std::string missing = dir.File("no-such-dir/report.html");
  try {
    WriteReport(test::FixtureReport(), missing);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReportDataTest, OrderFiguresOfARun) {
  RunResult run;
  // RunResult is indexed by order from 1, while the vector returned starts with order 1 at index
  // 0.
  run.matches[1] = 7.5;
  run.candidateNgrams[1] = 10;
  run.fullMatches[1] = 6;
  run.partialMatches[1] = 2;
  run.repairedMatches[1] = 1;
  run.candidateNgrams[2] = 3;
  const std::vector<OrderFigures> orders = OrderFiguresOf(run, 2);
  ASSERT_EQ(orders.size(), 2u);
  // Unmatched is what the other counts leave over: 10 - 6 - 2 - 1 = 1. The 7.5 is summed credit
  // and plays no part in it. Order 2 has no matches, so all 3 remain.
  EXPECT_EQ(orders[0].unmatched, 1);
  EXPECT_EQ(orders[0].matches, 7.5);
  EXPECT_EQ(orders[1].unmatched, 3);
  const std::string date = IsoDate();
  // The form is 2026-12-22T10:00:00+00:00, 25 characters with a numeric offset. Index 22 is the
  // colon inside that offset, so a date ending in Z would fail.
  EXPECT_EQ(date.size(), 25u) << date;
  EXPECT_EQ(date[10], 'T');
  EXPECT_EQ(date[22], ':');
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes leave no room in a 64-byte block for the padding bit and the 8-byte length, so
  // a second block is needed. The million bytes below fill exactly 15,625 blocks, and the padding
  // gets one of its own.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, PrefixOfAFileAndAnErrorNamingIt) {
  test::ScratchDir dir;
  // The argument's type decides what is hashed: a std::string is a path whose file is read, a
  // std::string_view is the content. Without a length the result has 12 hex digits, and 64 gives
  // the whole digest.
  EXPECT_EQ(Sha256Prefix(dir.Write("f", "abc")), "ba7816bf8f01");
  EXPECT_EQ(Sha256Prefix(std::string_view("abc")), "ba7816bf8f01");  // the bytes themselves
  EXPECT_EQ(Sha256Prefix(dir.Write("g", std::string(200000, 'x')), 64), Sha256Hex(std::string(200000, 'x')));
  const std::string missing = dir.File("missing");
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and then rethrows, since EXPECT_THROW must still
          // see the exception and offers no access to its text.
          Sha256Prefix(missing);
        } catch (const std::runtime_error& error) {
          EXPECT_NE(std::string(error.what()).find(missing), std::string::npos);
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
}  // namespace kestar
