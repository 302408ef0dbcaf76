// GeneralPage, RootMatchingPage, FeasiblePairsPage, OraclePage: the parameters dialog's four pages.
//
// Each page shows part of the working copy and writes every change of its
// controls straight back into it; ShowValues sets the controls from it
// (without running their change handlers) and applies the page's visibility
// rules, which also hold after every user change.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace kestar {

class DataGrid;
class Dialogs;
class FileEdit;
class Navigator;
class PairsModel;
struct LogKeeping;
struct Profile;

class GeneralPage : public QWidget {
  Q_OBJECT
 public:
  // `logs`: the dialog's working copy of the desktop's log settings.
  GeneralPage(Profile& profile, LogKeeping& logs, QWidget* parent);
  void ShowValues();

  QCheckBox* cbUsePunct;
  QSpinBox* seBLEUMaxN;
  QComboBox* cbMatchType;
  QComboBox* cbRoots;  // the words' own roots, or a language's Snowball stems (ScorerParams::roots)
  QCheckBox* cbCalcMeteor;
  QPushButton* btnMeteorParams;
  QCheckBox* cbKeepLog;
  QSpinBox* seLogsKept;

 signals:
  // The chosen scheme's position in the list.
  void schemeChanged(int index);

 private:
  Profile& profile_;
  LogKeeping& logs_;
};

class RootMatchingPage : public QWidget {
  Q_OBJECT
 public:
  RootMatchingPage(Profile& profile, Dialogs& dialogs, QWidget* parent);
  void ShowValues();

  QCheckBox* cbUseSyn;
  QWidget* panelSyn;
  FileEdit* wordnetFile;
  QDoubleSpinBox* synonymPenalty;
  QPushButton* btnTestSynonym;
  QPushButton* btnExceptSyn;  // hidden in this layout; the dialog stays reachable from code
  QDoubleSpinBox* seHypernym[3];
  QPushButton* btnTestHypernym;

 private:
  void cbUseSynChange();
  Profile& profile_;
};

class FeasiblePairsPage : public QWidget {
  Q_OBJECT
 public:
  FeasiblePairsPage(Profile& profile, Dialogs& dialogs, QWidget* parent);
  void ShowValues();
  // Before the rows are replaced as a whole, and after.
  void BeginReplace();
  void EndReplace();

  DataGrid* pairsGrid;
  PairsModel* pairsModel;
  QPushButton* btnUp;
  QPushButton* btnDown;
  Navigator* pairsNavigator;
  QPushButton* btnGetPos;
  QDoubleSpinBox* seOnlyRootMatchPenalty;

 private:
  void feasiblePairsAfterScroll();
  void btnUpClick();
  void btnDownClick();
  Profile& profile_;
};

class OraclePage : public QWidget {
  Q_OBJECT
 public:
  OraclePage(Profile& profile, QWidget* parent);
  void ShowValues();

  QCheckBox* cbReplaceWithReferences;
  QWidget* panelThreshold;
  QSpinBox* seDistT;
  QCheckBox* cbLogMismatch;

 private:
  void cbReplaceWithReferencesChange();
  Profile& profile_;
};

}  // namespace kestar
