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

// The embedded data, compact JSON (format 2): every text once in "texts"
// (the references' and systems' sentences, identical lines once, then the
// n-grams, rules and word credits the sentences do not hold); "refs" one
// column of text ids per reference; per system its "name" and "file", the
// scores and order figures, and columns per sentence: "score", "clen",
// "rlen", "cand" (text ids), "mc"/"mr" (METEOR chunk states) and "credits":
// per sentence null (not reached), 0 (every order as the tokens give it:
// full matches clipped to the references, the page works them out) or per
// order 0 or one code letter per candidate n-gram, details only for
// partial, repaired, clipped and closest-reference credits.
std::string ReportJson(const ReportData& data);

void WriteReport(const ReportData& data, std::ostream& out);
// Writes to a temporary file beside `path` and renames it, so a failure
// leaves no partial file; throws std::runtime_error naming the path.
void WriteReport(const ReportData& data, const std::string& path);

}  // namespace kestar
