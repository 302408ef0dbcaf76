// TBLEUParamForm2: the parameters dialog ("Kestar Parameters").
//
// The settings profile bar (picker, save, delete), four pages and OK /
// Cancel. The window moves values between its controls and the working copy
// of its ParamsController, which does everything that touches no widget; it
// owns the METEOR and exceptional synonyms dialogs over the same working
// copy.
//
// Created once, after the scorer, and kept for the program's life: creating
// it installs the lexical lookups of `wordNet` on `engine` (FormCreate);
// every showing runs FormShow (the scorer's values, then the profile list
// and the remembered profile). Only OK changes the scorer's parameters.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "gui/settings/LogKeeping.h"
#include "settings/ParamsController.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace kestar {

class Dialogs;
class FeasiblePairsPage;
class GeneralPage;
class Launcher;
class OraclePage;
class RootMatchingPage;
class TBLEUMod2;
class TExceptSynForm;
class TmeteorParamsForm;
class WordNet;
class WordNetLoader;

class TBLEUParamForm2 : public QDialog {
  Q_OBJECT
 public:
  // `home` is the Kestar home (FindKestarHome): the profiles' directory.
  TBLEUParamForm2(TBLEUMod2& engine, WordNet& wordNet, const std::string& home, Dialogs& dialogs, Launcher& launcher,
                  QWidget* parent = nullptr);
  ~TBLEUParamForm2() override;

  ParamsController& controller() { return *controller_; }
  // The main window's picker, kept on the same profile; null: none.
  void SetMainPicker(ProfilePicker* picker) { controller_->SetMainPicker(picker); }
  int& rememberedProfileIndex() { return controller_->rememberedProfileIndex; }

  // The operations the main window uses.
  void refreshProfiles();
  void profilesChange();
  void btnSaveClick();  // OK
  bool LoadProfile(const std::string& path) { return controller_->LoadProfileFile(path); }

  // The desktop's log settings as OK left them (the General page edits a copy).
  const LogKeeping& logKeeping() const { return logs_; }
  void SetLogKeeping(const LogKeeping& logs);
  // Loads the lexical database file chosen on the Root Matching page.
  WordNetLoader& wordnetLoader() const { return *wordnetLoader_; }

  TmeteorParamsForm* meteorForm() const { return meteorForm_.get(); }
  TExceptSynForm* exceptSynForm() const { return exceptSynForm_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Prompts;

  void FormShow();
  void ShowProfileList();
  void ShowValues();
  void cbMatchTypeChange(int index);
  void btnProfSaveClick();
  void btnProfDeleteClick();
  void btnTestSynonymClick();
  void btnTestHypernymClick();
  void btnGetPosClick();
  void ShowLookup(const LookupMessage& message);
  // The file the Root Matching page shows, as the file functions take it; empty: none.
  std::string ShownWordnetFile() const;
  // Starts loading the file shown when it is not the one loaded or loading.
  void LoadShownWordnet();
  // Before a test: the file shown has loaded (false, with the reason shown, when it cannot).
  bool ShownWordnetReady();
  std::string Ask(const QString& caption);

  Dialogs& dialogs_;
  std::unique_ptr<Prompts> prompts_;
  std::unique_ptr<ParamsController> controller_;
  QComboBox* profiles = nullptr;
  QToolButton* btnProfSave = nullptr;
  QToolButton* btnProfDelete = nullptr;
  QTabWidget* pages = nullptr;
  GeneralPage* pageGeneral = nullptr;
  RootMatchingPage* pageRootMatching = nullptr;
  FeasiblePairsPage* pageFeasiblePairs = nullptr;
  OraclePage* pageOracle = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
  LogKeeping logs_;
  LogKeeping workingLogs_;
  WordNetLoader* wordnetLoader_ = nullptr;
  // Companions over the same working copy; destroyed before the controller.
  std::unique_ptr<TmeteorParamsForm> meteorForm_;
  std::unique_ptr<TExceptSynForm> exceptSynForm_;
};

}  // namespace kestar
