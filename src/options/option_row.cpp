/*
 * Maps each of the 19 column numbers to its OptionRow member through one array of pointers to
 * members, so cell lookup and row comparison share a single column order. It also splits a
 * four-digit bit code into byte row, bit and value.
 */
#include "options/option_row.h"

namespace vrq {

namespace {

using Field = QString OptionRow::*;

// Column order of a row, as the tables number their columns.
constexpr Field kColumns[OptionRow::kColumnCount] = {
    &OptionRow::key,
    &OptionRow::control,
    &OptionRow::control_type,
    &OptionRow::control_index,
    &OptionRow::property,
    &OptionRow::initial_value,
    &OptionRow::current_value,
    &OptionRow::visible,
    &OptionRow::enabled_idle,
    &OptionRow::visible_busy,
    &OptionRow::enabled_busy,
    &OptionRow::visible_locked,
    &OptionRow::enabled_locked,
    &OptionRow::height,
    &OptionRow::width,
    &OptionRow::top,
    &OptionRow::left,
    &OptionRow::summary,
    &OptionRow::bit_code,
};

}  // namespace

QString* OptionRow::cell(int column) {
    // The range test guards the index into kColumns.
    if (column < 0 || column >= kColumnCount) return nullptr;
    return &(this->*kColumns[column]);
}

const QString* OptionRow::cell(int column) const {
    if (column < 0 || column >= kColumnCount) return nullptr;
    return &(this->*kColumns[column]);
}

bool OptionRow::operator==(const OptionRow& other) const {
    for (Field field : kColumns) {
        // Every column counts, current_value included.
        if (this->*field != other.*field) return false;
    }
    return true;
}

std::optional<OptionBitCode> parse_bit_code(const QString& bit_code) {
    if (bit_code.size() != 4) return std::nullopt;
    int digits[4];
    for (int i = 0; i < 4; ++i) {
        const QChar ch = bit_code.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
        digits[i] = ch.unicode() - '0';
    }
    // Example: "0371" gives byte_row 3, bit 7, value 1.
    const OptionBitCode code{digits[0] * 10 + digits[1], digits[2], digits[3]};
    // Example: "1701" parses but names byte 17, so it is rejected.
    if (code.byte_row > 16 || code.bit > 7 || code.value > 1) return std::nullopt;
    return code;
}

}  // namespace vrq
