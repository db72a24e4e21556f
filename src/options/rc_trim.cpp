/*
 * Converts the boot loader's RC measurement replies into frequencies and derives trim settings
 * from them, working only on RcTrimState. The survey reply goes through collect_RC_trim_points,
 * which parses the table, chooses the nearest entry and copies six points into three fits.
 * fit_RC_lines then turns those fits into lines. On those lines, estimate_RC_trim,
 * center_RC_trim_window and set_RC_blind_zone must run in that order, because the blind zone tests
 * the window's first trim. compute_base_trim uses the third line. A failed parse drops the earlier
 * choice so the report cannot reuse stale data.
 */
#include "options/rc_trim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "options/option_numbers.h"

namespace vrq {

namespace {

// Starting distance for the nearest-entry searches; an entry must be strictly nearer than this to
// be picked.
constexpr long long kFarthestDistance = 19999999;
constexpr int kMaxParsedEntries = kRcTableSize;

bool fits_int16(long long v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

bool fits_int32(double v) {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

void drop_choice(RcTrimState& rc) {
    rc.rc_chosen_entry = kNoRcEntry;
    rc.rc_frequency_error = kNoRcFrequencyError;
}

long long distance(int frequency, int target) {
    return std::llabs(static_cast<long long>(frequency) - target);
}

}  // namespace

int get_target_RC_frequency(const QString& text_mhz) {
    const BoxNumber mhz = read_box_number(text_mhz);
    if (mhz.reading != BoxReading::Number) return 0;
    // "11.0592" gives 11,059,200 Hz. A non-number or an overflowing value gives 0, and
    // choose_RC_entry computes no error against 0.
    const double hz = round_half_even(mhz.value * 1000000.0);
    return fits_int32(hz) ? static_cast<int>(hz) : 0;
}

int get_download_clock(bool clock_24mhz_selected) {
    return clock_24mhz_selected ? 24000000 : 12000000;
}

int set_fquency_CA(const QString& current_baud) {
    static const struct {
        const char* baud;
        int factor;
    } kFactors[] = {
        {"115200", 2101}, {"57600", 2080}, {"38400", 2075}, {"28800", 2072}, {"19200", 2070},
        {"14400", 2068},  {"9600", 2068},  {"4800", 2066},  {"2400", 2063},
    };
    for (const auto& entry : kFactors) {
        // Matched as exact text, so "115200 " with a trailing blank falls through to 2061.
        if (current_baud == QLatin1String(entry.baud)) return entry.factor;
    }
    return 2061;
}

std::optional<int> set_test_RC_pa(int th_tl, int factor) {
    // Example: a count of 5000 with factor 2101 gives (5000 + 6) * 2101 = 10,517,606 Hz. The sum
    // is checked against 16 bits and the product against 32 bits.
    const long long sum = static_cast<long long>(th_tl) + 6;
    if (!fits_int16(sum)) return std::nullopt;
    const long long product = sum * factor;
    if (!fits_int32(static_cast<double>(product))) return std::nullopt;
    return static_cast<int>(product);
}

int rc_baud_factor(const QString& current_baud) {
    const std::optional<double> baud = leading_number(current_baud);
    if (!baud) return 0;
    const double f = round_half_even(*baud / 1200.0);
    return fits_int32(f) ? static_cast<int>(f) : 0;
}

RcParse parse_RC_table(RcTrimState& rc, const std::uint8_t* reply, int reply_count,
                       const QString& current_baud, int target_hz) {
    // Position 14 must exist before the count can be read.
    if (reply == nullptr || reply_count <= 14) return RcParse::too_short;
    const int announced = reply[14];
    const int held = std::min(announced, kMaxParsedEntries);
    // The last held entry ends at 15 + 4(held - 1) + 3 = 18 + 4(held - 1), and that position must
    // lie inside the reply. With held 13 the reply needs 67 bytes.
    if (held > 0 && 18 + 4 * (held - 1) >= reply_count) return RcParse::too_short;

    // Stores the announced count even when it exceeds the table. choose_RC_entry clamps it to
    // kRcTableSize.
    rc.rc_entry_count = announced;
    const int baud_factor = rc_baud_factor(current_baud);
    const int clock_factor = set_fquency_CA(current_baud);
    for (int i = 0; i < announced; ++i) {
        if (i >= kMaxParsedEntries) {
            drop_choice(rc);
            return RcParse::too_many_entries;
        }
        const int at = 15 + 4 * i;
        const int high = reply[at + 2];
        const int low = reply[at + 3];
        // The count is a signed 16-bit number on the chip's side: a high byte
        // of 80h or more is no count.
        const long long count = static_cast<long long>(high * 256 + low) * baud_factor;
        const std::optional<int> frequency =
            high < 128 && fits_int16(count) ? set_test_RC_pa(static_cast<int>(count), clock_factor)
                                            : std::nullopt;
        if (!frequency) {
            drop_choice(rc);
            return RcParse::bad_count;
        }
        RCEntry& entry = rc.rc_table[static_cast<size_t>(i)];
        entry.frqs_code = reply[at];
        entry.trim = reply[at + 1];
        entry.count = static_cast<int>(count);
        entry.frequency = *frequency;
    }
    // Reached only when every announced entry parsed. Each early return above has already dropped
    // the choice.
    choose_RC_entry(rc, target_hz);
    return RcParse::ok;
}

void choose_RC_entry(RcTrimState& rc, int target_hz) {
    // The choice is cleared first, so an empty table leaves the "no entry" values.
    drop_choice(rc);
    long long best = kFarthestDistance;
    const int entries = std::clamp(rc.rc_entry_count, 0, kRcTableSize);
    for (int i = 0; i < entries; ++i) {
        const RCEntry& entry = rc.rc_table[static_cast<size_t>(i)];
        const long long d = distance(entry.frequency, target_hz);
        if (d >= best) continue;
        best = d;
        rc.rc_chosen_entry = i;
        // The entry is still chosen with target 0, but the error keeps its cleared value.
        if (target_hz == 0) continue;  // no error relative to nothing
        // The error is measured in 0.01 % of the target. For example, 11,060,000 Hz against
        // 11,059,200 Hz is 800 / 1105.92 = 0.72, which rounds to 1.
        const double error = round_half_even(
            static_cast<double>(static_cast<long long>(entry.frequency) - target_hz) /
            (target_hz / 10000.0));
        if (fits_int16(static_cast<long long>(error))) {
            rc.rc_frequency_error = static_cast<int>(error);
        }
    }
}

void copy_RC_trim_points(const RcTrimState& rc, RCTrimFit& fit, int entry_a, int entry_b) {
    // An index outside the table leaves both points of the fit unchanged.
    if (entry_a < 0 || entry_a >= kRcTableSize || entry_b < 0 || entry_b >= kRcTableSize) return;
    fit.points[0] = rc.rc_table[static_cast<size_t>(entry_a)];
    fit.points[1] = rc.rc_table[static_cast<size_t>(entry_b)];
}

RcParse collect_RC_trim_points(RcTrimState& rc, const std::uint8_t* reply, int reply_count,
                               const QString& current_baud, int target_hz) {
    const RcParse parsed = parse_RC_table(rc, reply, reply_count, current_baud, target_hz);
    // No point is copied from a partial table, so the fits keep their previous points.
    if (parsed != RcParse::ok) return parsed;
    copy_RC_trim_points(rc, rc.rc_low_band_fit, 0, 1);
    copy_RC_trim_points(rc, rc.rc_high_band_fit, 2, 3);
    copy_RC_trim_points(rc, rc.rc_download_clock_fit, 4, 5);
    return parsed;
}

bool fit_RC_line(RCTrimFit& fit) {
    const RCEntry& a = fit.points[0];
    const RCEntry& b = fit.points[1];
    if (b.trim == a.trim) return false;
    const double slope = round_half_even(
        static_cast<double>(static_cast<long long>(b.frequency) - a.frequency) / (b.trim - a.trim));
    if (!fits_int32(slope)) return false;
    const double offset = static_cast<double>(a.frequency) - static_cast<double>(a.trim) * slope;
    if (!fits_int32(offset)) return false;
    // Both fields are written only after both values fit, so a failure leaves the fit unchanged.
    fit.slope = static_cast<int>(slope);
    fit.offset = static_cast<int>(offset);
    return true;
}

bool fit_RC_lines(RcTrimState& rc) {
    // The && short-circuits, so the remaining lines are not refitted after the first failure.
    return fit_RC_line(rc.rc_low_band_fit) && fit_RC_line(rc.rc_high_band_fit) &&
           fit_RC_line(rc.rc_download_clock_fit);
}

void estimate_RC_trim(RcTrimState& rc, int target_hz) {
    long long best = kFarthestDistance;
    int nearest = -1;
    // Only the four band survey points are compared. If none is nearer than kFarthestDistance,
    // nearest stays -1 and the high band is used.
    for (int i = 0; i < 4; ++i) {
        const long long d = distance(rc.rc_table[static_cast<size_t>(i)].frequency, target_hz);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    const RCTrimFit& fit = nearest == 0 || nearest == 1 ? rc.rc_low_band_fit : rc.rc_high_band_fit;
    rc.rc_estimate.frqs_code = fit.points[0].frqs_code;
    if (fit.slope == 0) return;
    const double trim =
        std::floor((static_cast<double>(target_hz) - fit.offset) / static_cast<double>(fit.slope));
    rc.rc_estimate.trim = static_cast<int>(std::clamp(trim, 0.0, 255.0));
}

bool center_RC_trim_window(RcTrimState& rc, int points) {
    if (points < 1 || points > 256) return false;
    // Example: trim 250 with 32 points gives 234. Since 234 + 32 >= 255, the start becomes 224, so
    // the window covers 224..255.
    int t = static_cast<int>(round_half_even(rc.rc_estimate.trim - points / 2.0));
    if (t < 0) t = 0;
    if (t + points >= 255) t = 256 - points;
    rc.rc_estimate.trim = t;
    return true;
}

void set_RC_blind_zone(RcTrimState& rc) {
    // The test reads the estimate left by center_RC_trim_window, so that function must run first.
    if ((rc.rc_estimate.frqs_code & 0xC0) != 0 || rc.rc_estimate.trim >= 128) {
        rc.rc_blind_zone_low = rc.rc_low_band_fit.points[1].frequency;
        rc.rc_blind_zone_high = rc.rc_high_band_fit.points[0].frequency;
    } else {
        rc.rc_blind_zone_low = 0;
        rc.rc_blind_zone_high = rc.rc_low_band_fit.points[0].frequency;
    }
}

void compute_base_trim(RcTrimState& rc, int download_clock_hz) {
    const RCTrimFit& fit = rc.rc_download_clock_fit;
    rc.rc_base_setting.frqs_code = fit.points[0].frqs_code;
    if (fit.slope == 0) return;
    const double raw = std::floor((static_cast<double>(download_clock_hz) - fit.offset) /
                                  static_cast<double>(fit.slope));
    // Example: offset 5,000,000, slope 50,000 and a 12,000,000 Hz clock give raw 140. That is
    // outside 32..128, so the trim is 64 and the frequency is 8,200,000 Hz.
    const int trim = raw < 32.0 || raw > 128.0 ? 64 : static_cast<int>(raw);
    const double frequency =
        static_cast<double>(fit.offset) + static_cast<double>(fit.slope) * trim;
    rc.rc_base_setting.trim = trim;
    // A frequency that does not fit 32 bits keeps the previous stored frequency, even though the
    // trim was already set.
    if (fits_int32(frequency)) rc.rc_base_setting.frequency = static_cast<int>(frequency);
}

}  // namespace vrq
