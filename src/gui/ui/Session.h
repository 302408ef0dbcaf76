// Session: the main window's session file.
//
// What the main window remembers between starts (the candidate file, the
// reference list, the last profile, the recently evaluated file sets, the
// folder a file chooser last returned from, what is kept of the logs), as
// sections of an INI file in the Kestar home.
//
// Reading is forgiving: a missing file, a missing key or a value that does
// not convert reads as empty, 0 or the default, and a count larger than the
// keys present yields only the entries that are there; an empty reference
// entry is dropped. Keys left by an earlier, longer list stay in the file and
// are ignored, since only the first `count` entries are read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gui/settings/LogKeeping.h"

namespace kestar {

// A candidate file with its references, as a run took them.
struct FileSet {
  std::string candidateFile;
  std::vector<std::string> referenceFiles;
  bool operator==(const FileSet&) const = default;
};

struct Session {
  std::string candidateFile;
  std::vector<std::string> referenceFiles;
  std::string lastProfile;      // empty: no profile is loaded at start
  std::vector<FileSet> recent;  // most recent first
  std::string lastFolder;       // where a file chooser opens when no file is shown
  LogKeeping logs;
  bool operator==(const Session&) const = default;
};

inline constexpr const char* kSessionFileName = "session.ini";
inline constexpr size_t kRecentSetsKept = 10;

// Throws FileError naming the file when it exists but cannot be read.
Session ReadSession(const std::string& path);
// Creates the file's directory when missing; other keys in the file stay.
// Throws FileError naming the file.
void WriteSession(const std::string& path, const Session& session);

// Puts `set` first in `recent` (an equal set further down goes), keeping at
// most kRecentSetsKept; a set without a candidate file is not remembered.
void RememberFileSet(std::vector<FileSet>& recent, const FileSet& set);

}  // namespace kestar
