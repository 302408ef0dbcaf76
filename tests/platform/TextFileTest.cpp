#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include "TestUtil.h"

namespace kestar {
namespace {

TEST(SplitLines, EachLineEndEndsALine) {
  using L = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\nb\r\nc\rd"), (L{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n"), (L{"a"}));
  EXPECT_EQ(SplitLines("a\r\n\r\n"), (L{"a", ""}));
  EXPECT_EQ(SplitLines("\n\n"), (L{"", ""}));
  EXPECT_EQ(SplitLines(""), (L{}));
  EXPECT_EQ(SplitLines("\r\r\n"), (L{"", ""}));
  EXPECT_EQ(SplitLines(std::string("a\0b\n", 4)), (L{std::string("a\0b", 3)}));
}

TEST(ReadTextLines, FailuresNameTheFile) {
  test::ScratchDir dir;
  EXPECT_THROW(
      try { ReadTextLines(dir.File("missing.txt")); } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
        throw;
      },
      FileError);
  EXPECT_THROW(
      try { ReadTextLines(dir.path().string()); } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("directory"), std::string::npos);
        throw;
      },
      FileError);
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporary) {
  test::ScratchDir dir;
  const std::string file = dir.Write("out.txt", "old contents");
  WriteFileAtomically(file, JoinLines({"a", "b"}));
  EXPECT_EQ(test::ReadAll(file), "a\r\nb\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_THROW(WriteFileAtomically(dir.File("no/such/folder/x.txt"), "x"), FileError);
}

}  // namespace
}  // namespace kestar
