#pragma once
// How the buffers read numbers that the user typed and write the numbers
// they show: hex fields of a fixed width, the number a text starts with, and
// the check-sum text.

#include <QString>
#include <cstdint>

namespace vrq {

// The hex digits a text starts with (blanks around it ignored) as an
// unsigned number; 0 for an empty text or one that starts with no hex
// digit. Values above 0xFFFFFFFF are held at 0xFFFFFFFF.
std::int64_t leading_hex_value(const QString& text);

// The text without its surrounding blanks, zeros put in front, and the last
// `width` characters read as hex: 0 to 16^width - 1, or -1 when one of
// those characters is not a hex digit.
std::int32_t fixed_width_hex(const QString& text, int width);

// The number a text starts with, as the boxes of the auto-increment page
// read it: blanks, a sign, digits and a decimal part; 0 when it starts with
// none of them.
double leading_number(const QString& text);

// Rounds halves to the even neighbour, as the window's integer conversions do.
std::int64_t round_half_even(double value);

// Upper-case hex without leading zeros ("0" for 0).
QString hex_upper(std::int64_t value);

// The check-sum box text: the low seven hex digits of the sum, upper case
// and zero-padded, then the suffix ("H" followed by seven blanks or "H").
QString check_sum_text(std::int32_t check_sum, const QString& suffix);

}  // namespace vrq
