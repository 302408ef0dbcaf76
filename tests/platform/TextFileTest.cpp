#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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

// Lines found in pieces on several threads are LinesOf's, wherever the
// pieces end: every piece size from one byte, so that a piece boundary falls
// on each byte, between the CR and LF of a CR LF included.
TEST(LinesOf, InPiecesOnThreadsTheLinesAreThoseOfOneScan) {
  std::string mixed;
  for (int i = 0; i < 40; ++i) mixed += std::string(static_cast<size_t>(i % 7), 'a' + i % 26) + "\r\n\n\r\r\n"[i % 5];
  const std::string inputs[] = {"",
                                "one line, no line end",
                                "a\nb\n",
                                "a\r\nb\r\n\r\n",
                                "a\rb\r\rc",
                                "\n\n\n",
                                "\r\r\r\n",
                                "x\r",
                                "\r\n",
                                std::string(kUtf8ByteOrderMark) + "bom\r\nline\n\nlast",
                                "empty lines\n\n\r\n\r\rend\n",
                                mixed,
                                mixed + "tail without end"};
  for (const std::string& input : inputs) {
    const std::string_view text = WithoutByteOrderMark(input);
    const std::vector<std::string_view> serial = LinesOf(text);
    for (const int threads : {2, 3, 8, 0}) {
      for (size_t piece = 1; piece <= text.size() + 1; ++piece) {
        const std::vector<std::string_view> lines = LinesOf(text, threads, piece);
        ASSERT_EQ(lines, serial) << "input \"" << input << "\", " << threads << " threads, pieces of " << piece;
        for (size_t i = 0; i < lines.size(); ++i)
          ASSERT_EQ(lines[i].data(), serial[i].data()) << "views into the bytes";
      }
    }
  }
  // Pieces of the default size on a file of many lines.
  std::string large;
  for (int i = 0; i < 200000; ++i)
    large += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  EXPECT_EQ(LinesOf(large, 8), LinesOf(large));
  EXPECT_EQ(LinesOf(large, 8).size(), 200000u);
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

// A test's fault: fails the step `faultStep` of files whose path ends in
// `faultPath` once `faultSkips` such steps have passed.
std::atomic<FileStep> faultStep{FileStep::kWrite};
std::atomic<int> faultSkips{0};
const char* faultPath = "";

int Fault(FileStep step, const std::string& path) {
  if (step != faultStep || !path.ends_with(faultPath)) return 0;
  return faultSkips.fetch_sub(1) <= 0 ? ENOSPC : 0;
}

class FaultHook {
 public:
  FaultHook(FileStep step, int skips, const char* path) {
    faultStep = step;
    faultSkips = skips;
    faultPath = path;
    SetFileFaultHookForTesting(Fault);
  }
  ~FaultHook() { SetFileFaultHookForTesting(nullptr); }
};

// A backup made with hard links keeps what it backed up: the written path
// gets a new file with the old mode, the other link keeps the old one, and a
// write that fails half-way, or at its rename, leaves both as they were.
TEST(WriteFileAtomically, AHardLinkKeepsTheOldContents) {
  enum class Outcome { kWritten, kFailsHalfWay, kFailsAtRename };
  for (const Outcome outcome : {Outcome::kWritten, Outcome::kFailsHalfWay, Outcome::kFailsAtRename}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    test::ScratchDir dir;
    const std::string old = "old contents\n" + std::string(300000, 'o');
    const std::string file = dir.Write("a.txt", old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_hard_link(file, dir.File("backup.txt"));
    const std::string written(400000, 'n');
    const auto write = [&] {
      // In pieces, so that a failure comes after some bytes reached the file.
      WriteFileAtomically(file, [&](std::ostream& out) {
        for (size_t at = 0; at < written.size(); at += 1000) out << written.substr(at, 1000);
      });
    };
    if (outcome == Outcome::kWritten) {
      write();
      EXPECT_EQ(test::ReadAll(file), written);
      EXPECT_EQ(fs::hard_link_count(file), 1u);
      EXPECT_EQ(ModeOf(file), 0600u);
    } else {
      const bool halfWay = outcome == Outcome::kFailsHalfWay;
      const FaultHook fault(halfWay ? FileStep::kWrite : FileStep::kRename, halfWay ? 2 : 0, "/a.txt");
      EXPECT_THROW(write(), FileError);
      EXPECT_EQ(test::ReadAll(file), old);
      EXPECT_EQ(fs::hard_link_count(file), 2u);
    }
    EXPECT_EQ(test::ReadAll(dir.File("backup.txt")), old);
    EXPECT_EQ(EntriesIn(dir.path()), 2);
  }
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

// The system's null device, checked to be written in place before anything
// could rename over it.
TEST(StagedFile, WritesTheNullDeviceInPlace) {
  test::ScratchDir dir;
  fs::create_symlink("/dev/null", dir.File("null"));
  for (const std::string& path : {std::string("/dev/null"), dir.File("null")}) {
    StagedFile file(path);
    ASSERT_FALSE(file.staged()) << path;
    file.Write("discarded");
    file.Commit();
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink(dir.File("null")));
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

// A process id that was in use and is no more.
pid_t DeadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::vector<std::string> StagedFilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A staged file is named after the target, the process and random digits,
// cut to the file system's limit where a long name needs it (whole UTF-8
// characters), and never reported as the user's name being too long.
TEST(StagedFile, NamesFitTheFileSystemAndAreNotPredictable) {
  std::string accented;
  for (int i = 0; i < 125; ++i) accented += "\xC4\x9F";  // 250 bytes of "ğ"
  for (const std::string& name : {std::string("a.txt"), std::string(250, 'n'), accented}) {
    SCOPED_TRACE(name.size());
    test::ScratchDir dir;
    const std::string file = dir.Write(name, "old");
    {
      StagedFile first(file);
      StagedFile second(file);
      const std::string staged = fs::path(first.stagedPath()).filename().string();
      EXPECT_EQ(fs::path(first.stagedPath()).parent_path(), dir.path());
      EXPECT_LE(staged.size(), 255u);
      const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-";
      const size_t mark = staged.rfind(suffix);
      ASSERT_NE(mark, std::string::npos) << staged;
      EXPECT_EQ(staged.substr(0, mark), name.substr(0, mark));
      EXPECT_EQ(mark % (name == accented ? 2 : 1), 0u);
      EXPECT_EQ(staged.size() - mark - suffix.size(), 12u);
      EXPECT_NE(first.stagedPath(), second.stagedPath());
      first.Write("first");
      first.Commit();
    }
    EXPECT_EQ(test::ReadAll(file), "first");
    // A staged file of a process that is gone, its name cut alike, is removed by the next write.
    const std::string suffix = ".tmp" + std::to_string(DeadProcess()) + "-0123456789ab";
    size_t keep = std::min(name.size(), 255 - suffix.size());
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    dir.Write(name.substr(0, keep) + suffix, "left behind");
    ASSERT_EQ(EntriesIn(dir.path()), 2);
    WriteFileAtomically(file, "second");
    EXPECT_EQ(test::ReadAll(file), "second");
    EXPECT_EQ(EntriesIn(dir.path()), 1);
  }
}

// What a write of a.txt removes beside it: staged files of a.txt whose
// process is gone, never a live process's, another file's, or a name of
// another shape.
TEST(StagedFile, RemovesStaleStagedFilesOfADeadProcess) {
  const std::string dead = std::to_string(DeadProcess());
  const std::string live = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"a.txt.tmp" + dead + "-0", true},  // an earlier version's counter
      {"a.txt.tmp" + dead + "-0123456789ab", true},
      {"a.txt.tmp" + live + "-0123456789ab", false},
      {"b.txt.tmp" + dead + "-0123456789ab", false},
      {"a.txt.tmp" + dead + "-notdigits", false},
      {"a.txt.tmp" + dead, false},
      {"a.txt.tmpx" + dead + "-0", false},
  };
  test::ScratchDir dir;
  const std::string file = dir.Write("a.txt", "old");
  for (const auto& c : cases) dir.Write(c.name, "left behind");
  WriteFileAtomically(file, "new");
  for (const auto& c : cases) EXPECT_NE(fs::exists(dir.File(c.name)), c.removed) << c.name;
  EXPECT_EQ(test::ReadAll(file), "new");
}

// Waits for a child's end; true when a signal ended it.
bool EndedBy(pid_t child, int signal) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// A process stopped half-way through a large staged write: SIGINT and
// SIGTERM remove its staged file and end it as the signal does; after a
// kill, which no handler sees, the next write of the file removes it. The
// target keeps its old contents throughout.
TEST(StagedFile, AnInterruptedWriteLeavesNoStagedFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    test::ScratchDir dir;
    const std::string file = dir.Write("log.xml", "old log");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      std::signal(SIGINT, SIG_DFL);  // as a program started from a shell has them
      std::signal(SIGTERM, SIG_DFL);
      try {
        StagedFile staged(file);
        staged.Write(std::string(1 << 20, 'x'));
        if (::write(ready[1], "r", 1) != 1) ::_exit(3);
        while (true) ::pause();
      } catch (...) {
        ::_exit(4);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!started) {
      EndedBy(child, 0);
      FAIL() << "the child could not start its write";
    }
    EXPECT_EQ(StagedFilesIn(dir.path()).size(), 1u);
    const bool sent = ::kill(child, signal) == 0;
    if (!sent) ::kill(child, SIGKILL);  // never leave the child behind
    EXPECT_TRUE(sent && EndedBy(child, signal));
    EXPECT_EQ(test::ReadAll(file), "old log");
    if (signal == SIGKILL) {
      EXPECT_EQ(StagedFilesIn(dir.path()).size(), 1u);
      WriteFileAtomically(file, "new log");
      EXPECT_EQ(test::ReadAll(file), "new log");
    }
    EXPECT_EQ(StagedFilesIn(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(EntriesIn(dir.path()), 1);
  }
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
