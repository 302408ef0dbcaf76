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

}  // namespace

Session ReadSession(const std::string& path) {
  const IniFile ini(path);
  Session session;
  session.candidateFile = ini.ReadString(kCandidateSection, kCandidateKey, "");
  long long count = ini.ReadInteger(kReferenceSection, kCountKey, 0);
  // Every key takes a line, so a larger count cannot name more entries.
  if (count > 0 && IsExistingFile(path)) {
    count = std::min<long long>(count, static_cast<long long>(ReadTextLines(path).size()));
  }
  for (long long k = 0; k < count; ++k) {
    const std::string key = kPathKey + std::to_string(k);
    if (ini.HasKey(kReferenceSection, key))
      session.referenceFiles.push_back(ini.ReadString(kReferenceSection, key, ""));
  }
  session.lastProfile = ini.ReadString(kParametersSection, kProfileKey, "");
  return session;
}

void WriteSession(const std::string& path, const Session& session) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) CreateKestarHome(folder.string());
  IniFile ini(path);
  ini.WriteString(kCandidateSection, kCandidateKey, session.candidateFile);
  ini.WriteInteger(kReferenceSection, kCountKey, static_cast<long long>(session.referenceFiles.size()));
  for (size_t k = 0; k < session.referenceFiles.size(); ++k) {
    ini.WriteString(kReferenceSection, kPathKey + std::to_string(k), session.referenceFiles[k]);
  }
  ini.WriteString(kParametersSection, kProfileKey, session.lastProfile);
  ini.Save();
}

}  // namespace kestar
