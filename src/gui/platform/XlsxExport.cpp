/*
 * Writes one table to an .xlsx workbook through libxlsxwriter: a bold heading row, the data rows,
 * then a bold footer row if there is one. The workbook is built under a temporary name and renamed
 * over the target only once it is complete, so a failed export leaves an existing file as it was.
 * Failures are thrown as FileError naming the target path.
 */
#include "gui/platform/XlsxExport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "platform/TextFile.h"

namespace kestar {

namespace {

std::string Failure(const std::string& path, const std::string& why) {
  return "Cannot write file \"" + path + "\": " + why;
}

// A cell that is empty text, or neither number nor text, is not written, but its column still
// counts, so later cells stay under their headings.
void WriteRow(lxw_worksheet* sheet, lxw_row_t row, const std::vector<XlsxCell>& cells, lxw_format* format) {
  for (size_t column = 0; column < cells.size(); ++column) {
    const auto col = static_cast<lxw_col_t>(column);
    if (const auto* number = std::get_if<double>(&cells[column])) {
      worksheet_write_number(sheet, row, col, *number, format);
    } else if (const auto* text = std::get_if<std::string>(&cells[column])) {
      if (!text->empty()) worksheet_write_string(sheet, row, col, text->c_str(), format);
    }
  }
}

}  // namespace

void WriteXlsx(const std::string& path, const XlsxSheet& sheet) {
  // Being in the target's folder keeps the rename on one file system; the process id keeps two
  // running programs apart.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  lxw_workbook* workbook = workbook_new(temporary.c_str());
  if (!workbook) throw FileError(Failure(path, "cannot create the workbook"));
  lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);

  std::vector<XlsxCell> headings(sheet.headings.begin(), sheet.headings.end());
  WriteRow(worksheet, 0, headings, bold);
  lxw_row_t row = 1;
  for (const auto& cells : sheet.rows) WriteRow(worksheet, row++, cells, nullptr);
  if (!sheet.footer.empty()) WriteRow(worksheet, row, sheet.footer, bold);
  for (size_t column = 0; column < sheet.headings.size(); ++column) {
    // Width counts the heading's bytes: 5 bytes give the minimum of 10, 14 give 16.
    const double width = std::max<double>(10, static_cast<double>(sheet.headings[column].size()) + 2);
    worksheet_set_column(worksheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width,
                         nullptr);
  }

  // Closing writes the file and frees the workbook even on failure, so only the temporary file is
  // left to remove.
  const lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR) {
    std::remove(temporary.c_str());
    throw FileError(Failure(path, lxw_strerror(error)));
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw FileError(Failure(path, "cannot replace the file"));
  }
}

}  // namespace kestar
