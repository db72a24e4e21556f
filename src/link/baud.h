#pragma once
// Choosing the faster baud rate after the handshake, and the two frames that
// move the chip to it: the baud test (8Fh, answered at the new rate, after
// which both sides go back) and the baud set (8Eh, for good).
//
// The chip makes its rate from its clock with a timer reload. Series 0, 1, 2
// and 11 to 13 load 65536 - n into a 16-bit reload (rate = clock / (32 n));
// the others load 256 - n into an 8-bit reload, and a mode code picks the
// clock divider D (rate = clock / (D n)): C0h 16, 40h 32, 80h 192, 00h 384.

#include <QString>
#include <cstdint>
#include <optional>

#include "link/bytes.h"

namespace vrq {

constexpr int kBaudCandidates = 12;

// The candidate rates by index: 1200, 2400, 4800, 9600, 11520, 12800, 14400,
// 19200, 28800, 38400, 57600, 115200; -1 outside 0..11.
int baud_candidate(int index);

enum class ReloadKind { Reload16, Reload8 };
ReloadKind reload_kind_for_series(int series);

struct BaudChoice {
    int divisor = 0;     // n
    int index = 0;       // the candidate's index
    int rate = 0;        // the candidate's rate
    int mode_code = -1;  // 8-bit reload: C0h, 40h, 80h or 00h; 16-bit: -1 (none)
    double error_percent = 0;
};

// Walks the candidates from index MaxNo (held to 11) down and takes the first
// one at or below top_rate that the clock reaches closely enough:
//   16-bit reload: error above -3.2 % and below 4 %, n above 2;
//   8-bit reload: the first divider (16, 32, 192, 384) with an error above
//   -2.5 % and below 2.5 % and n from 1 to 255.
// n = floor(clock / (D x rate) + 1/2). All bounds are strict. MaxNo comes back
// as the index chosen; when nothing fits the result is empty ("none") and
// MaxNo stays as held. A MaxNo of 0 or less, or a clock of 0 or less, is none
// at once.
std::optional<BaudChoice> calculate_baud(std::int64_t crystal_frequency, int& MaxNo, int top_rate,
                                         ReloadKind kind);

// The reload pair the chip is sent for a choice: 16-bit reload: the high and
// low byte of 65536 - n; 8-bit reload: the mode code and 256 - n. Always two
// byte values.
struct ReloadPair {
    int TH = 0;
    int TL = 0;
};
ReloadPair baud_reload(const BaudChoice& choice, ReloadKind kind);

// Byte 11 of the baud-test frame, by series and the clock in whole MHz
// (rounded half up). The caller passes the clock halved when the chip runs at
// double speed.
int clock_range_code(int series, double clock_hz);

enum class BaudFrame { Test, Set };

// Byte 10 of both frames, by the starting rate's text ("9600", "4800", "2400",
// "1200", any other) and whether the series is 1; doubled for a clock above
// 68 MHz and then held to 255 so it stays a byte. The baud-test frame passes
// the clock halved at double speed, the baud-set frame the measured clock.
int baud_delay_byte(const QString& current_baud, int series, BaudFrame frame, double clock_hz);

// The pause after sending either frame, in ms, by the starting rate's text.
int baud_pause_ms(const QString& current_baud, int series, BaudFrame frame);

// 46 B9 6A 00 0C|0D 8F H L (255-H) b9 delay code sum 16, where b9 is
// (256 - L) x 2, at most 254.
Bytes build_baud_test_frame(int newBaud_H, int newBaud_L, int delay_byte, int clock_range,
                            bool checksum16);
// 46 B9 6A 00 0B|0C 8E H L (255-H) b9 delay sum 16, where b9 is (256 - L) x 2,
// and 255 when that is above 254.
Bytes build_baud_set_frame(int newBaud_H, int newBaud_L, int delay_byte, bool checksum16);

// From the agreed reload pair (new_baud_TH/TL), the pair for the chip's other
// speed mode. At single speed the double-speed divisor is 2r; at double speed
// the agreed pair becomes the double-speed one and new_baud_TH/TL get r / 2
// (halves to even). Afterwards new_baud_* hold single speed and other_speed_*
// double speed. Results are taken modulo 65536, so every value is a byte.
void set_other_speed_reload(int& new_baud_TH, int& new_baud_TL, int& other_speed_TH,
                            int& other_speed_TL, bool chip_double_speed);

}  // namespace vrq
