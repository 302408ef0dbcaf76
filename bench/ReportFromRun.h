// Report data from real runs, for the report's page test, its benchmark and
// its screenshot: `kestar report` with a few options set in code.
#pragma once

#include <string>
#include <vector>

#include "report/ReportData.h"

namespace kestar {

struct ReportRunOptions {
  std::vector<std::string> candidates;  // one file per system; the first is the baseline
  std::vector<std::string> references;
  std::string home;     // Kestar home holding the profile; empty: scorer defaults
  std::string profile;  // profile name in the home
  int matchType = -1;   // overrides the profile when >= 0
  bool logClosest = false;
  bool analysis = false;  // the analysis section (kestar report's default)
};

ReportData ReportFromRun(const ReportRunOptions& options);

}  // namespace kestar
