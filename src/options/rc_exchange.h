#pragma once
// The internal-RC trimming of series 15 and 16 during the connection: the
// survey (six settings measured by the boot loader), the trim estimate from
// the lines through them, the refinement (a window of consecutive trims
// measured around the estimate) and the choice of the entry nearest the
// target; then the setting frame (command 8Eh) that gives the chip its
// oscillator setting for programming and its divider for the top rate.
//
// The frame builders and the arithmetic are pure; the Form procedures read
// the panel (target frequency, download clock), the link's baud setup bytes
// and the reply buffer, and pass them in.

#include <array>
#include <cstdint>
#include <vector>

#include "link/bytes.h"
#include "options/options_state.h"

namespace vrq {

class Form;

constexpr std::uint8_t kRCMeasureCommand = 0x65;
constexpr std::uint8_t kRCSettingCommand = 0x8E;
// The measurement frame's length byte (4n + 18) caps the points per frame.
constexpr int kMaxRCMeasurePoints = 59;

using BaudSetupBytes = std::array<int, 7>;

// ---- Pure ---------------------------------------------------------------------

// The FRQS code of band 0..3: 24, or 32 for bands 2 and 3 outside series 15,
// with the band in bits 7-6.
int get_FRQS(int series, int band);

// The low and the high band surveyed for a target (Hz, taken in kHz rounded
// half to even): up to 7500 kHz 0/0, to 10000 0/1, to 15000 1/1, to 21000
// 1/2, to 31000 2/2, above 3/3.
struct RCBands {
    int low = 0;
    int high = 0;
};
RCBands RC_target_bands(int target_hz);

// The FRQS codes of the fit records' points before the survey: the download
// clock's band (2 at 24 MHz, else 1), and the target's two bands.
void set_FRQS_for_download_clock(RcTrimState& rc, int series, int download_clock_hz);
void set_FRQS_for_target_frequency(RcTrimState& rc, int series, int target_hz);

// One point of a measurement request.
struct RCMeasurePoint {
    int frqs_code = 0;
    int trim = 0;
    int change_delay = 0;  // get_BGP_change_delay of the code's band and the trim
};

// The change-delay byte of a setting: get_BGP_change_delay(code / 64 rounded
// half to even, trim).
int RC_change_delay(int frqs_code, int trim);

// The six survey points from the codes that the fit records hold: with one
// band, (low, 0) (low, 128) (high, 128) (high, 255, or 160 in band 3); with
// two, (low, 128) (low, 255) (high, 0) (high, 128); then the download clock's
// code with trims 0 and 128.
std::vector<RCMeasurePoint> RC_survey_points(const RcTrimState& rc);

// The refinement: `points` consecutive trims from rc_estimate's, all with
// its FRQS code and the change delay of the window's first trim.
std::vector<RCMeasurePoint> RC_refine_points(const RcTrimState& rc, int points);

// The measurement request (65h): baud setup bytes b0..b6, FFh, the filler
// delay byte, FFh, the point count, four bytes per point (code, trim, change
// delay, 00h), the 16-bit sum. Empty for no points or more than
// kMaxRCMeasurePoints.
Bytes build_RC_measure_frame(const BaudSetupBytes& baud_setup, int filler_delay,
                             const std::vector<RCMeasurePoint>& points);

// The divider code of a clock: 87h up to 1 MHz ... 81h up to 24 MHz, 80h
// above (MHz rounded half up).
int get_RC_divider_code(std::int64_t clock_hz);

// compute_RC_setting_values on plain data: b4..b6 (53 and the reload of a 10
// ms timer counting clock/12), then the base setting (compute_base_trim) and
// from it b0, b1 and the prescaler b2 and reload b3 for the top rate. When
// the download-clock line has no slope b0..b3 keep their values, and when
// the base frequency gives no divider for the top rate b2 and b3 do.
void compute_RC_setting_values(RcTrimState& rc, BaudSetupBytes& b, int download_clock_hz,
                               int top_baud);

// The setting frame (8Eh), 20 bytes: b0..b6, the divider code, k, FFh, 00h,
// the 16-bit sum.
Bytes build_RC_setting_frame(const BaudSetupBytes& b, int divider_code, int k);

// ---- On the window --------------------------------------------------------------

// As a chip is about to be trimmed (it has answered): the target box gets
// its own check (a text outside 4.5 to 45 MHz becomes the nearer limit
// after a beep and the message, also when it was typed without leaving the
// box or restored from the settings), then the chip's target is taken from
// it. False, with no target taken, when the check cannot run (the window is
// closing).
bool take_target_RC_frequency(Form& f);

// The target the chip took (take_target_RC_frequency), and the download
// clock from Option1(0) ("Downloading Clock is 24MHz").
int get_target_RC_frequency(const Form& f);
int get_download_clock(const Form& f);

void set_FRQS_for_download_clock(Form& f);
void set_FRQS_for_target_frequency(Form& f);

// Empty the link, then fill `frame` with the survey request (44 bytes) or
// the refinement request of `points` points.
void build_RC_survey_frame(Form& f, Bytes& frame);
void build_RC_refine_frame(Form& f, Bytes& frame, int points);

// Recomputes f.link.baud_setup_bytes and the base setting.
void compute_RC_setting_values(Form& f);

// The trimming exchange: survey, fit, estimate, window, blind zone,
// refinement, nearest entry. Each request goes out with its 7Fh fillers and
// waits get_sync_reply_timeout for the chip. Afterwards reply_ready is true
// only when the last request made was answered by a good frame; without an
// answer "Connection failed.(End: ...)" is already logged, unless a Stop
// ended the wait (nothing is logged then, and no further request goes out:
// the caller says it was stopped). A good frame with
// another reply code ends the exchange quietly. Points outside
// 1..kMaxRCMeasurePoints make no exchange (reply_ready false).
void adjust_RC_frequency(Form& f, int points);

// Empties the link, recomputes the setting values and fills `frame` with the
// setting frame, k at position 14. The handshake writes it to the port.
void build_RC_setting_frame(Form& f, Bytes& frame, int k);

// After a trimmed download: logs the frequency the chosen setting gives from
// the chip's next start and its error, or, when trimming chose no setting,
// that trimming failed; beeps as the report says. True when the chip counts
// as a success; false for the blind-zone warning and for a failed trimming,
// after which the download ends through the Stop ending.
bool report_next_RC_frequency(Form& f);

}  // namespace vrq
