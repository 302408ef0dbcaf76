// Reading and writing text files as bytes.
//
// Reading: a file is read to its end, not by its size, so pipes, `<(cmd)`
// and /dev/stdin read whole; the path "-" is standard input. A UTF-8 byte
// order mark at the start of a text file is not text: ReadTextFile and
// ReadTextLines drop it. A line ends at CR, LF or CR LF; a line end at the
// very end of the file starts no further line.
//
// Writing never replaces what a path is. The final target of a symbolic link
// is written, never the link. A regular file, whatever its number of hard
// links, is written to a staged file beside it that takes the old file's mode
// (a new file gets the default mode the umask leaves) and is then renamed over
// it, so a failed or interrupted write leaves the old contents; other hard
// links to the old file keep the old contents. Anything else (a device, a
// FIFO, /dev/stdout) is written directly, and so is "-", standard output.
//
// A staged file is named "<name>.tmp<pid>-<random hex>" in the target's folder,
// the name cut short where the file system's name limit needs it. SIGINT,
// SIGTERM and SIGHUP, where the program has left them to their default action,
// remove the process's staged files before ending it as the signal would. A
// staged file left by a process that is gone (killed outright) is removed by
// the next write of the same file.
//
// Failures, a failed close included, throw FileError with a message that
// names the file.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The path that means standard input to the readers.
inline constexpr std::string_view kStandardInputPath = "-";
// The path that means standard output to the writers.
inline constexpr std::string_view kStandardOutputPath = "-";
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A file's bytes read whole into memory of their own. The buffer is not
// zero-filled before the read and, when large, is asked for huge pages, so
// that reading is little more than the kernel's copy. The file is not mapped:
// a file changed or truncated while a run reads it cannot take the process down.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path);
  // Bytes the caller holds in memory, standing for a file (shared, not copied).
  explicit FileBytes(std::shared_ptr<const std::string> held);
  // The bytes as they are, byte order mark included.
  std::string_view bytes() const {
    return held_ ? std::string_view(*held_) : std::string_view(storage_ ? storage_.get() : "", size_);
  }
  // The bytes without a leading UTF-8 byte order mark.
  std::string_view text() const;

 private:
  struct Free {
    void operator()(char* data) const;
  };
  std::unique_ptr<char, Free> storage_;
  size_t size_ = 0;
  std::shared_ptr<const std::string> held_;
};

// The bytes as they are, byte order mark included.
std::string ReadFileBytes(const std::string& path);
// The bytes without a leading UTF-8 byte order mark.
std::string ReadTextFile(const std::string& path);
std::string_view WithoutByteOrderMark(std::string_view bytes);

// Calls visit(std::string_view line) for every line of `bytes`, without
// copying. The next CR and the next LF are each found with memchr (most files
// have no CR at all), so a line costs about one fast scan of its bytes.
template <typename Visit>
void ForEachLine(std::string_view bytes, Visit&& visit) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const auto next = [end](const char* from, char c) {
    const void* found = from < end ? std::memchr(from, c, static_cast<size_t>(end - from)) : nullptr;
    return found ? static_cast<const char*>(found) : end;
  };
  const char* start = begin;
  const char* cr = next(start, '\r');
  const char* lf = next(start, '\n');
  while (start < end) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* stop = cr < lf ? cr : lf;
    if (stop == end) {
      visit(std::string_view(start, static_cast<size_t>(end - start)));
      return;
    }
    visit(std::string_view(start, static_cast<size_t>(stop - start)));
    start = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
  }
}

std::vector<std::string> SplitLines(std::string_view bytes);
// The lines of `bytes` as views into them.
std::vector<std::string_view> LinesOf(std::string_view bytes);
// Pieces of LinesOf's work in parallel: about this many bytes each.
inline constexpr size_t kLinePieceBytes = size_t{256} << 10;
// The same lines found on `threads` threads (0: one per core): the bytes are
// cut into pieces of about `pieceBytes`, each ending just after a line end
// (CR LF kept whole), whose lines are found apart and put together in order.
std::vector<std::string_view> LinesOf(std::string_view bytes, int threads, size_t pieceBytes = kLinePieceBytes);
// The lines of a text file (no byte order mark); "-" reads standard input.
std::vector<std::string> ReadTextLines(const std::string& path);

// An output file whose bytes reach `path` on Commit, written as the header
// says. Bytes go to a staged file when the target is a regular file (or does
// not exist yet), else straight to the target. Destroyed without Commit, it
// removes its staged file and the target keeps its old contents. Several
// staged files committed one after the other are replaced together as far as
// a file system allows: every write and close has succeeded before the first
// rename.
class StagedFile {
 public:
  explicit StagedFile(std::string path);  // throws FileError
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& path() const { return path_; }
  // True when the bytes go to a staged file and Commit renames it.
  bool staged() const { return !temporary_.empty(); }
  // The staged file's path (in the target's folder), empty when not staged.
  std::string stagedPath() const;

  void Write(std::string_view bytes);  // throws FileError
  // A stream onto the file; its failures surface in Finish or Commit.
  std::ostream& stream();
  // Puts `bytes` in place of the `length` bytes at `offset` of what was
  // written so far, moving what follows, with bounded memory. Only where the
  // bytes go to a regular file (rewritable()); throws FileError.
  bool rewritable() const { return rewritable_; }
  void Replace(uint64_t offset, uint64_t length, std::string_view bytes);
  // Flushes and closes the file; throws FileError. Commit calls it.
  void Finish();
  // Moves the staged file into place; throws FileError.
  void Commit();
  // The file the bytes reach (symbolic links followed).
  const std::string& target() const { return target_; }
  // Finishes the file and hands its temporary file over to the caller, who
  // renames or removes it (a transaction that outlives this process). Returns
  // its name, empty when the bytes went straight to the target; throws FileError.
  std::string Release();

 private:
  class Buffer;
  [[noreturn]] void Fail(const char* what, int error);
  void Discard() noexcept;

  // Opens a staged file beside the target, taking the old file's mode and owner when `old`.
  void Stage(bool old, unsigned mode, unsigned uid, unsigned gid);

  std::string path_;       // as the caller named it, for messages
  std::string target_;     // path_ with symbolic links followed
  std::string folder_;     // target_'s folder, and its last component:
  std::string name_;       //   the staged file is renamed there
  std::string temporary_;  // the staged file's name in folder_, empty when writing straight to target_
  int folderFd_ = -1;      // folder_, open while staged
  int slot_ = -1;          // the staged file's entry for the signal handler
  int fd_ = -1;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool committed_ = false;
  bool failed_ = false;  // a write failed: the file is discarded
  bool rewritable_ = false;
};

// Writes `bytes` to `path` through a StagedFile.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same for content written to a stream by `write`.
void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

// For tests: called before each write of a file's bytes, each flush to disk
// and each rename of a staged file, with the path as the caller named it; a
// nonzero result fails that step with that error number. Null removes it.
enum class FileStep { kWrite, kSync, kRename };
using FileFaultHook = int (*)(FileStep step, const std::string& path);
void SetFileFaultHookForTesting(FileFaultHook hook);

// Each line followed by `lineEnd`.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

bool IsExistingFile(const std::string& path);

// True when both paths name one file (same device and inode, symbolic links
// followed; "-" is standard input). False when either cannot be looked up.
// For refusing an output path that is one of a run's input files.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace kestar
