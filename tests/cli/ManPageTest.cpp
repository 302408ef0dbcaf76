// The man pages and the bash completion that kestar writes of itself: every
// subcommand and every option its --help lists is in them, and they are
// valid roff and bash.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "TestUtil.h"
#include "cli/CliTestUtil.h"

namespace kestar::test {
namespace {

// Runs a shell command; standard error joins standard output.
CliResult RunShell(const std::string& command) {
  CliResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The words of --help's first column under `heading` ("Options:", "Subcommands:"):
// option names split at commas, subcommand names.
std::vector<std::string> HelpEntries(const std::string& help, const std::string& heading) {
  std::vector<std::string> entries;
  std::istringstream lines(help);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    if (!inside || line.size() < 3 || line[2] == ' ') continue;
    std::string first = line.substr(2, line.find(' ', 2) - 2);
    std::stringstream names(first);
    for (std::string name; std::getline(names, name, ',');) entries.push_back(name);
  }
  return entries;
}

// The page as man shows it, as plain text; groff's warnings are kept in it.
std::string Rendered(const std::string& page) {
  const CliResult shown = RunShell("groff -man -Tascii -ww -P-cbou " + Quoted(page));
  EXPECT_EQ(shown.exitCode, 0) << shown.out;
  return shown.out;
}

class ManPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const CliResult written = RunKestar("--man-pages " + Quoted(dir_.path().string()));
    ASSERT_EQ(written.exitCode, 0) << written.err;
  }
  std::string Page(const std::string& name) const { return dir_.File(name + ".1"); }
  ScratchDir dir_;
};

TEST_F(ManPageTest, EverySubcommandHasAPageAndIsListedInTheProgramPage) {
  const std::vector<std::string> subcommands = HelpEntries(RunKestar("--help").out, "Subcommands:");
  ASSERT_GE(subcommands.size(), 5u);
  const std::string program = Rendered(Page("kestar"));
  EXPECT_NE(program.find("kestar - morphology-aware"), std::string::npos) << program;
  for (const std::string& name : subcommands) {
    EXPECT_NE(program.find("\n       " + name), std::string::npos) << name;
    EXPECT_NE(program.find("kestar-" + name + "(1)"), std::string::npos) << name;
    ASSERT_TRUE(std::filesystem::exists(Page("kestar-" + name))) << name;
  }
  size_t pages = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) ++pages;
  EXPECT_EQ(pages, subcommands.size() + 1);
}

// Each option of a command's --help, its nested commands' included, is an
// item of the command's page: its name at the start of a line, as a term.
TEST_F(ManPageTest, EveryOptionOfEachCommandsHelpIsInItsPage) {
  const std::vector<std::vector<std::string>> commands{{"evaluate"}, {"unimatch"},         {"report"},
                                                       {"profile"},  {"profile", "save"},  {"profile", "show"},
                                                       {"lookup"},   {"lookup", "synonym"}};
  for (const std::vector<std::string>& command : commands) {
    std::string words;
    for (const std::string& word : command) words += word + " ";
    const CliResult help = RunKestar(words + "--help");
    ASSERT_EQ(help.exitCode, 0) << words;
    const std::vector<std::string> options = HelpEntries(help.out, "Options:");
    ASSERT_FALSE(options.empty()) << words;
    const std::string page = Rendered(Page("kestar-" + command.front()));
    EXPECT_EQ(page.find("warning"), std::string::npos) << page;
    for (const std::string& option : options) {
      const std::regex term("\n {7}([-a-z, ]+, )?" + option + "([ ,\n])");
      EXPECT_TRUE(std::regex_search(page, term)) << words << option;
    }
    for (const std::string& positional : HelpEntries(help.out, "Positionals:")) {
      EXPECT_NE(page.find("\n       " + positional), std::string::npos) << words << positional;
    }
  }
}

TEST_F(ManPageTest, EvaluatePageShowsValuesDefaultsAndRequiredOptions) {
  const std::string page = Rendered(Page("kestar-evaluate"));
  for (const char* text : {"kestar evaluate -c TEXT ... -r TEXT ... [OPTIONS]", "--scheme surface|root|fine",
                           "Default: surface.", "--max-n INT", "Default: 4.", "Required.", "EXIT STATUS"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  }
}

// What bash offers after the words typed so far (the last one being completed).
std::string Completions(const std::string& script, const std::string& words) {
  const std::string program = "source " + Quoted(script) + "; COMP_WORDS=(" + words +
                              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kestar; echo \"${COMPREPLY[*]}\"";
  const CliResult result = RunShell("cd / && bash -c " + Quoted(program));
  EXPECT_EQ(result.exitCode, 0) << result.out;
  return result.out.substr(0, result.out.find_last_not_of('\n') + 1);
}

TEST(BashCompletionTest, CompletesSubcommandsOptionsAndTheirValues) {
  ScratchDir dir;
  const std::string script = dir.File("kestar");
  const CliResult written = RunKestar("--bash-completion > " + Quoted(script));
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(RunShell("bash -n " + Quoted(script)).exitCode, 0);

  const std::vector<std::pair<std::string, std::string>> cases{
      {"kestar \"\"", "evaluate unimatch profile lookup report analyse log-html"},
      {"kestar pro", "profile"},
      {"kestar evaluate --sch", "--scheme"},
      {"kestar evaluate --scheme \"\"", "surface root fine"},
      {"kestar evaluate --format l", "latex"},
      {"kestar evaluate --jobs 2 --tok", "--tokenize"},
      {"kestar profile \"\"", "list show save delete"},
      {"kestar profile save --res", "--reset"},
      {"kestar profile save --ho", "--home"},
      {"kestar lookup synonym --word", "--wordnet"},
      {"kestar unimatch --single", "--single-cost"},
  };
  for (const auto& [words, expected] : cases) EXPECT_EQ(Completions(script, words), expected) << words;
  // A file name where a file is asked for.
  EXPECT_EQ(Completions(script, "kestar evaluate -c /et"), "/etc");
}

}  // namespace
}  // namespace kestar::test
