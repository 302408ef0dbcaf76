// The subcommands of the kestar tool. Each adds itself to the application and
// sets exitCode when it runs: 0 with a result, 1 when the job ends without
// one, 2 for a usage error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace kestar {

constexpr int kExitOk = 0;
constexpr int kExitNoResult = 1;
constexpr int kExitUsage = 2;

// Runs a subcommand's work; errors become messages on standard error. A
// refused value (UsageError: a bad profile name, an option that cannot be
// used) gives kExitUsage, every other failure (std::invalid_argument of an
// internal check included) kExitNoResult, the same for every subcommand.
int RunGuarded(const std::function<int()>& run);

// Writes `text` to standard output and flushes it; a failure throws
// FileError "Cannot write <what> to standard output: <reason>".
void WriteStandardOutput(std::string_view text, const std::string& what);
// Flushes what standard output holds, failing as WriteStandardOutput.
void FlushStandardOutput(const std::string& what);

void AddEvaluateCommand(CLI::App& app, int& exitCode);
void AddUnimatchCommand(CLI::App& app, int& exitCode);
void AddProfileCommand(CLI::App& app, int& exitCode);
void AddLookupCommand(CLI::App& app, int& exitCode);
void AddReportCommand(CLI::App& app, int& exitCode);
void AddAnalyseCommand(CLI::App& app, int& exitCode);
void AddLogHtmlCommand(CLI::App& app, int& exitCode);

}  // namespace kestar
