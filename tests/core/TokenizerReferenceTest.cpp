// The one-pass tokenisers against the reference (the patterns, pass after
// pass): the same bytes, or the same error, on every input tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ReferenceTokenizer.h"
#include "core/Tokenizers.h"

namespace kestar {
namespace {

namespace fs = std::filesystem;

constexpr InputTokenizer kKinds[] = {InputTokenizer::kNone, InputTokenizer::k13a, InputTokenizer::kIntl,
                                     InputTokenizer::kChar};

// The reference's result, or "error at N" for invalid UTF-8.
std::string Expected(reference::ReferenceTokenizer& tokenizer, std::string_view line) {
  try {
    return tokenizer.Apply(line);
  } catch (const InvalidUtf8Error& error) {
    return "error at " + std::to_string(error.offset());
  }
}

std::string Actual(LineTokenizer& tokenizer, std::string_view line) {
  try {
    std::string out = "kept";  // Append keeps what is there, also on an error
    tokenizer.Append(line, out);
    EXPECT_EQ(out.substr(0, 4), "kept");
    return out.substr(4);
  } catch (const InvalidUtf8Error& error) {
    return "error at " + std::to_string(error.offset());
  }
}

// Every line through every tokeniser, with and without lower case (or
// through those of `only`); at most a few differences are reported.
void ExpectSameAsReference(const std::vector<std::string>& lines, const std::string& what,
                           const std::vector<std::pair<InputTokenizer, bool>>& only = {}) {
  for (const InputTokenizer kind : kKinds) {
    for (const bool lowercase : {false, true}) {
      if (!only.empty() && std::find(only.begin(), only.end(), std::pair(kind, lowercase)) == only.end()) continue;
      reference::ReferenceTokenizer expected(kind, lowercase);
      LineTokenizer actual(kind, lowercase);
      int differences = 0;
      for (size_t i = 0; i < lines.size() && differences < 5; ++i) {
        const std::string want = Expected(expected, lines[i]);
        const std::string got = Actual(actual, lines[i]);
        if (want != got) {
          ++differences;
          ADD_FAILURE() << what << " line " << i + 1 << ", " << TokenizerName(kind) << (lowercase ? " lower" : "")
                        << ":\n  line      \"" << lines[i] << "\"\n  reference \"" << want << "\"\n  one pass  \""
                        << got << "\"";
        }
      }
    }
  }
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Pieces random lines are made of: every ASCII character, what 13a
// replaces, every Unicode blank, punctuation, symbols and numbers of other
// scripts, capitals that lower-case specially, combining marks, characters
// newer than some Unicode tables, and bytes that are not UTF-8.
std::vector<std::string> Pieces() {
  std::vector<std::string> pieces;
  for (int c = 0; c < 128; ++c) pieces.push_back(std::string(1, static_cast<char>(c)));
  for (const char* s : {"a",     "b",   "Z",  "1",      "9",     ".",    ",",    "-",          " ", "  ", "<skipped>",
                        "<skip", "-\n", "\n", "&quot;", "&amp;", "&lt;", "&gt;", "&amp;quot;", "&", "..", "..."})
    pieces.push_back(s);
  for (const char32_t c : {0x85,    0xA0,   0x1680,   0x2000,  0x2005,  0x200A, 0x2028,  0x2029, 0x202F, 0x205F,
                           0x3000,  0x200B, 0x180E,  // blanks
                           0xAB,    0xBB,   0x2014,   0x2026,  0x3001,  0xBF,   0xA1,    0x55D,  0x2E5D, 0x11F43,  // P
                           0x20AC,  0xB1,   0xA9,     0x2192,  0x1F600, 0x2E50, 0x1FA75,                           // S
                           0x663,   0xBD,   0x216B,   0x1D2C0, 0x11F50, 0xFF11,                                    // N
                           0xC4,    0xE4,   0xD6,     0x130,   0x1E9E,  0x3A3,  0x391,   0x3C3,  0x301,  0x308,
                           0x10400, 0x4E2D, 0x10FFFF, 0xFB01})
    pieces.push_back(Utf8(c));
  for (const char* s : {"\xFF", "\x80", "\xC3", "\xE2\x82", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC2",
                        "\xE2\x80", "\xE3\x80"})
    pieces.push_back(s);
  return pieces;
}

std::vector<std::string> RandomLines(size_t count, unsigned seed, int maxPieces, bool validOnly = false) {
  std::vector<std::string> pieces = Pieces();
  if (validOnly) {
    std::erase_if(pieces, [](const std::string& piece) { return FindInvalidUtf8(piece) != std::string_view::npos; });
  }
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, maxPieces);
  std::vector<std::string> lines(count);
  for (std::string& line : lines) {
    for (int n = length(random); n > 0; --n) line += pieces[piece(random)];
  }
  return lines;
}

TEST(TokenizerReference, RandomLines) { ExpectSameAsReference(RandomLines(4000, 20261225, 24), "random"); }

// Random lines valid as UTF-8 (so that intl and lower case do not stop at
// the first bad byte).
TEST(TokenizerReference, RandomValidLines) { ExpectSameAsReference(RandomLines(4000, 7, 24, true), "random valid"); }

// Every line of up to five characters over the characters the 13a and intl
// rules look at.
TEST(TokenizerReference, EveryShortLine) {
  const std::vector<std::string> alphabet{"a", "1", ".", ",", "-", "(", " ", "\xC2\xAB", "\xD9\xA3"};
  std::vector<std::string> lines{""};
  for (size_t begin = 0, length = 1; length <= 5; ++length) {
    const size_t end = lines.size();
    for (size_t i = begin; i < end; ++i) {
      for (const std::string& c : alphabet) lines.push_back(lines[i] + c);
    }
    begin = end;
  }
  ExpectSameAsReference(lines, "short");
}

// Every code point in the context "a" c ".1 ", which tells all five classes
// apart: a number stays "ac.1", a letter gives "ac . 1", a symbol
// "a c . 1", punctuation "a c .1", a blank "a . 1".
TEST(TokenizerReference, EveryCodePoint) {
  std::vector<std::string> lines;
  std::string line;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    line += "a" + Utf8(c) + ".1 ";
    if (line.size() > 4000) lines.push_back(std::exchange(line, {}));
  }
  lines.push_back(line);
  // The classes of intl, lower case, the blanks of 13a and the characters of char.
  ExpectSameAsReference(lines, "code points",
                        {{InputTokenizer::kIntl, false},
                         {InputTokenizer::kNone, true},
                         {InputTokenizer::k13a, false},
                         {InputTokenizer::kChar, false}});
}

std::vector<std::string> FileLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TokenizerReference, ExampleFiles) {
  const fs::path examples = fs::path(KESTAR_SOURCE_DIR) / "examples";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(examples)) {
    if (!entry.is_regular_file() || entry.file_size() > 4'000'000) continue;
    ExpectSameAsReference(FileLines(entry.path()), entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(TokenizerReference, SharedWmt17Files) {
  const fs::path folder = fs::path(KESTAR_SHARED_DATA) / "wmt17-enfi";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) ExpectSameAsReference(FileLines(entry.path()), entry.path().string());
  }
}

// TokenizeLines gives the lines of LineTokenizer for every number of
// threads, and names the first bad line.
TEST(TokenizeLines, SameLinesForEveryThreadCount) {
  const std::vector<std::string> owned = RandomLines(8000, 11, 100, true);
  const std::vector<std::string_view> lines(owned.begin(), owned.end());
  size_t bytes = 0;
  for (const std::string_view line : lines) bytes += line.size();
  ASSERT_GT(bytes, 600'000u) << "several blocks";
  for (const InputTokenizer kind : kKinds) {
    LineTokenizer serial(kind, true);
    for (const int threads : {1, 3, 0}) {
      std::vector<std::string> storage;
      std::vector<std::string_view> tokenized;
      TokenizeLines(lines, kind, true, threads, storage, tokenized);
      ASSERT_EQ(tokenized.size(), lines.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(tokenized[i], serial.Apply(lines[i]))
            << TokenizerName(kind) << " threads " << threads << " line " << i;
      }
    }
  }
  std::vector<std::string_view> withBad = lines;
  withBad[5000] = "ok \xC3(";
  withBad[7000] = "\xFF";
  for (const int threads : {1, 4}) {
    std::vector<std::string> storage;
    std::vector<std::string_view> tokenized;
    try {
      TokenizeLines(withBad, InputTokenizer::kIntl, false, threads, storage, tokenized);
      ADD_FAILURE() << "no error";
    } catch (const InvalidUtf8Error& error) {
      EXPECT_EQ(error.line(), 5000u);
      EXPECT_EQ(error.offset(), 3u);
    }
  }
  std::vector<std::string> storage;
  std::vector<std::string_view> tokenized{"stale"};
  TokenizeLines({}, InputTokenizer::k13a, false, 0, storage, tokenized);
  EXPECT_TRUE(tokenized.empty());
}

}  // namespace
}  // namespace kestar
