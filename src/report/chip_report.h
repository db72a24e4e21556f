#pragma once
// The chip report after a connection: model, firmware, the chip's options.
//
// Not built yet: the report comes with the chip report's own work. These
// two procedures are where the handshake hands over; they write nothing so
// far and leave chip_double_speed as the handshake left it (false).

namespace vrq {

class Form;

// The log's report of the connected chip. `letter` is the information
// frame's firmware letter byte, `option_byte` its single option byte.
void report_chip_info(Form& f, int letter, int option_byte);

// The Test Option page's report labels.
void show_test_option_panel(Form& f, int version, int letter, int option_byte, int flag);

}  // namespace vrq
