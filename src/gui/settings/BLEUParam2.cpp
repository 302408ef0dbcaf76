/*
 * Builds the parameters dialog and joins its pages, its two companion dialogs and the WordNet
 * loader to a ParamsController. The widgets edit the controller's working profile; the controller
 * calls back through beforeReplace, afterReplace and pickerChanged when the values or the profile
 * list must be redrawn. Log settings travel separately, in workingLogs_, and reach logs_ on OK.
 * Showing the window starts a new round of editing, and hiding it finishes a WordNet load still
 * under way. The lookup tests first make sure that the file named in the profile is the one
 * loaded.
 */
#include "gui/settings/BLEUParam2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/settings/ExceptSyn.h"
#include "gui/settings/ParamPages.h"
#include "gui/settings/ParamWidgets.h"
#include "gui/settings/WordNetLoader.h"
#include "gui/settings/meteorParams.h"
#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"
#include "gui/widgets/Dialogs.h"
#include "gui/widgets/FileChecks.h"
#include "gui/widgets/FileEdit.h"
#include "platform/TextFile.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace kestar {

// The controller's boxes, shown through the Dialogs seam over this window.
class TBLEUParamForm2::Prompts : public ParamsPrompts {
 public:
  Prompts(Dialogs& dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
  std::optional<std::string> InputText(const std::string& caption, const std::string& prompt) override {
    const std::optional<QString> text = dialogs_.InputText(parent_, FromBytes(caption), FromBytes(prompt), QString());
    // A cancelled box stays nullopt, so the controller can tell it from an empty answer.
    if (!text) return std::nullopt;
    return Bytes(*text);
  }
  bool ConfirmWarning(const std::string& text) override { return dialogs_.ConfirmWarning(parent_, FromBytes(text)); }
  void Error(const std::string& text) override { dialogs_.Error(parent_, FromBytes(text)); }
  void Warning(const std::string& text) override { dialogs_.Warning(parent_, FromBytes(text)); }

 private:
  Dialogs& dialogs_;
  QWidget* parent_;
};

// The controller keeps using the prompts it is given here, so prompts_ has to be initialised
// before controller_; members are initialised in the order of their declaration, not of this list.
TBLEUParamForm2::TBLEUParamForm2(TBLEUMod2& engine, WordNet& wordNet, const std::string& home, Dialogs& dialogs,
                                 Launcher& launcher, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      prompts_(std::make_unique<Prompts>(dialogs, this)),
      controller_(std::make_unique<ParamsController>(engine, wordNet, home, *prompts_)) {
  setObjectName("BLEUParamForm2");
  // As the main window's saves: a folder that cannot be written is named.
  controller_->describeSaveFailure = WithUnwritableFolder;
  setWindowTitle("Kestar Parameters");
  setModal(true);
  Profile& profile = controller_->profile();

  // The settings profile bar.
  profiles = new QComboBox(this);
  profiles->setObjectName("profiles");
  profiles->setMinimumWidth(260);
  btnProfSave = new QToolButton(this);
  btnProfSave->setObjectName("btnProfSave");
  btnProfSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btnProfSave->setToolTip("Save the selected profile");
  btnProfDelete = new QToolButton(this);
  btnProfDelete->setObjectName("btnProfDelete");
  btnProfDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  btnProfDelete->setToolTip("Delete the selected profile");
  auto* bar = new QHBoxLayout;
  auto* barLabel = new QLabel("Settings Profile:", this);
  barLabel->setBuddy(profiles);
  bar->addWidget(barLabel);
  bar->addWidget(profiles, 1);
  bar->addWidget(btnProfSave);
  bar->addWidget(btnProfDelete);

  pages = new QTabWidget(this);
  pages->setObjectName("pages");
  // The page works on workingLogs_, not logs_, so its log choices can still be dropped by Cancel.
  pageGeneral = new GeneralPage(profile, workingLogs_, pages);
  pageRootMatching = new RootMatchingPage(profile, dialogs, pages);
  pageFeasiblePairs = new FeasiblePairsPage(profile, dialogs, pages);
  pageOracle = new OraclePage(profile, pages);
  pages->addTab(pageGeneral, "General");
  pages->addTab(pageRootMatching, "Root Matching");
  pages->addTab(pageFeasiblePairs, "Feasible Suffix Pairs");
  pages->addTab(pageOracle, "Oracle Score");
  pages->setCurrentWidget(pageGeneral);

  btnSave = new QPushButton("&OK", this);
  btnSave->setObjectName("btnSave");
  btnSave->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(pages, 1);
  layout->addLayout(buttons);

  meteorForm_ = std::make_unique<TmeteorParamsForm>(profile, dialogs, launcher, this);
  exceptSynForm_ = std::make_unique<TExceptSynForm>(profile, dialogs, this);

  // These two bracket a replacement of the profile's contents: the pairs page and the exceptions
  // dialog are told before their rows change under them, and the values are redrawn only after
  // both have ended the replacement.
  controller_->beforeReplace = [this] {
    pageFeasiblePairs->BeginReplace();
    exceptSynForm_->BeginReplace();
  };
  controller_->afterReplace = [this] {
    pageFeasiblePairs->EndReplace();
    exceptSynForm_->EndReplace();
    ShowValues();
  };
  controller_->pickerChanged = [this] { ShowProfileList(); };

  // The activated signal comes only from a choice by the user, so setting the index in
  // ShowProfileList does not choose a profile again.
  connect(profiles, &QComboBox::activated, this, [this](int index) { controller_->ChooseEntry(index); });
  connect(btnProfSave, &QToolButton::clicked, this, &TBLEUParamForm2::btnProfSaveClick);
  connect(btnProfDelete, &QToolButton::clicked, this, &TBLEUParamForm2::btnProfDeleteClick);
  connect(btnSave, &QPushButton::clicked, this, &TBLEUParamForm2::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(pageGeneral, &GeneralPage::schemeChanged, this, &TBLEUParamForm2::cbMatchTypeChange);
  connect(pageGeneral->btnMeteorParams, &QPushButton::clicked, this, [this] {
    meteorForm_->ShowValues();
    meteorForm_->exec();
  });
  connect(pageRootMatching->btnExceptSyn, &QPushButton::clicked, this, [this] { exceptSynForm_->exec(); });
  connect(pageRootMatching->btnTestSynonym, &QPushButton::clicked, this, &TBLEUParamForm2::btnTestSynonymClick);
  connect(pageRootMatching->btnTestHypernym, &QPushButton::clicked, this, &TBLEUParamForm2::btnTestHypernymClick);
  connect(pageFeasiblePairs->btnGetPos, &QPushButton::clicked, this, &TBLEUParamForm2::btnGetPosClick);

  // The test buttons test the file shown: a file chosen starts loading at once.
  wordnetLoader_ = new WordNetLoader(controller_->database(), this);
  // The field may change while a file is loading; this lets the loader ask whether the path is
  // still the one shown.
  wordnetLoader_->stillWanted = [this](const std::string& path) { return path == ShownWordnetFile(); };
  connect(pageRootMatching->wordnetFile, &FileEdit::fileChosen, this, &TBLEUParamForm2::LoadShownWordnet);
  connect(pageRootMatching->wordnetFile->lineEdit(), &QLineEdit::editingFinished, this,
          &TBLEUParamForm2::LoadShownWordnet);
  connect(wordnetLoader_, &WordNetLoader::finished, this,
          [this](const QString&, const QString& error, const QStringList& warnings) {
            // Errors are shown even if the window is hidden by now, while warnings are then
            // dropped.
            if (!error.isEmpty()) dialogs_.Error(this, error);
            if (!warnings.isEmpty() && isVisible()) dialogs_.Warning(this, warnings.join('\n'));
          });

  // The first fill reaches all four pages and meteorForm_, so it must come after they are built.
  ShowValues();
  ShowProfileList();
  resize(700, 640);
}

// The members, controller_ among them, are destroyed before the QDialog base deletes its child
// widgets, so pages left to Qt would outlive the profile they refer to. Deleting a child also
// takes it off its parent's list, so Qt does not delete it twice.
TBLEUParamForm2::~TBLEUParamForm2() {
  // The pages view the controller's working copy: they go first.
  delete pages;
  pages = nullptr;
}

void TBLEUParamForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, as when a minimised window is restored; they
  // must not restart the editing and reset the log choices.
  if (event->spontaneous()) return;
  controller_->onScreen = true;
  FormShow();
}

// OK, Cancel and closing the window all hide the dialog, so this one place covers each way out.
void TBLEUParamForm2::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;
  controller_->onScreen = false;
  // A run may follow: its lookups must not meet rows being put in place.
  wordnetLoader_->Finish();
}

void TBLEUParamForm2::FormShow() {
  // Log choices left from a cancelled round are overwritten here, before the controller acts, so a
  // redraw it sets off reads the restored values.
  workingLogs_ = logs_;
  controller_->FormShow();
}

// Both copies are set, so pressing OK without touching the log choices keeps the values given
// here.
void TBLEUParamForm2::SetLogKeeping(const LogKeeping& logs) {
  logs_ = logs;
  workingLogs_ = logs;
  pageGeneral->ShowValues();
}

void TBLEUParamForm2::refreshProfiles() { controller_->RefreshProfiles(); }

void TBLEUParamForm2::profilesChange() { controller_->ProfilesChange(); }

void TBLEUParamForm2::btnSaveClick() {
  // An edit still open in the pairs grid is posted first, so that the controller saves it with the
  // rest.
  pageFeasiblePairs->pairsGrid->Post();
  logs_ = workingLogs_;
  controller_->Ok();
  accept();
}

// Saves the profile without closing the window; the log choices stay in workingLogs_ until OK.
void TBLEUParamForm2::btnProfSaveClick() {
  pageFeasiblePairs->pairsGrid->Post();
  controller_->SaveSelected();
}

void TBLEUParamForm2::btnProfDeleteClick() { controller_->DeleteSelected(); }

void TBLEUParamForm2::ShowProfileList() {
  // Rebuilding the list would otherwise send index changes for a selection nobody made.
  const QSignalBlocker blocker(profiles);
  QStringList entries;
  for (const std::string& item : controller_->items()) entries << FromBytes(item);
  QStringList shown;
  for (int i = 0; i < profiles->count(); ++i) shown << profiles->itemText(i);
  // The entries are rebuilt only if they differ, but the index is set either way, since clearing
  // loses it and the selection can change while the list stays the same.
  if (shown != entries) {
    profiles->clear();
    profiles->addItems(entries);
  }
  profiles->setCurrentIndex(controller_->SelectedIndex());
}

void TBLEUParamForm2::ShowValues() {
  pageGeneral->ShowValues();
  pageRootMatching->ShowValues();
  pageFeasiblePairs->ShowValues();
  pageOracle->ShowValues();
  meteorForm_->ShowValues();
  // Called directly, so the tabs match the scheme just shown without depending on schemeChanged.
  cbMatchTypeChange(pageGeneral->cbMatchType->currentIndex());
}

// Index 1 shows Root Matching, index 2 shows Feasible Suffix Pairs as well, and any other index,
// including -1 for no choice, hides both. A hidden tab keeps its page, so indexOf still finds it.
void TBLEUParamForm2::cbMatchTypeChange(int index) {
  pages->setTabVisible(pages->indexOf(pageRootMatching), index == 1 || index == 2);
  pages->setTabVisible(pages->indexOf(pageFeasiblePairs), index == 2);
}

// Cancel and an empty answer both give an empty string, and the calling test goes on with it.
std::string TBLEUParamForm2::Ask(const QString& caption) {
  return Bytes(dialogs_.InputText(this, caption, QString(), QString()).value_or(QString()));
}

void TBLEUParamForm2::ShowLookup(const LookupMessage& message) {
  const QString text = FromBytes(message.text);
  if (message.isError) {
    dialogs_.Error(this, text);
  } else {
    dialogs_.Information(this, text);
  }
}

// Reads the path from the working profile, not from the edit field, and resolves it with the home
// folder.
std::string TBLEUParamForm2::ShownWordnetFile() const {
  return ResolveWordnetFile(controller_->profile().wordnetFile, controller_->home());
}

void TBLEUParamForm2::LoadShownWordnet() {
  // Once the dialog is closed a run may start: no load may then be under way.
  if (!isVisible()) return;
  const std::string path = ShownWordnetFile();
  if (path.empty() || !IsExistingFile(path)) return;  // a test names what is missing
  // While a load runs, the path is compared with the file being loaded, otherwise with the one in
  // the database. With a.db loaded and b.db loading, asking for b.db changes nothing, but asking
  // for a.db starts a new load. This matters because editingFinished also fires when the field
  // merely loses focus.
  if (wordnetLoader_->busy() ? path == wordnetLoader_->pendingFile() : path == controller_->database().file()) return;
  wordnetLoader_->Start(path);
}

// Starts a load if one is needed and sees it through before comparing, so a true result means that
// the lookup runs on the file shown, or on whatever is loaded if the field is empty.
bool TBLEUParamForm2::ShownWordnetReady() {
  const std::string path = ShownWordnetFile();
  if (!path.empty() && !IsExistingFile(path)) {
    dialogs_.Error(this, kWordnetMissing);
    return false;
  }
  LoadShownWordnet();
  wordnetLoader_->Finish();
  // A file that did not load has had its error shown; an empty field tests what is loaded.
  return path.empty() || path == controller_->database().file();
}

void TBLEUParamForm2::btnTestSynonymClick() {
  if (!ShownWordnetReady()) return;
  // The roots are asked for in separate statements because C++ does not fix the order in which
  // call arguments are evaluated; nested calls could ask for Root 2 first.
  const std::string root1 = Ask("Root 1");
  const std::string root2 = Ask("Root 2");
  ShowLookup(controller_->SynonymTest(root1, root2));
}

void TBLEUParamForm2::btnTestHypernymClick() {
  if (!ShownWordnetReady()) return;
  const std::string root1 = Ask("Root 1");
  const std::string root2 = Ask("Root 2");
  ShowLookup(controller_->HypernymTest(root1, root2));
}

void TBLEUParamForm2::btnGetPosClick() {
  // On false the reason has already been shown in a box, so the test just stops.
  if (!ShownWordnetReady()) return;
  ShowLookup(controller_->PosTest(Ask("Root")));
}

}  // namespace kestar
