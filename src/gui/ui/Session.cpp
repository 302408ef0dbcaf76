#include "gui/ui/Session.h"

#include <algorithm>
#include <filesystem>

#include "platform/IniFile.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

constexpr const char* kCandidateSection = "Candidate File";
constexpr const char* kCandidateKey = "Candidate File Path";
constexpr const char* kReferenceSection = "Reference Files";
constexpr const char* kCountKey = "Total Reference Files";
constexpr const char* kPathKey = "Reference File Path ";
constexpr const char* kParametersSection = "Parameters";
constexpr const char* kProfileKey = "Last Profile Name";
constexpr const char* kRecentSection = "Recent Files";
constexpr const char* kRecentCountKey = "Total Recent Sets";
constexpr const char* kRecentCandidateKey = "Candidate File Path ";     // + set
constexpr const char* kRecentReferencesKey = "Total Reference Files ";  // + set
constexpr const char* kRecentReferenceKey = "Reference File Path ";     // + set + "." + reference
constexpr const char* kFoldersSection = "Folders";
constexpr const char* kLastFolderKey = "Last Folder";
constexpr const char* kLogsSection = "Logs";
constexpr const char* kKeepLogKey = "Keep Detailed Log";
constexpr const char* kLogsKeptKey = "Logs Kept";

// A count as the file gives it, no larger than the lines it has: every key takes a line.
long long CountOf(const IniFile& ini, const char* section, const std::string& key, long long lines) {
  return std::clamp<long long>(ini.ReadInteger(section, key, 0), 0, lines);
}

// The entries `key` + 0 .. count-1 that are there and not empty.
std::vector<std::string> ListOf(const IniFile& ini, const char* section, const std::string& key, long long count) {
  std::vector<std::string> entries;
  for (long long k = 0; k < count; ++k) {
    std::string entry = ini.ReadString(section, key + std::to_string(k), "");
    if (!entry.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

void WriteList(IniFile& ini, const char* section, const std::string& countKey, const std::string& key,
               const std::vector<std::string>& entries) {
  ini.WriteInteger(section, countKey, static_cast<long long>(entries.size()));
  for (size_t k = 0; k < entries.size(); ++k) ini.WriteString(section, key + std::to_string(k), entries[k]);
}

}  // namespace

Session ReadSession(const std::string& path) {
  const IniFile ini(path);
  const long long lines = IsExistingFile(path) ? static_cast<long long>(ReadTextLines(path).size()) : 0;
  Session session;
  session.candidateFile = ini.ReadString(kCandidateSection, kCandidateKey, "");
  session.referenceFiles = ListOf(ini, kReferenceSection, kPathKey, CountOf(ini, kReferenceSection, kCountKey, lines));
  session.lastProfile = ini.ReadString(kParametersSection, kProfileKey, "");
  const long long sets = CountOf(ini, kRecentSection, kRecentCountKey, lines);
  for (long long s = 0; s < sets; ++s) {
    const std::string n = std::to_string(s);
    FileSet set;
    set.candidateFile = ini.ReadString(kRecentSection, kRecentCandidateKey + n, "");
    set.referenceFiles = ListOf(ini, kRecentSection, kRecentReferenceKey + n + ".",
                                CountOf(ini, kRecentSection, kRecentReferencesKey + n, lines));
    if (!set.candidateFile.empty()) session.recent.push_back(std::move(set));
  }
  session.lastFolder = ini.ReadString(kFoldersSection, kLastFolderKey, "");
  session.logs.keepLog = ini.ReadBool(kLogsSection, kKeepLogKey, session.logs.keepLog);
  session.logs.logsKept = static_cast<int>(std::clamp<long long>(
      ini.ReadInteger(kLogsSection, kLogsKeptKey, session.logs.logsKept), LogKeeping::kMinKept, LogKeeping::kMaxKept));
  return session;
}

void WriteSession(const std::string& path, const Session& session) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) CreateKestarHome(folder.string());
  IniFile ini(path);
  ini.WriteString(kCandidateSection, kCandidateKey, session.candidateFile);
  WriteList(ini, kReferenceSection, kCountKey, kPathKey, session.referenceFiles);
  ini.WriteString(kParametersSection, kProfileKey, session.lastProfile);
  ini.WriteInteger(kRecentSection, kRecentCountKey, static_cast<long long>(session.recent.size()));
  for (size_t s = 0; s < session.recent.size(); ++s) {
    const std::string n = std::to_string(s);
    ini.WriteString(kRecentSection, kRecentCandidateKey + n, session.recent[s].candidateFile);
    WriteList(ini, kRecentSection, kRecentReferencesKey + n, kRecentReferenceKey + n + ".",
              session.recent[s].referenceFiles);
  }
  ini.WriteString(kFoldersSection, kLastFolderKey, session.lastFolder);
  ini.WriteBool(kLogsSection, kKeepLogKey, session.logs.keepLog);
  ini.WriteInteger(kLogsSection, kLogsKeptKey, session.logs.logsKept);
  ini.Save();
}

void RememberFileSet(std::vector<FileSet>& recent, const FileSet& set) {
  if (set.candidateFile.empty()) return;
  std::erase(recent, set);
  recent.insert(recent.begin(), set);
  if (recent.size() > kRecentSetsKept) recent.resize(kRecentSetsKept);
}

}  // namespace kestar
