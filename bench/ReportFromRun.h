// Report data from real TBLEUMod2 runs, for the report's page test, its
// benchmark and its screenshot. Stands in for the `kestar report` command:
// the credit events are read back from the scorer's log entries until the
// scorer reports them to an observer itself.
#pragma once

#include <string>
#include <vector>

#include "report/ReportData.h"

namespace kestar {

struct ReportRunOptions {
  std::vector<std::string> candidates;  // one file per system; the first is the baseline
  std::vector<std::string> references;
  std::string home;                     // Kestar home holding the profile; empty: scorer defaults
  std::string profile;                  // profile name in the home
  int matchType = -1;                   // overrides the profile when >= 0
  bool logClosest = false;
};

ReportData ReportFromRun(const ReportRunOptions& options);

}  // namespace kestar
