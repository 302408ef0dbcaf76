// kestar: command-line front end for scripted and batch use.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <iostream>
#include <optional>

#include "analysis/Version.h"
#include "cli/Commands.h"
#include "cli/ManPage.h"
#include "core/Stemmer.h"

int main(int argc, char** argv) {
  CLI::App app{"Kestar: morphology-aware evaluation of machine translation output", "kestar"};
  app.set_version_flag("--version", std::string("kestar ") + std::string(kestar::kVersion));
  app.require_subcommand(1);
  app.add_flag_callback(
      "--list-stemmers",
      [] {
        for (const std::string& language : kestar::StemmerLanguages()) std::cout << language << '\n';
        throw CLI::Success();
      },
      "List the languages of --roots stem:LANG and exit");
  int exitCode = kestar::kExitOk;
  kestar::AddEvaluateCommand(app, exitCode);
  kestar::AddUnimatchCommand(app, exitCode);
  kestar::AddProfileCommand(app, exitCode);
  kestar::AddLookupCommand(app, exitCode);
  kestar::AddReportCommand(app, exitCode);
  kestar::AddAnalyseCommand(app, exitCode);
  kestar::AddLogHtmlCommand(app, exitCode);
  // What a command wrote to standard output must have reached it (a full device is a failure).
  const auto flushed = [](int code, const char* what) {
    try {
      kestar::FlushStandardOutput(what);
      return code;
    } catch (const std::exception& error) {
      std::cerr << "kestar: " << error.what() << '\n';
      return kestar::kExitNoResult;
    }
  };
  // The build writes the man pages and the completion script from this very application.
  if (const std::optional<int> written = kestar::WriteDocumentation(app, argc, argv)) return *written;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    errno = 0;
    const int code = app.exit(error);
    return code == 0 ? flushed(kestar::kExitOk, error.get_name() == "CallForVersion" ? "the version" : "the help")
                     : kestar::kExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "kestar: " << error.what() << '\n';
    return kestar::kExitNoResult;
  }
  return exitCode == kestar::kExitOk ? flushed(exitCode, "the output") : exitCode;
}
