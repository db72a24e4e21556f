#pragma once
// The option bytes on the window: the encoder that reads the panel, and the
// set-options exchange (command 8Dh) that writes the bytes into the chip
// after programming, reads them back and compares them with what was sent.
//
// The series fall into four groups, each with its own frame:
//   A  series 0            one byte from the model name and the 6-clock choice
//   B  series 2, 11..13    byte 1, the baud reload pair, byte 8
//   C  series 3..6         bytes 2, 3, 8, 10, 0 or 11, the clock, bytes 0..15,
//                          the clock again, FFh FFh FFh
//   D  series 7..10, 15..17  bytes 0..15 and the clock, always a 16-bit sum

#include <cstdint>

#include "link/bytes.h"
#include "options/option_codec.h"
#include "options/options_state.h"

namespace vrq {

class Form;

// ---- The encoder on the window -------------------------------------------

// What the encoder reads off the panel besides the option table: the combos
// the prescaler and wake-up rows name, the low-voltage level box and the
// series-17 RC boxes. A control the window lacks reads as empty / -1.
OptionPanelReadings read_option_panel(Form& f);

// Reads the panel into the applied series' option table and encodes it into
// option_byte_table, in one go: no event can run between the read and the
// encoding, so nothing (a resize, a timer) can change the panel in between.
// The series is the selected model's and the class the one the last model
// apply computed (f.shell.option_class).
// Returns whether the bytes may be programmed. False when the panel holds an
// RC setting the chip cannot take (series 17: no centre or step choice, or a
// trim outside 0..255): the bytes concerned keep their defaults and
// f.options.encode_refusal holds the message; it is empty after every encode
// that may go on.
bool encode_options(Form& f);

// Logs f.options.encode_refusal (three beeps first). The download shows this
// before it connects when encode_options refuses.
void report_options_refused(Form& f);

// ---- The set-options frames (pure) -----------------------------------------

enum class SetOptionsGroup { None, A, B, C, D };

// The group of a series; None for series 1, 14, 18..20 and numbers outside
// 0..20, which get no frame.
SetOptionsGroup set_options_group(int series);

// The eight series-0 names whose option byte starts from 20h instead of 40h.
bool is_series_0_20h_model(const QString& device_text);

// The series-0 option byte: 40h, or 20h for the eight names above (compared
// exactly), plus 08h when the 6-clock choice (Option0(0)) is selected.
int series_0_option_byte(const QString& device_text, bool six_clocks);

// The chip's clock as the frames carry it: Hz rounded half to even, held to
// 0..FFFFFFFFh (a failed measurement gives 0).
std::uint32_t option_frame_clock(double clock_hz);

// Group A: 46 B9 6A 00 07 8D <byte> <sum> 16 (a two-byte sum: length 08).
Bytes build_set_options_frame_A(int option_byte, bool checksum16);

// Group B: byte 1, the reload pair (high, low) and byte 8.
Bytes build_set_options_frame_B(int byte1, int reload_TH, int reload_TL, int byte8,
                                bool checksum16);

// Group C: offset 10 carries byte 0 for series 6, byte 11 for series 3..5.
Bytes build_set_options_frame_C(int series, const OptionByteTable& bytes, std::uint32_t clock,
                                bool checksum16);

// Group D: always the 16-bit sum (29 bytes).
Bytes build_set_options_frame_D(const OptionByteTable& bytes, std::uint32_t clock);

// An older boot loader (series 3 and 4) answers 81h to ask for the frame
// again. Each such answer earns one more try, but no more than this many in
// one exchange; the next 81h ends it as a failure.
constexpr int kMaxOptionFrameRepeats = 8;

// ---- The exchange -----------------------------------------------------------

// Writes option_byte_table into the chip after programming, with the link
// still open at its final rate. The caller clears f.download.options_ok
// first and goes on only when f.link.reply_ready is true afterwards:
//   true   the options are set and read back equal, or the chip already held
//          them (no frame, nothing logged), or a boot loader older than 3.2
//          was written (no comparison possible, nothing logged);
//   false  a failure, already reported ("Setting options failed!", three
//          beeps): no counting reply, a read-back without a reply (or one too
//          short for the bytes it should carry), a read-back that differs
//          from what was sent, too many 81h answers, or options the encoder
//          refuses (the refusal is logged first, no frame is sent); or a
//          Stop, which ends the exchange without a frame more and without
//          the failure line (the caller tells the Stop).
// Series without a group only clear options_ok; reply_ready keeps its value.
// Success logs "Setting options OK. " (group A its own line).
void set_chip_options(Form& f);

// Three beeps, "Setting options failed!" and reply_ready := false; after a
// Stop only reply_ready := false.
void report_set_options_failed(Form& f);

}  // namespace vrq
