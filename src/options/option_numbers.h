#pragma once
// Number reading and writing shared by the option codec, the RC trimming and
// its reports.

#include <QString>
#include <optional>

namespace vrq {

// The number at the start of a text: leading blanks skipped, an optional sign,
// digits with an optional "." and fraction ("12,5" reads 12, "128abc" reads
// 128). Nothing when the text does not start with a number.
std::optional<double> leading_number(const QString& text);

// The number a box holds, as Next Value, Inc. and the RC target are read:
// leading_number of its text without the white space around it, so a
// pasted or stored "\t12" (a tab, a no-break or ideographic blank ...) is 12.
std::optional<double> box_number(const QString& text);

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

}  // namespace vrq
