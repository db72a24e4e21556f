#pragma once
// What the handshake asks of the option bytes and the internal-RC trimming
// that only the window can do (it reads the option panel or talks to the
// chip).
//
// Not built yet: these come with the option bytes' window-level
// procedures. Until then they are stand-ins, each doing the least said
// below, and they are the only calls into that work that the link makes
// besides the pure procedures of src/options.

#include "link/bytes.h"

namespace vrq {

class Form;

// Encodes the option panel into option_byte_table. Stand-in: the table
// keeps what it holds (zeros before the first encode).
void encode_options(Form& f);

// The internal-RC trimming of series 15 and 16 during the handshake, with
// its own exchanges; reply_ready is left true only when its last exchange
// was answered. Stand-in: no exchange (reply_ready stays as it was).
void adjust_RC_frequency(Form& f, int points);

// The internal-RC setting frame (command 8Eh) that moves the link of series
// 15 and 16 to the top rate. Stand-in: no frame (empty).
void build_RC_setting_frame(Form& f, Bytes& frame, int k);

}  // namespace vrq
