#pragma once
// How the buffers read hex numbers that the user typed and write the
// numbers they show: hex fields of a fixed width and the check-sum text.
// Decimal texts are read with leading_number (options/option_numbers.h).

#include <QString>
#include <cstdint>

namespace vrq {

// The hex digits a text starts with (blanks around it ignored) as an
// unsigned number; 0 for an empty text or one that starts with no hex
// digit. Values above 0xFFFFFFFF are held at 0xFFFFFFFF.
std::int64_t leading_hex_value(const QString& text);

// The text without the blanks at its ends; tabs and line breaks are no
// blanks and stay (the hex texts the user types are read pair by pair, and a
// line break is a pair of its own there).
QString trim_blanks(const QString& text);

// The text without any white-space character (blank, tab, line break,
// no-break space, ideographic space ...): the decimal counts and intervals
// the user types may group their digits with any of them ("1<tab>000").
QString without_white_space(const QString& text);

// The text without its surrounding blanks, zeros put in front, and the last
// `width` characters read as hex: 0 to 16^width - 1, or -1 when one of
// those characters is not a hex digit.
std::int32_t fixed_width_hex(const QString& text, int width);

// Upper-case hex without leading zeros ("0" for 0).
QString hex_upper(std::int64_t value);

// The check-sum box text: the low seven hex digits of the sum, upper case
// and zero-padded, then the suffix ("H" followed by seven blanks or "H").
QString check_sum_text(std::uint32_t check_sum, const QString& suffix);

}  // namespace vrq
