#include "chipdb/chip_lookup.h"

#include <limits>

#include "chipdb/series_data.h"

namespace vrq {

namespace {

// The value of the cell's leading decimal digits (leading zeros allowed, an
// empty or non-numeric cell gives 0); false when it does not fit `max`.
bool leading_number(const QString& text, qint64 max, qint64& value) {
    value = 0;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) break;
        value = value * 10 + (ch.unicode() - '0');
        if (value > max) return false;
    }
    return true;
}

// A flag cell: any non-zero number ("1", or "-1" as booleans were once
// written) is true; "0", the empty text and anything that is not a number
// are false.
bool read_flag(const QString& text) {
    int i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) i = 1;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) break;
        if (ch != QLatin1Char('0')) return true;
    }
    return false;
}

bool read_int32(const QString& text, std::int32_t& out) {
    qint64 value = 0;
    if (!leading_number(text, std::numeric_limits<std::int32_t>::max(), value)) return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// The row as a record, or false when a numeric cell does not fit its field.
// The record's file_limit is left as it came in.
bool convert_row(const ChipTable& table, int series, int row, ModelRecord& record) {
    auto cell = [&](int column) -> const QString& { return table.cell(series, row, column); };

    qint64 series_value = 0;
    if (!leading_number(cell(ChipTable::series), std::numeric_limits<std::int16_t>::max(),
                        series_value))
        return false;
    record.series = static_cast<std::int16_t>(series_value);
    record.MCU_code = cell(ChipTable::MCU_code);
    if (!read_int32(cell(ChipTable::AP_start), record.AP_start) ||
        !read_int32(cell(ChipTable::AP_end), record.AP_end) ||
        !read_int32(cell(ChipTable::AP_end2), record.AP_end2) ||
        !read_int32(cell(ChipTable::EEPROM_start), record.EEPROM_start) ||
        !read_int32(cell(ChipTable::EEPROM_end), record.EEPROM_end) ||
        !read_int32(cell(ChipTable::ISP_start), record.ISP_start) ||
        !read_int32(cell(ChipTable::ISP_end), record.ISP_end))
        return false;
    record.MCU_type = cell(ChipTable::MCU_type);
    record.no_file_limit = read_flag(cell(ChipTable::no_file_limit));
    record.alt_MCU_code = cell(ChipTable::alt_MCU_code);
    record.ROM_file = cell(ChipTable::ROM_file);
    record.listed_in_tree = read_flag(cell(ChipTable::listed_in_tree));
    record.newer_loader = read_flag(cell(ChipTable::newer_loader));
    record.use_parity = read_flag(cell(ChipTable::use_parity));
    record.even_parity = read_flag(cell(ChipTable::even_parity));
    record.checksum16 = read_flag(cell(ChipTable::checksum16));
    record.fixed_options = read_flag(cell(ChipTable::fixed_options));
    record.extended_AP = read_flag(cell(ChipTable::extended_AP));
    record.no_EEPROM_buffer = read_flag(cell(ChipTable::no_EEPROM_buffer));
    return true;
}

}  // namespace

void load_chip_table(ChipTable& table) {
    table.clear();
    setMCU_AP_ISP_range_0(table);
    setMCU_AP_ISP_range_1(table);
    setMCU_AP_ISP_range_2(table);
    setMCU_AP_ISP_range_3(table);
    setMCU_AP_ISP_range_4(table);
    setMCU_AP_ISP_range_5(table);
    setMCU_AP_ISP_range_6(table);
    setMCU_AP_ISP_range_7(table);
    setMCU_AP_ISP_range_8(table);
    setMCU_AP_ISP_range_9(table);
    setMCU_AP_ISP_range_10(table);
    setMCU_AP_ISP_range_11(table);
    setMCU_AP_ISP_range_12(table);
    setMCU_AP_ISP_range_13(table);
    setMCU_AP_ISP_range_14(table);  // series 17
    setMCU_AP_ISP_range_15(table);
    setMCU_AP_ISP_range_16(table);
    setMCU_AP_ISP_range_17(table);  // series 18
}

std::optional<ChipRowRef> lookup_MCU_by_code(const ChipTable& table, const QString& code) {
    const QString wanted = code.trimmed();
    if (wanted.isEmpty()) return std::nullopt;

    // Two-character codes belong to series 1 alone; the others to series 2 up.
    const bool short_code = wanted.size() == 2;
    const int first_series = short_code ? 1 : 2;
    const int last_series = short_code ? 1 : ChipTable::kSeriesCount - 1;
    for (int series = first_series; series <= last_series; ++series) {
        for (int row = 0; row < ChipTable::kRowCount; ++row) {
            const QString& name = table.cell(series, row, ChipTable::MCU_type);
            if (name.isEmpty()) continue;  // no model on this row
            const bool match =
                table.cell(series, row, ChipTable::MCU_code) == wanted ||
                (!short_code && table.cell(series, row, ChipTable::alt_MCU_code) == wanted);
            if (match) return ChipRowRef{series, row, name};
        }
    }
    return std::nullopt;
}

std::optional<ChipRowRef> find_MCU_type(const ChipTable& table, const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    for (int series = 0; series < ChipTable::kSeriesCount; ++series) {
        for (int row = 0; row < ChipTable::kRowCount; ++row) {
            if (table.cell(series, row, ChipTable::MCU_type) == name)
                return ChipRowRef{series, row, name};
        }
    }
    return std::nullopt;
}

bool lookup_MCU_by_type(const ChipTable& table, const QString& name, ModelRecord& record,
                        int& chip_block_size) {
    const std::optional<ChipRowRef> found = find_MCU_type(table, name);
    if (!found) return false;
    // Convert into a copy so that a row that fails halfway leaves the
    // caller's record as it was.
    ModelRecord converted = record;
    if (!convert_row(table, found->series, found->row, converted)) return false;
    record = converted;
    chip_block_size = converted.series == 0 ? 128 : 512;
    return true;
}

bool is_series_11_to_13(int series) {
    return series >= 11 && series <= 13;
}

}  // namespace vrq
