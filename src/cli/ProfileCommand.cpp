// kestar profile list | show NAME | save NAME [options] | delete NAME:
// the saved profiles of the Kestar home.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>

#include "cli/Commands.h"
#include "cli/ProfileSetup.h"
#include "core/ParamTable.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

struct ProfileOptions {
  std::string home;
  std::string name;
  ScorerOptions scorer;
  std::string wordnet;
  bool reset = false;
};

const char* YesNo(bool value) { return value ? "yes" : "no"; }
std::string Real(double value) { return FormatIniFloat(value, '.'); }

// `text` followed by blanks up to `width` bytes.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void Row(std::ostream& out, const std::string& key, const std::string& value) {
  out << "  " << Padded(key, 32) << ' ' << value << '\n';
}

std::string ShownValue(const ParamInfo& row, const Profile& p, const LoadResult& loaded) {
  const double value = ParamValue(p.params, row.id);
  switch (row.kind) {
    case ParamKind::kSwitch:
      return YesNo(value != 0);
    case ParamKind::kInteger:
      return std::to_string(static_cast<int>(value));
    case ParamKind::kReal:
      return Real(value);
    case ParamKind::kScheme:
      return std::string(SchemeShortName(p.params.matchType)) + " (" +
             kSchemeNames[IndexOfMatchType(p.params.matchType)] + ")";
    case ParamKind::kLengthTies:  // as the file stores it
      return YesNo(p.params.lengthTies == LengthTies::kShorter);
    case ParamKind::kPairs:
      return loaded.dataFile.empty() ? "(none)" : loaded.dataFile;
    case ParamKind::kRoots:
      return ParamText(row, p.params);
  }
  return {};
}

void WriteProfile(std::ostream& out, const std::string& name, const std::string& path, const std::string& home,
                  const Profile& p, const LoadResult& loaded) {
  out << "Profile " << name << " (" << path << ")\n";
  // Every key the file holds, in the order it is written, section by section.
  const char* section = nullptr;
  for (const ParamInfo* row : ParamsInProfileOrder()) {
    if (!section || std::string_view(section) != row->profile.section) {
      section = row->profile.section;
      out << "[" << section << "]\n";
    }
    Row(out, row->profile.key, ShownValue(*row, p, loaded));
    if (row->id == kWordnetFileAfter) {
      std::string wordnet = p.wordnetFile.empty() ? "(none)" : p.wordnetFile;
      if (!p.wordnetFile.empty()) {
        const std::string resolved = ResolveWordnetFile(p.wordnetFile, home);
        wordnet += IsExistingFile(resolved) ? " (" + resolved + ")" : " (not found: " + resolved + ")";
      }
      Row(out, kWordnetFileKey, wordnet);
    }
  }
  const auto active =
      std::count_if(p.feasiblePairs.begin(), p.feasiblePairs.end(), [](const FeasiblePairRow& row) { return row.use; });
  out << "Active pairs: " << active << " of " << p.feasiblePairs.size() << "\n";
  if (active > 0) {
    out << "  " << Padded("No", 4) << ' ' << Padded("Morpheme 1", 16) << ' ' << Padded("Morpheme 2", 16) << ' '
        << Padded("Penalty", 8) << " POS Constraints\n";
  }
  for (const FeasiblePairRow& row : p.feasiblePairs) {
    if (!row.use) continue;
    out << "  " << Padded(std::to_string(row.RecId), 4) << ' ' << Padded(row.pair1, 16) << ' ' << Padded(row.pair2, 16)
        << ' ' << Padded(Real(row.penalty), 8) << ' ' << row.appliesToPOS << '\n';
  }
  out << "Exceptional synonyms: " << p.exceptSyn.size() << "\n";
  for (const ExceptSynRow& row : p.exceptSyn) {
    out << "  " << Padded(row.word1, 16) << ' ' << Padded(row.word2, 16) << ' ' << row.pos << '\n';
  }
}

int RunList(const ProfileOptions& options) {
  const std::string home = FindKestarHome(options.home);
  const std::vector<std::string> names = ListProfiles(home);
  if (names.empty()) std::cerr << "kestar: no profiles in " << home << '\n';
  std::string list;
  for (const std::string& name : names) list += name + '\n';
  WriteStandardOutput(list, "the profiles");
  return kExitOk;
}

int RunShow(const ProfileOptions& options) {
  const std::string home = FindKestarHome(options.home);
  Profile profile;
  const LoadResult loaded = LoadNamedProfile(home, options.name, profile, nullptr);
  std::ostringstream shown;
  WriteProfile(shown, options.name, ProfilePath(home, options.name), home, profile, loaded);
  WriteStandardOutput(shown.view(), "the profile");
  return kExitOk;
}

int RunSave(ProfileOptions& options) {
  const std::string home = FindKestarHome(options.home);
  const std::string path = ProfilePath(home, options.name);
  options.scorer.Load();
  // The read of the stored values and the save are one step: a save running
  // at the same time comes wholly before or wholly after.
  CreateKestarHome(home);
  const ProfileLock lock(home, options.name, ProfileLock::Mode::kExclusive);
  RecoverProfile(home, options.name);
  Profile profile;  // the defaults
  if (IsExistingFile(path) && !options.reset) {
    LoadNamedProfile(home, options.name, profile, nullptr);
    std::cerr << "kestar: profile \"" << options.name
              << "\" exists: only the options given change it (--reset starts from the defaults)\n";
  }
  ApplyScorerOptions(options.scorer, profile);
  // Stored as a full path, as the dialog's browse button does.
  if (!options.wordnet.empty()) profile.wordnetFile = std::filesystem::absolute(options.wordnet).string();
  // No option sets the exceptional synonyms: those saved before stay.
  const std::string exceptFile = std::filesystem::path(path).replace_extension(".exs").string();
  if (IsExistingFile(exceptFile)) profile.SetExceptSyn(ReadExceptSynFile(exceptFile));
  SaveProfile(profile, path, home);
  std::cerr << "kestar: saved " << path << '\n';
  return kExitOk;
}

int RunDelete(const ProfileOptions& options) {
  const std::string home = FindKestarHome(options.home);
  if (!DeleteProfile(home, options.name)) {
    std::cerr << "kestar: no profile \"" << options.name << "\" in " << home << '\n';
    return kExitUsage;  // as for a name that cannot be a profile's
  }
  return kExitOk;
}

}  // namespace

void AddProfileCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ProfileOptions>();
  CLI::App* command = app.add_subcommand("profile", "List, show, save or delete the saved profiles");
  command->require_subcommand(1);
  AddHomeOption(*command, options->home);

  CLI::App* list = command->add_subcommand("list", "Names of the saved profiles");
  CLI::App* show = command->add_subcommand("show", "Every value of a profile and its active pairs");
  CLI::App* save = command->add_subcommand(
      "save",
      "Save a profile: its stored values (or the defaults for a new one), changed by the options "
      "given (exceptional synonyms saved before are kept)");
  CLI::App* remove = command->add_subcommand("delete", "Delete a profile and its pairs data file");
  for (CLI::App* sub : {list, show, save, remove}) sub->fallthrough();
  for (CLI::App* sub : {show, save, remove}) sub->add_option("NAME", options->name, "Profile name")->required();
  AddScorerOptions(*save, options->scorer);
  save->add_option("--wordnet", options->wordnet, "Lexical database file of the profile (stored as a full path)");
  save->add_flag("--reset", options->reset, "Start from the defaults, not from the profile's stored values");

  list->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunList(*options); }); });
  show->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunShow(*options); }); });
  save->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunSave(*options); }); });
  remove->callback([options, &exitCode] { exitCode = RunGuarded([&] { return RunDelete(*options); }); });
}

}  // namespace kestar
