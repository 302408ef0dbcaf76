#include "platform/ProgramDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/TextFile.h"

namespace kestar {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string FindKestarHome(std::string_view homeOption) {
  if (!homeOption.empty()) return std::string(homeOption);
  if (std::string home = Variable("KESTAR_HOME"); !home.empty()) return home;
  if (std::string data = Variable("XDG_DATA_HOME"); !data.empty()) return FileInDirectory(data, "kestar");
  if (std::string user = Variable("HOME"); !user.empty()) return FileInDirectory(user, ".local/share/kestar");
  throw FileError("Cannot find the Kestar home: give --home DIR or set KESTAR_HOME");
}

void CreateKestarHome(const std::string& home) {
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  std::error_code checkError;
  if (!std::filesystem::is_directory(home, checkError)) {
    throw FileError("Cannot create the Kestar home \"" + home +
                    "\": " + (ec ? ec.message() : std::string("a file of that name is in the way")));
  }
}

std::string FileInDirectory(const std::string& directory, std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (directory.empty()) return std::string(name);
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace kestar
