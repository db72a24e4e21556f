#pragma once
// Reaching and identifying the chip: the connection step of Download and
// Test Option, and what the handshake asks of it (the firmware version
// text, the clock report, the chip-type check and the reading of the
// options).

namespace vrq {

class Form;

// The connection: "We are trying to connect to target MCU ... ", the
// handshake, the five 80h exchanges of the older boot loaders, the option
// read for an information frame without the model code, the negotiated rate
// and the chip-type check. Afterwards either `connected` is true (download
// only) or the Stop ending has run. A read-only connection always ends with
// the Stop ending, after the handshake has reported the chip.
void connect_MCU(Form& f, bool read_only);

// firmware_version := the byte's two hex digits joined by "." ("" for 00h);
// chip_double_speed := false.
void set_firmware_version(Form& f, int version_byte);

// Logs the measured clock (doubled when clock_doubled) in MHz, labelled by
// the firmware letter: "B" "Internal MCU Clock:"; "D" and later "MCU
// Clock:"; the others "Internal MCU Clock:" and "External MCU Clock:" (half
// the clock when the chip runs double speed).
void report_MCU_clock(Form& f);

// Whether the chip that answered is the selected model (by the boot
// loader's letter: block size, model name, model code or its alternative,
// or flash size). A mismatch: three beeps, "MCU Type is incorrect. please
// select correct MCU type and open the file again." in the log and in a
// message box, and the code file counts as not loaded.
bool check_MCU_type(Form& f);

// Reads the chip's options with command 50h: up to three tries of 900 ms,
// each ended early by a reply or Stop; then the options are encoded afresh
// (chip option byte 16 follows them) and a reply is parsed. reply_ready
// tells whether the chip answered, options_ok whether a reply was parsed.
// The argument is not used.
void read_options(Form& f, int unused);

// The reply to 50h in reply_buffer: options_ok, the firmware version (byte
// 11), the option bytes (13..28) placed by series and firmware, the option
// states, a fresh encode, and the chip report in the log and on the Test
// Option page. A reply too short for the indexes its layout reads is no
// reply: nothing is taken, reply_ready := false, and the result is false.
bool parse_options_reply(Form& f);

}  // namespace vrq
