/*
 * Looks up the timing values of the internal-RC measuring frames in four 35-entry tables, each
 * laid out as five baud rows of seven frequency columns. The starting rate picks the row and the
 * target frequency the column. get_7F_table_index joins them as 7 × row + column, and each get_7F_
 * accessor reads its table at that index through table_entry. Because the row is 0..4 and the
 * column 0..6, the joined index always lies in 0..34. The BGP change delay folds two numbers into
 * a clamped 20-place index.
 */
#include "link/filler_tables.h"

#include <algorithm>

namespace vrq {
namespace {

// Rows: baud index 0 (1200) .. 4 (any other rate); columns: frequency index.
constexpr std::uint8_t kDelayA[kFillerTableSize] = {
    16,  16,  20,  14,  12,  18,  12,   // 1200
    6,   6,   8,   6,   6,   6,   6,    // 2400
    6,   6,   6,   8,   6,   6,   6,    // 4800
    6,   6,   6,   6,   12,  12,  12,   // 9600
    255, 255, 255, 255, 255, 255, 255,  // other
};

constexpr std::uint8_t kDelayB[kFillerTableSize] = {
    32,  32,  20,  24,  12,  10,  22,   // 1200
    22,  20,  10,  12,  10,  10,  8,    // 2400
    24,  10,  10,  30,  30,  28,  24,   // 4800
    22,  65,  10,  30,  10,  32,  28,   // 9600
    255, 255, 255, 255, 255, 255, 255,  // other
};

constexpr std::uint8_t kNumberA[kFillerTableSize] = {
    34,  34,  32,  26,  26,  26,  23,   // 1200
    22,  22,  20,  18,  15,  15,  15,   // 2400
    22,  22,  22,  24,  18,  15,  15,   // 4800
    22,  22,  22,  22,  22,  22,  20,   // 9600
    255, 255, 255, 255, 255, 255, 255,  // other
};

constexpr std::uint8_t kNumberB[kFillerTableSize] = {
    70,  60,  50,  42,  34,  34,  31,   // 1200
    68,  50,  50,  36,  30,  30,  24,   // 2400
    68,  50,  50,  45,  42,  42,  42,   // 4800
    90,  85,  42,  42,  42,  42,  42,   // 9600
    255, 255, 255, 255, 255, 255, 255,  // other
};

// Only a direct table_7F_ call with a bad index reaches the -1 branch; the get_7F_ path always
// yields an index inside the table.
int table_entry(const std::uint8_t (&table)[kFillerTableSize], int index) {
    return index >= 0 && index < kFillerTableSize ? table[index] : -1;
}

// Floor division, also for a negative numerator.
long long floor_div(long long numerator, long long denominator) {
    // C++ division truncates toward zero, so -33 / 64 gives 0 with remainder -33. Because the
    // signs differ, the quotient is lowered to -1, which is the floor.
    long long quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
    return quotient;
}

}  // namespace

int get_baud_index(int lowest_baud) {
    switch (lowest_baud) {
        case 1200:
            return 0;
        case 2400:
            return 1;
        case 4800:
            return 2;
        case 9600:
            return 3;
        default:
            return 4;
    }
}

int get_frequency_index(std::int64_t frequency_hz) {
    // The thresholds are upper bounds, not inclusive. For example, 11 059 200 Hz is below 12 MHz
    // and gives index 2, while exactly 12 000 000 Hz gives 3.
    if (frequency_hz < 6000000) return 0;
    if (frequency_hz < 8400000) return 1;
    if (frequency_hz < 12000000) return 2;
    if (frequency_hz < 17000000) return 3;
    if (frequency_hz < 24000000) return 4;
    if (frequency_hz < 34000000) return 5;
    return 6;
}

int get_7F_table_index(int lowest_baud, std::int64_t target_hz) {
    // For example, 9600 baud at 11 059 200 Hz gives 7·3 + 2 = 23. At index 23 kDelayA holds 6,
    // kDelayB 10, kNumberA 22 and kNumberB 42.
    return 7 * get_baud_index(lowest_baud) + get_frequency_index(target_hz);
}

int table_7F_delay_befor_send_a(int index) {
    return table_entry(kDelayA, index);
}
int table_7F_delay_befor_send_b(int index) {
    return table_entry(kDelayB, index);
}
int table_7F_number_a(int index) {
    return table_entry(kNumberA, index);
}
int table_7F_number_b(int index) {
    return table_entry(kNumberB, index);
}

int get_7F_delay_a(int lowest_baud, std::int64_t target_hz) {
    return table_7F_delay_befor_send_a(get_7F_table_index(lowest_baud, target_hz));
}
int get_7F_delay_b(int lowest_baud, std::int64_t target_hz) {
    return table_7F_delay_befor_send_b(get_7F_table_index(lowest_baud, target_hz));
}
int get_7F_number_a(int lowest_baud, std::int64_t target_hz) {
    return table_7F_number_a(get_7F_table_index(lowest_baud, target_hz));
}
int get_7F_number_b(int lowest_baud, std::int64_t target_hz) {
    return table_7F_number_b(get_7F_table_index(lowest_baud, target_hz));
}

int delay_delay_BGP_change(int index) {
    // Every change delay is 2 so far; the table keeps its 20 places.
    return index >= 0 && index < kBGPDelayTableSize ? 2 : -1;
}

int get_BGP_change_delay(int a, int b) {
    // For example, a = 1 and b = 100 give 5 + floor(132 / 64) = 7; a = 0 and b = -40 give floor(-8
    // / 64) = -1, which the clamp raises to 0. Computing in long long keeps 5a from overflowing
    // int.
    const long long raw = 5LL * a + floor_div(static_cast<long long>(b) + 32, 64);
    // Holding the index to 0..19 means delay_delay_BGP_change is never asked outside its range, so
    // this function always returns 2.
    const int index = static_cast<int>(std::clamp<long long>(raw, 0, kBGPDelayTableSize - 1));
    return delay_delay_BGP_change(index);
}

}  // namespace vrq
