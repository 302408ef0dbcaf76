// Runs the kestar program as a user would, for the command-line tests.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace kestar::test {

struct CliResult {
  int exitCode = -1;
  std::string out;  // standard output, with standard error when asked for
};

inline CliResult RunKestar(const std::string& arguments, bool withErrors = false) {
  const std::string command = std::string(KESTAR_CLI) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
  CliResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A path quoted for the shell (the tests' paths hold no apostrophe).
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace kestar::test
