// ProfilePicker: a profile picker of another window that the parameters
// controller keeps on the same profile as its own list.
//
// The main window implements it over its drop-down list. Its entries are the
// saved profile names only (no new-profile entry), so its entry k is entry
// k + 1 of the controller's list. Calls from the controller must not run the
// owner's own change handler (block its signals while the entries or the
// selection change): the controller loads whatever needs loading itself.
#pragma once

#include <string>
#include <vector>

namespace kestar {

// Names in upper camel case, so that a QComboBox can implement it without
// hiding its own setCurrentIndex.
class ProfilePicker {
 public:
  virtual ~ProfilePicker() = default;
  // Replaces the entries; afterwards no entry is selected.
  virtual void SetItems(const std::vector<std::string>& names) = 0;
  // Selects entry `index`; -1 selects none.
  virtual void SetCurrentIndex(int index) = 0;
  virtual int CurrentIndex() const = 0;
};

}  // namespace kestar
