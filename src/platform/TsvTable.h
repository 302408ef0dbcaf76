// Tab-separated tables: a header line of column names, then one row per line.
// Inside a field, tab, line feed, carriage return and backslash are written
// as \t, \n, \r and \\, so any text survives a round trip. Lines end with LF
// on write; CR, LF and CR LF are read. Empty lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestar {

using TsvRow = std::vector<std::string>;

struct TsvRecord {
  size_t line = 0;  // 1-based line of the file, for messages
  TsvRow fields;
};

std::string EscapeTsvField(std::string_view field);

// Reads a table whose header must equal `header` (compared without regard to
// case). Throws FileError "FILE, line N: ..." for a missing header, a row with
// another number of fields or a bad escape.
std::vector<TsvRecord> ReadTsvTable(const std::string& path, const std::vector<std::string>& header);

// The text WriteTsvTable writes.
std::string TsvTableText(const std::vector<std::string>& header, const std::vector<TsvRow>& rows);

// The text export of a displayed table, as the unigram tool and every grid
// write it: captions joined by tabs, an empty line, one line per row with
// its cells joined by tabs; every line ends with CR LF.
std::string ExportRowsText(const std::vector<std::string>& captions, const std::vector<TsvRow>& rows);
// Writes header and rows through a temporary file; throws FileError.
void WriteTsvTable(const std::string& path, const std::vector<std::string>& header, const std::vector<TsvRow>& rows);

// "FILE, line N: message", the form of every error about a line of a file.
std::string LineError(const std::string& path, size_t lineNumber, std::string_view message);

}  // namespace kestar
