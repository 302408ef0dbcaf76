// ParamsController: what the parameters dialog does that touches no widget.
//
// It owns the working copy (a Profile), the dialog's profile list (the entry
// "< New profile... >" then the saved names) with the picker's text, and
// rememberedProfileIndex; it reaches the scorer, the lexical database and
// the Kestar home given at construction, and keeps another window's picker
// (ProfilePicker) on the same profile. The window moves values between its
// controls and profile(), and asks the user through ParamsPrompts.
//
// The picker's selected index is the position of the entry whose text equals
// the picker's text without regard to case, -1 when none does; entry 0 is the
// new-profile entry, 1 and more a saved profile.
//
// A failed read or write of a profile's files is reported through
// ParamsPrompts::Error with the file's name, and the working copy stays as it
// was. The scorer's parameters change only in Ok(). After a failed load the
// working copy is not the selected profile: loadFailure() says why, and Ok()
// then neither saves (the profile's files stay as they are) nor applies,
// until a profile loads whole or nothing is selected.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/Profile.h"
#include "settings/ProfilePicker.h"

namespace kestar {

class TBLEUMod2;
class WordNet;

inline constexpr const char* kNewProfileEntry = "< New profile... >";
inline constexpr const char* kNewProfileCaption = "New profile...";
inline constexpr const char* kNewProfilePrompt = "Please enter new profile name:";
inline constexpr const char* kOverwriteQuestion =
    "This profile name is already in use. Do you really want to \noverwrite this profile?";
inline constexpr const char* kDeleteQuestion = "Do you really want to delete this profile?";
inline constexpr const char* kWordnetMissing = "WordNET file can not be found!";
inline constexpr const char* kPairsSnapshotFile = "current_file.sav";

// The boxes the controller shows; the window answers them through its
// Dialogs seam, tests directly.
class ParamsPrompts {
 public:
  virtual ~ParamsPrompts() = default;
  // The text typed, or nothing when cancelled.
  virtual std::optional<std::string> InputText(const std::string& caption, const std::string& prompt) = 0;
  // A question with a warning icon and Yes / No; true for Yes.
  virtual bool ConfirmWarning(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
};

// The answer of one of the three lookup tests.
struct LookupMessage {
  bool isError = false;  // error icon; information otherwise
  std::string text;
  bool operator==(const LookupMessage&) const = default;
};

class ParamsController {
 public:
  // FormCreate: installs the database's lookups on the scorer. The scorer,
  // the database and the prompts must outlive the controller.
  ParamsController(TBLEUMod2& scorer, WordNet& database, std::string home, ParamsPrompts& prompts);

  Profile& profile() { return profile_; }
  const Profile& profile() const { return profile_; }
  const std::string& home() const { return home_; }
  WordNet& database() { return database_; }

  // The dialog's profile list and picker.
  const std::vector<std::string>& items() const { return items_; }
  const std::string& pickerText() const { return pickerText_; }
  // Why the working copy is not the selected profile whole (the last load of
  // it failed); empty when it is.
  const std::string& loadFailure() const { return loadFailure_; }
  int SelectedIndex() const;
  // Entry of that name (without regard to case), -1 when none.
  int IndexOfEntry(const std::string& name) const;
  // Selects an entry without loading anything (-1: none); the window then
  // calls ProfilesChange when the user made the choice.
  void SetSelectedIndex(int index);
  void SetPickerText(const std::string& text);

  void SetMainPicker(ProfilePicker* picker) { mainPicker_ = picker; }
  ProfilePicker* mainPicker() const { return mainPicker_; }

  // FormShow: the scorer's parameters into the working copy, then the list.
  void FormShow();
  void RefreshProfiles();
  // Steps 1..5 of RefreshProfiles: the list and both pickers, nothing loaded.
  void RefreshList();
  void ProfilesChange();
  // The user chose entry `index` of the dialog's picker.
  void ChooseEntry(int index);
  // The user chose entry `index` of the main window's picker: that profile
  // is loaded and becomes the remembered one.
  void MainPickerChanged(int index);
  void DeleteSelected();  // btnProfDeleteClick
  bool SaveSelected();    // btnProfSaveClick; false when a file could not be written
  // btnSaveClick after the window has stored a pending grid edit:
  // remembers the selection, saves it, and applies the working copy.
  void Ok();

  // LoadProfile / SaveProfile of a profile file with the failures reported.
  bool LoadProfileFile(const std::string& path);
  bool SaveProfileFile(const std::string& path);

  // The pairs table to and from "current_file.sav" in the home.
  bool SavePairsSnapshot();
  bool LoadPairsSnapshot();

  // The three test buttons.
  LookupMessage SynonymTest(const std::string& root1, const std::string& root2);
  LookupMessage HypernymTest(const std::string& root1, const std::string& root2);
  LookupMessage PosTest(const std::string& root) const;

  int rememberedProfileIndex = -1;
  // Whether the dialog is on screen: only then is a missing lexical database
  // file reported.
  bool onScreen = false;
  char decimalSeparator = '.';  // of the reals in profile files

  // The window's views: the working copy is about to be replaced / was
  // replaced (reload every control), and the list or the picker changed.
  std::function<void()> beforeReplace;
  std::function<void()> afterReplace;
  std::function<void()> pickerChanged;
  // When set, the message shown for a failed save of the file `path` (the
  // desktop adds the folder when it is the folder that cannot be written).
  std::function<std::string(const std::string& path, const std::string& message)> describeSaveFailure;

 private:
  void ReplaceWorkingCopy(Profile replacement);
  // Steps 1..5 of refreshProfiles (the list, both pickers), no load.
  void RebuildList();
  void SyncMainPicker();
  std::string PathOfEntry(int index) const;
  void NotifyPicker() const;

  TBLEUMod2& scorer_;
  WordNet& database_;
  std::string home_;
  ParamsPrompts& prompts_;
  ProfilePicker* mainPicker_ = nullptr;
  Profile profile_;
  std::vector<std::string> items_;
  std::string pickerText_;
  bool refreshing_ = false;
  std::string loadFailure_;
};

// Exchanges the values of pair rows `row` and `row + direction` (their row
// numbers stay); false, changing nothing, when either is out of range.
bool MovePair(std::vector<FeasiblePairRow>& rows, size_t row, int direction);

}  // namespace kestar
