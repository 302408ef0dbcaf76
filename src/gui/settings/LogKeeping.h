// LogKeeping: what the desktop keeps of its runs' XML logs.
//
// Not a profile parameter: it changes no figure and no signature, so it is
// kept with the desktop's own settings (the session file) and shown on the
// parameters dialog's General page.
#pragma once

namespace kestar {

struct LogKeeping {
  static constexpr int kMinKept = 1;
  static constexpr int kMaxKept = 9999;
  bool keepLog = true;  // "Keep detailed log": off, a run writes no log
  int logsKept = 20;    // "Keep the last N logs": older logs in the Kestar home are removed after a run
  bool operator==(const LogKeeping&) const = default;
};

}  // namespace kestar
