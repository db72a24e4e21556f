#pragma once
// Timing values of the internal-RC measuring frames: how many 7Fh filler bytes
// follow each frame and the delay bytes carried inside them, by the link's
// starting rate and the target oscillator frequency.

#include <cstdint>

namespace vrq {

constexpr int kFillerTableSize = 35;  // 5 baud indices x 7 frequency indices
constexpr int kBGPDelayTableSize = 20;

// 1200: 0, 2400: 1, 4800: 2, 9600: 3, any other rate: 4.
int get_baud_index(int lowest_baud);
// Target frequency in Hz: below 6 MHz 0, then 8.4, 12, 17, 24 and 34 MHz
// start the indices 1 to 6.
int get_frequency_index(std::int64_t frequency_hz);
// 7 x baud index + frequency index (0..34).
int get_7F_table_index(int lowest_baud, std::int64_t target_hz);

// The four tables by index 0..34; -1 for an index outside the table.
int table_7F_delay_befor_send_a(int index);
int table_7F_delay_befor_send_b(int index);
int table_7F_number_a(int index);
int table_7F_number_b(int index);

// The tables at get_7F_table_index.
int get_7F_delay_a(int lowest_baud, std::int64_t target_hz);
int get_7F_delay_b(int lowest_baud, std::int64_t target_hz);
int get_7F_number_a(int lowest_baud, std::int64_t target_hz);
int get_7F_number_b(int lowest_baud, std::int64_t target_hz);

// Index 0..19; -1 outside.
int delay_delay_BGP_change(int index);
// The entry at 5a + floor((b + 32) / 64), the index held to 0..19.
int get_BGP_change_delay(int a, int b);

}  // namespace vrq
