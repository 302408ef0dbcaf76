// TBLEUStatForm: the evaluation statistics window.
//
// The statistics of the last evaluation run. Every showing copies the score
// texts the main window shows, recomputes the brevity penalty from r and c,
// overwrites the five rows of its `stat` table from the run's counters and
// fills the token counts; it computes no score of its own. It exports the
// grid (Excel, tab-separated text), shows on a second tab where the credit
// comes from (each source's credit and share of each order's matches, and the
// 20 feasible-pair rules that earn most), and shows the run's XML log as a page
// (log.xsl applied, written beside the log) with the desktop's program for it.
#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/RunResult.h"
#include "core/ScorerParams.h"
#include "gui/ui/ResultTexts.h"
#include "pipeline/CreditSources.h"
#include "platform/NumberFormat.h"
#include "report/ReportData.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace kestar {

class DataGrid;
class Dialogs;
class Launcher;
class StatTableModel;

// The last run as the main window shows it: its figures, the parameters it
// ran with, its log and the texts of the main window's result fields.
struct LastRun {
  RunResult result;
  ScorerParams params;
  std::string logFileName;
  std::string logNote;  // why the run has no log (kNoLogKept); empty otherwise
  ResultTexts texts;
  // The report data of the run, from the evaluation pipeline.
  std::optional<ReportData> report;
  // Where the run's credit comes from, from the evaluation pipeline.
  std::optional<CreditSources> creditSources;
};

inline constexpr const char* kNoLogKept =
    "No detailed log was written: \"Keep detailed log\" is off on the General page of the parameters.";

class TBLEUStatForm : public QDialog {
  Q_OBJECT
 public:
  // `home` is where "Open Report" writes the report (empty: the Kestar home's default place).
  TBLEUStatForm(const LastRun& run, Launcher& launcher, Dialogs& dialogs, std::string home = std::string(),
                QWidget* parent = nullptr);

  void SetSeparators(const NumberSeparators& separators);
  // Where View Detailed Log File looks for log.xsl, in order (default: beside the program, then the share folder).
  void SetStylesheetFolders(std::vector<std::string> folders) { stylesheetFolders_ = std::move(folders); }
  DataGrid* grid() const { return statGrid; }
  const StatTableModel& stat() const { return *stat_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void ShowCreditSources();
  void btnExcelClick();
  void btnTextClick();
  void btnViewLogClick();
  void btnOpenReportClick();

  const LastRun& run_;
  Launcher& launcher_;
  Dialogs& dialogs_;
  const std::string home_;
  NumberSeparators separators_;
  std::vector<std::string> stylesheetFolders_;
  StatTableModel* stat_;
  DataGrid* statGrid;
  QLineEdit* edBLEUStat;
  std::array<QLineEdit*, 5> edBLEUkStat{};  // edBLEU1Stat .. edBLEU4Stat at [1..4]
  QLineEdit* edMETEORScoreStat;
  QLineEdit* edBP;
  QLineEdit* edR;
  QLineEdit* edC;
  QLineEdit* edSentCount;
  QLineEdit* candWords;
  QLineEdit* refAvgWords;
  QLineEdit* candPunc;
  QLineEdit* refAvgPunc;
  QLineEdit* candUnigrams;
  QLineEdit* refAvgUnigrams;
  QTabWidget* statPages;           // the n-gram statistics, the credit sources
  QTableWidget* creditTable;       // credit and share per source and order
  QTableWidget* creditPairsTable;  // the 20 feasible-pair rules that earn most
  QLabel* logLocation;
  QPushButton* btnViewLog;
};

}  // namespace kestar
