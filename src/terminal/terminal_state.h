#pragma once
// What the form knows about the COM Tool and the debug monitor. The rings
// the receiver fills (TerminalRing, CompareRing) and the debug-frame hunt
// live with the receive state in f.link; the toggles keep their state in
// their captions (ComToolTexts).

#include <QStringDecoder>

#include "terminal/com_tool_texts.h"

namespace vrq {

struct TerminalState {
    ComToolTexts com_tool_texts;
    // Width in twips of the COM Tool's preset-string pane.
    int frame24_width = 2000;
    // Between a mouse press on the splitter and its release.
    bool splitter_dragging = false;
    // What the last Shrink took from the window's width; Resume gives it back.
    int shrink_amount = 0;
    // The preset the next round-send tick tries first, 0 to 24.
    int round_send_index = 0;

    // The text display's decoder: a character whose bytes arrive in two
    // display steps is still shown whole.
    QStringDecoder receive_decoder{QStringDecoder::Utf8};
    // A CR that ended a display step: it may be the first half of a CR LF.
    bool receive_cr_pending = false;
};

}  // namespace vrq
