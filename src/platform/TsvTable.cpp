/*
 * Turns rows of strings into tab-separated text and back. Writing escapes tab, LF, CR and
 * backslash inside a field, so a raw tab can only separate fields and a raw line end can only end
 * a row. Reading checks the header line first, then splits and unescapes each later line, throwing
 * FileError with the path and line number on a mismatch. A separate export form writes cells
 * without escapes.
 */
#include "platform/TsvTable.h"

#include <algorithm>
#include <cctype>

#include "platform/TextFile.h"

namespace kestar {

namespace {

// The four-iterator std::equal also compares lengths, so a mere prefix does not match. The casts
// matter because std::tolower is undefined for negative char values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Splits a line at tabs and undoes the escapes; false on a bad escape.
bool SplitRow(std::string_view line, TsvRow& fields) {
  // Starts with one empty field, so even an empty line yields one field and back() is valid.
  fields.assign(1, std::string());
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c != '\\') {
      fields.back() += c;
    } else {
      // Steps onto the character after the backslash; a backslash that ends the line has none and
      // is rejected.
      if (++i == line.size()) return false;
      switch (line[i]) {
        case 't':
          fields.back() += '\t';
          break;
        case 'n':
          fields.back() += '\n';
          break;
        case 'r':
          fields.back() += '\r';
          break;
        case '\\':
          fields.back() += '\\';
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace

std::string LineError(const std::string& path, size_t lineNumber, std::string_view message) {
  return path + ", line " + std::to_string(lineNumber) + ": " + std::string(message);
}

std::string EscapeTsvField(std::string_view field) {
  std::string escaped;
  escaped.reserve(field.size());
  for (const char c : field) {
    switch (c) {
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::vector<TsvRecord> ReadTsvTable(const std::string& path, const std::vector<std::string>& header) {
  const std::vector<std::string> lines = ReadTextLines(path);
  std::string expected;
  for (const auto& name : header) expected += (expected.empty() ? "" : "\t") + name;
  if (lines.empty() || !SameIgnoringCase(lines[0], expected)) {
    throw FileError(LineError(path, 1, "expected the header line \"" + EscapeTsvField(expected) + "\""));
  }
  std::vector<TsvRecord> rows;
  TsvRow fields;
  for (size_t i = 1; i < lines.size(); ++i) {
    // Blank lines are skipped but still counted, so reported numbers match the file.
    if (lines[i].empty()) continue;
    if (!SplitRow(lines[i], fields)) throw FileError(LineError(path, i + 1, "bad escape sequence"));
    if (fields.size() != header.size()) {
      throw FileError(LineError(path, i + 1,
                                "expected " + std::to_string(header.size()) + " tab-separated fields, found " +
                                    std::to_string(fields.size())));
    }
    rows.push_back({i + 1, fields});
  }
  return rows;
}

std::string TsvTableText(const std::vector<std::string>& header, const std::vector<TsvRow>& rows) {
  std::string text;
  auto appendRow = [&text](const TsvRow& row) {
    for (size_t k = 0; k < row.size(); ++k) {
      if (k) text += '\t';
      text += EscapeTsvField(row[k]);
    }
    text += '\n';
  };
  appendRow(header);
  for (const auto& row : rows) appendRow(row);
  return text;
}

void WriteTsvTable(const std::string& path, const std::vector<std::string>& header, const std::vector<TsvRow>& rows) {
  WriteFileAtomically(path, TsvTableText(header, rows));
}

std::string ExportRowsText(const std::vector<std::string>& captions, const std::vector<TsvRow>& rows) {
  std::string text;
  const auto line = [&text](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += '\t';
      text += cells[i];
    }
    text += "\r\n";
  };
  line(captions);
  // An empty line separates the captions from the rows.
  text += "\r\n";
  for (const TsvRow& row : rows) line(row);
  return text;
}

}  // namespace kestar
