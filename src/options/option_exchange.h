#pragma once
// The set-options exchange after programming.

namespace vrq {

class Form;

// Sends the option bytes to the chip and reads them back. Reports through
// reply_ready alone: true after a skip or a successful write, false after a
// failure it has already logged and beeped.
void set_chip_options(Form& f);

}  // namespace vrq
