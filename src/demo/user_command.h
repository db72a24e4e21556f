#pragma once
// The self-defined program command: the hex text the user types, as the
// bytes a running user program waits for. The Self-Defined-ISP page and the
// ISP DEMO page both use it.

#include <QString>

#include "link/bytes.h"

namespace vrq {

struct UserCommand {
    Bytes bytes;
    // False when the text gives no byte, or holds a pair that is no hex
    // number: such a command must not be sent (it would go out as a stray
    // 00h the user program never asked for).
    bool accepted = false;
};

// Reads the text two characters at a time, blanks between pairs skipped: a
// pair that starts below "0" (a separator, a line break) is dropped whole;
// otherwise its leading hex digits give the next byte. So "12 34" and
// "1234" give 12h 34h, "1 2" gives 01h 02h, and "12,34" gives 12h 04h.
UserCommand parse_user_command(const QString& text);

// What the user is told when a command is refused.
QString user_command_refusal();

}  // namespace vrq
