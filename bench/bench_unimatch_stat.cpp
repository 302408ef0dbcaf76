// kestar_bench_unistat: the unigram tool's statistics window after a large
// run. Fills the tool's statistics from generated lines (100,000 by default,
// about 12.7 words each), then opens the window offscreen and times: the
// first opening, grouping by Status and by Decoded (Original), ungrouping,
// a filter, and an opening with a grouping left from before. Prints each
// time and the peak resident memory.
//
//   kestar_bench_unistat [--lines N] [--shots FOLDER]
//
// --shots saves FOLDER/open.png, status.png, status-decoded.png and
// decoded.png: the window after those steps.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/unimatch/UniMatchStat.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "unimatch/UniMatch.h"

namespace {

// VmRSS or VmHWM (the peak since the last ResetPeak) in MB.
long Megabytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::atol(line + std::strlen(field) + 1);
  }
  std::fclose(status);
  return kb / 1024;
}

// The peak starts again from what the process holds now.
void ResetPeak() {
  if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// Seeded and machine-independent: roots Zipf-like over 2,000, 0 to 3 of 12 suffixes.
class Words {
 public:
  uint32_t Below(uint32_t n) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 8) % n;
  }
  std::string Root() {
    const uint32_t a = Below(2000) + 1;
    return "r" + std::to_string(Below(a) + 1);  // small roots more often
  }
  std::string Suffixes() {
    std::string text;
    for (uint32_t m = Below(4); m > 0; --m) text += "+s" + std::to_string(Below(12));
    return text;
  }

 private:
  uint32_t seed_ = 20170801;
};

// A run over decoded and reference lines of 10 to 15 words; the reference
// keeps most roots with the same, changed or other suffixes, so every status
// occurs. The lines are processed as the tool's Transform does (all read,
// then processed), and freed before the window opens.
void Run(kestar::TUniMatch& tool, int lines) {
  Words words;
  std::vector<std::string> decoded, reference, output;
  decoded.reserve(static_cast<size_t>(lines));
  reference.reserve(static_cast<size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    std::string d, r;
    for (uint32_t n = 10 + words.Below(6); n > 0; --n) {
      const std::string root = words.Root();
      const std::string suffixes = words.Suffixes();
      d += root + suffixes + ' ';
      switch (words.Below(4)) {
        case 0:
          r += root + suffixes + ' ';
          break;
        case 1:
          r += root + words.Suffixes() + ' ';
          break;
        case 2:
          r += root + suffixes + "+x" + ' ';
          break;
        default:
          r += words.Root() + words.Suffixes() + ' ';
          break;
      }
    }
    decoded.push_back(std::move(d));
    reference.push_back(std::move(r));
  }
  tool.ProcessLines(decoded, reference, output);
}

double Settle(QElapsedTimer& clock) {
  QApplication::processEvents();
  QApplication::processEvents();
  return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  int lines = 100000;
  std::string shots;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--lines") == 0) lines = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--shots") == 0) shots = argv[i + 1];
  }
  kestar::Dialogs dialogs;
  kestar::TUniMatch tool;
  tool.thresholdValue = 2;
  kestar::TstatForm form(tool, dialogs);
  tool.onSuspendViews = [&form] { form.SuspendViews(); };
  Run(tool, lines);
  std::printf(
      "%d lines, %zu words (%d full, %d replaced, %d unreplaced, %d without root)\n"
      "texts kept once: %u decoded, %u reference (the empty text included)\n"
      "resident: %ld MB after the run (peak %ld MB while the rows were made)\n",
      lines, tool.statData.size(), tool.fullMatchCount, tool.replacedCount, tool.unreplacedCount, tool.noRootMatchCount,
      tool.statData.decodedTexts().size(), tool.statData.referenceTexts().size(), Megabytes("VmRSS:"),
      Megabytes("VmHWM:"));
  const long before = Megabytes("VmRSS:");
  ResetPeak();

  kestar::DataGrid* grid = form.grid();
  QElapsedTimer clock;
  const auto time = [&](const char* what, auto&& step) {
    clock.start();
    step();
    const double seconds = Settle(clock);
    std::printf("%-44s %7.3f s   %4ld MB (peak %ld MB)\n", what, seconds, Megabytes("VmRSS:"), Megabytes("VmHWM:"));
  };
  const auto shot = [&](const char* name) {
    if (!shots.empty()) form.grab().save(QString::fromStdString(shots + "/" + name + ".png"));
  };
  time("open", [&] { form.show(); });
  shot("open");
  std::printf("  footer: %s\n", qPrintable(grid->FooterText(0)));
  time("group by Status", [&] { grid->GroupBy(1); });
  shot("status");
  time("group by Status, then Decoded (Original)", [&] { grid->GroupBy(2); });
  shot("status-decoded");
  time("ungroup both", [&] {
    grid->Ungroup(2);
    grid->Ungroup(1);
  });
  time("group by Decoded (Original)", [&] { grid->GroupBy(2); });
  std::printf("  %d groups\n", grid->groupTree()->model()->rowCount());
  shot("decoded");
  time("filter Status \"replaced\"", [&] { grid->SetFilterText(1, "replaced"); });
  std::printf("  footer: %s\n", qPrintable(grid->FooterText(0)));
  time("clear the filter", [&] { grid->SetFilterText(1, ""); });
  time("sort by Distance", [&] { grid->SortBy(4); });
  time("sort by Sentence", [&] { grid->SortBy(0); });
  form.hide();
  std::printf("resident with the window closed: %ld MB\n", Megabytes("VmRSS:"));
  // A new run while the grouping stays, then the window opened again.
  Run(tool, lines);
  std::printf("resident after the second run: %ld MB (peak %ld MB)\n", Megabytes("VmRSS:"), Megabytes("VmHWM:"));
  const long peakBefore = Megabytes("VmHWM:");
  ResetPeak();  // the opening's own peak
  time("open again, grouped by Decoded (Original)", [&] { form.show(); });
  const long peak = std::max(peakBefore, Megabytes("VmHWM:"));
  std::printf("peak resident memory with the window: %ld MB (%ld MB beyond the rows)\n", peak, peak - before);
  return 0;
}
