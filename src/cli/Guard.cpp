#include <iostream>
#include <stdexcept>

#include "cli/Commands.h"

namespace kestar {

int RunGuarded(const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::invalid_argument& error) {
    std::cerr << "kestar: " << error.what() << '\n';
    return kExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "kestar: " << error.what() << '\n';
    return kExitNoResult;
  }
}

}  // namespace kestar
