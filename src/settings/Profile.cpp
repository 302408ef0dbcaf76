#include "settings/Profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/ParamTable.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"
#include "platform/UsageError.h"
#include "settings/WordNet.h"

#include <unistd.h>

namespace kestar {

const char* const kSchemeNames[3] = {"Surface Form Match", "Kestar (Only Root Match)", "Kestar (Fine Grained Match)"};

namespace {

const std::vector<std::string> kExceptSynHeader{"word1", "word2", "pos"};

bool FollowedByWordnetFile(const ParamInfo& row) { return row.id == kWordnetFileAfter; }

// A profile's number for a row: the scheme as its position in the dialog's list.
double StoredValue(const Profile& profile, const ParamInfo& row) {
  if (row.kind == ParamKind::kScheme) return IndexOfMatchType(profile.params.matchType);
  return ParamValue(profile.params, row.id);
}

void Cut(std::string& text, size_t width) {
  if (text.size() > width) text.resize(width);
}

std::string WithExtension(const std::string& path, const char* extension) {
  return std::filesystem::path(path).replace_extension(extension).string();
}

void SortExceptSyn(std::vector<ExceptSynRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ExceptSynRow& a, const ExceptSynRow& b) { return a.word1 < b.word1; });
}

// The name that keys a profile's lock and journal: its file name without extension.
std::string ProfileNameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

LoadResult LoadProfileFiles(Profile& profile, const std::string& path, const std::string& programDir, WordNet* database,
                            char decimalSeparator);

}  // namespace

void Profile::Clamp() { ClampParams(params); }

void Profile::SetFeasiblePairs(std::vector<FeasiblePairRow> rows) {
  int recId = 0;
  for (FeasiblePairRow& row : rows) {
    row.RecId = ++recId;
    Cut(row.pair1, kPairWidth);
    Cut(row.pair2, kPairWidth);
    Cut(row.appliesToPOS, kPosListWidth);
  }
  feasiblePairs = std::move(rows);
}

void Profile::SetExceptSyn(std::vector<ExceptSynRow> rows) {
  for (ExceptSynRow& row : rows) {
    Cut(row.word1, kExceptWordWidth);
    Cut(row.word2, kExceptWordWidth);
    Cut(row.pos, kExceptPosWidth);
  }
  SortExceptSyn(rows);
  int recId = 0;
  for (ExceptSynRow& row : rows) row.RecId = ++recId;  // the position in word1 order
  exceptSyn = std::move(rows);
}

int MatchTypeOfIndex(int index) {
  static constexpr int kCodes[3] = {kSurfaceMatch, kOnlyRootMatch, kFineGrainedMatch};
  return index >= 0 && index <= 2 ? kCodes[index] : -1;
}

int IndexOfMatchType(int matchType) {
  for (int index = 0; index <= 2; ++index) {
    if (MatchTypeOfIndex(index) == matchType) return index;
  }
  return -1;
}

std::string ResolveWordnetFile(const std::string& wordnetFile, const std::string& programDir) {
  if (wordnetFile.empty() || std::filesystem::path(wordnetFile).is_absolute()) return wordnetFile;
  return FileInDirectory(programDir, wordnetFile);
}

namespace {

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// A control character in a stored value would break the line it is written on.
void CheckStoredText(const char* what, std::string_view text) {
  if (HasControlCharacter(text)) {
    throw UsageError(std::string(what) + " \"" + std::string(text) + "\" is not allowed: it holds a control character");
  }
}

}  // namespace

void SaveProfile(const Profile& profile, const std::string& path, const std::string& programDir,
                 char decimalSeparator) {
  const std::string dataFile = std::filesystem::path(path).filename().replace_extension(".data").string();
  CheckStoredText("The pairs file name", dataFile);
  CheckStoredText("The WordNET file path", profile.wordnetFile);
  CheckStoredText("The roots", profile.params.roots);
  CreateKestarHome(programDir);
  // The read of the file's other keys and the write are one step.
  const std::string name = ProfileNameOf(path);
  const ProfileLock lock(programDir, name, ProfileLock::Mode::kExclusive);
  RecoverJournal(ProfileJournalPath(programDir, name));
  const char sep = decimalSeparator;
  IniFile ini(path);
  for (const ParamInfo* row : ParamsInProfileOrder()) {
    const char* section = row->profile.section;
    const char* key = row->profile.key;
    if (row->kind == ParamKind::kPairs) {
      ini.WriteString(section, key, dataFile);
      continue;
    }
    if (row->kind == ParamKind::kRoots) {  // optional: a profile without stems keeps its bytes
      if (!profile.params.roots.empty() || ini.HasKey(section, key))
        ini.WriteString(section, key, profile.params.roots);
      continue;
    }
    const double value = StoredValue(profile, *row);
    if (!(row->profile.optional && value == 0 && !ini.HasKey(section, key))) {
      switch (row->profile.form) {
        case ProfileForm::kBool:
          ini.WriteBool(section, key, value != 0);
          break;
        case ProfileForm::kInteger:
          ini.WriteInteger(section, key, std::llround(value));
          break;
        case ProfileForm::kReal:
          ini.WriteFloat(section, key, value, sep);
          break;
        case ProfileForm::kText:  // the pairs' data file, written above
          break;
      }
    }
    if (FollowedByWordnetFile(*row)) ini.WriteString(section, kWordnetFileKey, profile.wordnetFile);
  }

  std::vector<TsvRow> exceptSyn;
  exceptSyn.reserve(profile.exceptSyn.size());
  for (const ExceptSynRow& row : profile.exceptSyn) exceptSyn.push_back({row.word1, row.word2, row.pos});
  CommitFilesTogether(ProfileJournalPath(programDir, name),
                      {{path, ini.Text()},
                       {FileInDirectory(programDir, dataFile), PairsFileText(profile.feasiblePairs)},
                       {WithExtension(path, ".exs"), TsvTableText(kExceptSynHeader, exceptSyn)}});
}

JournalOutcome RecoverProfile(const std::string& programDir, std::string_view name) {
  const std::string journal = ProfileJournalPath(programDir, name);
  if (!std::filesystem::exists(std::filesystem::symlink_status(journal))) return JournalOutcome::kNone;
  const ProfileLock lock(programDir, name, ProfileLock::Mode::kExclusive);
  return RecoverJournal(journal);
}

LoadResult LoadProfile(Profile& profile, const std::string& path, const std::string& programDir, WordNet* database,
                       char decimalSeparator) {
  const std::string name = ProfileNameOf(path);
  const std::string journal = ProfileJournalPath(programDir, name);
  // A save that dies between the recovery and the shared lock leaves another journal.
  for (;;) {
    RecoverProfile(programDir, name);
    const ProfileLock lock(programDir, name, ProfileLock::Mode::kShared);
    if (!std::filesystem::exists(std::filesystem::symlink_status(journal)) || !lock.held()) {
      return LoadProfileFiles(profile, path, programDir, database, decimalSeparator);
    }
  }
}

namespace {

LoadResult LoadProfileFiles(Profile& profile, const std::string& path, const std::string& programDir, WordNet* database,
                            char decimalSeparator) {
  const char sep = decimalSeparator;
  const IniFile ini(path);
  LoadResult result;
  // A value that cannot be read keeps the current one, and says so.
  for (const ParamInfo* row : ParamsInProfileOrder()) {
    const char* section = row->profile.section;
    const char* key = row->profile.key;
    if (row->kind == ParamKind::kRoots) {
      profile.params.roots = ini.ReadString(section, key, profile.params.roots);
    } else if (row->kind != ParamKind::kPairs && ini.HasKey(section, key)) {
      const std::string text = ini.ReadString(section, key, "");
      long long integer = 0;
      double value = 0;
      bool readable = false;
      if (row->profile.form == ProfileForm::kReal) {
        readable = ParseIniFloat(text, sep, value) && std::isfinite(value);
      } else {
        readable = ParseIniInteger(text, integer);
        value = static_cast<double>(integer);
        if (row->profile.form == ProfileForm::kBool) value = integer != 0 ? 1 : 0;
      }
      if (row->kind == ParamKind::kScheme) {
        value = MatchTypeOfIndex(static_cast<int>(std::clamp<long long>(integer, -1, 3)));
        readable = readable && value >= 0;
      }
      if (readable) {
        SetParamValue(profile.params, row->id, value);
      } else {
        result.warnings.push_back(path + ": [" + section + "] " + key + " cannot be read; the current value is kept");
      }
    }
    if (FollowedByWordnetFile(*row))
      profile.wordnetFile = ini.ReadString(section, kWordnetFileKey, profile.wordnetFile);
  }
  profile.Clamp();
  Profile& pr = profile;

  const ParamInfo& pairsKey = ParamOf(ParamId::kFeasiblePairs);
  result.dataFile = ini.ReadString(pairsKey.profile.section, pairsKey.profile.key, "");
  if (!result.dataFile.empty()) {
    // Only the file name counts: a shared profile cannot point the load elsewhere.
    const std::string bareName = std::filesystem::path(result.dataFile).filename().string();
    pr.SetFeasiblePairs(ReadPairsFile(FileInDirectory(programDir, bareName)));
    result.pairsLoaded = true;
  }
  const std::string wordnetPath = ResolveWordnetFile(pr.wordnetFile, programDir);
  if (!wordnetPath.empty() && IsExistingFile(wordnetPath)) {
    if (database) {
      const WordNetLoadReport report = database->Load(wordnetPath);
      result.warnings.insert(result.warnings.end(), report.warnings.begin(), report.warnings.end());
      result.wordnetLoaded = true;
    }
  } else if (!wordnetPath.empty()) {
    result.wordnetMissing = true;
  }
  const std::string exceptFile = WithExtension(path, ".exs");
  pr.SetExceptSyn(IsExistingFile(exceptFile) ? ReadExceptSynFile(exceptFile) : std::vector<ExceptSynRow>{});
  return result;
}

}  // namespace

ScorerParams ToParams(const Profile& profile) {
  ScorerParams params = profile.params;
  params.feasiblePairs = ActivePairs(profile.feasiblePairs);
  return params;
}

void FromParams(const ScorerParams& params, Profile& profile) {
  profile.params = params;
  profile.params.feasiblePairs.clear();
  profile.Clamp();
  std::vector<FeasiblePairRow> rows;
  rows.reserve(params.feasiblePairs.size());
  for (const FeasiblePair& pair : params.feasiblePairs) {
    rows.push_back({0, true, pair.pair1, pair.pair2, pair.penalty, pair.appliesToPOS});
  }
  profile.SetFeasiblePairs(std::move(rows));
}

void CheckProfileName(std::string_view name) {
  const auto refuse = [&](const std::string& why) {
    throw UsageError("Profile name \"" + std::string(name) + "\" is not allowed: " + why);
  };
  if (name.empty()) refuse("it is empty");
  if (name.find_first_of("/\\") != std::string_view::npos) refuse("it holds a path separator");
  if (name.find("..") != std::string_view::npos) refuse("it holds \"..\"");
  if (HasControlCharacter(name)) refuse("it holds a control character");
}

std::string ProfilePath(const std::string& programDir, std::string_view name) {
  CheckProfileName(name);
  return FileInDirectory(programDir, std::string(name) + ".prof");
}

std::vector<std::string> ListProfiles(const std::string& programDir) {
  std::vector<std::string> names;
  std::error_code ec;
  std::vector<std::string> journals;
  for (std::filesystem::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".journal") journals.push_back(it->path().stem().string());
  }
  for (const std::string& name : journals) {
    try {
      RecoverProfile(programDir, name);
    } catch (const FileError&) {
      // A home this user cannot change: list what is there.
    }
  }
  ec.clear();
  for (std::filesystem::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    if (file.extension() == ".prof" && it->is_regular_file(ec)) names.push_back(file.stem().string());
  }
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

bool DeleteProfile(const std::string& programDir, std::string_view name) {
  const std::string path = ProfilePath(programDir, name);
  const std::string data = FileInDirectory(programDir, std::string(name) + ".data");
  std::error_code ec;
  if (!std::filesystem::is_directory(programDir, ec)) return false;
  const ProfileLock lock(programDir, name, ProfileLock::Mode::kExclusive);
  RecoverJournal(ProfileJournalPath(programDir, name));
  if (!std::filesystem::exists(path, ec)) return false;
  // Everything that can be checked is checked before the first removal, so
  // a refused delete leaves both files.
  const auto refuse = [](const std::string& file, const std::string& why) {
    throw FileError("Cannot delete file \"" + file + "\": " + why);
  };
  if (!std::filesystem::is_regular_file(path, ec)) refuse(path, "it is not a file");
  if (std::filesystem::exists(std::filesystem::symlink_status(data, ec)) &&
      std::filesystem::is_directory(std::filesystem::symlink_status(data, ec))) {
    refuse(data, "it is a directory");
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) refuse(path, std::strerror(errno));
  // The profile goes first: a pairs file left behind is harmless, a profile
  // without its pairs file is not.
  for (const std::string& file : {path, data}) {
    std::filesystem::remove(file, ec);
    if (ec) throw FileError("Cannot delete file \"" + file + "\": " + ec.message());
  }
  return true;
}

std::vector<ExceptSynRow> ReadExceptSynFile(const std::string& path) {
  std::vector<ExceptSynRow> rows;
  for (const auto& [line, fields] : ReadTsvTable(path, kExceptSynHeader)) {
    if (fields[0].size() > kExceptWordWidth || fields[1].size() > kExceptWordWidth) {
      throw FileError(
          LineError(path, line, "a word is longer than " + std::to_string(kExceptWordWidth) + " characters"));
    }
    if (fields[2].size() > kExceptPosWidth) {
      throw FileError(
          LineError(path, line, "the POS is longer than " + std::to_string(kExceptPosWidth) + " characters"));
    }
    rows.push_back({static_cast<int>(rows.size()) + 1, fields[0], fields[1], fields[2]});
  }
  return rows;
}

void WriteExceptSynFile(const std::string& path, const std::vector<ExceptSynRow>& rows) {
  std::vector<TsvRow> table;
  table.reserve(rows.size());
  for (const ExceptSynRow& row : rows) table.push_back({row.word1, row.word2, row.pos});
  WriteTsvTable(path, kExceptSynHeader, table);
}

}  // namespace kestar
