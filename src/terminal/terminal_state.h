#pragma once
// What the form knows about the COM Tool and the debug monitor. The rings
// the receiver fills (TerminalRing, CompareRing) and the debug-frame hunt
// live with the receive state in f.link; the toggles keep their state in
// their captions (ComToolTexts).

#include "link/bytes.h"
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

    // Received bytes the text display holds back for the next step: the
    // start of a character whose other bytes have not arrived, or a CR whose
    // LF may follow. They come out before the next bytes, in either format.
    Bytes receive_held;
    // A CR shown on its own because nothing followed it in time: an LF that
    // comes after it completes that line break instead of starting another.
    bool shown_lone_CR = false;
};

}  // namespace vrq
