#pragma once
// The firmware facts of the connected chip, on the window's state.

namespace vrq {

class Form;

// firmware_size_limit for boot loaders 0.0 to 3.9 (the block programming).
void get_firmware_size_limit(Form& f);

// No sync hunt for boot loaders 0.0 to 3.9 that do not report it (the chip
// report calls it).
void set_sync_mode_by_firmware(Form& f);

// factory_serial_number from the erase reply (bytes 4 to 10 as 14 hex
// digits), logged as "MCU factory serial number: " and the digits. A reply
// too short for them logs nothing.
void show_factory_serial_number(Form& f);

}  // namespace vrq
