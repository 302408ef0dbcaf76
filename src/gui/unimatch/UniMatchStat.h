// TstatForm: the unigram match tool's statistics window.
//
// The statistics of the tool's last run. Every showing reads the tool's
// counters afresh and resumes the grid over its `statData`; hiding suspends
// it, freeing its views. The window changes nothing but the display of those
// rows; its filters, sorting and grouping stay from one showing to the next.
#pragma once

#include <QDialog>

#include <array>

#include "platform/NumberFormat.h"

class QLineEdit;
class QPushButton;

namespace kestar {

class DataGrid;
class Dialogs;
class StatDataModel;
class TUniMatch;

class TstatForm : public QDialog {
  Q_OBJECT
 public:
  TstatForm(const TUniMatch& tool, Dialogs& dialogs, QWidget* parent = nullptr);

  // Called when the tool resets its statistics: the grid stops reading rows
  // until the next showing.
  void SuspendViews();
  void SetSeparators(const NumberSeparators& separators);
  DataGrid* grid() const { return statGrid; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FormShow();
  void btnExportExcelClick();  // "&Export to Excel"
  void btnExportTextClick();   // "Export to Text"

  const TUniMatch& tool_;
  Dialogs& dialogs_;
  NumberSeparators separators_;
  StatDataModel* model_;
  DataGrid* statGrid;
  QLineEdit* totalWords;
  QLineEdit* edtotalFullMatch;
  QLineEdit* totalFullMatchPercent;
  QLineEdit* edtotalReplaced;
  QLineEdit* totalReplacedPercent;
  QLineEdit* avgDist;
  QLineEdit* edtotalUnreplacedMatch;
  QLineEdit* totalUnreplacedMatchPercent;
  QLineEdit* edtotalNoRootMatch;
  QLineEdit* totalNoRootMatchPercent;
  std::array<QLineEdit*, 11> histo{};  // [1..10]
};

}  // namespace kestar
