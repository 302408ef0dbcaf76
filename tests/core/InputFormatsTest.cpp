// Analysers' output read into roots and "+" morphemes.
#include "core/InputFormats.h"

#include <gtest/gtest.h>

#include <ostream>

#include "TestUtil.h"

namespace kestar {
namespace {

struct Analysis {
  InputFormat format;
  const char* token;
  const char* word;
  const char* pos;
};

std::ostream& operator<<(std::ostream& out, const Analysis& a) { return out << a.token; }

class Analyses : public ::testing::TestWithParam<Analysis> {};

TEST_P(Analyses, GiveTheWordAndItsPartOfSpeech) {
  const std::optional<AnalysedWord> word = ParseAnalysis(GetParam().format, GetParam().token);
  ASSERT_TRUE(word) << GetParam().token;
  EXPECT_EQ(word->word, GetParam().word);
  EXPECT_EQ(word->pos, GetParam().pos);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Analyses,
    ::testing::Values(Analysis{InputFormat::kSak, "geç[Verb]+[Pos]-YAn[Adj+PresPart]", "geç+YAn", "Verb"},
                      Analysis{InputFormat::kSak, "hafta[Noun]+[A3sg]+[Pnon]+DA[Loc]", "hafta+DA", "Noun"},
                      Analysis{InputFormat::kSak, "ev[Noun]+lAr[A3pl]+HmHz[P1pl]+DA[Loc]", "ev+lAr+HmHz+DA", "Noun"},
                      Analysis{InputFormat::kSak, "İstanbul[Noun+Prop]+[A3sg]", "İstanbul", "Noun"},
                      Analysis{InputFormat::kSak, "e-posta[Noun]+[A3sg]", "e-posta", "Noun"},
                      Analysis{InputFormat::kSak, ".[Punc]", ".", "Punc"},
                      Analysis{InputFormat::kOflazer, "üre+Verb^DB+Verb+Caus+Pos^DB+Adj+PresPart",
                               "üre+Verb+Caus+Pos+Adj+PresPart", "Verb"},
                      Analysis{InputFormat::kOflazer, "ev+Noun+A3pl+P1pl+Loc", "ev+A3pl+P1pl+Loc", "Noun"},
                      Analysis{InputFormat::kOflazer, "ve+Conj", "ve", "Conj"},
                      Analysis{InputFormat::kOflazer, ".+Punc", ".", "Punc"}),
    [](const ::testing::TestParamInfo<Analysis>& info) { return test::ParamName(info.index, info.param.word); });

TEST(InputFormats, RefusesWhatDoesNotParse) {
  for (const char* token : {"hafta", "[Noun]", "hafta[Noun", "hafta[]", "hafta[Noun]DA[Loc]", "hafta[Noun]+DA",
                            "hafta[Noun]+DA[Loc", "hafta[Noun]+D]A[Loc]", "hafta[No[un]", "+[Punc]", "C++[Noun]"}) {
    EXPECT_EQ(ParseAnalysis(InputFormat::kSak, token), std::nullopt) << token;
  }
  for (const char* token :
       {"hafta", "+Noun", "hafta+", "hafta++Noun", "hafta+Noun^DB", "hafta+Noun^XX+Adj", "hafta[Noun]+[A3sg]"}) {
    EXPECT_EQ(ParseAnalysis(InputFormat::kOflazer, token), std::nullopt) << token;
  }
}

TEST(InputFormats, ReadsLinesOfAnalysesAndOfWrittenWordsWithTheirAnalyses) {
  std::string out;
  std::vector<std::string> pos;
  ConvertAnalysisLine(InputFormat::kSak, "hafta[Noun]+[A3sg]+[Pnon]+DA[Loc]  geç[Verb]+[Pos]-YAn[Adj+PresPart] .[Punc]",
                      out, &pos);
  EXPECT_EQ(out, "hafta+DA geç+YAn .");
  EXPECT_EQ(pos, (std::vector<std::string>{"Noun", "Verb", "Punc"}));
  pos.clear();
  // The first analysis of each written word.
  ConvertAnalysisLine(InputFormat::kSak,
                      "geçen geç[Verb]+[Pos]-YAn[Adj+PresPart] geçen[Noun]+[A3sg]+[Pnon]+[Nom] yıl "
                      "yıl[Noun]+[A3sg]+[Pnon]+[Nom]",
                      out, &pos);
  EXPECT_EQ(out, "geç+YAn yıl");
  EXPECT_EQ(pos, (std::vector<std::string>{"Verb", "Noun"}));
  ConvertAnalysisLine(InputFormat::kOflazer, "üreten üre+Verb^DB+Verb+Caus+Pos^DB+Adj+PresPart", out);
  EXPECT_EQ(out, "üre+Verb+Caus+Pos+Adj+PresPart");
  ConvertAnalysisLine(InputFormat::kKestar, "ev+lAr  hafta[Noun]", out);
  EXPECT_EQ(out, "ev+lAr  hafta[Noun]");
  ConvertAnalysisLine(InputFormat::kSak, " \t", out);
  EXPECT_EQ(out, "");
}

// The analyses taken, as the line writes them, one per word converted.
TEST(InputFormats, KeepsTheAnalysesTakenAsWritten) {
  const struct {
    InputFormat format;
    const char* line;
    const char* converted;
    const char* written;
  } cases[] = {
      {InputFormat::kSak, "hafta[Noun]+[A3sg]+[Pnon]+DA[Loc]  .[Punc]", "hafta+DA .",
       "hafta[Noun]+[A3sg]+[Pnon]+DA[Loc] .[Punc]"},
      {InputFormat::kSak, "geçen geç[Verb]+[Pos]-YAn[Adj+PresPart] geçen[Noun]+[A3sg]+[Pnon]+[Nom] yıl yıl[Noun]",
       "geç+YAn yıl", "geç[Verb]+[Pos]-YAn[Adj+PresPart] yıl[Noun]"},
      {InputFormat::kOflazer, "üre+Verb^DB+Verb+Caus+Pos^DB+Adj+PresPart", "üre+Verb+Caus+Pos+Adj+PresPart",
       "üre+Verb^DB+Verb+Caus+Pos^DB+Adj+PresPart"},
      {InputFormat::kKestar, "ev+lAr  hafta", "ev+lAr  hafta", "ev+lAr  hafta"},
  };
  for (const auto& c : cases) {
    std::string out, written = "stale";
    ConvertAnalysisLine(c.format, c.line, out, nullptr, &written);
    EXPECT_EQ(out, c.converted) << c.line;
    EXPECT_EQ(written, c.written) << c.line;
  }
}

TEST(InputFormats, AnErrorNamesTheToken) {
  const auto error = [](InputFormat format, const char* line) {
    std::string out;
    try {
      ConvertAnalysisLine(format, line, out);
    } catch (const TokenError& e) {
      return e.token();
    }
    return std::string("(none)");
  };
  EXPECT_EQ(error(InputFormat::kSak, "hafta[Noun]+DA[Loc] ev geç[Verb]"), "ev");
  EXPECT_EQ(error(InputFormat::kSak, "hafta[Noun]+DA[Loc] ev[Noun"), "ev[Noun");
  EXPECT_EQ(error(InputFormat::kSak, "geçen geç[Verb] yıl"), "yıl");  // a written word without its analysis
  EXPECT_EQ(error(InputFormat::kSak, "geçen geç[Verb] geçen[Noun"), "geçen[Noun");
  EXPECT_EQ(error(InputFormat::kOflazer, "ev+Noun+A3sg ve"), "ve");
  EXPECT_EQ(error(InputFormat::kOflazer, "ev+Noun+A3sg ve++Conj"), "ve++Conj");
}

TEST(InputFormats, MeasuresHowTheWordsLook) {
  InputShape shape;
  shape.Add("ev+lAr gel+DH , hafta[Noun]+DA[Loc] .");
  shape.Add("kitap");
  EXPECT_EQ(shape.words, 4u);  // punctuation left out
  EXPECT_EQ(shape.withPlus, 3u);
  EXPECT_EQ(shape.bracketed, 1u);
}

TEST(InputFormats, Names) {
  for (const InputFormat format : {InputFormat::kKestar, InputFormat::kSak, InputFormat::kOflazer}) {
    EXPECT_EQ(ParseInputFormatName(InputFormatName(format)), format);
  }
  EXPECT_EQ(ParseInputFormatName("Sak"), std::nullopt);
}

}  // namespace
}  // namespace kestar
