// Checks of evaluation logs with the system's XML tools: well-formedness with
// `xmllint --noout FILE`, rendering with `xsltproc docs/log.xsl FILE`.
//
// The tools run directly (posix_spawnp, no shell), so any path is passed as
// it stands. Each check returns false with the tool's messages when it fails,
// or with "... is not installed" when the tool is missing; tests that need a
// tool call HaveProgram first and skip without it.
#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kestar::test {

// True when `name` is an executable file in one of the PATH folders.
inline bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view folders = path;
  while (true) {
    const size_t colon = folders.find(':');
    const std::filesystem::path folder(std::string(folders.substr(0, colon)));
    const std::filesystem::path candidate = (folder.empty() ? "." : folder) / name;
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

struct ProgramResult {
  int exitCode = -1;  // -1 when the program could not start or did not exit normally
  std::string output;
  std::string errors;
};

// Runs `argv` (argv[0] looked up in PATH) and collects its standard output and error.
inline ProgramResult RunProgram(const std::vector<std::string>& argv) {
  ProgramResult result;
  int out[2];
  int err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned == 0) {
    // Read both pipes together so that neither can fill up and block the program.
    std::array<pollfd, 2> fds{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.output, &result.errors};
    int open = 2;
    std::array<char, 65536> buffer{};
    while (open > 0) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
        if (got > 0) {
          sinks[i]->append(buffer.data(), static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  } else {
    result.errors = argv[0] + " could not be started";
  }
  close(out[0]);
  close(err[0]);
  return result;
}

// True when `path` is well-formed XML by `xmllint --noout`; else the reason in *message.
inline bool IsWellFormedXml(const std::string& path, std::string* message) {
  if (!HaveProgram("xmllint")) {
    if (message) *message = "xmllint is not installed";
    return false;
  }
  const ProgramResult run = RunProgram({"xmllint", "--noout", path});
  if (message) *message = run.errors;
  return run.exitCode == 0 && run.errors.empty();
}

// The style sheet the logs name, in the source tree.
inline std::string LogXslPath() { return std::string(KESTAR_SOURCE_DIR) + "/docs/log.xsl"; }

// True when xsltproc renders `logPath` with docs/log.xsl; the page goes to *html,
// or the reason to *html when the rendering fails.
inline bool RendersWithLogXsl(const std::string& logPath, std::string* html) {
  if (!HaveProgram("xsltproc")) {
    if (html) *html = "xsltproc is not installed";
    return false;
  }
  ProgramResult run = RunProgram({"xsltproc", LogXslPath(), logPath});
  const bool ok = run.exitCode == 0 && !run.output.empty();
  if (html) *html = ok ? std::move(run.output) : run.errors;
  return ok;
}

}  // namespace kestar::test
