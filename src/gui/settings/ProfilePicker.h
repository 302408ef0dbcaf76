// ProfilePicker: a list of profile names that the parameters dialog fills
// and selects. The main window's profile combo box implements it; setting
// items or the index from here never counts as the user's pick.
#pragma once

#include <string>
#include <vector>

namespace kestar {

class ProfilePicker {
 public:
  virtual ~ProfilePicker() = default;
  virtual void SetItems(const std::vector<std::string>& names) = 0;
  virtual void SetCurrentIndex(int index) = 0;
  virtual int CurrentIndex() const = 0;
};

}  // namespace kestar
