#pragma once
// The COM Tool's receiving side: the display step that moves what the
// receiver stored in the terminal ring into the receive box, as text or as
// hex pairs, with the box's 230000-character stop; and the Clear Receive
// buffer buttons.
//
// The text display decodes UTF-8 and shows every line break as one. A
// character whose bytes arrive in two steps is joined; a byte that cannot
// begin or continue a character shows as one U+FFFD "�", and the bytes after
// it are read afresh. The control characters a text box cannot show (00h to
// 1Fh other than tab, CR and LF, and 7Fh) appear as a hollow box, U+25AF
// "▯", and so do the characters the box would take for a line break
// (U+2028, U+2029, U+FDD0, U+FDD1); the hex display shows every byte as it
// is. No received byte is lost between the two: what the text display held
// back for its next step comes out first in whichever format that step has.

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

// "41 0D 0A ": two upper-case hex digits and a blank per byte, for what
// `state` held back and then `bytes`.
QString hex_display(TerminalState& state, const Bytes& bytes);
// The text display of what `state` held back and then `bytes`; holds back
// in `state` what may belong to the next step's bytes.
QString text_display(TerminalState& state, const Bytes& bytes);
// A step that found nothing new: a held-back CR shows as the line break it
// is. The start of a character stays held for the bytes still to come.
QString release_held_line_break(TerminalState& state);

// TimerDebugDisplay's tick. While the port closes it waits for the close
// (a full box's message must not open inside the close's wait).
void show_terminal_received(Form& f);
// A display format chosen (optReceiveHex): what the other one held back
// shows at once in the new one.
void receive_format_click(Form& f);

void reset_terminal_ring(Form& f);
void reset_compare_ring(Form& f);

// Index 0 empties the receive box; 1 and 2 (the monitor pages) refill the
// monitor's lists. Every index drops what is still pending.
void comDebugClear_click(Form& f, int index);

}  // namespace vrq
