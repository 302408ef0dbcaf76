#include "platform/TextFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/BlockPool.h"

namespace kestar {

namespace {

constexpr size_t kChunk = 1 << 16;

std::string Describe(const std::string& path, const char* what, int error) {
  if (path == kStandardOutputPath && std::string_view(what) == "write") {
    return std::string("Cannot write to standard output: ") + std::strerror(error);
  }
  return std::string("Cannot ") + what + " file \"" + path + "\": " + std::strerror(error);
}

// Follows symbolic links of the last component until a path that is not a
// link (which may not exist yet: a dangling link names the file to create).
std::string FollowLinks(const std::string& path) {
  std::filesystem::path current(path);
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
    if (ec) return current.string();
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  throw FileError(Describe(path, "write", ELOOP));
}

std::atomic<FileFaultHook> faultHook{nullptr};

// The error a test's fault hook puts on this step, else 0.
int InjectedFault(FileStep step, const std::string& path) {
  const FileFaultHook hook = faultHook.load(std::memory_order_relaxed);
  return hook ? hook(step, path) : 0;
}

bool WriteAll(int fd, const char* data, size_t size, int& error, const std::string& path) {
  while (size > 0) {
    if (const int injected = InjectedFault(FileStep::kWrite, path)) {
      error = injected;
      return false;
    }
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  return bytes;
}

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Memory for a read: huge pages for large files, where the page faults of
// ordinary pages cost more than the copy itself.
char* AllocateForRead(size_t capacity) {
  if (capacity < kHugePage) return static_cast<char*>(std::malloc(capacity));
  const size_t rounded = (capacity + kHugePage - 1) / kHugePage * kHugePage;
  auto* data = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
#ifdef MADV_HUGEPAGE
  if (data) ::madvise(data, rounded, MADV_HUGEPAGE);  // a hint: failure only costs speed
#endif
  return data;
}

}  // namespace

void FileBytes::Free::operator()(char* data) const { std::free(data); }

FileBytes::FileBytes(const std::string& path) {
  const bool standardInput = path == kStandardInputPath;
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(Describe(path, "read", errno));
  const auto fail = [&](const std::string& message) {
    if (!standardInput) ::close(fd);
    throw FileError(message);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(Describe(path, "read", errno));
  if (S_ISDIR(info.st_mode)) fail("Cannot read file \"" + path + "\": it is a directory");
  // The size is only a hint: pipes and files that grow are read to their end.
  // One byte more than the size lets the read that finds the end go without growing.
  size_t capacity = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : kChunk;
  storage_.reset(AllocateForRead(capacity));
  if (!storage_) fail(Describe(path, "read", ENOMEM));
  while (true) {
    if (size_ == capacity) {
      capacity *= 2;
      char* grown = static_cast<char*>(std::realloc(storage_.get(), capacity));
      if (!grown) fail(Describe(path, "read", ENOMEM));
      static_cast<void>(storage_.release());
      storage_.reset(grown);
    }
    const ssize_t n = ::read(fd, storage_.get() + size_, capacity - size_);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(Describe(path, "read", errno));
    }
    size_ += static_cast<size_t>(n);
  }
  if (!standardInput) ::close(fd);
}

FileBytes::FileBytes(std::shared_ptr<const std::string> held) : held_(std::move(held)) {}

std::string_view FileBytes::text() const { return WithoutByteOrderMark(bytes()); }

std::string ReadFileBytes(const std::string& path) { return std::string(FileBytes(path).bytes()); }

std::string ReadTextFile(const std::string& path) { return std::string(FileBytes(path).text()); }

namespace {

// Room for the lines of `bytes`: one more than its line feeds, which is exact
// but for files whose lines end in CR alone.
size_t LinesExpected(std::string_view bytes) {
  size_t count = 1;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (const void* found = at < end ? std::memchr(at, '\n', static_cast<size_t>(end - at)) : nullptr) {
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

}  // namespace

std::vector<std::string_view> LinesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  lines.reserve(LinesExpected(bytes));
  ForEachLine(bytes, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

namespace {

// Where pieces of about `pieceBytes` start: 0, then each just after the first
// line end at or beyond the size of the piece before it.
std::vector<size_t> LinePieceStarts(std::string_view bytes, size_t pieceBytes) {
  std::vector<size_t> starts{0};
  const size_t size = bytes.size();
  for (size_t at = pieceBytes; at < size;) {
    // The first CR or LF from `at` ends a line: an LF there may close a CR LF begun before it.
    while (at < size && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    if (at == size) break;
    const size_t next = at + ((bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n') ? 2 : 1);
    if (next == size) break;
    starts.push_back(next);
    at = next + pieceBytes;
  }
  return starts;
}

}  // namespace

std::vector<std::string_view> LinesOf(std::string_view bytes, int threads, size_t pieceBytes) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<size_t> starts = LinePieceStarts(bytes, std::max<size_t>(1, pieceBytes));
  const int pieces = static_cast<int>(starts.size());
  threads = std::min(threads, pieces);
  if (threads <= 1) return LinesOf(bytes);
  std::vector<std::vector<std::string_view>> lines(starts.size());
  const auto work = [&](int, int piece, const std::atomic<bool>&) {
    const auto k = static_cast<size_t>(piece);
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
    lines[k] = LinesOf(bytes.substr(starts[k], end - starts[k]));
  };
  OrderedBlockPool::Run(threads, pieces, pieces, work, [](int) { return true; });
  size_t total = 0;
  for (const auto& piece : lines) total += piece.size();
  std::vector<std::string_view> all;
  all.reserve(total);
  for (const auto& piece : lines) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  lines.reserve(LinesExpected(bytes));
  ForEachLine(bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path) { return SplitLines(FileBytes(path).text()); }

// A stream buffer onto a file descriptor that remembers the first failure.
class StagedFile::Buffer : public std::streambuf {
 public:
  Buffer(int fd, const std::string& path) : fd_(fd), path_(path), space_(kChunk) {
    setp(space_.data(), space_.data() + space_.size());
  }

  int error() const { return error_; }
  bool Drain() {
    const size_t pending = static_cast<size_t>(pptr() - pbase());
    if (error_ == 0 && pending > 0 && !Put(pbase(), pending)) return false;
    setp(space_.data(), space_.data() + space_.size());
    return error_ == 0;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    if (static_cast<size_t>(size) < space_.size()) return std::streambuf::xsputn(data, size);
    if (!Drain() || !Put(data, static_cast<size_t>(size))) return 0;
    return size;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes, and every few megabytes asks the system to start writing the
  // file to disk, so that the flush before the file is committed does not
  // wait for a whole large file (a log of gigabytes) at once.
  bool Put(const char* data, size_t size) {
    if (!WriteAll(fd_, data, size, error_, path_)) return false;
    unflushed_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
    if (unflushed_ >= kWritebackStep) {
      ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: failure only costs time
      unflushed_ = 0;
    }
#endif
    return true;
  }
  static constexpr size_t kWritebackStep = size_t{8} << 20;

  int fd_;
  const std::string& path_;
  int error_ = 0;
  size_t unflushed_ = 0;
  std::vector<char> space_;
};

namespace {

// The staged files of this process, for the signal handler: fixed slots
// that the handler reads without locks or allocation. A slot is claimed
// (kFilling), filled, then published (kReady); the handler takes a ready
// slot (kRemoving), unlinks its name and marks it kRemoved.
enum SlotState : int { kFree, kFilling, kReady, kRemoving, kRemoved };
static_assert(std::atomic<int>::is_always_lock_free);

struct Slot {
  std::atomic<int> state{kFree};
  pid_t owner = 0;  // a child made by fork does not remove its parent's files
  int folder = -1;
  char name[NAME_MAX + 1] = {};
};

constexpr int kSlots = 64;
Slot slots[kSlots];

// The slot holding `name` in `folder`, or -1 when every slot is taken (the
// file is then only removed as stale by a later write).
int Register(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int index = 0; index < kSlots; ++index) {
    Slot& slot = slots[index];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    slot.owner = ::getpid();
    slot.folder = folder;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kReady, std::memory_order_release);
    return index;
  }
  return -1;
}

void Unregister(int index) {
  if (index < 0) return;
  Slot& slot = slots[index];
  int expected = kReady;
  if (slot.state.compare_exchange_strong(expected, kFree, std::memory_order_acq_rel)) return;
  // The handler is removing it on another thread; the process ends after it.
  while (slot.state.load(std::memory_order_acquire) == kRemoving) ::sched_yield();
  slot.state.store(kFree, std::memory_order_release);
}

// Async-signal-safe: atomics, getpid, unlinkat and raise only.
void RemoveStagedFiles(int signal) {
  const int saved = errno;
  const pid_t self = ::getpid();
  for (Slot& slot : slots) {
    int expected = kReady;
    if (!slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acquire)) continue;
    if (slot.owner == self) ::unlinkat(slot.folder, slot.name, 0);
    slot.state.store(kRemoved, std::memory_order_release);
  }
  errno = saved;
  // SA_RESETHAND has restored the default action: the signal, blocked while
  // this handler runs, ends the process as it would have when it returns.
  ::raise(signal);
}

// Takes SIGINT, SIGTERM and SIGHUP where they still have their default
// action; a signal the program ignores or handles itself is left alone.
// Checked on every staging, so a child that resets a signal is covered too.
void InstallRemovalOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveStagedFiles;
    // One removal at a time: a second signal waits for the first to finish.
    sigemptyset(&action.sa_mask);
    for (const int blocked : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, blocked);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

constexpr std::string_view kStagedMark = ".tmp";
constexpr size_t kRandomDigits = 12;

// Random digits for a staged file's name, so that it cannot be planted in
// advance; the clock and a counter stand in where the system has no entropy.
std::string RandomDigits() {
  static std::atomic<uint64_t> counter{0};
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15u +
            counter.fetch_add(1, std::memory_order_relaxed);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits(kRandomDigits, '0');
  for (char& digit : digits) {
    digit = kHex[value & 15];
    value >>= 4;
  }
  return digits;
}

// The staged name for `name`: "<name>.tmp<pid>-<random>", with `name` cut
// (at a UTF-8 character boundary) where the whole would pass `nameMax`.
std::string StagedName(const std::string& name, size_t nameMax) {
  const std::string suffix = std::string(kStagedMark) + std::to_string(::getpid()) + "-" + RandomDigits();
  size_t keep = name.size();
  if (keep + suffix.size() > nameMax) {
    keep = nameMax > suffix.size() ? nameMax - suffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return name.substr(0, keep) + suffix;
}

// The process id in `entry` when it is a staged file of `name` (its own
// name's shape, or an earlier one with a counter for digits), else 0.
pid_t StagedFileOwner(std::string_view entry, std::string_view name, size_t nameMax) {
  const size_t dash = entry.rfind('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view digits = entry.substr(dash + 1);
  if (digits.empty() || digits.size() > 16 || digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return 0;
  }
  const size_t mark = entry.rfind(kStagedMark, dash);
  if (mark == std::string_view::npos) return 0;
  const std::string_view pid = entry.substr(mark + kStagedMark.size(), dash - mark - kStagedMark.size());
  if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  const std::string_view stem = entry.substr(0, mark);
  // A cut name ran into the limit: at most 3 bytes short of it (a UTF-8 character).
  const bool cut = stem.size() < name.size() && name.starts_with(stem) && entry.size() + 3 >= nameMax;
  if (stem != name && !cut) return 0;
  return static_cast<pid_t>(std::stoi(std::string(pid)));
}

// Removes the staged files of `name` in `folder` whose process is gone.
void RemoveStaleStagedFiles(int folder, const std::string& name, size_t nameMax) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = StagedFileOwner(entry->d_name, name, nameMax);
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& entry : stale) {
    struct stat info {};
    if (::fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      ::unlinkat(folder, entry.c_str(), 0);  // another writer may have removed it first
    }
  }
}

}  // namespace

StagedFile::StagedFile(std::string path) : path_(std::move(path)) {
  if (path_ == kStandardOutputPath) {
    // Written straight through, never rewritten: its offset is the shell's.
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) Fail("write", errno);
    buffer_ = std::make_unique<Buffer>(fd_, path_);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return;
  }
  target_ = FollowLinks(path_);
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) Fail("write", errno);
  if (exists && S_ISDIR(info.st_mode)) throw FileError("Cannot write file \"" + path_ + "\": it is a directory");

  if (exists && !S_ISREG(info.st_mode)) {
    // A device, FIFO or terminal: there is nothing to rename over.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail("write", errno);
  } else {
    // Hard links or not: the other links keep the old file.
    Stage(exists, info.st_mode & 07777, info.st_uid, info.st_gid);
  }
  struct stat opened {};
  rewritable_ = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode) && (::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR;
  buffer_ = std::make_unique<Buffer>(fd_, path_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

void StagedFile::Stage(bool old, unsigned mode, unsigned uid, unsigned gid) {
  const std::filesystem::path target(target_);
  name_ = target.filename().string();
  folder_ = target.has_parent_path() ? target.parent_path().string() : ".";
  if (name_.empty() || name_ == "." || name_ == "..") Fail("write", EISDIR);
  folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) Fail("write", errno);
  const long limit = ::fpathconf(folderFd_, _PC_NAME_MAX);
  const size_t nameMax = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;

  InstallRemovalOnSignals();
  RemoveStaleStagedFiles(folderFd_, name_, nameMax);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && fd_ < 0 && error == EEXIST; ++attempt) {
    const std::string name = StagedName(name_, nameMax);
    // 0666: a new file gets the mode the umask leaves.
    fd_ = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) temporary_ = name;
    error = errno;
  }
  if (fd_ < 0) Fail("write", error);
  slot_ = Register(folderFd_, temporary_);
  if (old) {
    // The owner can only be kept where the system allows it; the mode always.
    [[maybe_unused]] const int ignored = ::fchown(fd_, uid, gid);
    if (::fchmod(fd_, mode) != 0) Fail("write", errno);
  }
}

std::string StagedFile::stagedPath() const {
  return temporary_.empty() ? std::string() : (std::filesystem::path(folder_) / temporary_).string();
}

StagedFile::~StagedFile() {
  if (!committed_) Discard();
}

void StagedFile::Discard() noexcept {
  stream_.reset();
  buffer_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlinkat(folderFd_, temporary_.c_str(), 0);
  temporary_.clear();
  Unregister(slot_);
  slot_ = -1;
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
}

void StagedFile::Fail(const char* what, int error) {
  Discard();
  failed_ = true;
  throw FileError(Describe(path_, what, error));
}

std::ostream& StagedFile::stream() {
  if (failed_) throw FileError(Describe(path_, "write", EIO));
  return *stream_;
}

void StagedFile::Write(std::string_view bytes) {
  if (failed_) throw FileError(Describe(path_, "write", EIO));
  stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (buffer_->error() != 0) Fail("write", buffer_->error());
}

void StagedFile::Replace(uint64_t offset, uint64_t length, std::string_view bytes) {
  if (failed_ || fd_ < 0 || !rewritable_) throw FileError(Describe(path_, "write", EIO));
  stream_->flush();
  if (!buffer_->Drain()) Fail("write", buffer_->error());
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail("write", errno);
  const auto size = static_cast<uint64_t>(info.st_size);
  if (offset + length > size) Fail("write", EINVAL);
  const auto put = [&](const char* data, size_t count, uint64_t at) {
    while (count > 0) {
      if (const int injected = InjectedFault(FileStep::kWrite, path_)) Fail("write", injected);
      const ssize_t n = ::pwrite(fd_, data, count, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write", n < 0 ? errno : EIO);
      data += n;
      count -= static_cast<size_t>(n);
      at += static_cast<uint64_t>(n);
    }
  };
  const auto get = [&](char* data, size_t count, uint64_t at) {
    while (count > 0) {
      const ssize_t n = ::pread(fd_, data, count, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write", n < 0 ? errno : EIO);
      data += n;
      count -= static_cast<size_t>(n);
      at += static_cast<uint64_t>(n);
    }
  };
  // Move the tail [offset + length, size) to start at offset + bytes.size():
  // from its end when it moves right, from its start when it moves left.
  const uint64_t from = offset + length;
  const uint64_t to = offset + bytes.size();
  if (from != to) {
    std::vector<char> chunk(kChunk * 16);
    const uint64_t tail = size - from;
    if (to > from) {
      for (uint64_t done = 0; done < tail;) {
        const uint64_t count = std::min<uint64_t>(chunk.size(), tail - done);
        const uint64_t at = from + tail - done - count;
        get(chunk.data(), static_cast<size_t>(count), at);
        put(chunk.data(), static_cast<size_t>(count), at + (to - from));
        done += count;
      }
    } else {
      for (uint64_t done = 0; done < tail;) {
        const uint64_t count = std::min<uint64_t>(chunk.size(), tail - done);
        get(chunk.data(), static_cast<size_t>(count), from + done);
        put(chunk.data(), static_cast<size_t>(count), to + done);
        done += count;
      }
      if (::ftruncate(fd_, static_cast<off_t>(to + tail)) != 0) Fail("write", errno);
    }
  }
  put(bytes.data(), bytes.size(), offset);
  // Later writes continue at the end.
  if (::lseek(fd_, 0, SEEK_END) < 0) Fail("write", errno);
}

void StagedFile::Finish() {
  if (failed_) throw FileError(Describe(path_, "write", EIO));
  if (fd_ < 0) return;
  stream_->flush();
  if (!buffer_->Drain() || !*stream_) Fail("write", buffer_->error() ? buffer_->error() : EIO);
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    if (const int injected = InjectedFault(FileStep::kSync, path_)) Fail("write", injected);
    if (::fsync(fd_) != 0) Fail("write", errno);
  }
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) Fail("write", errno);
}

void StagedFile::Commit() {
  if (committed_) return;
  Finish();
  if (!temporary_.empty()) {
    if (const int injected = InjectedFault(FileStep::kRename, path_)) Fail("write", injected);
    if (::renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str()) != 0) Fail("write", errno);
    temporary_.clear();
    // The rename itself reaches the disk with the folder (a hint where the file system has no such flush).
    [[maybe_unused]] const int ignored = ::fsync(folderFd_);
  }
  Unregister(slot_);
  slot_ = -1;
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
  committed_ = true;
}

void SetFileFaultHookForTesting(FileFaultHook hook) { faultHook.store(hook, std::memory_order_relaxed); }

std::string StagedFile::Release() {
  Finish();
  std::string temporary = stagedPath();
  temporary_.clear();
  // The caller's transaction owns the file now: a signal must not remove it.
  Unregister(slot_);
  slot_ = -1;
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
  committed_ = true;
  return temporary;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  StagedFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
  StagedFile file(path);
  write(file.stream());
  file.Commit();
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + lineEnd.size();
  std::string text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto look = [](const std::string& path, struct stat& info) {
    return path == kStandardInputPath ? ::fstat(STDIN_FILENO, &info) == 0 : ::stat(path.c_str(), &info) == 0;
  };
  struct stat first {
  }, second{};
  return look(a, first) && look(b, second) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace kestar
