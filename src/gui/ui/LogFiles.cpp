#include "gui/ui/LogFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "report/LogPage.h"

namespace kestar {

namespace {

constexpr std::string_view kLogStem = "KestarLog";
constexpr std::string_view kLogExtension = ".xml";

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

}  // namespace

bool IsLogFileName(std::string_view name) {
  if (!name.starts_with(kLogStem) || !name.ends_with(kLogExtension)) return false;
  const std::string_view number = name.substr(kLogStem.size(), name.size() - kLogStem.size() - kLogExtension.size());
  if (number.empty() || number.front() == '0') return false;
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> PruneLogs(const std::string& home, size_t keep) {
  struct Log {
    std::filesystem::path path;
    std::filesystem::file_time_type written;
    size_t numberLength;
    std::string number;
  };
  std::vector<Log> logs;
  std::error_code error;
  for (std::filesystem::directory_iterator it(home, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!IsLogFileName(name) || !IsRegularFile(it->path())) continue;
    std::error_code timeError;
    const auto written = std::filesystem::last_write_time(it->path(), timeError);
    if (timeError) continue;
    const std::string number = name.substr(kLogStem.size(), name.size() - kLogStem.size() - kLogExtension.size());
    logs.push_back({it->path(), written, number.size(), number});
  }
  std::vector<std::string> removed;
  if (logs.size() <= keep) return removed;
  // Newest first; numbers compare by length, then digit by digit.
  std::sort(logs.begin(), logs.end(), [](const Log& a, const Log& b) {
    if (a.written != b.written) return a.written > b.written;
    if (a.numberLength != b.numberLength) return a.numberLength > b.numberLength;
    return a.number > b.number;
  });
  for (size_t i = keep; i < logs.size(); ++i) {
    const std::string log = logs[i].path.string();
    std::error_code removeError;
    if (std::filesystem::remove(logs[i].path, removeError)) removed.push_back(log);
    const std::filesystem::path page = LogPagePath(log);
    if (IsRegularFile(page) && std::filesystem::remove(page, removeError)) removed.push_back(page.string());
  }
  return removed;
}

}  // namespace kestar
