#pragma once
// What the form knows about the COM Tool and the debug monitor.

#include "terminal/com_tool_texts.h"

namespace vrq {

struct TerminalState {
    ComToolTexts com_tool_texts;
    // Width in twips of the COM Tool's preset-string pane.
    int frame24_width = 2000;
};

}  // namespace vrq
