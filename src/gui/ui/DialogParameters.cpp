#include "gui/ui/DialogParameters.h"

#include "engine/BLEUMod2.h"
#include "gui/settings/BLEUParam2.h"
#include "settings/ParamsController.h"
#include "settings/Profile.h"
#include "settings/WordNet.h"

namespace kestar {

namespace {

class DialogParameters : public ParametersLink {
 public:
  DialogParameters(TBLEUMod2& engine, ProfilePicker& picker, const std::string& home, Dialogs& dialogs,
                   Launcher& launcher, QWidget* parent)
      : engine_(engine), dialog_(engine, database_, home, dialogs, launcher, parent) {
    dialog_.SetMainPicker(&picker);
  }

  void Exec() override { dialog_.exec(); }
  void RefreshProfiles() override { dialog_.refreshProfiles(); }

  // Program start: the session's last profile, loaded and applied as the
  // dialog's picker and OK do.
  bool LoadLastProfile(const std::string& name) override {
    // Only the named profile is loaded (once, so a failure shows one box).
    dialog_.controller().RefreshList();
    const int index = dialog_.controller().IndexOfEntry(name);
    dialog_.rememberedProfileIndex() = index;
    if (index < 1) {
      // Nothing is loaded, so neither picker names a profile.
      dialog_.controller().SetSelectedIndex(-1);
      dialog_.controller().mainPicker()->SetCurrentIndex(-1);
      return false;
    }
    dialog_.controller().SetSelectedIndex(index);
    dialog_.profilesChange();
    // A profile that did not load whole is neither saved back nor applied.
    if (dialog_.controller().loadFailure().empty()) dialog_.btnSaveClick();
    return true;
  }

  // A profile picked in the main window applies to the next run at once,
  // without being saved back; one that did not load whole does not apply.
  void MainPickerChanged(int index) override {
    dialog_.controller().MainPickerChanged(index);
    if (dialog_.controller().loadFailure().empty()) engine_.SetParams(ToParams(dialog_.controller().profile()));
  }

  std::string ProfileProblem() const override { return dialog_.controller().loadFailure(); }

  std::string ProfileName() const override { return dialog_.controller().pickerText(); }
  std::string LexicalDatabaseFile() const override { return database_.file(); }
  LogKeeping Logs() const override { return dialog_.logKeeping(); }
  void SetLogs(const LogKeeping& logs) override { dialog_.SetLogKeeping(logs); }

 private:
  TBLEUMod2& engine_;
  WordNet database_;  // before the dialog, which installs its lookups on the engine
  mutable TBLEUParamForm2 dialog_;
};

}  // namespace

std::unique_ptr<ParametersLink> MakeDialogParameters(TBLEUMod2& engine, ProfilePicker& picker, const std::string& home,
                                                     Dialogs& dialogs, Launcher& launcher, QWidget* parent) {
  return std::make_unique<DialogParameters>(engine, picker, home, dialogs, launcher, parent);
}

}  // namespace kestar
