// TBLEUForm: the main window.
//
// The user names a candidate file and reference files, picks a profile, runs
// the evaluation, stops it, and reads the scores; the window opens the
// parameters dialog, the statistics window, the manual and the unigram match
// tool.
//
// The window owns the one scorer (`engine`) and passes it to the windows it
// creates. A run goes on a worker thread (EvaluationJob, through the
// evaluation pipeline, with the scorer's parameters and lookups); the window
// never waits for it: a timer reads the job's progress every second, Stop
// asks the job to stop, and the window changes the scorer's parameters and
// lookups again only when the job says it has finished. Evaluate stays disabled until then, so two runs never
// share the scorer; a profile picked during a run is applied after it, and
// closing during a run stops it and closes when it has returned.
//
// The session (files and last profile) lives in the Kestar home, read when
// the window is first shown and written when it closes. The status line says
// what of it is missing or unusable (the home, the session file, its files,
// its profile); while the picked profile has not loaded whole, Evaluate is off
// and the status line says why.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "engine/BLEUMod2.h"
#include "gui/ui/BLEUStat.h"
#include "gui/ui/EvaluationJob.h"
#include "gui/ui/ParametersLink.h"
#include "settings/ProfilePicker.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace kestar {

class Dialogs;
class EvaluationJob;
class Launcher;
class RecentMenu;
class TUniMatchForm;
struct FileSet;

// The main window's profile list; what the dialog sets is not a user's pick.
class ProfileCombo : public QComboBox, public ProfilePicker {
  Q_OBJECT
 public:
  explicit ProfileCombo(QWidget* parent) : QComboBox(parent) {}
  void SetItems(const std::vector<std::string>& names) override;
  void SetCurrentIndex(int index) override;
  int CurrentIndex() const override { return currentIndex(); }
};

class TBLEUForm : public QWidget {
  Q_OBJECT
 public:
  // `home` is the Kestar home. The one way the window is built, by the
  // program and by its tests alike: with the parameters dialog.
  TBLEUForm(Dialogs& dialogs, Launcher& launcher, std::string home, QWidget* parent = nullptr);
  ~TBLEUForm() override;

  TBLEUMod2& engine() { return engine_; }
  const std::string& sessionFile() const { return sessionFile_; }
  ParametersLink& parameters() { return *parameters_; }
  TBLEUStatForm* statForm() const { return statForm_.get(); }
  TUniMatchForm* uniMatchForm() const { return uniMatch_.get(); }
  const LastRun& lastRun() const { return lastRun_; }
  bool running() const { return job_ != nullptr; }
  // The sentence the run going on has reached; 0 when idle.
  int progressSentence() const { return job_ ? job_->progressSentence() : 0; }
  // Shows a run's progress in the bar and in the text beside it, as the
  // progress timer does every second.
  void ShowProgress(const RunProgress& progress);

  // Where Help looks for manual.pdf, in order.
  void SetManualFolders(const QStringList& folders) { manualFolders_ = folders; }
  const QStringList& manualFolders() const { return manualFolders_; }

  void LoadSession();
  // False when the file could not be written (the error has been shown).
  bool SaveSession();

 signals:
  // A run has returned and the window is idle again.
  void runFinished();
  // The progress text beside the bar changed or was shown again.
  void progressShown(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void btnEvaluateClick();
  void btnStopClick();
  void progTimerTimer();
  void RunFinished();
  void profilesChange(int index);
  void btnParamsClick();
  void btnStatsClick();
  void btnCandSelectClick();
  void btnCandViewClick();
  void btnRefAddClick();
  // Appends to the reference list (the add button, files dropped on the list).
  void AddReferences(const QStringList& files);
  // A set chosen from the Recent menu.
  void ShowFileSet(const FileSet& set);
  void btnRefDeleteClick();
  void btnRefViewClick();
  void refFileListSelect();
  void btnHelpClick();
  void btnAboutClick();
  void btnUniMatchClick();  // the unigram match tool
  void UpdateReferenceCount();
  // The status line and Evaluate: what keeps the session from working.
  void UpdateStatus();
  void CheckReferences();
  void ShowTexts(const ResultTexts& texts);
  void Open(const QString& path);

  Dialogs& dialogs_;
  Launcher& launcher_;
  const std::string home_;
  const std::string sessionFile_;
  TBLEUMod2 engine_;
  LastRun lastRun_;
  QStringList manualFolders_;

  ProfileCombo* profiles = nullptr;
  QLineEdit* edCandFile = nullptr;
  QToolButton* btnCandSelect = nullptr;
  QToolButton* btnCandView = nullptr;
  QListWidget* refFileList = nullptr;
  QToolButton* btnRefAdd = nullptr;
  QToolButton* btnRefDelete = nullptr;
  QToolButton* btnRefView = nullptr;
  QLabel* labelNumOfRefFiles = nullptr;
  QLineEdit* edBLEU = nullptr;
  std::array<QLineEdit*, 5> edBLEUk{};  // edBLEU1 .. edBLEU4 at [1..4]
  QLineEdit* edMeteorScore = nullptr;
  QLineEdit* edElapsed = nullptr;
  QProgressBar* progBar = nullptr;
  QLabel* progText = nullptr;
  RunPhase shownPhase_ = RunPhase::kReading;
  QPushButton* btnEvaluate = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnParams = nullptr;
  QPushButton* btnStats = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnAbout = nullptr;
  QToolButton* btnTools = nullptr;
  QToolButton* btnRecent = nullptr;
  RecentMenu* recentMenu = nullptr;
  QTimer* progTimer = nullptr;
  QLabel* statusLine = nullptr;

  // Created in the order of program start, after the scorer.
  std::unique_ptr<TUniMatchForm> uniMatch_;
  std::unique_ptr<TBLEUStatForm> statForm_;
  std::unique_ptr<ParametersLink> parameters_;

  bool sessionLoaded_ = false;
  // Found when the session was read, or when its files last changed.
  std::string sessionProblem_;
  std::string missingProfile_;
  std::string referencesProblem_;
  std::string inputWarning_;  // the last run's warnings on its input (roots, format)
  bool closePending_ = false;
  std::optional<int> pendingPick_;  // a profile picked during a run
  ScorerParams runParams_;          // of the run going on
  std::string runLogFileName_;      // empty: the run writes no log
  int runLogsKept_ = 0;
  std::unique_ptr<EvaluationJob> job_;
  QThreadPool pool_;  // destroyed first: it waits for a job still running
};

}  // namespace kestar
