#pragma once
// What the link asks of the option bytes and the internal-RC trimming.
//
// The window-level option-byte procedures are not built yet; until they
// are, these stand-ins do the least the handshake relies on, each as said
// below, and the handshake calls nothing else of that subsystem. When the
// real procedures arrive they replace these bodies.

#include <QString>

#include "link/bytes.h"

namespace vrq {

class Form;

// The clock factor of the link's starting rate (f.link.current_baud, exact
// text): "115200" 2101, "57600" 2080, "38400" 2075, "28800" 2072, "19200"
// 2070, "14400" and "9600" 2068, "4800" 2066, "2400" 2063, any other 2061.
int set_fquency_CA(const Form& f);

// Encodes the option panel into the option bytes. Stand-in: nothing.
void encode_options(Form& f);
// The value of one row of the encoded option bytes. Stand-in: 0.
int encoded_option_byte(const Form& f, int row);
// Derives the chip's option states from chip_option_bytes. Stand-in: nothing.
void decode_option_states(Form& f);
// Whether the chip's option `key` (Double_speed_YES ...) is in force.
// Stand-in: false.
bool chip_option_state_on(const Form& f, const QString& key);

// The factory RC frequency report after the information frame (index 0) or
// the erase reply (index 1). Stand-ins: never shown, nothing written.
bool enable_disp_RC_frequency(Form& f, int index);
void report_factory_RC_frequency(Form& f, int index);

// The internal-RC trimming of series 15 and 16 during the handshake, with
// its own exchanges; reply_ready is left true only when its last exchange
// was answered. Stand-in: no exchange (reply_ready stays as it was).
void adjust_RC_frequency(Form& f, int points);
// The internal-RC setting frame (command 8Eh) that moves the link of series
// 15 and 16 to the top rate. Stand-in: no frame (empty).
void build_RC_setting_frame(Form& f, Bytes& frame, int k);

}  // namespace vrq
