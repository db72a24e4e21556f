/*
 * Picks a faster baud rate from the measured clock and builds the values and frames that carry it
 * to the chip. calculate_baud walks the candidate table downward, rounds a divisor with
 * divisor_for and keeps it only when error_within accepts it, and baud_reload turns that choice
 * into the TH/TL pair. clock_range_code, baud_delay_byte and baud_pause_ms pick constants by
 * series, clock and starting rate, and the two frame builders pack them through build_boot_frame.
 * set_other_speed_reload derives the pair for the chip's other speed mode from the agreed pair,
 * and no function keeps state between calls.
 */
#include "link/baud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "link/boot_frame.h"

namespace vrq {
namespace {

// The rates rise with the index, so walking indices down from MaxNo tries the fastest allowed rate
// first.
constexpr int kCandidates[kBaudCandidates] = {1200,  2400,  4800,  9600,  11520, 12800,
                                              14400, 19200, 28800, 38400, 57600, 115200};

// For an 8-bit reload, the mode code goes out in place of TH and selects the clock divider D that
// the rate is computed with.
struct Divider {
    int mode_code;
    int D;
};
// In the order they are tried.
constexpr Divider kDividers8[] = {{0xC0, 16}, {0x40, 32}, {0x80, 192}, {0x00, 384}};

// Keeps only the low 8 bits, so an out-of-range value wraps instead of failing: -1 becomes FFh.
std::uint8_t as_byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// n = floor(clock / (D b) + 1/2), exactly.
std::int64_t divisor_for(std::int64_t clock, std::int64_t D, std::int64_t rate) {
    // With clock 11059200, D 32 and rate 9600, Db is 307200 and (22118400 + 307200) / 614400
    // floors to 36, which gives exactly 9600 baud.
    const std::int64_t Db = D * rate;
    return (2 * clock + Db) / (2 * Db);
}

double error_percent(std::int64_t clock, std::int64_t D, std::int64_t n, std::int64_t rate) {
    // A divisor of 0 or less would divide by zero, so it reports 100 %. The value is only for
    // display; acceptance is decided by error_within.
    if (n <= 0) return 100.0;
    const double actual = static_cast<double>(clock) / static_cast<double>(D * n);
    return (actual - rate) / rate * 100.0;
}

// The error (clock / (D n) - b) / b x 100 compared exactly, in integers:
// error > -low_tenths/10 and error < high_tenths/10 (n > 0).
bool error_within(std::int64_t clock, std::int64_t D, std::int64_t n, std::int64_t rate,
                  std::int64_t low_tenths, std::int64_t high_tenths) {
    // Multiplying both sides by 10 Dnb, which is positive, removes the division. Because the clock
    // fits 32 bits and n is bounds-checked before this call, the products stay well within 64
    // bits.
    const std::int64_t Dnb = D * n * rate;
    const std::int64_t diff = clock - Dnb;  // error = 100 diff / Dnb
    return 1000 * diff > -low_tenths * Dnb && 1000 * diff < high_tenths * Dnb;
}

// value / 2 rounded half to even (3 gives 2, 5 gives 2, 7 gives 4).
int half_to_even(int value) {
    int half = value / 2;
    // An odd value lies halfway between two integers, and the floor is raised only when it is odd,
    // so 7 gives 4 and 5 stays 2.
    if (value % 2 != 0 && (half % 2) != 0) ++half;
    return half;
}

}  // namespace

int baud_candidate(int index) {
    return index >= 0 && index < kBaudCandidates ? kCandidates[index] : -1;
}

ReloadKind reload_kind_for_series(int series) {
    const bool reload16 =
        series == 0 || series == 1 || series == 2 || (series >= 11 && series <= 13);
    return reload16 ? ReloadKind::Reload16 : ReloadKind::Reload8;
}

std::optional<BaudChoice> calculate_baud(std::int64_t crystal_frequency, int& MaxNo, int top_rate,
                                         ReloadKind kind) {
    // The clamp is written back through the reference, so even a none result turns a caller's 15
    // into 11.
    if (MaxNo > kBaudCandidates - 1) MaxNo = kBaudCandidates - 1;
    if (MaxNo <= 0 || crystal_frequency <= 0) return std::nullopt;
    // No chip runs beyond the 32-bit clock the measurement gives.
    if (crystal_frequency > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    const std::int64_t clock = crystal_frequency;
    // The first candidate that fits wins, so the result is the highest rate that meets the
    // tolerance.
    for (int index = MaxNo; index >= 0; --index) {
        const std::int64_t rate = kCandidates[index];
        if (rate > top_rate) continue;
        if (kind == ReloadKind::Reload16) {
            // Clock 11059200 at 115200 gives n = 3 with 0 % error, which passes n > 2 and is
            // chosen at once.
            const std::int64_t n = divisor_for(clock, 32, rate);
            // -3.2 % < error < 4 %, and n must fit the 16-bit reload.
            if (n > 2 && n <= 0xFFFF && error_within(clock, 32, n, rate, 32, 40)) {
                MaxNo = index;
                return BaudChoice{static_cast<int>(n), index, static_cast<int>(rate), -1,
                                  error_percent(clock, 32, n, rate)};
            }
            continue;
        }
        // The dividers are tried from 16 upward, so the smallest D that gives an n below 256
        // within tolerance wins. Clock 11059200 at 9600 already fits at D 16 with n 72, mode C0h.
        for (const Divider& divider : kDividers8) {
            const std::int64_t n = divisor_for(clock, divider.D, rate);
            // n must be below 256 because the chip loads 256 - n into a single byte.
            if (n > 0 && n < 256 && error_within(clock, divider.D, n, rate, 25, 25)) {
                MaxNo = index;
                return BaudChoice{static_cast<int>(n), index, static_cast<int>(rate),
                                  divider.mode_code, error_percent(clock, divider.D, n, rate)};
            }
        }
    }
    return std::nullopt;
}

ReloadPair baud_reload(const BaudChoice& choice, ReloadKind kind) {
    // For n below 256, the low byte of 65536 - n equals 256 - n. So n 72 gives B8h in both modes,
    // and a 16-bit n of 3 gives FFh FDh.
    const int reload = (65536 - choice.divisor) & 0xFFFF;
    if (kind == ReloadKind::Reload16) return {reload >> 8, reload & 0xFF};
    return {choice.mode_code & 0xFF, reload & 0xFF};
}

int clock_range_code(int series, double clock_hz) {
    // The clock rounds half up to whole MHz: 11.0592 MHz gives 11, and 24.5 MHz gives 25.
    const long long M = static_cast<long long>(std::floor(clock_hz / 1000000.0 + 0.5));
    // Series 0 always gets 128, whatever the clock.
    if (series == 0) return 128;
    if (series == 1) {
        if (M <= 4) return 131;
        if (M <= 14) return 130;
        if (M <= 29) return 129;
        return 128;
    }
    // Series 2 and 11 to 13 share one table; series 0 and 1 have their own.
    if (series == 2 || (series >= 11 && series <= 13)) {
        if (M <= 5) return 131;
        if (M <= 10) return 130;
        if (M <= 19) return 129;
        return 128;
    }
    // The remaining series step more finely at low clocks: 11 MHz gives 131 and 22 MHz gives 129.
    if (M <= 1) return 135;
    if (M == 2) return 134;
    if (M == 3) return 133;
    if (M <= 6) return 132;
    if (M <= 12) return 131;
    if (M <= 20) return 130;
    if (M <= 24) return 129;
    return 128;
}

// The rate is compared as exact text, so any text other than the four listed falls to the default
// branch.
int baud_delay_byte(const QString& current_baud, int series, BaudFrame frame, double clock_hz) {
    int value = 0;
    if (series == 1) {
        if (current_baud == QLatin1String("2400")) {
            value = 140;
        } else if (current_baud == QLatin1String("1200")) {
            // This is the only place a Test frame's value differs from a Set frame's.
            value = frame == BaudFrame::Test ? 80 : 90;
        } else {
            value = 255;  // 9600, 4800 and any other rate
        }
    } else if (current_baud == QLatin1String("9600")) {
        value = 120;
    } else if (current_baud == QLatin1String("4800")) {
        value = 80;
    } else if (current_baud == QLatin1String("2400")) {
        value = 45;
    } else if (current_baud == QLatin1String("1200")) {
        value = 40;
    } else {
        value = 200;
    }
    // At 80 MHz, 120 doubles to 240, while the default 200 would give 400 and is held to 255.
    if (clock_hz > 68000000.0) value = std::min(2 * value, 255);
    return value;
}

// Set frames for series 1 always pause 20 ms. For the other series, both frames pause longer as
// the starting rate falls, e.g. 160 ms for a Test frame at 2400.
int baud_pause_ms(const QString& current_baud, int series, BaudFrame frame) {
    const bool s1 = series == 1;
    if (frame == BaudFrame::Set) {
        if (s1) return 20;
        if (current_baud == QLatin1String("9600")) return 20;
        if (current_baud == QLatin1String("4800")) return 40;
        if (current_baud == QLatin1String("2400")) return 60;
        return 120;  // 1200 and any other rate
    }
    if (current_baud == QLatin1String("9600")) return s1 ? 20 : 120;
    if (current_baud == QLatin1String("4800")) return s1 ? 40 : 140;
    if (current_baud == QLatin1String("2400")) return s1 ? 20 : 160;
    if (current_baud == QLatin1String("1200")) return s1 ? 20 : 220;
    return s1 ? 30 : 150;
}

Bytes build_baud_test_frame(int newBaud_H, int newBaud_L, int delay_byte, int clock_range,
                            bool checksum16) {
    // Masking first makes 255 - H the bitwise complement of H within one byte.
    const int H = newBaud_H & 0xFF;
    const int L = newBaud_L & 0xFF;
    // b9 for L FDh is (256 - 253) x 2 = 6. An L of 80h gives 256, which is held to 254 here, while
    // the set frame sends 255.
    const Bytes data = {as_byte(H),          as_byte(L),
                        as_byte(255 - H),    as_byte(std::min((256 - L) * 2, 254)),
                        as_byte(delay_byte), as_byte(clock_range)};
    // CRC mode is passed as false, so this frame carries the model's 16-bit sum or a one-byte sum,
    // never a CRC.
    return build_boot_frame(0x8F, data, frame_checksum_kind(false, checksum16));
}

Bytes build_baud_set_frame(int newBaud_H, int newBaud_L, int delay_byte, bool checksum16) {
    const int H = newBaud_H & 0xFF;
    const int L = newBaud_L & 0xFF;
    const int b9 = (256 - L) * 2;
    const Bytes data = {as_byte(H), as_byte(L), as_byte(255 - H), as_byte(b9 > 254 ? 255 : b9),
                        as_byte(delay_byte)};
    // This frame has no clock-range byte, so it is one byte shorter than the test frame.
    return build_boot_frame(0x8E, data, frame_checksum_kind(false, checksum16));
}

void set_other_speed_reload(int& new_baud_TH, int& new_baud_TL, int& other_speed_TH,
                            int& other_speed_TL, bool chip_double_speed) {
    // r is the divisor the agreed pair encodes: FFFDh gives r = 3.
    const int r = 65536 - ((new_baud_TH & 0xFF) * 256 + (new_baud_TL & 0xFF));
    if (!chip_double_speed) {
        // At single speed, r 3 doubles to 6 and the other pair becomes FFh FAh.
        const int v = (65536 - 2 * r) & 0xFFFF;
        other_speed_TH = v >> 8;
        other_speed_TL = v & 0xFF;
        return;
    }
    // At double speed, the agreed pair is moved to other_speed_*, and r 6 halves to 3, giving
    // FFFDh; an odd r such as 5 gives 2.
    other_speed_TH = new_baud_TH & 0xFF;
    other_speed_TL = new_baud_TL & 0xFF;
    const int v = (65536 - half_to_even(r)) & 0xFFFF;
    new_baud_TH = v >> 8;
    new_baud_TL = v & 0xFF;
}

}  // namespace vrq
