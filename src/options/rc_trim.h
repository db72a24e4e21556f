#pragma once
// The internal-RC oscillator measurements of series 15 and 16: the boot
// loader's measurement replies turned into frequencies, the straight lines
// (frequency against trim) through pairs of survey points, the trim estimate
// for the target, the refinement window, the setting used while downloading,
// the entry nearest the target with its error, and the frequency blind zone.
//
// Pure: everything works on RcTrimState and plain numbers; the exchange that
// sends the measurement frames reads the controls and the reply buffer and
// passes them in. No procedure here writes to the log.

#include <QString>
#include <cstdint>
#include <optional>

#include "options/options_state.h"

namespace vrq {

// The target of the trimming from the text of com_RC_frequency(5) (MHz):
// the number at its start (white space around it ignored, as read_box_number
// reads) times 1,000,000, rounded half to even; 0 when the text holds no
// number or the result does not fit 32 bits.
int get_target_RC_frequency(const QString& text_mhz);

// The clock the chip runs at while it is programmed: 24 MHz when the
// "Downloading Clock is 24MHz" choice (Option1(0)) is selected, else 12 MHz.
int get_download_clock(bool clock_24mhz_selected);

// The count-to-frequency factor by the text of current_baud (exact
// comparison): "115200" 2101, "57600" 2080, "38400" 2075, "28800" 2072,
// "19200" 2070, "14400" and "9600" 2068, "4800" 2066, "2400" 2063, any other
// 2061. The handshake's clock measurement uses it too.
int set_fquency_CA(const QString& current_baud);

// Frequency in Hz of a measured count: (count + 6) * factor, the sum in 16
// bits and the product in 32; nothing when either overflows.
std::optional<int> set_test_RC_pa(int th_tl, int factor);

// The baud factor of parse_RC_table: the number in current_baud / 1200,
// rounded half to even (2400 -> 2, 11520 -> 10, 115200 -> 96); 0 when the
// text holds no number.
int rc_baud_factor(const QString& current_baud);

enum class RcParse {
    ok,                // every announced entry stored, nearest entry chosen
    too_short,         // the reply ends before the entries it announces: no reply
    too_many_entries,  // more than 13 announced: entries 0..12 stored
    bad_count,         // a count too large for its field: earlier entries stored
};

// parse_RC_table: `reply` holds reply_count bytes from the 68h direction
// byte (position 0); position 14 is the entry count m, and entry i lies at
// positions 15 + 4i (FRQS code), 16 + 4i (trim), 17 + 4i and 18 + 4i (count,
// high byte first). A reply too short for the entries it announces (counting
// at most 13) is no reply: nothing is stored. Otherwise the entries are
// stored and, when all of them parsed, choose_RC_entry runs. When the parse
// stops early the table no longer matches an earlier choice, so the choice
// is dropped (rc_chosen_entry none, rc_frequency_error 10000).
RcParse parse_RC_table(RcTrimState& rc, const std::uint8_t* reply, int reply_count,
                       const QString& current_baud, int target_hz);

// Sets rc_chosen_entry to the entry nearest the target (strictly nearer wins,
// so equal distances keep the earlier entry; a distance of 19,999,999 Hz or
// more is never chosen) and rc_frequency_error to its error in 0.01 % of
// the target, rounded half to even. No entry: 255 and 10000. An error that
// cannot be computed (target 0) or does not fit 16 bits keeps the error held.
void choose_RC_entry(RcTrimState& rc, int target_hz);

// Copies rc_table entries a and b into points a and b of the fit.
void copy_RC_trim_points(const RcTrimState& rc, RCTrimFit& fit, int entry_a, int entry_b);

// After a survey parse: entries 0,1 into the low-band fit, 2,3 into the
// high-band fit, 4,5 into the download-clock fit. Runs parse_RC_table and
// copies only when it parsed the whole reply.
RcParse collect_RC_trim_points(RcTrimState& rc, const std::uint8_t* reply, int reply_count,
                               const QString& current_baud, int target_hz);

// slope := (frequency b - frequency a) / (trim b - trim a) rounded half to
// even; offset := frequency a - trim a * slope. False, and the fit unchanged,
// when the trims are equal or a result does not fit 32 bits.
bool fit_RC_line(RCTrimFit& fit);

// The low-band, high-band and download-clock lines in that order; a failing
// line stops the rest, which keep their previous lines.
bool fit_RC_lines(RcTrimState& rc);

// rc_estimate: the FRQS code of the band whose survey points (entries 0..3)
// lie nearest the target (entries 0 and 1 the low band, 2 and 3 or none the
// high band) and the trim floor((target - offset) / slope), clipped to 0..255.
// A slope of 0 sets the FRQS code only.
void estimate_RC_trim(RcTrimState& rc, int target_hz);

// Moves rc_estimate's trim to the first trim of a window of `points`
// consecutive trims centred on it that ends at 255 at most. False, and
// nothing changed, for points outside 1..256.
bool center_RC_trim_window(RcTrimState& rc, int points);

// The frequency range the survey shows the oscillator cannot reach near the
// target (tests the window's first trim, so it runs after the window).
void set_RC_blind_zone(RcTrimState& rc);

// rc_base_setting: the download-clock fit's FRQS code, the trim that gives
// the download clock on its line (64 when outside 32..128) and the line's
// frequency at that trim. A slope of 0 sets the FRQS code only.
void compute_base_trim(RcTrimState& rc, int download_clock_hz);

}  // namespace vrq
