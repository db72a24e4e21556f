#pragma once
// What the handshake asks of the download flow's connection step: the
// firmware version text, the clock report, the chip-type check and the
// reading of the options.

namespace vrq {

class Form;

// firmware_version := the byte's two hex digits joined by "." ("" for 00h);
// chip_double_speed := false.
void set_firmware_version(Form& f, int version_byte);

// Logs the measured clock (doubled when clock_doubled) in MHz, labelled by
// the firmware letter: "B" "Internal MCU Clock:"; "D" and later "MCU
// Clock:"; the others "Internal MCU Clock:" and "External MCU Clock:" (half
// the clock when the chip runs double speed).
void report_MCU_clock(Form& f);

// Whether the chip that answered is the selected model. Not built yet (it
// comes with the download flow's connection step): accepts every chip, as
// the rules do for a letter without a test.
bool check_MCU_type(Form& f);

// Reads the chip's options with command 50h: up to three tries of 900 ms,
// each ended early by a reply or Stop; then encodes the options (chip byte
// 16 := the encoded row 16) and parses the reply (parse_options_reply).
// reply_ready tells whether the chip answered with a usable reply. The
// argument is not used.
void read_options(Form& f, int unused);

// Takes apart the options reply in reply_buffer (index 11 the version byte,
// 12 the letter byte, 13 to 28 the option bytes): options_ok := true, the
// firmware version, the option bytes placed into chip_option_bytes by the
// selected series and the boot loader's layout, the option states decoded
// where the layout allows it, the options encoded again, and the chip
// report. A reply too short for the indexes its layout reads is no reply:
// nothing is taken, reply_ready := false, and the result is false.
bool parse_options_reply(Form& f);

}  // namespace vrq
