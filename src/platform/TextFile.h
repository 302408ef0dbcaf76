// Reading and writing text files as bytes.
//
// A line ends at CR, LF or CR LF; a line end at the very end of the file
// starts no further line. Failures throw FileError with a message that names
// the file.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadFileBytes(const std::string& path);

// Calls visit(std::string_view line) for every line of `bytes`, without copying.
template <typename Visit>
void ForEachLine(std::string_view bytes, Visit&& visit) {
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    visit(bytes.substr(start, i - start));
    i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < bytes.size()) visit(bytes.substr(start));
}

std::vector<std::string> SplitLines(std::string_view bytes);
std::vector<std::string> ReadTextLines(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path`, so that a failed write never leaves half a file behind.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same for content written to a stream by `write`.
void WriteFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);

// Each line followed by `lineEnd`.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n");

bool IsExistingFile(const std::string& path);

}  // namespace kestar
