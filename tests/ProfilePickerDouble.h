// A profile picker that records what the parameters controller puts in it.
#pragma once

#include <string>
#include <vector>

#include "settings/ProfilePicker.h"

namespace kestar::test {

class PickerDouble : public ProfilePicker {
 public:
  std::vector<std::string> items;
  int index = -1;
  void SetItems(const std::vector<std::string>& names) override {
    items = names;
    index = -1;
  }
  void SetCurrentIndex(int i) override { index = i; }
  int CurrentIndex() const override { return index; }
};

}  // namespace kestar::test
