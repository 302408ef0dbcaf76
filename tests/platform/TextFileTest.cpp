#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "TestUtil.h"

namespace kestar {
namespace {

namespace fs = std::filesystem;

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

TEST(ReadTextLines, AByteOrderMarkAtTheStartIsNotText) {
  using L = std::vector<std::string>;
  test::ScratchDir dir;
  const std::string bom(kUtf8ByteOrderMark);
  EXPECT_EQ(ReadTextLines(dir.Write("a.txt", bom + "word x\r\n" + bom + "y\n")), (L{"word x", bom + "y"}));
  EXPECT_EQ(ReadTextLines(dir.Write("b.txt", bom)), (L{}));
  EXPECT_EQ(ReadTextFile(dir.Write("c.txt", bom + bom + "z")), bom + "z");  // only the first one
  EXPECT_EQ(ReadFileBytes(dir.File("c.txt")), bom + bom + "z");             // raw bytes keep it
}

// Bytes larger than a pipe's buffer, fed by a thread into a pipe.
class PipeFeed {
 public:
  explicit PipeFeed(std::string bytes) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    readEnd_ = ends[0];
    writer_ = std::thread([bytes = std::move(bytes), fd = ends[1]] {
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(4096, bytes.size() - done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::close(fd);
    });
  }
  ~PipeFeed() {
    writer_.join();
    ::close(readEnd_);
  }
  int readEnd() const { return readEnd_; }

 private:
  int readEnd_ = -1;
  std::thread writer_;
};

std::string Sample() {
  std::string text(kUtf8ByteOrderMark);
  for (int i = 0; i < 30000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(ReadTextLines, APipeIsReadToItsEnd) {
  PipeFeed feed(Sample());
  const std::vector<std::string> lines = ReadTextLines("/dev/fd/" + std::to_string(feed.readEnd()));
  ASSERT_EQ(lines.size(), 30000u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 29999");
}

TEST(ReadTextLines, DashIsStandardInput) {
  PipeFeed feed(Sample());
  const int savedInput = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(feed.readEnd(), STDIN_FILENO), STDIN_FILENO);
  const std::vector<std::string> lines = ReadTextLines("-");
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  ASSERT_EQ(lines.size(), 30000u);
  EXPECT_EQ(lines.front(), "line 0");
}

int EntriesIn(const fs::path& dir) {
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
  return entries;
}

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporary) {
  test::ScratchDir dir;
  const std::string file = dir.Write("out.txt", "old contents");
  WriteFileAtomically(file, JoinLines({"a", "b"}));
  EXPECT_EQ(test::ReadAll(file), "a\r\nb\r\n");
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  EXPECT_THROW(WriteFileAtomically(dir.File("no/such/folder/x.txt"), "x"), FileError);
  EXPECT_THROW(WriteFileAtomically(dir.path().string(), "x"), FileError);
  WriteFileAtomically(file, [](std::ostream& out) { out << std::string(200000, 'x'); });
  EXPECT_EQ(test::ReadAll(file), std::string(200000, 'x'));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(WriteFileAtomically, WritesThroughASymbolicLinkToItsTarget) {
  test::ScratchDir dir;
  const std::string target = dir.Write("target.txt", "old");
  fs::create_symlink("target.txt", dir.File("link"));       // relative
  fs::create_symlink(dir.File("link"), dir.File("link2"));  // a chain, absolute
  WriteFileAtomically(dir.File("link2"), "new");
  EXPECT_TRUE(fs::is_symlink(dir.File("link")));
  EXPECT_TRUE(fs::is_symlink(dir.File("link2")));
  EXPECT_EQ(test::ReadAll(target), "new");
  // A dangling link names the file to create.
  fs::create_symlink("created.txt", dir.File("dangling"));
  WriteFileAtomically(dir.File("dangling"), "made");
  EXPECT_TRUE(fs::is_symlink(dir.File("dangling")));
  EXPECT_EQ(test::ReadAll(dir.File("created.txt")), "made");
  EXPECT_EQ(EntriesIn(dir.path()), 5);
}

TEST(WriteFileAtomically, KeepsTheModeOfAnExistingFileAndTheUmaskOfANewOne) {
  test::ScratchDir dir;
  const std::string secret = dir.Write("secret.txt", "old");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  WriteFileAtomically(secret, "new");
  EXPECT_EQ(ModeOf(secret), 0600u);
  const mode_t saved = ::umask(027);
  WriteFileAtomically(dir.File("new.txt"), "x");
  ::umask(saved);
  EXPECT_EQ(ModeOf(dir.File("new.txt")), 0640u);
}

TEST(WriteFileAtomically, KeepsAHardLink) {
  test::ScratchDir dir;
  const std::string file = dir.Write("a.txt", "old contents, longer");
  fs::create_hard_link(file, dir.File("b.txt"));
  WriteFileAtomically(file, "new");
  EXPECT_EQ(test::ReadAll(dir.File("b.txt")), "new");
  EXPECT_EQ(fs::hard_link_count(file), 2u);
  EXPECT_TRUE(SameFile(file, dir.File("b.txt")));
}

TEST(WriteFileAtomically, WritesAFifoDirectly) {
  test::ScratchDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  WriteFileAtomically(fifo, "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

// Character devices of our own (the null and the full device), so that a
// fault never replaces the system's.
TEST(WriteFileAtomically, WritesADeviceDirectlyAndReportsItsErrors) {
  test::ScratchDir dir;
  const std::string null = dir.File("null");
  const std::string full = dir.File("full");
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot create device nodes here";
  }
  WriteFileAtomically(null, "discarded");
  EXPECT_TRUE(fs::is_character_file(null));
  try {
    WriteFileAtomically(full, std::string(100000, 'x'));
    ADD_FAILURE() << "a full device took the bytes";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(full), std::string::npos) << e.what();
  }
  EXPECT_THROW(WriteFileAtomically(full, [](std::ostream& out) { out << "x"; }), FileError);
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_EQ(EntriesIn(dir.path()), 2);
}

TEST(StagedFile, ReachesThePathOnlyOnCommit) {
  test::ScratchDir dir;
  const std::string a = dir.Write("a.txt", "old a");
  {
    StagedFile staged(a);
    EXPECT_TRUE(staged.staged());
    staged.Write("new a");
    staged.Finish();
    EXPECT_EQ(test::ReadAll(a), "old a");
  }  // dropped without Commit
  EXPECT_EQ(test::ReadAll(a), "old a");
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  StagedFile staged(a);
  staged.stream() << "new " << 'a';
  staged.Commit();
  EXPECT_EQ(test::ReadAll(a), "new a");
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(SameFile, ComparesFilesNotNames) {
  test::ScratchDir dir;
  const std::string a = dir.Write("a.txt", "x");
  const std::string b = dir.Write("b.txt", "x");
  fs::create_symlink(a, dir.File("link"));
  EXPECT_TRUE(SameFile(a, dir.File("link")));
  EXPECT_TRUE(SameFile(a, dir.path().string() + "/./a.txt"));
  EXPECT_FALSE(SameFile(a, b));
  EXPECT_FALSE(SameFile(a, dir.File("missing")));
  const int savedInput = ::dup(STDIN_FILENO);
  const int fd = ::open(b.c_str(), O_RDONLY);
  ::dup2(fd, STDIN_FILENO);
  EXPECT_TRUE(SameFile("-", b));
  ::dup2(savedInput, STDIN_FILENO);
  ::close(fd);
  ::close(savedInput);
}

}  // namespace
}  // namespace kestar
