// Runs headless Chromium on a local page: its DOM after the scripts ran, or
// a screenshot. Used by the report's page tests, benchmark and screenshots.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace kestar::chromium {

// chromium or chromium-browser on PATH; empty when neither is there.
inline std::string Find() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

struct Result {
  int exitCode = -1;
  std::string out;  // standard output: the DOM with --dump-dom
  std::string err;  // standard error: the console with --enable-logging=stderr
  double seconds = 0;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `action` is "--dump-dom" or "--screenshot=FILE"; `url` a file:// URL.
inline Result Run(const std::string& binary, const std::string& action, const std::string& url,
                  const std::string& windowSize = "1280,1000") {
  const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                     ("kestar-chromium-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(work / "profile");
  std::vector<std::string> args = {binary,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + (work / "profile").string(),
                                   "--enable-logging=stderr",
                                   "--v=0",
                                   "--hide-scrollbars",
                                   "--window-size=" + windowSize,
                                   action,
                                   url};
  if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, (work / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, (work / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Result result;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&files);
  result.out = ReadAll(work / "out");
  result.err = ReadAll(work / "err");
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return result;
}

inline std::string FileUrl(const std::filesystem::path& path, const std::string& fragment = "") {
  std::string url = "file://";
  static const char* const kHex = "0123456789ABCDEF";
  for (const char c : std::filesystem::absolute(path).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url + fragment;
}

}  // namespace kestar::chromium
