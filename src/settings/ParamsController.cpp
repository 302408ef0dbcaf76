#include "settings/ParamsController.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "engine/BLEUMod2.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "platform/UsageError.h"
#include "settings/WordNet.h"

namespace kestar {

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

ParamsController::ParamsController(TBLEUMod2& scorer, WordNet& database, std::string home, ParamsPrompts& prompts)
    : scorer_(scorer), database_(database), home_(std::move(home)), prompts_(prompts) {
  InstallLexicalLookups(database_, scorer_);
  // The dialog's controls start unchecked, unlike the scorer's own default.
  profile_.params.calcMeteor = false;
}

int ParamsController::IndexOfEntry(const std::string& name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (SameTextIgnoringCase(items_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

int ParamsController::SelectedIndex() const { return IndexOfEntry(pickerText_); }

void ParamsController::SetSelectedIndex(int index) {
  pickerText_ = index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)] : "";
  NotifyPicker();
}

void ParamsController::SetPickerText(const std::string& text) {
  pickerText_ = text;
  NotifyPicker();
}

void ParamsController::NotifyPicker() const {
  if (pickerChanged) pickerChanged();
}

std::string ParamsController::PathOfEntry(int index) const {
  return ProfilePath(home_, items_.at(static_cast<size_t>(index)));
}

void ParamsController::ReplaceWorkingCopy(Profile replacement) {
  if (beforeReplace) beforeReplace();
  profile_ = std::move(replacement);
  if (afterReplace) afterReplace();
}

void ParamsController::FormShow() {
  Profile shown = profile_;
  FromParams(scorer_.params(), shown);
  ReplaceWorkingCopy(std::move(shown));
  RefreshProfiles();
}

void ParamsController::RebuildList() {
  const std::vector<std::string> names = ListProfiles(home_);
  items_.assign(1, kNewProfileEntry);
  items_.insert(items_.end(), names.begin(), names.end());
  if (names.empty()) {
    pickerText_.clear();
  } else if (rememberedProfileIndex == -1) {
    pickerText_ = items_.back();
  } else if (rememberedProfileIndex >= 0 && static_cast<size_t>(rememberedProfileIndex) < items_.size()) {
    pickerText_ = items_[static_cast<size_t>(rememberedProfileIndex)];
  }
  // Beyond the end the text stays: its entry stays selected if it still exists.
  if (mainPicker_) mainPicker_->SetItems(names);
  SyncMainPicker();
  NotifyPicker();
}

void ParamsController::SyncMainPicker() {
  const int index = SelectedIndex();
  if (mainPicker_ && index >= 1) mainPicker_->SetCurrentIndex(index - 1);
}

void ParamsController::RefreshList() {
  refreshing_ = true;
  RebuildList();
  refreshing_ = false;
}

void ParamsController::RefreshProfiles() {
  refreshing_ = true;
  RebuildList();
  refreshing_ = false;
  ProfilesChange();
}

void ParamsController::ProfilesChange() {
  if (refreshing_) return;
  const int index = SelectedIndex();
  if (index >= 1) {
    LoadProfileFile(PathOfEntry(index));
  } else if (index == 0) {
    const std::optional<std::string> name = prompts_.InputText(kNewProfileCaption, kNewProfilePrompt);
    if (!name) return;
    std::string path;
    try {
      path = ProfilePath(home_, *name);
    } catch (const UsageError& refused) {
      prompts_.Error(refused.what());
      return;
    }
    if (IsExistingFile(path) && !prompts_.ConfirmWarning(kOverwriteQuestion)) return;
    if (!SaveProfileFile(path)) return;
    // The list is rebuilt without loading what it selects: the new profile
    // is what gets loaded, and a remembered new-profile entry must not ask
    // for a name again.
    refreshing_ = true;
    RebuildList();
    refreshing_ = false;
    SetPickerText(*name);
    const int created = SelectedIndex();
    if (created >= 1) LoadProfileFile(PathOfEntry(created));
  } else {
    loadFailure_.clear();  // no profile: the values shown are the ones that apply
  }
  SyncMainPicker();
}

void ParamsController::ChooseEntry(int index) {
  SetSelectedIndex(index);
  ProfilesChange();
}

void ParamsController::MainPickerChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) + 1 >= items_.size()) return;
  SetSelectedIndex(index + 1);
  LoadProfileFile(PathOfEntry(index + 1));
  rememberedProfileIndex = index + 1;
}

void ParamsController::DeleteSelected() {
  const int index = SelectedIndex();
  if (prompts_.ConfirmWarning(kDeleteQuestion) && index >= 1) {
    try {
      DeleteProfile(home_, items_[static_cast<size_t>(index)]);
    } catch (const std::exception& failure) {
      prompts_.Error(failure.what());
    }
  }
  RefreshProfiles();
}

bool ParamsController::SaveSelected() {
  const int index = SelectedIndex();
  return index < 1 || SaveProfileFile(PathOfEntry(index));
}

void ParamsController::Ok() {
  rememberedProfileIndex = SelectedIndex();
  // The working copy is not that profile: saving it would replace the
  // profile's files with other values.
  if (!loadFailure_.empty()) return;
  SaveSelected();
  scorer_.SetParams(ToParams(profile_));
}

bool ParamsController::LoadProfileFile(const std::string& path) {
  Profile loaded = profile_;
  LoadResult result;
  try {
    result = LoadProfile(loaded, path, home_, &database_, decimalSeparator);
  } catch (const std::exception& failure) {
    loadFailure_ =
        "The profile \"" + std::filesystem::path(path).stem().string() + "\" did not load: " + failure.what();
    prompts_.Error(failure.what());
    return false;
  }
  loadFailure_.clear();
  ReplaceWorkingCopy(std::move(loaded));
  if (onScreen && result.wordnetMissing) prompts_.Error(kWordnetMissing);
  if (onScreen && !result.warnings.empty()) {
    std::string text;
    for (const std::string& warning : result.warnings) text += (text.empty() ? "" : "\n") + warning;
    prompts_.Warning(text);
  }
  return true;
}

bool ParamsController::SaveProfileFile(const std::string& path) {
  try {
    SaveProfile(profile_, path, home_, decimalSeparator);
  } catch (const std::exception& failure) {
    prompts_.Error(describeSaveFailure ? describeSaveFailure(path, failure.what()) : std::string(failure.what()));
    return false;
  }
  return true;
}

bool ParamsController::SavePairsSnapshot() {
  try {
    CreateKestarHome(home_);
    WritePairsFile(FileInDirectory(home_, kPairsSnapshotFile), profile_.feasiblePairs);
  } catch (const std::exception& failure) {
    prompts_.Error(failure.what());
    return false;
  }
  return true;
}

bool ParamsController::LoadPairsSnapshot() {
  Profile loaded = profile_;
  try {
    loaded.SetFeasiblePairs(ReadPairsFile(FileInDirectory(home_, kPairsSnapshotFile)));
  } catch (const std::exception& failure) {
    prompts_.Error(failure.what());
    return false;
  }
  ReplaceWorkingCopy(std::move(loaded));
  return true;
}

LookupMessage ParamsController::SynonymTest(const std::string& root1, const std::string& root2) {
  if (database_.IsSynonym(root1, root2)) return {false, "Synonym!"};
  return {true, "Not Synonym!"};
}

LookupMessage ParamsController::HypernymTest(const std::string& root1, const std::string& root2) {
  // A pair with a root the database lacks is not cached here (the scorer's
  // lookup would cache "none"), so a test before the file shown has loaded
  // leaves nothing behind; an answer cached before stays the answer. No run
  // goes on while the dialog is open, so the cache is read without its locks.
  int level = -1;
  if (database_.HasWord(root1) && database_.HasWord(root2)) {
    level = database_.HypernymLevel(root1, root2);
  } else if (const TSZHashData* cached = database_.hypernymCache.Find(PairKey(root1, root2))) {
    level = cached->value;
  }
  if (level <= 0) return {true, "No Hypernym Match!"};
  return {false, "Hypernym Match !\n\rLevel = " + std::to_string(level)};
}

LookupMessage ParamsController::PosTest(const std::string& root) const {
  return {false, "POS=" + database_.GetPOS(root)};
}

bool MovePair(std::vector<FeasiblePairRow>& rows, size_t row, int direction) {
  const long long other = static_cast<long long>(row) + direction;
  if (row >= rows.size() || other < 0 || static_cast<size_t>(other) >= rows.size()) return false;
  FeasiblePairRow& a = rows[row];
  FeasiblePairRow& b = rows[static_cast<size_t>(other)];
  std::swap(a, b);
  std::swap(a.RecId, b.RecId);  // the row numbers stay where they were
  return true;
}

}  // namespace kestar
