#include "pipeline/SystemNames.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

namespace kestar {

namespace {

bool IsSeparator(char c) { return c == '.' || c == '_' || c == '-' || c == '/'; }

// The path's components, "." and empty ones left out; standard input is one component.
std::vector<std::string> Components(const std::string& path) {
  if (path == "-") return {kStandardInputName};
  std::vector<std::string> parts;
  for (const auto& part : std::filesystem::path(path).lexically_normal()) {
    const std::string text = part.string();
    if (!text.empty() && text != "." && text != "/") parts.push_back(text);
  }
  if (parts.empty()) parts.push_back(path);
  return parts;
}

// The last `count` components (all of them when there are fewer), joined by "/".
std::string Suffix(const std::vector<std::string>& parts, size_t count) {
  std::string text;
  for (size_t i = parts.size() - std::min(count, parts.size()); i < parts.size(); ++i) {
    text += (text.empty() ? "" : "/") + parts[i];
  }
  return text;
}

bool Unique(const std::vector<std::string>& names) {
  return std::set<std::string>(names.begin(), names.end()).size() == names.size();
}

// The length of the longest start that every name shares, that ends with a
// separator and leaves something of each name.
size_t SharedStart(const std::vector<std::string>& names) {
  size_t shared = 0;
  for (size_t i = 0;; ++i) {
    const char c = i < names.front().size() ? names.front()[i] : '\0';
    for (const std::string& name : names) {
      if (i + 1 >= name.size() || name[i] != c) return shared;
    }
    if (IsSeparator(c)) shared = i + 1;
  }
}

// The same at the end: the longest shared end that starts with a separator.
size_t SharedEnd(const std::vector<std::string>& names) {
  size_t shared = 0;
  for (size_t i = 0;; ++i) {
    const std::string& first = names.front();
    const char c = i < first.size() ? first[first.size() - 1 - i] : '\0';
    for (const std::string& name : names) {
      if (i + 1 >= name.size() || name[name.size() - 1 - i] != c) return shared;
    }
    if (IsSeparator(c)) shared = i + 1;
  }
}

}  // namespace

std::vector<std::string> SystemNames(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::vector<std::vector<std::string>> parts;
  size_t deepest = 0;
  for (const std::string& path : paths) {
    parts.push_back(Components(path));
    deepest = std::max(deepest, parts.back().size());
  }
  std::vector<std::string> names;
  for (size_t count = 1; count <= deepest; ++count) {
    names.clear();
    for (const auto& each : parts) names.push_back(Suffix(each, count));
    if (Unique(names)) break;
  }
  if (!Unique(names)) return paths;
  // The shared parts are the files' (standard input's name shares nothing), taken when the names stay unique.
  std::vector<std::string> files;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (paths[k] != "-") files.push_back(names[k]);
  }
  if (files.size() < 2) return names;
  const size_t start = SharedStart(files);
  for (std::string& name : files) name.erase(0, start);
  const size_t end = SharedEnd(files);
  std::vector<std::string> shortened = names;
  for (size_t k = 0, f = 0; k < paths.size(); ++k) {
    if (paths[k] != "-") shortened[k] = files[f].substr(0, files[f].size() - end), ++f;
  }
  return Unique(shortened) ? shortened : names;
}

}  // namespace kestar
