// kestar unimatch: the suffix based unigram match tool from the command line.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "platform/TextFile.h"
#include "unimatch/UniMatch.h"

namespace kestar {

namespace {

struct UnimatchOptions {
  std::string decoded;
  std::string reference;
  std::string output;
  std::string rowsFile;
  int threshold = 1;
  bool singleCost = false;
};

void WriteSummary(std::ostream& out, const TUniMatch& tool) {
  const TStatTexts texts = FormatStatistics(tool, NumberSeparators());
  out << "Total words       " << texts.totalWords << '\n'
      << "Full matches      " << texts.fullMatch << ' ' << texts.fullMatchPercent << '\n'
      << "Replaced          " << texts.replaced << ' ' << texts.replacedPercent << '\n'
      << "Average distance  " << texts.avgDist << '\n'
      << "Unreplaced        " << texts.unreplaced << ' ' << texts.unreplacedPercent << '\n'
      << "Unmatched roots   " << texts.noRootMatch << ' ' << texts.noRootMatchPercent << '\n';
  for (size_t d = 1; d < texts.histo.size(); ++d) {
    out << "d=" << d << (d < 10 ? "               " : "              ") << texts.histo[d] << '\n';
  }
}

int RunUnimatch(const UnimatchOptions& options) {
  TUniMatch tool;
  tool.thresholdValue = options.threshold;
  tool.toolDistance.substitutionCost = options.singleCost ? 1 : 2;
  try {
    if (tool.Process(options.decoded, options.reference, options.output) == ProcessOutcome::SizeMismatch) {
      std::cerr << "kestar: File size mismatch! (" << options.decoded << ", " << options.reference << ")\n";
      return kExitNoResult;
    }
    WriteSummary(std::cout, tool);
    if (!options.rowsFile.empty()) WriteFileAtomically(options.rowsFile, StatDataText(tool.statData));
  } catch (const FileError& failure) {
    std::cerr << "kestar: " << failure.what() << '\n';
    return kExitNoResult;
  }
  return kExitOk;
}

}  // namespace

void AddUnimatchCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<UnimatchOptions>();
  CLI::App* command =
      app.add_subcommand("unimatch", "Replace decoded words by reference words of the same root");
  command->add_option("-d,--decoded", options->decoded, "Decoded file (translation output)")->required();
  command->add_option("-r,--reference", options->reference, "Reference file, one line per decoded line")
      ->required();
  command->add_option("-o,--output", options->output, "Output file to write")->required();
  command->add_option("--threshold", options->threshold, "Highest suffix distance that replaces (0..10)")
      ->check(CLI::Range(0, kMaxThreshold));
  command->add_flag("--single-cost", options->singleCost, "A substitution costs 1 instead of 2");
  command->add_option("--rows", options->rowsFile, "Also write one tab-separated row per decoded word");
  command->callback([options, &exitCode] { exitCode = RunUnimatch(*options); });
}

}  // namespace kestar
