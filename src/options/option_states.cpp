/*
 * Works out the 35 option states for a series: key entries below 28 are bit tests of option bytes,
 * later entries are the table's current text. find_row limits each search to the table's walk
 * span. bit_state runs one test against two byte sources: the chip's bytes or the option byte
 * table about to be written. decode_option_states and evaluate_new_option_states fill
 * chip_option_states and new_option_states in key order.
 */
#include "options/option_states.h"

#include "options/option_tables.h"

namespace vrq {

namespace {

// Entries below this are bit tests; from it on, option values.
constexpr int kFirstValueEntry = 28;
// decode_option_states fills no entry from this one on.
constexpr int kWakeUpEntry = 34;

// The row of the key in the series' table, or nullptr.
const OptionRow* find_row(const OptionsState& options, int series, const QString& key) {
    const int table = option_table_for_series(series);
    if (table == kNoOptionTable) return nullptr;
    const int span = option_table_span(table);
    // Only rows 0..span-1 are searched, and the first row whose key matches is used.
    const int r = find_option_row(options, table, key, 0, span - 1);
    return r < 0 ? nullptr : option_row(options, table, r);
}

template <typename ByteOf>
QString bit_state(const OptionsState& options, int series, const QString& key, ByteOf byte_of) {
    const OptionRow* row = find_row(options, series, key);
    if (row == nullptr) return QString();
    const std::optional<OptionBitCode> code = parse_bit_code(row->bit_code);
    if (!code) return QString();
    // byte_of picks the byte, and bit_masks[bit] picks the bit within it.
    const bool set = (byte_of(code->byte_row) & options.bit_masks[code->bit]) != 0;
    // Example: code "0310" tests bit 1 of byte 3 with value 0; if that bit is clear, set is false,
    // which equals (0 > 0), so the result is "1".
    return (code->value > 0) == set ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

const std::array<QString, kOptionStateCount>& option_state_keys() {
    static const std::array<QString, kOptionStateCount> keys = {
        "Double_speed_YES",    "Double_speed_NO",      "Interior_Oscillate",
        "Exterior_Oscillate",  "Half_Gain_YES",        "Half_Gain_NO",
        "Disregard_P10_P11",   "P10_P11_00_Download",  "AUX_RAM_Enable_NO",
        "AUX_RAM_Enable_YES",  "Reset_Close_WDT_NO",   "Reset_Close_WDT_YES",
        "Clear_EEPROM_00H",    "Clear_EEPROM_FFH",     "Clear_EEPROM_Spite",
        "Clear_Unused_AP_YES", "Clear_Unused_AP_NO",   "Unchangeable_WDT_YES",
        "Unchangeable_WDT_NO", "Power_On_Run_WDT_YES", "Power_On_Run_WDT_NO",
        "Idle_Run_WDT_YES",    "Idle_Run_WDT_NO",      "LowU_Unwrite_YES",
        "LowU_Unwrite_NO",     "LowU_Reset_YES",       "LowU_Reset_NO",
        "WDT_Prescalar",       "EN810_200mS_YES",      "EN810_200mS_NO",
        "P4_7_As_RESET_NO",    "P4_7_As_RESET_YES",    "P4_5_As_ALE_NO",
        "P4_5_As_ALE_YES",     "RC30K_Divder",
    };
    return keys;
}

int option_state_index(const QString& key) {
    const auto& keys = option_state_keys();
    // A linear search; a key appears once in the list, so the first hit is its only entry.
    for (int k = 0; k < kOptionStateCount; ++k) {
        if (keys[static_cast<size_t>(k)] == key) return k;
    }
    return -1;
}

QString get_option_value(const OptionsState& options, int series, const QString& key) {
    const OptionRow* row = find_row(options, series, key);
    // A found row with an empty current_value gives empty too.
    return row == nullptr ? QString() : trim_option_cell(row->current_value);
}

QString get_chip_option_state(const OptionsState& options, int series, const QString& key) {
    return bit_state(options, series, key, [&](int byte) {
        return options.chip_option_bytes[static_cast<size_t>(byte)];
    });
}

QString get_new_option_state(const OptionsState& options, int series, const QString& key) {
    return bit_state(options, series, key, [&](int byte) {
        // Same bit test as the chip's, but it takes each byte's value field from
        // option_byte_table.
        return options.option_byte_table[static_cast<size_t>(byte)].value;
    });
}

void decode_option_states(OptionsState& options, int series) {
    const auto& keys = option_state_keys();
    for (int k = 0; k < kOptionStateCount; ++k) {
        const QString& key = keys[static_cast<size_t>(k)];
        QString state;
        if (k < kFirstValueEntry) {
            state = get_chip_option_state(options, series, key);
        } else if (k < kWakeUpEntry) {
            state = get_option_value(options, series, key);
        }
        options.chip_option_states[static_cast<size_t>(k)] = state;
    }
}

void evaluate_new_option_states(OptionsState& options, int series) {
    const auto& keys = option_state_keys();
    for (int k = 0; k < kOptionStateCount; ++k) {
        const QString& key = keys[static_cast<size_t>(k)];
        // Unlike the decode, every entry from 28 on, 34 included, takes the option's current text.
        options.new_option_states[static_cast<size_t>(k)] =
            k < kFirstValueEntry ? get_new_option_state(options, series, key)
                                 : get_option_value(options, series, key);
    }
}

}  // namespace vrq
