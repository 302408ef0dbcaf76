#include "unimatch/UniMatch.h"

#include <gtest/gtest.h>

#include <tuple>

#include "TestUtil.h"
#include "core/NLPLib.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

struct DistanceCase {
  const char* a;
  const char* b;
  int doubled;  // substitution cost 2
  int single;   // substitution cost 1
};

void PrintTo(const DistanceCase& c, std::ostream* out) { *out << c.a << " to " << c.b; }

class SuffixDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(SuffixDistanceTest, MorphemeLevelDistance) {
  const DistanceCase& c = GetParam();
  TUniMatch tool;
  EXPECT_EQ(tool.SuffixDistance(c.a, c.b), c.doubled);
  tool.toolDistance.substitutionCost = 1;
  EXPECT_EQ(tool.SuffixDistance(c.a, c.b), c.single);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SuffixDistanceTest,
                         ::testing::Values(DistanceCase{"ev+lAr+HmHz+dA", "ev+HmHz+yA", 3, 2},
                                           DistanceCase{"ev", "ev+lAr", 1, 1},
                                           DistanceCase{"ev+lAr", "okul+lAr", kNoDistance, kNoDistance},
                                           DistanceCase{"ev", "ev", 0, 0}, DistanceCase{"ev+lAr", "ev+dA", 2, 1},
                                           // "++" and a trailing "+" start no morpheme
                                           DistanceCase{"ev++lAr+", "ev+lAr", 0, 0},
                                           // morphemes are compared as wholes, not as characters
                                           DistanceCase{"ev+lAr+dA", "ev+dA+lAr", 2, 2}),
                         [](const ::testing::TestParamInfo<DistanceCase>& info) {
                           return test::ParamName(info.index, std::string(info.param.a) + " to " + info.param.b);
                         });

TEST(SuffixDistance, ManyDistinctMorphemes) {
  std::string a = "kök";
  std::string b = "kök";
  for (int i = 0; i < 300; ++i) {
    a.append("+a").append(std::to_string(i));
    b.append("+b").append(std::to_string(i));
  }
  TUniMatch tool;
  tool.toolDistance.substitutionCost = 1;
  EXPECT_EQ(tool.SuffixDistance(a, b), 300);
}

TEST(AddCandidate, ExactMatchTakesFirstPlaceAndNineIsTheLimit) {
  TWord word{"ev+lAr", {}, {}};
  word.AddCandidate("ev+dA", 1, 2, 2);
  word.AddCandidate("ev+yA", 2, 1, 2);
  ASSERT_EQ(word.withinCount(), 2);
  word.AddCandidate("ev+lAr", 3, 0, 2);
  ASSERT_EQ(word.withinCount(), 1);
  EXPECT_EQ(word.withinMatches[0].refWord, "ev+lAr");
  EXPECT_EQ(word.withinMatches[0].refPosition, 3);
  for (int j = 4; j <= 20; ++j) word.AddCandidate("ev+x", j, 1, 2);
  EXPECT_EQ(word.withinCount(), 9);
  word.AddCandidate("ev+lAr", 21, 0, 2);  // arrives too late: dropped
  EXPECT_EQ(word.withinCount(), 9);
  EXPECT_EQ(word.withinMatches[0].refPosition, 3);
  for (int j = 0; j < 15; ++j) word.AddCandidate("ev+far", 30 + j, 5, 2);
  EXPECT_EQ(word.aboveCount(), 15);
  EXPECT_EQ(word.aboveMatches[0].refPosition, 30);
}

struct SentenceCase {
  const char* name;
  const char* decoded;
  const char* reference;
  int threshold;
  const char* output;
  const char* status;
  std::optional<int> distance;
  const char* replacedBy;
  const char* above;
};

void PrintTo(const SentenceCase& c, std::ostream* out) { *out << c.decoded << " against " << c.reference; }

class ProcessSentenceTest : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(ProcessSentenceTest, OutputAndRow) {
  const SentenceCase& c = GetParam();
  TUniMatch tool;
  tool.thresholdValue = c.threshold;
  EXPECT_EQ(tool.ProcessSentence(c.decoded, c.reference), c.output);
  ASSERT_EQ(tool.statData.size(), 1u);
  const TStatRow& row = tool.statData[0];
  EXPECT_EQ(row.sentenceNo, 1);
  EXPECT_EQ(row.decodedOriginal, c.decoded);
  EXPECT_EQ(row.status, c.status);
  EXPECT_EQ(row.distanceF, c.distance);
  EXPECT_EQ(row.replacedBy, c.replacedBy);
  EXPECT_EQ(row.aboveThreshold, c.above);
  EXPECT_EQ(tool.TotalWords(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessSentenceTest,
                         ::testing::Values(SentenceCase{"ExactReplacesEarlierCandidate", "ev+lAr", "ev+dA ev+lAr", 2,
                                                        "ev+lAr", kFullMatch, std::nullopt, "", ""},
                                           SentenceCase{"FirstWithinThresholdReplaces", "ev+lAr", "ev+dA ev+HmHz", 3,
                                                        "ev+dA", kReplacedMatch, 2, "ev+dA", ""},
                                           SentenceCase{"AboveThresholdIsKept", "ev+lAr", "ev+dA ev+HmHz", 1, "ev+lAr",
                                                        kUnreplacedMatch, 2, "", "ev+dA"},
                                           SentenceCase{"ThresholdZeroReplacesNothing", "ev+lAr", "ev+dA ev", 0,
                                                        "ev+lAr", kUnreplacedMatch, 2, "", "ev+dA"},
                                           SentenceCase{"NoRootMatch", "okul+dA", "ev+dA ev+lAr", 3, "okul+dA",
                                                        kNoRootMatch, std::nullopt, "", ""},
                                           SentenceCase{"WordWithoutPlus", "ve", "ama ve", 1, "ve", kFullMatch,
                                                        std::nullopt, "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessSentence, CountsHistogramAndSharedReferenceWord) {
  TUniMatch tool;
  tool.thresholdValue = 3;
  // The same reference word may replace two decoded words; tabs separate too.
  EXPECT_EQ(tool.ProcessSentence("  ev+lAr\tev+yA okul ev+dA  ", "ev+dA kitap"), "ev+dA ev+dA okul ev+dA");
  EXPECT_EQ(tool.replacedCount, 2);
  EXPECT_EQ(tool.fullMatchCount, 1);
  EXPECT_EQ(tool.noRootMatchCount, 1);
  EXPECT_EQ(tool.histogram[2], 2);
  EXPECT_EQ(tool.histogram[0], 4);
  EXPECT_EQ(tool.ProcessSentence("", "ev"), "");
  EXPECT_EQ(tool.statData.size(), 4u);
}

TEST(ProcessSentence, LongFieldsAreCutInTheTableOnly) {
  TUniMatch tool;
  const std::string longWord = "ev+" + std::string(150, 'x');
  EXPECT_EQ(tool.ProcessSentence(longWord, "kitap"), longWord);
  EXPECT_EQ(tool.statData[0].decodedOriginal.size(), TStatRow::kDecodedWidth);
}

TEST(StatData, EqualTextsShareOneIdAndReferencesAreCutToTheirColumn) {
  TUniMatch tool;
  tool.AddReplacedMatch("ev+lAr", "ev+dA", 2);
  tool.AddUnreplacedMatch("ev+lAr", std::string(90, 'a'), 5);
  tool.AddNoRootMatch("okul");
  tool.AddReplacedMatch("okul", std::string(120, 'a'), 1);
  const TStatData& rows = tool.statData;
  EXPECT_EQ(rows.DecodedId(0), rows.DecodedId(1));
  EXPECT_NE(rows.DecodedId(0), rows.DecodedId(2));
  EXPECT_EQ(rows.DecodedId(2), rows.DecodedId(3));
  EXPECT_EQ(rows.decodedTexts().Text(rows.DecodedId(2)), "okul");
  // Only a replaced row has a replacing word, only an unreplaced one a word above.
  EXPECT_EQ(rows.AboveId(0), 0u);
  EXPECT_EQ(rows.ReplacedById(1), 0u);
  EXPECT_EQ(rows.referenceTexts().Text(0), "");
  EXPECT_EQ(rows[1].aboveThreshold, std::string(TStatRow::kAboveWidth, 'a'));
  EXPECT_EQ(rows[3].replacedBy, std::string(TStatRow::kReplacedWidth, 'a'));
  EXPECT_EQ(rows[2].status, kNoRootMatch);
  EXPECT_EQ(rows.Status(3), StatStatus::ReplacedMatch);
  // The 80 and 100 first bytes are two texts: a cut text is its own.
  EXPECT_NE(rows.AboveId(1), rows.ReplacedById(3));
  tool.ResetStatistics();
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows.decodedTexts().size(), 1u);  // the empty text only
}

TEST(ProcessSentence, LinesLongerThanTwoHundredWords) {
  TUniMatch tool;
  std::string line;
  for (int i = 0; i < 500; ++i) line.append("w").append(std::to_string(i)).append("+lAr ");
  const std::string output = tool.ProcessSentence(line, line);
  EXPECT_EQ(output, std::string(TrimControls(line)));
  EXPECT_EQ(tool.fullMatchCount, 500);
}

// The rule as it reads: every same-root reference word, in line order, filed
// with AddCandidate; the outcome taken from the filed candidates.
std::string FiledOneByOne(TUniMatch& tool, const std::string& decodedLine, const std::string& referenceLine) {
  const SentenceWords decoded(decodedLine);
  const SentenceWords reference(referenceLine);
  std::string line;
  for (const std::string& text : decoded.words) {
    TWord word{text, {}, {}};
    for (size_t j = 0; j < reference.words.size(); ++j) {
      if (!TUniMatch::SameRoot(text, reference.words[j])) continue;
      word.AddCandidate(reference.words[j], static_cast<int>(j) + 1, tool.SuffixDistance(text, reference.words[j]),
                        tool.thresholdValue);
    }
    if (!line.empty()) line += ' ';
    if (word.withinCount() > 0) {
      const TCandidate& best = word.withinMatches.front();
      line += best.refWord;
      if (best.distance == 0) {
        tool.AddFullMatch(text);
      } else {
        tool.AddReplacedMatch(text, best.refWord, best.distance);
      }
    } else if (word.aboveCount() > 0) {
      line += text;
      tool.AddUnreplacedMatch(text, word.aboveMatches.front().refWord, word.aboveMatches.front().distance);
    } else {
      line += text;
      tool.AddNoRootMatch(text);
    }
  }
  return std::string(TrimControls(line));
}

TEST(ProcessSentence, EqualsFilingEveryCandidateOneByOne) {
  // Few roots and morphemes, so that equal words, exact matches and more
  // than nine candidates are common.
  const char* roots[] = {"ev", "okul", "a"};
  const char* suffixes[] = {"+lAr", "+dA", "+yA", "+Hm", "+x"};
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const auto randomLine = [&] {
    std::string line;
    for (uint32_t w = next(40); w > 0; --w) {
      line += roots[next(3)];
      for (uint32_t m = next(5); m > 0; --m) line += suffixes[next(5)];
      line += ' ';
    }
    return line;
  };
  for (int trial = 0; trial < 1500; ++trial) {
    TUniMatch indexed, plain;
    indexed.thresholdValue = plain.thresholdValue = static_cast<int>(next(kMaxThreshold + 1));
    indexed.toolDistance.substitutionCost = plain.toolDistance.substitutionCost = 1 + static_cast<int>(next(2));
    const std::string decoded = randomLine();
    const std::string reference = randomLine();
    ASSERT_EQ(indexed.ProcessSentence(decoded, reference), FiledOneByOne(plain, decoded, reference))
        << decoded << " | " << reference;
    ASSERT_EQ(indexed.statData.size(), plain.statData.size());
    for (size_t i = 0; i < plain.statData.size(); ++i) {
      const TStatRow& x = indexed.statData[i];
      const TStatRow& y = plain.statData[i];
      ASSERT_EQ(std::tie(x.status, x.decodedOriginal, x.replacedBy, x.distanceF, x.aboveThreshold),
                std::tie(y.status, y.decodedOriginal, y.replacedBy, y.distanceF, y.aboveThreshold))
          << decoded << " | " << reference << " word " << i;
    }
    ASSERT_EQ(indexed.histogram, plain.histogram);
  }
}

TEST(ProcessSentence, LongLinesAndLongWords) {
  TUniMatch tool;
  tool.thresholdValue = 2;
  // About 1 MB in one line, every word of one root.
  std::string decoded, reference;
  for (int i = 0; i < 100000; ++i) {
    decoded += i % 2 ? "ev+lAr " : "ev+dA ";
    reference += i % 3 ? "ev+dA " : "ev+lAr+yA ";
  }
  const std::string output = tool.ProcessSentence(decoded, reference);
  EXPECT_EQ(tool.fullMatchCount, 50000);
  EXPECT_EQ(tool.replacedCount, 50000);  // ev+lAr: the first within candidate, ev+lAr+yA at distance 1
  EXPECT_EQ(output.substr(0, 22), "ev+dA ev+lAr+yA ev+dA ");

  // A word of 10,000 morphemes against one that differs in its last.
  std::string longWord = "kök", other = "kök";
  for (int i = 0; i < 10000; ++i) {
    longWord += "+m" + std::to_string(i % 7);
    other += i == 9999 ? std::string("+z") : "+m" + std::to_string(i % 7);
  }
  tool.ResetStatistics();
  EXPECT_EQ(tool.ProcessSentence(longWord, other + " " + longWord), longWord);
  EXPECT_EQ(tool.fullMatchCount, 1);
  tool.ResetStatistics();
  EXPECT_EQ(tool.ProcessSentence(longWord, other), other);
  EXPECT_EQ(tool.statData[0].distanceF, 2);
}

TEST(Process, WritesCrLfLinesAndNumbersSentences) {
  test::ScratchDir dir;
  const auto decoded = dir.Write("d", "ev+lAr okul\n\nev+dA\r\n");
  const auto reference = dir.Write("r", "ev+lAr\rev\nev+yA\n");
  TUniMatch tool;
  tool.thresholdValue = 2;
  EXPECT_EQ(tool.Process(decoded, reference, dir.File("out")), ProcessOutcome::Written);
  EXPECT_EQ(test::ReadAll(dir.File("out")), "ev+lAr okul\r\n\r\nev+yA\r\n");
  ASSERT_EQ(tool.statData.size(), 3u);
  EXPECT_EQ(tool.statData[2].sentenceNo, 3);
  EXPECT_EQ(tool.currentSentenceNo, 4);

  // Two runs: the second replaces everything the first left.
  const auto other = dir.Write("d2", "ev\n");
  const auto otherRef = dir.Write("r2", "ev\n");
  EXPECT_EQ(tool.Process(other, otherRef, dir.File("out")), ProcessOutcome::Written);
  EXPECT_EQ(tool.statData.size(), 1u);
  EXPECT_EQ(tool.TotalWords(), 1);
  EXPECT_EQ(tool.replacedCount, 0);
}

TEST(Process, SizeMismatchWritesNothingAndResets) {
  test::ScratchDir dir;
  TUniMatch tool;
  tool.ProcessSentence("ev", "ev");
  bool suspended = false;
  tool.onSuspendViews = [&] { suspended = true; };
  const auto decoded = dir.Write("d", "a\nb\nc\n");
  const auto reference = dir.Write("r", "a\nb\nc\nd\n");
  EXPECT_EQ(tool.Process(decoded, reference, dir.File("out")), ProcessOutcome::SizeMismatch);
  EXPECT_FALSE(IsExistingFile(dir.File("out")));
  EXPECT_TRUE(suspended);
  EXPECT_TRUE(tool.statData.empty());
  EXPECT_EQ(tool.TotalWords(), 0);
  EXPECT_EQ(tool.currentSentenceNo, 1);
}

TEST(Process, FileFailures) {
  test::ScratchDir dir;
  TUniMatch tool;
  tool.ProcessSentence("ev", "ev");
  const auto lines = dir.Write("d", "ev+lAr\n");
  // A missing input changes nothing.
  EXPECT_THROW(tool.Process(dir.File("missing"), lines, dir.File("out")), FileError);
  EXPECT_EQ(tool.fullMatchCount, 1);
  // A failed write keeps the statistics of the run and leaves no file.
  const std::string out = dir.File("no-such-folder/out.txt");
  try {
    tool.Process(lines, lines, out);
    FAIL() << "write into a missing folder succeeded";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("out.txt"), std::string::npos) << error.what();
  }
  EXPECT_EQ(tool.fullMatchCount, 1);
  EXPECT_EQ(tool.statData.size(), 1u);
  EXPECT_EQ(tool.statData[0].decodedOriginal, "ev+lAr");
}

TEST(FormatStatistics, TwoHundredWords) {
  TUniMatch tool;
  tool.fullMatchCount = 120;
  tool.replacedCount = 50;
  tool.unreplacedCount = 20;
  tool.noRootMatchCount = 10;
  tool.histogram = {30 * 1 + 15 * 2 + 5 * 3, 30, 15, 5, 0, 0, 0, 0, 0, 0, 0};
  const TStatTexts texts = FormatStatistics(tool, NumberSeparators());
  EXPECT_EQ(texts.totalWords, "200");
  EXPECT_EQ(texts.fullMatchPercent, "%60.0");
  EXPECT_EQ(texts.replacedPercent, "%25.0");
  EXPECT_EQ(texts.unreplacedPercent, "%10.0");
  EXPECT_EQ(texts.noRootMatchPercent, "%5.0");
  EXPECT_EQ(texts.avgDist, "1.500");
  EXPECT_EQ(texts.histo[1], "30 (%15.0)");
  EXPECT_EQ(texts.histo[2], "15 (%7.5)");
  EXPECT_EQ(texts.histo[3], "5 (%2.5)");
  for (size_t d = 4; d <= 10; ++d) EXPECT_EQ(texts.histo[d], "0 (%0.0)");
}

TEST(FormatStatistics, NothingReplacedAndNoWords) {
  TUniMatch tool;
  tool.fullMatchCount = 3;
  TStatTexts texts = FormatStatistics(tool, NumberSeparators());
  EXPECT_EQ(texts.avgDist, "0");
  EXPECT_EQ(texts.fullMatchPercent, "%100.0");
  for (size_t d = 1; d <= 10; ++d) EXPECT_EQ(texts.histo[d], "0 (%0.0)");
  tool.fullMatchCount = 0;
  texts = FormatStatistics(tool, NumberSeparators{",", "."});
  EXPECT_EQ(texts.totalWords, "0");
  EXPECT_EQ(texts.fullMatchPercent, "%0,0");
  EXPECT_EQ(texts.histo[1], "0 (%0,0)");
}

TEST(StatDataText, CaptionsEmptyLineAndRows) {
  TUniMatch tool;
  tool.thresholdValue = 3;
  tool.ProcessSentence("ev+lAr okul", "ev+dA");
  EXPECT_EQ(StatDataText(tool.statData),
            "Sentence\tStatus\tDecoded (Original)\tReplaced By (Reference Corresponding)\tDistance\t"
            "Above Threshold Match\r\n\r\n"
            "1\tReplaced Match\tev+lAr\tev+dA\t2\t\r\n"
            "1\tNo Root Match\tokul\t\t\t\r\n");
}

}  // namespace
}  // namespace kestar
