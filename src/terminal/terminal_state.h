#pragma once
// What the form knows about the COM Tool and the debug monitor.

#include "terminal/com_tool_texts.h"

namespace vrq {

struct TerminalState {
    ComToolTexts com_tool_texts;
};

}  // namespace vrq
