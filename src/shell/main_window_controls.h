#pragma once
// The declarative table of frmMain's controls: every control, its container,
// design geometry, start visibility and enabled state, and fixed lists.

#include <vector>

#include "platform/controls.h"

namespace vrq {

const std::vector<platform::ControlSpec>& main_window_controls();

}  // namespace vrq
