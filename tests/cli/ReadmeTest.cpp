// The examples of README.md are what the built program prints: each block
// "    $ kestar ..." (continued by lines ending in "\") is run, and its output
// must equal the indented lines after it; the signatures name the version of
// the build, never a typed one.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestUtil.h"
#include "TestUtil.h"

namespace kestar {
namespace {

const std::string kReadme = std::string(KESTAR_SOURCE_DIR) + "/README.md";

struct Example {
  std::string command;  // after "kestar "
  std::string output;
};

std::vector<Example> Examples() {
  std::vector<Example> examples;
  std::istringstream in(test::ReadAll(kReadme));
  const std::string indent = "    ";
  Example* open = nullptr;
  bool continued = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(indent + "$ kestar ", 0) == 0) {
      open = &examples.emplace_back();
      line = line.substr(indent.size() + 9);
      continued = true;
    } else if (!open || line.rfind(indent, 0) != 0) {
      open = nullptr;
      continue;
    } else if (!continued) {
      open->output += line.substr(indent.size()) + "\n";
      continue;
    }
    continued = !line.empty() && line.back() == '\\';
    if (continued) line.erase(line.find_last_not_of(" \\") + 1);
    const size_t start = line.find_first_not_of(' ');
    open->command += (open->command.empty() ? "" : " ") + line.substr(start == std::string::npos ? 0 : start);
  }
  return examples;
}

bool OnTheSharedFiles(const Example& example) { return example.command.find("newstest2017") != std::string::npos; }

void Check(const Example& example, const std::string& directory) {
  SCOPED_TRACE(example.command);
  const test::CliResult result = test::RunKestar(example.command, false, directory);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, example.output);
}

TEST(Readme, SignaturesNameTheBuiltVersion) {
  const test::CliResult version = test::RunKestar("--version");
  ASSERT_EQ(version.out.rfind("kestar ", 0), 0u) << version.out;
  const std::string built = version.out.substr(7, version.out.find('\n') - 7);
  const std::string readme = test::ReadAll(kReadme);
  const std::regex versioned("kestar[:_ ]([0-9]+\\.[0-9]+\\.[0-9]+)");
  int seen = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), versioned); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[1], built) << (*it)[0];
    ++seen;
  }
  EXPECT_GE(seen, 2);
}

TEST(Readme, ExamplesOnTheBundledFiles) {
  int checked = 0;
  for (const Example& example : Examples()) {
    if (OnTheSharedFiles(example)) continue;
    Check(example, KESTAR_SOURCE_DIR);
    ++checked;
  }
  EXPECT_GE(checked, 1);
}

TEST(Readme, ExamplesOnTheSharedFiles) {
  if (!test::SharedDataPresent()) GTEST_SKIP() << "shared test data not found at " << KESTAR_SHARED_DATA;
  int checked = 0;
  for (const Example& example : Examples()) {
    if (!OnTheSharedFiles(example)) continue;
    Check(example, std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi");
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace kestar
