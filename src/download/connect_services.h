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
// each ended early by a reply or Stop. A reply sets options_ok and the
// firmware version; placing its option bytes and reporting them come with
// the download flow. reply_ready tells whether the chip answered. The
// argument is not used.
void read_options(Form& f, int unused);

}  // namespace vrq
