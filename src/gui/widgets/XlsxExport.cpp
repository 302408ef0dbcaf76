#include "gui/widgets/XlsxExport.h"

#include <xlsxwriter.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/TextFile.h"

namespace kestar {

namespace {

std::string Failure(const std::string& path, const std::string& why) {
  return "Cannot write file \"" + path + "\": " + why;
}

// Returns the first error of the row; the cells after it are still tried.
lxw_error WriteRow(lxw_worksheet* sheet, lxw_row_t row, const std::vector<XlsxCell>& cells, lxw_format* format) {
  lxw_error first = LXW_NO_ERROR;
  for (size_t column = 0; column < cells.size(); ++column) {
    const auto col = static_cast<lxw_col_t>(column);
    lxw_error error = LXW_NO_ERROR;
    if (const auto* number = std::get_if<double>(&cells[column])) {
      error = worksheet_write_number(sheet, row, col, *number, format);
    } else if (const auto* text = std::get_if<std::string>(&cells[column])) {
      if (!text->empty()) error = worksheet_write_string(sheet, row, col, text->c_str(), format);
    }
    if (first == LXW_NO_ERROR) first = error;
  }
  return first;
}

}  // namespace

void WriteXlsx(const std::string& path, const XlsxSheet& sheet) {
  // The library writes to a path of its own; the bytes then go to `path`
  // the way every file is written (links followed, mode kept).
  const std::string temporary =
      (std::filesystem::temp_directory_path() / ("kestar-xlsx-" + std::to_string(::getpid()) + ".xlsx")).string();
  lxw_workbook* workbook = workbook_new(temporary.c_str());
  if (!workbook) throw FileError(Failure(path, "cannot create the workbook"));
  lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);

  // A cell the format cannot hold (a text too long, too many rows) fails the
  // whole export rather than leaving it out unnoticed.
  std::string cellError;
  const auto check = [&](lxw_error error, size_t row) {
    if (error != LXW_NO_ERROR && cellError.empty()) {
      cellError = std::string(lxw_strerror(error)) + " (row " + std::to_string(row + 1) + ")";
    }
  };
  const std::vector<XlsxCell> headings(sheet.headings.begin(), sheet.headings.end());
  check(WriteRow(worksheet, 0, headings, bold), 0);
  size_t row = 1;
  for (const auto& cells : sheet.rows) {
    check(WriteRow(worksheet, static_cast<lxw_row_t>(row), cells, nullptr), row);
    ++row;
  }
  if (!sheet.footer.empty()) check(WriteRow(worksheet, static_cast<lxw_row_t>(row), sheet.footer, bold), row);
  for (size_t column = 0; column < sheet.headings.size(); ++column) {
    const double width = std::max<double>(10, static_cast<double>(sheet.headings[column].size()) + 2);
    worksheet_set_column(worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr);
  }

  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR || !cellError.empty()) {
    std::remove(temporary.c_str());
    throw FileError(Failure(path, cellError.empty() ? lxw_strerror(error) : cellError));
  }
  std::string bytes;
  try {
    bytes = ReadFileBytes(temporary);
  } catch (...) {
    std::remove(temporary.c_str());
    throw FileError(Failure(path, "cannot read the workbook back"));
  }
  std::remove(temporary.c_str());
  WriteFileAtomically(path, bytes);
}

}  // namespace kestar
