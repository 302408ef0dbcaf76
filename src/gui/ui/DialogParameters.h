// DialogParameters: the main window's ParametersLink over the real
// parameters dialog (TBLEUParamForm2), which owns the working copy, the
// profile list and the lexical database the scorer's lookups use.
#pragma once

#include <memory>
#include <string>

#include "gui/ui/ParametersLink.h"

namespace kestar {

class Launcher;

// The factory the main window uses by default.
ParametersLinkFactory DialogParametersFactory(Launcher& launcher);

}  // namespace kestar
