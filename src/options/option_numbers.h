#pragma once
// Number reading and writing shared by the option codec, the RC trimming and
// its reports.

#include <QString>
#include <cstdint>
#include <optional>

namespace vrq {

// The number at the start of a text: leading blanks skipped, an optional sign,
// digits with an optional "." and fraction ("12,5" reads 12, "128abc" reads
// 128). Nothing when the text does not start with a number.
std::optional<double> leading_number(const QString& text);

// How the text of a box reads as a number.
enum class BoxReading {
    Number,
    Empty,        // nothing but white space
    NotANumber,   // it starts with no number: a letter, a full-width digit ...
    BeyondRange,  // a number, beyond the bounds it is read with
};

// The number a box holds, as Inc., Bytes, Next Value, the off-line board's
// fields and the RC target are read: the number its text starts with
// (leading_number) once the white space around it is gone, so a pasted or
// stored "\t12" (a tab, a no-break or ideographic blank ...) is 12. A number
// with more digits than a double holds is BeyondRange, with the value
// +-infinity; no number reads 0.
struct BoxNumber {
    BoxReading reading = BoxReading::Empty;
    double value = 0;
};
BoxNumber read_box_number(const QString& text);

// The whole number a box holds: read_box_number rounded half to even, within
// [lowest, highest]. Beyond them it is BeyondRange and held at the nearer
// bound, so a count past 16 bits reads as the largest one, not as the
// number it happens to wrap to; no number reads 0.
struct BoxInteger {
    BoxReading reading = BoxReading::Empty;
    std::int64_t value = 0;
};
BoxInteger read_box_integer(const QString& text, std::int64_t lowest, std::int64_t highest);

// Rounds half to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
double round_half_even(double x);

// A number as the log shows it: "-" before a negative value, no zero before
// the point of a value below 1, no trailing zeros, no point for a whole
// number, "." whatever the locale, at most 15 significant digits.
// 11.059 -> "11.059", 0.9216 -> ".9216", -0.05 -> "-.05", 0 -> "0".
QString number_text(double value);

// number_text with a blank in the place of the sign when the value is not
// negative: 11.059 -> " 11.059", 0.1 -> " .1", -0.05 -> "-.05", 0 -> " 0".
QString report_number_text(double value);

// The text of a count after one more: the number the text starts with, read
// as read_box_number reads a box (no number counts as 0), plus one, with a
// blank in the place of the sign as report_number_text writes it. Counted
// digit by digit, so a number of any length is counted exactly and keeps
// all its digits: "999999999999999" gives " 1000000000000000", "12 chips"
// " 13", "\t7" " 8".
QString counted_on(const QString& count_text);

}  // namespace vrq
