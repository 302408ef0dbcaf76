// The scorer's token scan: the same tokens as TokenizeViews, each with the
// hash HashBytes gives its text, whatever the token's length and wherever
// the line ends (the scan reads whole words only inside the line).
#include <gtest/gtest.h>

#include <random>

#include "core/NLPLib.h"
#include "core/NgramIds.h"

namespace kestar {
namespace {

TEST(ForEachHashedToken, SplitsAsTokenizeViewsAndHashesAsHashBytes) {
  std::mt19937 random(20261222u);
  const std::string alphabet = "ab+\x01\x7f\xc4\x9f  \t\t.";
  for (int line = 0; line < 2000; ++line) {
    const size_t length = random() % 60;
    // The line sits in a buffer of exactly its size, so a read beyond it is
    // caught by the address sanitizer.
    auto buffer = std::make_unique<char[]>(length);
    for (size_t k = 0; k < length; ++k) buffer[k] = alphabet[random() % alphabet.size()];
    const std::string_view text(buffer.get(), length);
    std::vector<std::string_view> expected;
    int punctuation = 0;
    int words = 0;
    TokenizeViews(text, expected, false, punctuation, words);
    std::vector<std::string_view> scanned;
    ForEachHashedToken(text, [&](std::string_view token, uint64_t hash) {
      scanned.push_back(token);
      EXPECT_EQ(hash, HashBytes(token)) << '"' << token << '"';
    });
    EXPECT_EQ(scanned, expected) << '"' << text << '"';
  }
}

TEST(HashBytes, TellsApartTextsThatDifferOnlyInLengthOrLastByte) {
  const std::string_view texts[] = {
      std::string_view(""), std::string_view("\0", 1),         std::string_view("a"), std::string_view("a\0", 2),
      "abcdefgh",           std::string_view("abcdefgh\0", 9), "abcdefghi",           "abcdefghj"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    for (size_t j = i + 1; j < std::size(texts); ++j)
      EXPECT_NE(HashBytes(texts[i]), HashBytes(texts[j])) << i << ' ' << j;
  }
}

}  // namespace
}  // namespace kestar
