#include "gui/ui/BLEU.h"

#include "gui/ui/DialogParameters.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "gui/ui/About.h"
#include "gui/ui/EvaluationJob.h"
#include "gui/ui/LogFiles.h"
#include "gui/ui/RecentMenu.h"
#include "gui/ui/Session.h"
#include "gui/unimatch/UniMatchForm.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/Fields.h"
#include "gui/widgets/FileChecks.h"
#include "gui/widgets/FileEdit.h"
#include "gui/widgets/Launcher.h"
#include "gui/widgets/Look.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

constexpr const char* kFileFilter = "Reference Files (*.ref*);;Text Files (*.txt*);;All Files (*)";

QToolButton* SmallButton(const char* name, QStyle::StandardPixmap icon, const QString& text, const QString& hint,
                         QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  if (text.isEmpty()) {
    button->setIcon(parent->style()->standardIcon(icon));
  } else {
    button->setText(text);
  }
  button->setToolTip(hint);
  button->setAutoRaise(false);
  button->setFixedSize(28, 26);
  return button;
}

QPushButton* Button(const char* name, const QString& caption, const QString& hint, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  return button;
}

// Keeps a line edit from claiming a window shortcut as its own key (Ctrl+U
// clears a line edit on some platforms), so the shortcut wins.
class ShortcutWins : public QObject {
 public:
  ShortcutWins(QKeySequence key, QObject* parent) : QObject(parent), key_(std::move(key)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      const auto* press = static_cast<QKeyEvent*>(event);
      if (QKeySequence(press->keyCombination()) == key_) {
        event->ignore();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QKeySequence key_;
};

}  // namespace

// ---------------------------------------------------------------- picker

void ProfileCombo::SetItems(const std::vector<std::string>& names) {
  const QSignalBlocker blocker(this);
  clear();
  for (const std::string& name : names) addItem(FromBytes(name));
  setCurrentIndex(-1);
}

void ProfileCombo::SetCurrentIndex(int index) {
  const QSignalBlocker blocker(this);
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

// ---------------------------------------------------------------- window

TBLEUForm::TBLEUForm(Dialogs& dialogs, Launcher& launcher, std::string home, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      dialogs_(dialogs),
      launcher_(launcher),
      home_(std::move(home)),
      sessionFile_(FileInDirectory(home_, kSessionFileName)) {
  setObjectName("BLEUForm");
  setWindowTitle("Kestar MT Evaluation Tool...");
  // The window shows a run's error itself, on its own thread.
  engine_.onError = [](const std::string&) {};
  pool_.setMaxThreadCount(1);
  engine_.jobs = 0;  // the run itself uses every core, as the command line does
  manualFolders_ = {QCoreApplication::applicationDirPath(), QString(KESTAR_SHARE_DIR) + "/doc"};
  BuildControls();

  uniMatch_ = std::make_unique<TUniMatchForm>(dialogs_, this);
  statForm_ = std::make_unique<TBLEUStatForm>(lastRun_, launcher_, dialogs_, home_, this);
  // The dialog connects the scorer's lexical lookups when it is created, so
  // it comes after the scorer.
  parameters_ = MakeDialogParameters(engine_, *profiles, home_, dialogs_, launcher_, this);
  UpdateStatus();
}

TBLEUForm::~TBLEUForm() {
  if (job_) {
    job_->RequestStop();
    pool_.waitForDone();
  }
}

void TBLEUForm::BuildControls() {
  auto* profileLabel = new QLabel("Parameter Pr&ofile", this);
  profiles = new ProfileCombo(this);
  profiles->setObjectName("profiles");
  profiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  profileLabel->setBuddy(profiles);

  auto* candidateLabel = new QLabel("&Candidate Translations File", this);
  edCandFile = new QLineEdit(this);
  edCandFile->setObjectName("edCandFile");
  candidateLabel->setBuddy(edCandFile);
  btnCandSelect = SmallButton("btnCandSelect", QStyle::SP_DirOpenIcon, {}, "Browse for a candidate file", this);
  btnCandView = SmallButton("btnCandView", QStyle::SP_FileDialogContentsView, {},
                            "Open the selected candidate file in your default program", this);

  auto* referenceLabel = new QLabel("&Reference Translations File(s)", this);
  labelNumOfRefFiles = new QLabel(this);
  labelNumOfRefFiles->setObjectName("labelNumOfRefFiles");
  labelNumOfRefFiles->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  refFileList = new QListWidget(this);
  refFileList->setObjectName("refFileList");
  refFileList->setAlternatingRowColors(true);
  refFileList->setStyleSheet("QListWidget::item { border-bottom: 1px solid palette(mid); padding: 2px; }");
  referenceLabel->setBuddy(refFileList);
  btnRefAdd = SmallButton("btnRefAdd", QStyle::SP_FileDialogNewFolder, "+",
                          "Add one or more reference translation file(s)", this);
  btnRefDelete = SmallButton("btnRefDelete", QStyle::SP_TrashIcon, QString::fromUtf8("\u2212"),
                             "Remove the selected translation reference file from the list", this);
  btnRefDelete->setEnabled(false);
  btnRefView = SmallButton("btnRefView", QStyle::SP_FileDialogContentsView, {},
                           "Open the selected translation reference file in your default program", this);

  auto* files = new QGridLayout;
  files->setHorizontalSpacing(6);
  files->setVerticalSpacing(4);
  files->addWidget(profileLabel, 0, 0, 1, 3);
  files->addWidget(profiles, 1, 0, 1, 3);
  files->addWidget(candidateLabel, 2, 0, 1, 3);
  files->addWidget(edCandFile, 3, 0);
  files->addWidget(btnCandSelect, 3, 1);
  files->addWidget(btnCandView, 3, 2);
  auto* referenceHeading = new QHBoxLayout;
  referenceHeading->addWidget(referenceLabel);
  referenceHeading->addStretch(1);
  referenceHeading->addWidget(labelNumOfRefFiles);
  files->addLayout(referenceHeading, 4, 0, 1, 3);
  files->addWidget(refFileList, 5, 0, 4, 1);
  files->addWidget(btnRefAdd, 5, 1);
  files->addWidget(btnRefDelete, 6, 1);
  files->addWidget(btnRefView, 7, 1);
  files->setRowStretch(8, 1);
  files->setColumnStretch(0, 1);

  auto* results = new QGroupBox("Results", this);
  auto* grid = new QGridLayout(results);
  grid->setHorizontalSpacing(8);
  edBLEU = ReadOnlyNumberField("edBLEU", results, 7);
  for (int k = 1; k <= 4; ++k) {
    const QByteArray name = "edBLEU" + QByteArray::number(k);
    edBLEUk[static_cast<size_t>(k)] = ReadOnlyNumberField(name.constData(), results, 8);
  }
  edMeteorScore = ReadOnlyNumberField("edMeteorScore", results, 7);
  edElapsed = ReadOnlyNumberField("edElapsed", results, 8);
  // Tab passes the results by; a click or the label's key still reaches them, to copy.
  const auto label = [results](const char* name, const QString& text, QWidget* field) {
    auto* label = new QLabel(text, results);
    label->setObjectName(name);
    label->setBuddy(field);
    return label;
  };
  grid->addWidget(label("labelBLEU", "&BLEU Score", edBLEU), 0, 0);
  grid->addWidget(edBLEU, 1, 0);
  grid->addWidget(label("labelBLEUk", "BLEU Prec&isions 1/2/3/4", edBLEUk[1]), 0, 1, 1, 4);
  for (int k = 1; k <= 4; ++k) grid->addWidget(edBLEUk[static_cast<size_t>(k)], 1, k);
  grid->addWidget(label("labelMeteorScore", "&METEOR Score", edMeteorScore), 0, 5);
  grid->addWidget(edMeteorScore, 1, 5);
  grid->addWidget(label("labelElapsed", "Time E&lapsed", edElapsed), 0, 6);
  grid->addWidget(edElapsed, 1, 6);
  for (QLineEdit* field : {edBLEU, edBLEUk[1], edBLEUk[2], edBLEUk[3], edBLEUk[4], edMeteorScore, edElapsed}) {
    field->setFocusPolicy(Qt::ClickFocus);
  }

  progBar = new QProgressBar(this);
  progBar->setObjectName("progBar");
  progBar->setRange(0, 100);
  progBar->setVisible(false);
  // The bar's place is kept while it is hidden, so the window does not jump.
  QSizePolicy barPolicy = progBar->sizePolicy();
  barPolicy.setRetainSizeWhenHidden(true);
  progBar->setSizePolicy(barPolicy);
  progText = new QLabel(this);
  progText->setObjectName("progText");
  progText->setVisible(false);
  // Room for a usual text, so the bar does not change its width as the text does.
  progText->setMinimumWidth(
      progText->fontMetrics().horizontalAdvance("100,000 of 100,000 sentences, about 10 min left"));
  QSizePolicy textPolicy = progText->sizePolicy();
  textPolicy.setRetainSizeWhenHidden(true);
  progText->setSizePolicy(textPolicy);

  btnEvaluate = Button("btnEvaluate", "&Evaluate !", "Start the evaluation process !", this);
  btnStop = Button("btnStop", "S&top !", "Stop evaluation process!", this);
  btnStop->setVisible(false);
  btnParams = Button("btnParams", "&Parameters...", "Display and change the parameters for the selected profile", this);
  btnStats = Button("btnStats", "&Statistics", "Statistics of the last evaluation process", this);
  btnStats->setEnabled(false);
  btnHelp = Button("btnHelp", "&Help", "Program information and help", this);
  btnAbout = Button("btnAbout", "About", "Program information and help", this);
  for (QPushButton* button : {btnEvaluate, btnStop}) button->setMinimumWidth(110);

  auto* tools = new QMenu("Tools", this);
  tools->setObjectName("toolsMenu");
  QAction* uniMatchAction = tools->addAction("&Unigram Match...");
  uniMatchAction->setObjectName("actionUniMatch");
  uniMatchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  uniMatchAction->setShortcutContext(Qt::WindowShortcut);
  addAction(uniMatchAction);
  addAction(tools->menuAction());
  setContextMenuPolicy(Qt::ActionsContextMenu);
  btnTools = new QToolButton(this);
  btnTools->setObjectName("btnTools");
  btnTools->setText("Tools");
  btnTools->setToolTip("Tools: the unigram match tool (Ctrl+U)");
  btnTools->setMenu(tools);
  btnTools->setPopupMode(QToolButton::InstantPopup);
  recentMenu = new RecentMenu(this);
  btnRecent = new QToolButton(this);
  btnRecent->setObjectName("btnRecent");
  btnRecent->setText("Rece&nt");
  btnRecent->setToolTip("The candidate and reference files of recent evaluations");
  btnRecent->setMenu(recentMenu);
  btnRecent->setPopupMode(QToolButton::InstantPopup);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnEvaluate);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnParams);
  buttons->addWidget(btnStats);
  buttons->addStretch(1);
  buttons->addWidget(btnRecent);
  buttons->addWidget(btnTools);
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnAbout);
  // Tab goes along the buttons as they stand on screen (Tools before Help).
  const std::array<QWidget*, 8> row{btnEvaluate, btnStop, btnParams, btnStats, btnRecent, btnTools, btnHelp, btnAbout};
  for (size_t i = 1; i < row.size(); ++i) setTabOrder(row[i - 1], row[i]);

  progTimer = new QTimer(this);
  progTimer->setObjectName("progTimer");
  progTimer->setInterval(1000);

  statusLine = new QLabel(this);
  statusLine->setObjectName("statusLine");
  statusLine->setWordWrap(true);
  statusLine->setTextFormat(Qt::PlainText);
  statusLine->setFrameShape(QFrame::StyledPanel);
  statusLine->setFrameShadow(QFrame::Sunken);
  statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Long paths wrap instead of widening the window.
  statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files, 1);
  layout->addWidget(results);
  auto* progress = new QHBoxLayout;
  progress->addWidget(progBar, 1);
  progress->addWidget(progText);
  layout->addLayout(progress);
  layout->addLayout(buttons);
  layout->addWidget(statusLine);

  connect(btnEvaluate, &QPushButton::clicked, this, &TBLEUForm::btnEvaluateClick);
  connect(btnStop, &QPushButton::clicked, this, &TBLEUForm::btnStopClick);
  connect(progTimer, &QTimer::timeout, this, &TBLEUForm::progTimerTimer);
  connect(profiles, &QComboBox::currentIndexChanged, this, &TBLEUForm::profilesChange);
  connect(btnParams, &QPushButton::clicked, this, &TBLEUForm::btnParamsClick);
  connect(btnStats, &QPushButton::clicked, this, &TBLEUForm::btnStatsClick);
  connect(btnCandSelect, &QToolButton::clicked, this, &TBLEUForm::btnCandSelectClick);
  connect(btnCandView, &QToolButton::clicked, this, &TBLEUForm::btnCandViewClick);
  connect(btnRefAdd, &QToolButton::clicked, this, &TBLEUForm::btnRefAddClick);
  connect(btnRefDelete, &QToolButton::clicked, this, &TBLEUForm::btnRefDeleteClick);
  connect(btnRefView, &QToolButton::clicked, this, &TBLEUForm::btnRefViewClick);
  connect(refFileList, &QListWidget::itemSelectionChanged, this, &TBLEUForm::refFileListSelect);
  connect(btnHelp, &QPushButton::clicked, this, &TBLEUForm::btnHelpClick);
  connect(btnAbout, &QPushButton::clicked, this, &TBLEUForm::btnAboutClick);
  connect(uniMatchAction, &QAction::triggered, this, &TBLEUForm::btnUniMatchClick);
  connect(edCandFile, &QLineEdit::textChanged, this, &TBLEUForm::UpdateStatus);
  connect(recentMenu, &RecentMenu::chosen, this, &TBLEUForm::ShowFileSet);
  // Files dropped from the desktop: the first names the candidate, all are added as references.
  AcceptFileDrops(edCandFile, [this](const QStringList& files) { edCandFile->setText(files.first()); });
  AcceptFileDrops(refFileList->viewport(), [this](const QStringList& files) { AddReferences(files); });

  // The window's own line edits; the dialogs it opens are made later.
  auto* shortcutWins = new ShortcutWins(uniMatchAction->shortcut(), this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(shortcutWins);

  UpdateReferenceCount();
  resize(760, 540);
}

// ---------------------------------------------------------------- start and end

void TBLEUForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (sessionLoaded_) return;
  sessionLoaded_ = true;
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  LoadSession();
}

void TBLEUForm::LoadSession() {
  Session session;
  sessionProblem_.clear();
  try {
    session = ReadSession(sessionFile_);
  } catch (const std::exception& error) {
    sessionProblem_ = std::string("The session could not be read: ") + error.what();
    dialogs_.Error(this, FromBytes(error.what()));
  }
  refFileList->clear();
  edCandFile->setText(FromBytes(session.candidateFile));
  QStringList references;
  references.reserve(static_cast<qsizetype>(session.referenceFiles.size()));
  for (const std::string& file : session.referenceFiles) references.push_back(FromBytes(file));
  refFileList->addItems(references);  // one insertion into the list's model
  recentMenu->SetSets(session.recent);
  dialogs_.lastFolder = FromBytes(session.lastFolder);
  parameters_->SetLogs(session.logs);
  missingProfile_.clear();
  if (!session.lastProfile.empty() && !parameters_->LoadLastProfile(session.lastProfile)) {
    missingProfile_ = "The session's profile \"" + session.lastProfile + "\" is not in the Kestar home";
  }
  UpdateReferenceCount();
  refFileListSelect();
  CheckReferences();
  UpdateStatus();
}

bool TBLEUForm::SaveSession() {
  Session session;
  session.candidateFile = Bytes(edCandFile->text());
  for (int i = 0; i < refFileList->count(); ++i) session.referenceFiles.push_back(Bytes(refFileList->item(i)->text()));
  session.lastProfile = parameters_->ProfileName();
  session.recent = recentMenu->sets();
  session.lastFolder = Bytes(dialogs_.lastFolder);
  session.logs = parameters_->Logs();
  try {
    WriteSession(sessionFile_, session);
    return true;
  } catch (const std::exception& error) {
    dialogs_.Error(this,
                   "The session could not be saved: " + FromBytes(WithUnwritableFolder(sessionFile_, error.what())));
    return false;
  }
}

void TBLEUForm::closeEvent(QCloseEvent* event) {
  if (running()) {
    // Stop first; the window closes when the run has returned.
    closePending_ = true;
    btnStopClick();
    event->ignore();
    return;
  }
  SaveSession();
  event->accept();
}

// ---------------------------------------------------------------- the run

void TBLEUForm::btnEvaluateClick() {
  if (running() || !parameters_->ProfileProblem().empty()) return;
  if (edCandFile->text().trimmed().isEmpty()) {
    dialogs_.Warning(this, "Please choose a candidate translations file.");
    return;
  }
  if (refFileList->count() == 0) {
    dialogs_.Warning(this, "Please add at least one reference translations file.");
    return;
  }
  // The run of the command line with the same files and parameters.
  EvaluationRequest request;
  request.params = engine_.params();
  request.systems = {Bytes(edCandFile->text())};
  for (int i = 0; i < refFileList->count(); ++i) request.references.push_back(Bytes(refFileList->item(i)->text()));
  const LogKeeping logs = parameters_->Logs();
  request.logFile = logs.keepLog ? NextLogFileName(home_) : std::string();
  request.profileName = Bytes(profiles->currentText());
  request.jobs = engine_.jobs;
  request.lookups = LookupsOf(engine_);
  request.lexicalDatabaseFile = parameters_->LexicalDatabaseFile();
  request.reportData = true;
  request.creditSources = true;
  request.analysis.emplace();  // the report's analysis section, as kestar report writes it

  btnEvaluate->setVisible(false);
  btnStop->setVisible(true);
  btnParams->setEnabled(false);
  btnStats->setEnabled(false);
  ShowProgress(RunProgress{});
  progBar->setVisible(true);
  progText->setVisible(true);
  progTimer->start();

  runParams_ = request.params;
  runLogFileName_ = request.logFile;
  runLogsKept_ = logs.logsKept;
  recentMenu->Remember({request.systems.front(), request.references});
  job_ = std::make_unique<EvaluationJob>(std::move(request));
  connect(job_.get(), &EvaluationJob::finished, this, &TBLEUForm::RunFinished, Qt::QueuedConnection);
  // Each phase is shown as it begins, however short; the timer shows the sentences as they go.
  connect(
      job_.get(), &EvaluationJob::phaseChanged, this,
      [this](int phase) {
        if (!job_) return;
        RunProgress progress = job_->progress();
        progress.phase = static_cast<RunPhase>(phase);
        ShowProgress(progress);
      },
      Qt::QueuedConnection);
  pool_.start(job_.get());
}

void TBLEUForm::btnStopClick() {
  if (!running()) return;
  job_->RequestStop();
  btnStop->setVisible(false);
  btnEvaluate->setVisible(true);
  // Until the stopped run has returned, the scorer is still busy.
  btnEvaluate->setEnabled(false);
}

// The sentences as they go; the phases after them are shown as they begin
// (phaseChanged), so that they come in their order.
void TBLEUForm::progTimerTimer() {
  if (!job_ || shownPhase_ != RunPhase::kSentences) return;
  RunProgress progress = job_->progress();
  progress.phase = RunPhase::kSentences;
  ShowProgress(progress);
}

void TBLEUForm::ShowProgress(const RunProgress& progress) {
  progText->setText(FromBytes(ProgressText(progress, LocaleNumberSeparators())));
  shownPhase_ = progress.phase;
  emit progressShown(progText->text());
  if (progress.phase == RunPhase::kReading || progress.phase == RunPhase::kSentences) {
    progBar->setRange(0, 100);
    // 100 % only once every sentence is in.
    const int percent = ProgressPercent(progress.done, progress.total);
    progBar->setValue(progress.done < progress.total ? std::min(percent, 99) : percent);
  } else {
    progBar->setRange(0, 0);  // busy: the sentences are done, the rest has no count
  }
}

void TBLEUForm::RunFinished() {
  pool_.waitForDone();  // the job has emitted its last signal; let it return
  EvaluationOutcome outcome = std::move(job_->outcome());
  job_.reset();
  const RunResult& result = outcome.result;

  // A run that failed before its first sentence (an unreadable file) leaves
  // the previous results on screen.
  const bool reachedSentences = result.HasScore() || result.stopped || result.sentenceCount > 0;
  if (reachedSentences) {
    lastRun_.result = result;
    lastRun_.params = runParams_;
    lastRun_.logFileName = result.HasScore() && outcome.logError.empty() ? runLogFileName_ : std::string();
    lastRun_.logNote = runLogFileName_.empty() ? kNoLogKept : std::string();
    lastRun_.texts = FormatResults(result, runParams_, outcome.elapsed, LocaleNumberSeparators());
    lastRun_.report = std::move(outcome.report);
    lastRun_.creditSources = std::move(outcome.creditSources);
    ShowTexts(lastRun_.texts);
  }

  btnEvaluate->setVisible(true);
  btnStop->setVisible(false);
  btnStats->setEnabled(result.HasScore());
  btnParams->setEnabled(true);
  progTimer->stop();
  progBar->setVisible(false);
  progText->setVisible(false);
  if (!lastRun_.logFileName.empty() && lastRun_.logFileName == runLogFileName_) {
    PruneLogs(home_, static_cast<size_t>(runLogsKept_));
  }

  if (pendingPick_) {
    const int pick = *pendingPick_;
    pendingPick_.reset();
    parameters_->MainPickerChanged(pick);
  }
  inputWarning_.clear();
  for (const std::string& warning : outcome.warnings) inputWarning_ += (inputWarning_.empty() ? "" : "\n") + warning;
  UpdateStatus();
  if (!closePending_) {
    if (!result.error.empty()) dialogs_.Error(this, FromBytes(result.error));
    if (!outcome.logError.empty()) {
      dialogs_.Error(
          this, "The log could not be written: " + FromBytes(WithUnwritableFolder(runLogFileName_, outcome.logError)));
    }
  }
  emit runFinished();
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void TBLEUForm::ShowTexts(const ResultTexts& texts) {
  edBLEU->setText(FromBytes(texts.bleu));
  for (size_t k = 1; k <= 4; ++k) edBLEUk[k]->setText(FromBytes(texts.precisions[k]));
  edMeteorScore->setText(FromBytes(texts.meteor));
  edElapsed->setText(FromBytes(texts.elapsed));
}

// ---------------------------------------------------------------- other handlers

void TBLEUForm::profilesChange(int index) {
  if (index < 0) return;
  if (running()) {
    pendingPick_ = index;  // the running run keeps its parameters and lookups
    return;
  }
  parameters_->MainPickerChanged(index);
  UpdateStatus();
}

void TBLEUForm::btnParamsClick() {
  if (running()) return;
  parameters_->Exec();
  UpdateStatus();
}

void TBLEUForm::btnStatsClick() { statForm_->exec(); }

void TBLEUForm::btnCandSelectClick() {
  const QString file = dialogs_.ChooseOpenFile(this, "Candidate Translations File", kFileFilter, edCandFile->text());
  if (!file.isEmpty()) edCandFile->setText(file);
}

void TBLEUForm::btnCandViewClick() { Open(edCandFile->text()); }

void TBLEUForm::btnRefAddClick() {
  // Near the reference selected, else the last one, else the candidate.
  const QList<QListWidgetItem*> selected = refFileList->selectedItems();
  const QString near = !selected.isEmpty()        ? selected.first()->text()
                       : refFileList->count() > 0 ? refFileList->item(refFileList->count() - 1)->text()
                                                  : edCandFile->text();
  AddReferences(dialogs_.ChooseOpenFiles(this, "Reference Translations File(s)", kFileFilter, near));
}

void TBLEUForm::AddReferences(const QStringList& files) {
  refFileList->addItems(files);
  UpdateReferenceCount();
  CheckReferences();
  UpdateStatus();
}

void TBLEUForm::ShowFileSet(const FileSet& set) {
  edCandFile->setText(FromBytes(set.candidateFile));
  refFileList->clear();
  QStringList references;
  for (const std::string& file : set.referenceFiles) references << FromBytes(file);
  AddReferences(references);
  refFileListSelect();
}

void TBLEUForm::btnRefDeleteClick() {
  if (dialogs_.Confirm(this, "Are you really sure to delete this file from reference list?")) {
    const QList<QListWidgetItem*> selected = refFileList->selectedItems();
    if (!selected.isEmpty()) delete refFileList->takeItem(refFileList->row(selected.first()));
  }
  UpdateReferenceCount();
  refFileListSelect();
  CheckReferences();
  UpdateStatus();
}

void TBLEUForm::btnRefViewClick() {
  const QList<QListWidgetItem*> selected = refFileList->selectedItems();
  if (!selected.isEmpty()) Open(selected.first()->text());
}

void TBLEUForm::refFileListSelect() { btnRefDelete->setEnabled(!refFileList->selectedItems().isEmpty()); }

void TBLEUForm::btnHelpClick() {
  for (const QString& folder : manualFolders_) {
    const QString path = folder + "/manual.pdf";
    if (QFileInfo(path).isFile()) {
      Open(path);
      return;
    }
  }
  dialogs_.Error(this, "The manual (manual.pdf) was not found. Kestar looked in:\n" + manualFolders_.join('\n'));
}

void TBLEUForm::btnAboutClick() {
  AboutBox box(this);
  box.exec();
}

void TBLEUForm::btnUniMatchClick() { uniMatch_->exec(); }

void TBLEUForm::UpdateReferenceCount() {
  labelNumOfRefFiles->setText(QString::number(refFileList->count()) + " reference(s)");
}

void TBLEUForm::CheckReferences() {
  std::vector<std::string> files;
  files.reserve(static_cast<size_t>(refFileList->count()));
  for (int i = 0; i < refFileList->count(); ++i) files.push_back(Bytes(refFileList->item(i)->text()));
  referencesProblem_ = ReferencesProblem(files);
}

void TBLEUForm::UpdateStatus() {
  const std::string profileProblem = parameters_->ProfileProblem();
  btnEvaluate->setEnabled(!running() && profileProblem.empty());
  std::vector<std::string> problems;
  if (!profileProblem.empty()) problems.push_back("Evaluate is off until a profile loads whole. " + profileProblem);
  problems.push_back(HomeProblem(home_));
  problems.push_back(sessionProblem_);
  // Named in the session but absent, and no other profile picked since.
  if (profiles->currentIndex() < 0) problems.push_back(missingProfile_);
  problems.push_back(FileProblem("candidate file", Bytes(edCandFile->text())));
  problems.push_back(referencesProblem_);
  problems.push_back(inputWarning_);
  std::string text;
  for (const std::string& problem : problems) {
    if (!problem.empty()) text += (text.empty() ? "" : "\n") + problem;
  }
  statusLine->setProperty("problem", !text.empty());
  statusLine->setStyleSheet(text.empty() ? QString() : "QLabel { color: " + ProblemTextColor(palette()).name() + "; }");
  statusLine->setText(text.empty() ? "Kestar home: " + FromBytes(home_) : FromBytes(text));
}

void TBLEUForm::Open(const QString& path) {
  const auto failed = [this, path] { dialogs_.Error(this, "Cannot open \"" + path + "\""); };
  if (path.isEmpty()) {
    failed();
    return;
  }
  launcher_.Open(path, this, failed);
}

}  // namespace kestar
