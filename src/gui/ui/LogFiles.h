// PruneLogs: keeps the Kestar home from filling up with the runs' XML logs.
//
// A log is a regular file whose name the desktop gives its logs:
// "KestarLog", a number without leading zeros, ".xml" (NextLogFileName).
// Nothing else is ever removed, except the page made from a removed log
// beside it (its name with ".html", LogPagePath).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

// True for "KestarLog1.xml", "KestarLog27.xml"; false for "KestarLog01.xml", "KestarLog.xml", "kestarlog1.xml".
bool IsLogFileName(std::string_view name);

// Removes the logs of `home` beyond the `keep` most recent (by modification
// time, a higher number counting as newer on a tie) and their pages; returns
// the paths removed. Files that cannot be removed stay, silently.
std::vector<std::string> PruneLogs(const std::string& home, size_t keep);

}  // namespace kestar
