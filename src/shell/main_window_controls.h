#pragma once
// The declarative table of frmMain's controls: every control, its container,
// design geometry, start visibility and enabled state, and fixed lists.

#include <QFont>
#include <vector>

#include "platform/controls.h"

namespace vrq {

const std::vector<platform::ControlSpec>& main_window_controls();

// The window's font, which the design geometry of the table is drawn for.
QFont main_window_font();
// The fixed-width font of the hex views and their headers.
void set_fixed_pitch_fonts(const platform::Controls& controls);

}  // namespace vrq
