#include "core/Ter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Tokenizers.h"

namespace kestar {
namespace {

TerOptions Options(bool normalized, bool noPunct, bool asian, bool caseSensitive) {
  return TerOptions{normalized, noPunct, asian, caseSensitive};
}

struct NormalizeCase {
  std::string line;
  TerOptions options;
  std::string tokens;
};

TEST(TerNormalize, EachOptionAsTheToolReadsText) {
  const std::vector<NormalizeCase> cases = {
      {"  Hello \t World\xC2\xA0 ", {}, "hello world"},
      {"Hello World", Options(false, false, false, true), "Hello World"},
      {"", {}, ""},
      {"It's 3.5, OK.", Options(true, false, false, false), "it 's 3.5 , ok ."},
      {"a&amp;b &quot;c&quot; &lt;d&gt;", Options(true, false, false, false), "a & b \" c \" < d >"},
      {"1-2 a-b x/y", Options(true, false, false, false), "1 - 2 a-b x / y"},
      {"a.b 1,5 2.x", Options(true, false, false, false), "a . b 1,5 2 . x"},
      {"Hello, (world)! a.b", Options(false, true, false, false), "hello world ab"},
      {"It's (3.5).", Options(true, true, false, false), "it 's 35"},
      {"\xE4\xB8\xAD\xE6\x96\x87"
       "abc",
       Options(false, false, true, false),
       "\xE4\xB8\xAD\xE6\x96\x87"
       "abc"},
      {"\xE4\xB8\xAD\xE6\x96\x87"
       "abc",
       Options(true, false, true, false), "\xE4\xB8\xAD \xE6\x96\x87 abc"},
      {"a\xE3\x80\x82"
       "b.",
       Options(false, true, true, false), "ab"},
      {"a\xE3\x80\x82"
       "b.",
       Options(false, true, false, false),
       "a\xE3\x80\x82"
       "b"},
  };
  for (const NormalizeCase& c : cases) EXPECT_EQ(TerNormalize(c.line, c.options), c.tokens) << c.line;
  EXPECT_THROW(TerNormalize("a\xFF", {}), InvalidUtf8Error);
  EXPECT_EQ(TerNormalize("A\xFF", Options(false, false, false, true)), "A\xFF");
}

struct EditsCase {
  std::string hypothesis;
  std::vector<std::string> references;
  int64_t edits;
  double referenceLength;
};

TEST(TerSentenceStats, FewestEditsOverReferencesAndTheirMeanLength) {
  const std::vector<EditsCase> cases = {
      {"a b c d", {"a b c d"}, 0, 4},
      {"d a b c", {"a b c d"}, 1, 4},  // one shift, not a deletion and an insertion
      {"b a", {"a b"}, 1, 2},
      {"a x c", {"a b c"}, 1, 3},  // a substitution
      {"a b", {"a b c d"}, 2, 4},  // insertions
      {"", {"a b"}, 2, 2},
      {"a b", {""}, 2, 0},  // an empty reference: one edit per word
      {"", {""}, 0, 0},
      {"a b c", {"a b c d", "x"}, 1, 2.5},  // the closer reference, the mean length
      {"A B", {"a b"}, 0, 2},
      {"c d e f a b", {"a b c d e f"}, 1, 6},  // the longer span moves
  };
  for (const EditsCase& c : cases) {
    const TerStats stats = TerSentenceStats(c.hypothesis, c.references, TerOptions{});
    EXPECT_EQ(stats.edits, c.edits) << c.hypothesis;
    EXPECT_EQ(stats.referenceLength, c.referenceLength) << c.hypothesis;
  }
  EXPECT_EQ(TerSentenceStats("a", std::vector<std::string>{}, TerOptions{}), TerStats{});
}

TEST(TerScore, EditsOverLengthWithEmptyReferences) {
  EXPECT_EQ(TerScore(TerStats{3, 4}), 0.75);
  EXPECT_EQ(TerScore(TerStats{5, 4}), 1.25);
  EXPECT_EQ(TerScore(TerStats{1, 0}), 1);
  EXPECT_EQ(TerScore(TerStats{0, 0}), 0);
  TerStats sum{3, 4};
  sum += TerStats{1, 2.5};
  EXPECT_EQ(sum, (TerStats{4, 6.5}));
}

// Long sentences stay within the beam and the shift limits: a block of five
// words moved 26 places is one shift, moved 395 places it is too far for a
// shift (five deletions and five insertions); a reversed sentence is scored.
TEST(TerEdits, ShiftDistanceLimitOnLongSentences) {
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) words.push_back("w" + std::to_string(i));
  const std::vector<std::string_view> reference(words.begin(), words.end());
  const auto moved = [&](size_t from, size_t to) {
    std::vector<std::string_view> hypothesis(reference);
    std::rotate(hypothesis.begin() + static_cast<std::ptrdiff_t>(from),
                hypothesis.begin() + static_cast<std::ptrdiff_t>(from + 5),
                hypothesis.begin() + static_cast<std::ptrdiff_t>(to));
    return hypothesis;
  };
  EXPECT_EQ(TerEdits(moved(100, 131), reference), 1);
  EXPECT_EQ(TerEdits(moved(0, 400), reference), 10);
  const std::vector<std::string_view> reversed(reference.rbegin(), reference.rend());
  const int64_t edits = TerEdits(reversed, reference);
  EXPECT_GT(edits, 0);
  EXPECT_LE(edits, 400);
}

}  // namespace
}  // namespace kestar
