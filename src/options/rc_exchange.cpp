/*
 * Runs the internal-RC trimming exchange with the boot loader and builds its frames.
 * adjust_RC_frequency first sets the FRQS codes of the three fit records from the download clock
 * and the target. It then sends the survey built from those codes and passes the reply through the
 * fit, estimate, window and blind-zone steps, which share RcTrimState. Finally it sends the
 * refinement window and parses the table it returns. build_RC_setting_frame then recomputes the
 * baud setup bytes and the base setting and frames command 8Eh. Every step reads the target stored
 * by take_target_RC_frequency, so that call must come first.
 */
#include "options/rc_exchange.h"

#include <algorithm>
#include <cmath>

#include "download/link_limits.h"
#include "link/boot_frame.h"
#include "link/filler_tables.h"
#include "link/port_control.h"
#include "link/sync.h"
#include "options/option_numbers.h"
#include "options/rc_pin_controls.h"
#include "options/rc_report.h"
#include "options/rc_trim.h"
#include "platform/control.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

// Written into b4 by compute_RC_setting_values.
constexpr int kTimerReloadConstant = 53;
// Fills the fixed filler positions of both frame kinds.
constexpr int kFreeFillerByte = 0xFF;

// Keeps the low eight bits, so larger values wrap: 300 becomes 44.
std::uint8_t low_byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Both points of a fit get the same code; RC_survey_points reads only the first point's code.
void set_fit_codes(RCTrimFit& fit, int code) {
    fit.points[0].frqs_code = code;
    fit.points[1].frqs_code = code;
}

// Bits 7-6 of the code: 152 (24 | 128) gives band 2.
int band_of(int frqs_code) {
    return (frqs_code >> 6) & 3;
}

// The number a text starts with, 0 for none.
int leading_int(const QString& text) {
    const std::optional<double> number = leading_number(text);
    // A missing or negative number, or one beyond the int range, gives 0, so the cast below cannot
    // overflow.
    if (!number || *number < 0 || *number > 2147483647.0) return 0;
    return static_cast<int>(*number);
}

int lowest_baud(const Form& f) {
    return leading_int(f.c(QStringLiteral("cobBaudMin")).text());
}

}  // namespace

int get_FRQS(int series, int band) {
    // The band is masked to 0..3 first, so band 5 acts as band 1. For example, series 16 with band
    // 2 gives 32 | 128 = 160, while series 15 with band 2 gives 24 | 128 = 152.
    const int b = band & 3;
    const int low_bits = (series != 15 && b >= 2) ? 32 : 24;
    return low_bits | (b * 64);
}

RCBands RC_target_bands(int target_hz) {
    // For example, 11059200 Hz is 11059 kHz, which falls in the range above 10000, so the bands
    // are 1/1. A boundary value stays in the lower range: exactly 7500 kHz gives 0/0.
    const double khz = round_half_even(target_hz / 1000.0);
    if (khz <= 7500) return {0, 0};
    if (khz <= 10000) return {0, 1};
    if (khz <= 15000) return {1, 1};
    if (khz <= 21000) return {1, 2};
    if (khz <= 31000) return {2, 2};
    return {3, 3};
}

void set_FRQS_for_download_clock(RcTrimState& rc, int series, int download_clock_hz) {
    // Any clock other than exactly 24000000 Hz takes band 1.
    const int band = download_clock_hz == 24000000 ? 2 : 1;
    set_fit_codes(rc.rc_download_clock_fit, get_FRQS(series, band));
}

void set_FRQS_for_target_frequency(RcTrimState& rc, int series, int target_hz) {
    const RCBands bands = RC_target_bands(target_hz);
    set_fit_codes(rc.rc_low_band_fit, get_FRQS(series, bands.low));
    set_fit_codes(rc.rc_high_band_fit, get_FRQS(series, bands.high));
}

int RC_change_delay(int frqs_code, int trim) {
    // The band is code / 64 rounded, not bits 7-6: code 160 gives 2.5, which rounds half to even
    // to 2.
    const int band = static_cast<int>(round_half_even(frqs_code / 64.0));
    return get_BGP_change_delay(band, trim);
}

std::vector<RCMeasurePoint> RC_survey_points(const RcTrimState& rc) {
    const int low = rc.rc_low_band_fit.points[0].frqs_code;
    const int high = rc.rc_high_band_fit.points[0].frqs_code;
    const int clock = rc.rc_download_clock_fit.points[0].frqs_code;
    std::vector<std::pair<int, int>> settings;
    if (low == high) {
        const int top_trim = band_of(high) == 3 ? 160 : 255;
        settings = {{low, 0}, {low, 128}, {high, 128}, {high, top_trim}};
    } else {
        settings = {{low, 128}, {low, 255}, {high, 0}, {high, 128}};
    }
    // The download clock's two points always come last, after the four target-band points.
    settings.emplace_back(clock, 0);
    settings.emplace_back(clock, 128);
    std::vector<RCMeasurePoint> points;
    for (const auto& [code, trim] : settings)
        points.push_back(RCMeasurePoint{code, trim, RC_change_delay(code, trim)});
    return points;
}

std::vector<RCMeasurePoint> RC_refine_points(const RcTrimState& rc, int points) {
    const int code = rc.rc_estimate.frqs_code;
    const int first = rc.rc_estimate.trim;
    const int delay = RC_change_delay(code, first);
    std::vector<RCMeasurePoint> window;
    for (int i = 0; i < points; ++i) window.push_back(RCMeasurePoint{code, first + i, delay});
    return window;
}

Bytes build_RC_measure_frame(const BaudSetupBytes& baud_setup, int filler_delay,
                             const std::vector<RCMeasurePoint>& points) {
    const int n = static_cast<int>(points.size());
    // The length byte is 4n + 18, so 59 points give 254, and a 60th would exceed one byte (258).
    if (n < 1 || n > kMaxRCMeasurePoints) return {};
    Bytes data;
    for (const int b : baud_setup) data.push_back(low_byte(b));
    data.push_back(kFreeFillerByte);
    data.push_back(low_byte(filler_delay));
    data.push_back(kFreeFillerByte);
    data.push_back(low_byte(n));
    for (const RCMeasurePoint& p : points) {
        data.push_back(low_byte(p.frqs_code));
        data.push_back(low_byte(p.trim));
        data.push_back(low_byte(p.change_delay));
        data.push_back(0x00);
    }
    return build_boot_frame(kRCMeasureCommand, data, ChecksumKind::Sum16);
}

int get_RC_divider_code(std::int64_t clock_hz) {
    // The clock is rounded half up to whole MHz: 11.0592 MHz gives 11 and code 131, 24 MHz gives
    // 129, and 27 MHz gives 128.
    const double mhz = std::floor(clock_hz / 1000000.0 + 0.5);
    if (mhz <= 1) return 135;
    if (mhz <= 2) return 134;
    if (mhz <= 3) return 133;
    if (mhz <= 6) return 132;
    if (mhz <= 12) return 131;
    if (mhz <= 20) return 130;
    if (mhz <= 24) return 129;
    return 128;
}

void compute_RC_setting_values(RcTrimState& rc, BaudSetupBytes& b, int download_clock_hz,
                               int top_baud) {
    // A timer counting clock/12 runs 10 ms from this reload.
    const int reload = 65536 - static_cast<int>(round_half_even(download_clock_hz * 0.01 / 12));
    b[6] = reload & 0xFF;
    b[5] = (reload >> 8) & 0xFF;
    b[4] = kTimerReloadConstant;

    // b4..b6 are written before this early return, so the timer reload is set even when the base
    // setting cannot be used.
    compute_base_trim(rc, download_clock_hz);
    if (rc.rc_download_clock_fit.slope == 0) return;
    b[0] = rc.rc_base_setting.frqs_code & 0xFF;
    b[1] = rc.rc_base_setting.trim & 0xFF;

    // Oscillator clocks per bit at the top rate.
    if (top_baud <= 0) return;
    // For example, a base of 22118400 Hz at 115200 baud gives 192 clocks per bit. Then e is 1, so
    // b2 is 2 and b3 is 256 - 96 = 160. Below 100 clocks, b2 is 0 and b3 is 256 - d.
    const double per_bit = round_half_even(static_cast<double>(rc.rc_base_setting.frequency) /
                                           static_cast<double>(top_baud));
    if (per_bit < 1 || per_bit > 32767) return;
    const int d = static_cast<int>(per_bit);
    const int e = d / 100;
    b[2] = e == 0 ? 0 : e + 1;
    b[3] = b[2] == 0 ? 256 - d : 256 - static_cast<int>(round_half_even(d / double(b[2])));
}

Bytes build_RC_setting_frame(const BaudSetupBytes& b, int divider_code, int k) {
    Bytes data;
    // Seven setup bytes, then the divider, k, FFh and 00h: 11 data bytes before framing.
    for (const int value : b) data.push_back(low_byte(value));
    data.push_back(low_byte(divider_code));
    data.push_back(low_byte(k));
    data.push_back(kFreeFillerByte);
    data.push_back(0x00);
    return build_boot_frame(kRCSettingCommand, data, ChecksumKind::Sum16);
}

bool take_target_RC_frequency(Form& f) {
    // The check may rewrite the box, so the target is read only after it.
    if (!check_RC_target_frequency(f)) return false;
    // Once stored, the target is not changed by later edits to the box while this chip is in
    // progress.
    f.options.RC_target_hz =
        get_target_RC_frequency(f.c(QStringLiteral("com_RC_frequency"), 5).text());
    return true;
}

int get_target_RC_frequency(const Form& f) {
    return f.options.RC_target_hz;
}

int get_download_clock(const Form& f) {
    // A missing Option1 control counts as unchecked, giving the non-24 MHz clock.
    const platform::Control* option = f.controls.find(QStringLiteral("Option1"), 0);
    return get_download_clock(option != nullptr && option->value() != 0);
}

void set_FRQS_for_download_clock(Form& f) {
    set_FRQS_for_download_clock(f.options.rc, f.chipdb.selected_model.series,
                                get_download_clock(f));
}

void set_FRQS_for_target_frequency(Form& f) {
    set_FRQS_for_target_frequency(f.options.rc, f.chipdb.selected_model.series,
                                  get_target_RC_frequency(f));
}

void build_RC_survey_frame(Form& f, Bytes& frame) {
    reset_link(f);
    // The filler delay comes from the lowest baud and the target. The survey uses the _a helpers
    // and the refinement the _b ones.
    const int delay = get_7F_delay_a(lowest_baud(f), get_target_RC_frequency(f));
    frame = build_RC_measure_frame(f.link.baud_setup_bytes, delay, RC_survey_points(f.options.rc));
}

void build_RC_refine_frame(Form& f, Bytes& frame, int points) {
    reset_link(f);
    const int delay = get_7F_delay_b(lowest_baud(f), get_target_RC_frequency(f));
    frame = build_RC_measure_frame(f.link.baud_setup_bytes, delay,
                                   RC_refine_points(f.options.rc, points));
}

void compute_RC_setting_values(Form& f) {
    compute_RC_setting_values(f.options.rc, f.link.baud_setup_bytes, get_download_clock(f),
                              leading_int(get_max_baud(f)));
}

void adjust_RC_frequency(Form& f, int points) {
    // Only reply_ready is cleared, and no frame is sent.
    if (points < 1 || points > kMaxRCMeasurePoints) {
        f.link.reply_ready = false;
        return;
    }
    RcTrimState& rc = f.options.rc;
    // The codes must be set before the survey frame is built, because RC_survey_points reads them
    // from the fit records.
    set_FRQS_for_download_clock(f);
    set_FRQS_for_target_frequency(f);
    const int target = get_target_RC_frequency(f);
    const int lowest = lowest_baud(f);
    const int wait_ms = get_sync_reply_timeout(f);
    // A reply counts only when a frame arrived and its byte 3 is the measure command; any other
    // code ends the exchange without parsing.
    auto answered = [&f] {
        return f.link.reply_ready && f.link.reply_buffer[3] == kRCMeasureCommand;
    };
    // The count is clamped to the buffer size so the parsers never read past the buffer.
    auto held = [&f] { return std::clamp(f.link.reply_count, 0, kReplyBufferSize); };

    Bytes frame;
    build_RC_survey_frame(f, frame);
    send_frame_with_filler(f, frame, get_7F_number_a(lowest, target), wait_ms, 0);
    // A Stop that came as the survey was answered sends no refinement.
    if (!answered() || f.download.stop_requested) return;
    // The order matters: each step reads what the previous one left in rc, from the collected
    // points to the lines, the estimate, the window centred on it and the blind zone.
    collect_RC_trim_points(rc, f.link.reply_buffer.data(), held(), f.link.current_baud, target);
    fit_RC_lines(rc);
    estimate_RC_trim(rc, target);
    center_RC_trim_window(rc, points);
    set_RC_blind_zone(rc);

    // The refinement frame is built from the window that center_RC_trim_window just placed in
    // rc_estimate.
    build_RC_refine_frame(f, frame, points);
    send_frame_with_filler(f, frame, get_7F_number_b(lowest, target), wait_ms, 0);
    // Stop is checked only after the survey. After the refinement, only a missing or mismatched
    // answer skips the parse.
    if (!answered()) return;
    parse_RC_table(rc, f.link.reply_buffer.data(), held(), f.link.current_baud, target);
}

void build_RC_setting_frame(Form& f, Bytes& frame, int k) {
    reset_link(f);
    // Recomputing here makes the frame carry the base setting from the latest trimming results.
    compute_RC_setting_values(f);
    frame = build_RC_setting_frame(f.link.baud_setup_bytes,
                                   get_RC_divider_code(get_download_clock(f)), k);
}

bool report_next_RC_frequency(Form& f) {
    const RcFrequencyReport report = report_next_RC_frequency(f.options.rc);
    for (const QString& line : report.lines) append_log(f, line);
    // Beeps only when the report asks for at least one.
    if (report.beeps > 0) beep_times(report.beeps);
    return report.ok;
}

}  // namespace vrq
