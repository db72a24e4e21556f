#pragma once
// The COM Tool's receiving side: the display step that moves what the
// receiver stored in the terminal ring into the receive box, as text or as
// hex pairs, with the box's 230000-character stop; and the Clear Receive
// buffer buttons.
//
// The text display decodes UTF-8 (a character split between two steps is
// joined) and shows every line break as one. The control characters a text
// box cannot show (00h to 1Fh other than tab, CR and LF, and 7Fh) appear as
// a hollow box, U+25AF "▯"; the hex display shows every byte as it is.

#include <QString>

#include "link/bytes.h"

namespace vrq {

class Form;
struct TerminalRing;
struct TerminalState;

// The longest text the receive box holds.
constexpr int kReceiveBoxLimit = 230000;

// The bytes pending in the ring when called; the ring's read position
// moves past them.
Bytes take_pending_bytes(TerminalRing& ring);

// "41 0D 0A ": two upper-case hex digits and a blank per byte.
QString hex_display_text(const Bytes& bytes);
// The text display of received bytes (see above); keeps what belongs to the
// next step in `state`.
QString text_display(TerminalState& state, const Bytes& bytes);

// TimerDebugDisplay's tick.
void show_terminal_received(Form& f);

void reset_terminal_ring(Form& f);
void reset_compare_ring(Form& f);

// Index 0 empties the receive box; 1 and 2 (the monitor pages) refill the
// monitor's lists. Every index drops what is still pending.
void comDebugClear_click(Form& f, int index);

}  // namespace vrq
