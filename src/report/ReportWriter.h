// WriteReport: the HTML report as one self-contained file.
//
// The page is the template, style sheet and script of src/report (embedded
// at build time) with the data embedded once as JSON; it needs no network,
// no other file and no build step to open. The script builds the page from
// the data with createElement and textContent only, so no text of the data
// ever becomes markup.
#pragma once

#include <ostream>
#include <string>

#include "report/ReportData.h"

namespace kestar {

// The embedded data: compact JSON (arrays instead of repeated keys; per
// sentence and order one code letter per candidate n-gram, details only for
// partial, repaired, clipped and closest-reference credits).
std::string ReportJson(const ReportData& data);

void WriteReport(const ReportData& data, std::ostream& out);
// Writes to a temporary file beside `path` and renames it, so a failure
// leaves no partial file; throws std::runtime_error naming the path.
void WriteReport(const ReportData& data, const std::string& path);

}  // namespace kestar
