/*
 * Holds the control table as a function-local static, built on the first call and returned by
 * reference, so every caller shares one vector.
 */
#include "shell/main_window_controls.h"

namespace vrq {

using platform::Kind;

const std::vector<platform::ControlSpec>& main_window_controls() {
    static const std::vector<platform::ControlSpec> table = {
        {"FrameX", 4, Kind::Frame, "", -1, 120, 5000, 5595, 2800, true, true, "", 0, {}},
        {"textMsg",
         -1,
         Kind::TextBox,
         "FrameX",
         4,
         120,
         600,
         5300,
         2000,
         true,
         true,
         "",
         platform::kMultiLine | platform::kLocked,
         {}},
    };
    return table;
}

}  // namespace vrq
