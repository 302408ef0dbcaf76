// ParametersLink: what the main window asks of the parameters dialog.
//
// The dialog owns the working copy of the parameters, the profile list and
// the lexical database; it fills the main window's picker through
// ProfilePicker (entry k of the main picker is the dialog's entry k+1, the
// dialog's list starting with its entry for a new profile). The main window
// calls these operations only while no run is going on, so the scorer's
// parameters and lookups never change under a run.
#pragma once

#include <string>

#include "gui/settings/LogKeeping.h"

namespace kestar {

class ParametersLink {
 public:
  virtual ~ParametersLink() = default;
  // btnParamsClick: shows the dialog modally.
  virtual void Exec() = 0;
  // refreshProfiles: rebuilds the dialog's list from the home and fills the main picker.
  virtual void RefreshProfiles() = 0;
  // Program start with the session's last profile: rebuilds the lists,
  // remembers and selects the profile of that name, and when there is one
  // loads it (profilesChange) and applies it to the scorer (OK). False when
  // no profile has that name; then nothing is loaded.
  virtual bool LoadLastProfile(const std::string& name) = 0;
  // The user picked entry `index` of the main picker: load that profile,
  // remember it, and apply it to the scorer.
  virtual void MainPickerChanged(int index) = 0;
  // Why the selected profile is not what a run would use (it did not load
  // whole); empty when it is. Runs wait until it is empty.
  virtual std::string ProfileProblem() const = 0;
  // The text of the dialog's picker: the name recorded as the last profile.
  virtual std::string ProfileName() const = 0;
  // The file of the lexical database the scorer's lookups serve; empty when none was loaded.
  virtual std::string LexicalDatabaseFile() const = 0;
  // The desktop's log settings, shown on the dialog's General page (OK sets them).
  virtual LogKeeping Logs() const = 0;
  virtual void SetLogs(const LogKeeping& logs) = 0;
};

}  // namespace kestar
