/*
 * Turns the option panel's choices into option bytes, and turns a chip's bytes back into an option
 * table's current values. encode_options rebuilds option_byte_table from a default set and sets or
 * clears the bit each "True" row names, using the shared bit_masks and inverse_bit_masks. It then
 * overwrites the list-chosen fields (prescaler, wake-up count, low-voltage level, RC setting) and
 * evaluates the new option states. decode_option_bytes goes the other way: it empties the table's
 * current_value column, marks each bit-coded row, then writes summaries for the same list-chosen
 * fields with codes that invert the encoder's.
 */
#include "options/option_codec.h"

#include <cmath>

#include "options/option_bytes.h"
#include "options/option_numbers.h"
#include "options/option_states.h"
#include "options/option_tables.h"

namespace vrq {

namespace {

// These keys must equal the option table's key cells exactly, spelling included, or the lookups
// that use them find no row.
const QString kWdtPrescalerKey = QStringLiteral("WDT_Prescalar");
const QString kWakeUpKey = QStringLiteral("RC30K_Divder");
const QString kLowVoltageKey = QStringLiteral("Low_Voltage_detector");
const QString kPowerOnRunWdtKey = QStringLiteral("Power_On_Run_WDT_YES");

// Option class whose byte 8 is programmed at row 12.
constexpr int kClassWithByte8AtRow12 = 4;
// The RC setting of series 15 and 16 when no measured entry was chosen.
constexpr int kUntrimmedFrqsCode = 88;
constexpr int kUntrimmedTrim = 128;
// rc_chosen_entry from here up means "none chosen".
constexpr int kFirstNoEntryValue = 20;

// The byte of the watchdog prescaler by option table, -1 for none.
int prescaler_byte_of_table(int table) {
    // Tables 4 and 5 keep the prescaler in byte 3, and tables 6 to 10 keep it in byte 2; both the
    // encoder and the decoder read this.
    if (table == 4 || table == 5) return 3;
    if (table >= 6 && table <= 10) return 2;
    return -1;
}

bool has_wake_up_count(int table) {
    return table == 8 || table == 9;
}

int& byte_value(OptionsState& options, int row) {
    return options.option_byte_table[static_cast<size_t>(row)].value;
}

// The first row of the table's walk span with this key, or nullptr.
OptionRow* find_in_table(OptionsState& options, int table, const QString& key) {
    const int r = find_option_row(options, table, key, 0, option_table_span(table) - 1);
    return r < 0 ? nullptr : option_row(options, table, r);
}

// The generic rule: every row whose current_value is "True" sets (polarity
// 1) or clears (polarity 0) the bit its bit code names.
void apply_selected_rows(OptionsState& options, int table) {
    const int span = option_table_span(table);
    for (int r = 0; r < span; ++r) {
        const OptionRow* row = option_row(options, table, r);
        // Only the exact text "True" counts; "1" or "true" leaves the row's bit as the default set
        // left it.
        if (row == nullptr || row->current_value != QLatin1String("True")) continue;
        const std::optional<OptionBitCode> code = parse_bit_code(row->bit_code);
        if (!code) continue;
        int& value = byte_value(options, code->byte_row);
        // A positive polarity ORs in the bit's single-bit mask; zero or less ANDs with its
        // clearing mask.
        if (code->value > 0) {
            value |= options.bit_masks[static_cast<size_t>(code->bit)];
        } else {
            value &= options.inverse_bit_masks[static_cast<size_t>(code->bit)];
        }
    }
}

void apply_prescaler(OptionsState& options, int table, const OptionPanelReadings& panel) {
    const int byte = prescaler_byte_of_table(table);
    if (byte < 0 || find_in_table(options, table, kWdtPrescalerKey) == nullptr) return;
    int& value = byte_value(options, byte);
    // 248 keeps bits 3 to 7 and the code fills bits 0 to 2: the text "16" gives code 3, so a
    // default 255 becomes 248 | 3 = 251.
    value = (value & 248) | wdt_prescaler_code(panel.wdt_prescaler_text);
}

void apply_wake_up_count(OptionsState& options, int table, const OptionPanelReadings& panel) {
    if (!has_wake_up_count(table) || find_in_table(options, table, kWakeUpKey) == nullptr) return;
    int& value = byte_value(options, 0);
    // 207 clears bits 4 and 5, and the code times 16 fills them: "8192" gives code 1, so 255
    // becomes 207 | 16 = 223.
    value = (value & 207) | wake_up_count_code(panel.wake_up_count_text) * 16;
}

void apply_low_voltage_level(OptionsState& options, const OptionPanelReadings& panel) {
    int& value = byte_value(options, 1);
    // Only bits 0 to 2 change: list entry 0 gives code 5, so 255 becomes 253.
    value = (value & 248) | low_voltage_code(panel.low_voltage_index);
}

void apply_chosen_rc_entry(OptionsState& options) {
    const RcTrimState& rc = options.rc;
    // Any value of 20 or more writes the untrimmed pair 88 and 128; a negative value leaves bytes
    // 3 and 4 at their defaults.
    if (rc.rc_chosen_entry >= kFirstNoEntryValue) {
        byte_value(options, 3) = kUntrimmedFrqsCode;
        byte_value(options, 4) = kUntrimmedTrim;
    } else if (rc.rc_chosen_entry >= 0 && rc.rc_chosen_entry < kRcTableSize) {
        const RCEntry& entry = rc.rc_table[static_cast<size_t>(rc.rc_chosen_entry)];
        // The entry came from the chip's reply as bytes; keep them bytes.
        byte_value(options, 3) = entry.frqs_code & 0xFF;
        byte_value(options, 4) = entry.trim & 0xFF;
    }
}

// Series 17: the RC setting chosen in the hidden RC boxes. A choice the chip
// cannot take refuses the encode and leaves its byte at the default.
void apply_series_17_rc_setting(OptionsState& options, const OptionPanelReadings& panel,
                                OptionEncoding& outcome) {
    // Only the first refusal's message is kept, but both checks always run, so a valid part is
    // still written when the other part is refused.
    auto refuse = [&](const QString& message) {
        if (!outcome.refused) outcome.refusal = message;
        outcome.refused = true;
    };
    if (panel.rc_centre_index < 0 || panel.rc_centre_index >= kRcCentreChoices ||
        panel.rc_step_index < 0 || panel.rc_step_index >= kRcStepChoices) {
        refuse(
            QStringLiteral("The RC oscillator setting has no valid choice of centre frequency "
                           "and step; the option bytes cannot be built."));
    } else {
        // The centre index fills bits 6 and 7, the step fills bits 0 to 2, and 48 sets bits 4 and
        // 5: centre 2 and step 5 give 128 + 5 = 133, then 133 | 48 = 181.
        byte_value(options, 3) = (panel.rc_centre_index * 64 + panel.rc_step_index) | 48;
    }

    const std::optional<double> number = leading_number(panel.rc_trim_text);
    // The trim is rounded before the range test, so a text with no leading number, or one that
    // rounds below 0 or above 255, is refused and byte 4 keeps its default.
    const double trim = number ? round_half_even(*number) : -1.0;
    if (!number || trim < 0.0 || trim > 255.0) {
        refuse(QStringLiteral("The RC trim value \"%1\" is not a number from 0 to 255; the "
                              "option bytes cannot be built.")
                   .arg(panel.rc_trim_text));
    } else {
        byte_value(options, 4) = static_cast<int>(trim);
    }
}

}  // namespace

std::optional<OptionControlRef> option_row_control(const OptionsState& options, int series,
                                                   const QString& key) {
    const int table = option_table_for_series(series);
    if (table == kNoOptionTable) return std::nullopt;
    const int r = find_option_row(options, table, key, 0, option_table_span(table) - 1);
    if (r < 0) return std::nullopt;
    const OptionRow* row = option_row(options, table, r);
    if (row->control.isEmpty()) return std::nullopt;
    // The index stays -1 when the index cell is empty; a non-numeric or negative index gives
    // nothing.
    OptionControlRef ref{row->control, -1};
    if (!row->control_index.isEmpty()) {
        bool ok = false;
        ref.index = row->control_index.toInt(&ok);
        if (!ok || ref.index < 0) return std::nullopt;
    }
    return ref;
}

int wdt_prescaler_code(const QString& text) {
    static const char* const kTexts[] = {"2", "4", "8", "16", "32", "64", "128", "256"};
    // The comparison is exact: " 16" with a leading space falls through to 7, the same code as
    // "256".
    for (int code = 0; code < 8; ++code) {
        if (text == QLatin1String(kTexts[code])) return code;
    }
    return 7;
}

int wake_up_count_code(const QString& text) {
    if (text == QLatin1String("32768")) return 3;
    if (text == QLatin1String("16384")) return 2;
    if (text == QLatin1String("8192")) return 1;
    if (text == QLatin1String("4096")) return 0;
    return 3;
}

int low_voltage_code(int list_index) {
    // Wide arithmetic: a list index is any integer a control reports.
    const long long n = static_cast<long long>(list_index) + 2;
    // Entry 0 gives n = 2 and code 5, entry 5 gives 0, no selection (-1) gives 6, and entry 6 or
    // beyond gives n > 7 and the fallback 5.
    return n >= 0 && n <= 7 ? static_cast<int>(7 - n) : 5;
}

OptionEncoding encode_options(OptionsState& options, int series, int option_class,
                              const OptionPanelReadings& panel) {
    OptionEncoding outcome;
    const int set = option_byte_default_set(series);
    const int table = option_table_for_series(series);
    // Starting from the default set means no bit of an earlier encode survives; the list-chosen
    // fields run after the generic rule, so they overwrite whatever selected rows did to the same
    // bits.
    if (set >= 0) {
        fill_option_byte_defaults(options.option_byte_table, set);
        if (table != kNoOptionTable) apply_selected_rows(options, table);
        if (table == 10) apply_low_voltage_level(options, panel);
        apply_prescaler(options, table, panel);
        apply_wake_up_count(options, table, panel);
        if (table == 10) apply_chosen_rc_entry(options);
        if (series == 17) apply_series_17_rc_setting(options, panel, outcome);
        // The states are evaluated before the class-4 move below, so they describe the bytes in
        // their encoded rows.
        evaluate_new_option_states(options, series);
        outcome.encoded = true;
    }
    // For class 4, a byte 8 of 247 ends up in row 12 as 247, with row 8 set to 255;
    // bytes_for_class_4_decoding undoes this before decoding.
    if (option_class == kClassWithByte8AtRow12) {
        byte_value(options, 12) = byte_value(options, 8);
        byte_value(options, 8) = 255;
    }
    return outcome;
}

QStringList low_voltage_levels(int series, const QString& model_name) {
    if (series != 15 && series != 16) return {};
    // A sixth character (index 5) of 'N' picks the higher range; a name shorter than six
    // characters gets the lower one.
    if (model_name.size() >= 6 && model_name.at(5) == QLatin1Char('N')) {
        return {"4.05", "3.82", "3.61", "3.43", "3.28", "3.14"};
    }
    return {"2.61", "2.42", "2.26", "2.12", "2.00", "1.89"};
}

ChipOptionBytes bytes_for_class_4_decoding(const ChipOptionBytes& bytes) {
    ChipOptionBytes out = bytes;
    out[8] = bytes[12];
    out[12] = 255;
    return out;
}

QString unknown_low_voltage_text() {
    return QStringLiteral("unknown");
}

bool decode_option_bytes(OptionsState& options, int table, const ChipOptionBytes& bytes,
                         const QStringList& low_voltage_levels) {
    // The rejection comes before build_option_table, so a table without a decoder keeps its
    // current values.
    if (table != 2 && (table < 4 || table > 10)) return false;
    build_option_table(options, table, OptionRow::kCurrentValueColumn);

    const int span = option_table_span(table);
    for (int r = 0; r < span; ++r) {
        OptionRow* row = option_row(options, table, r);
        const std::optional<OptionBitCode> code = parse_bit_code(row->bit_code);
        if (!code) continue;
        const bool set = (bytes[static_cast<size_t>(code->byte_row)] &
                          options.bit_masks[static_cast<size_t>(code->bit)]) != 0;
        // The row reads "1" when the bit matches its polarity: a polarity-1 row with the bit set,
        // or a polarity-0 row with it clear; otherwise it reads "0".
        row->current_value = (code->value > 0) == set ? QStringLiteral("1") : QStringLiteral("0");
    }

    if (table == 10) {
        if (OptionRow* row = find_in_table(options, table, kLowVoltageKey)) {
            const int v = bytes[1] & 7;
            // This is the inverse of low_voltage_code: v 5 gives entry 0 and v 0 gives entry 5; v
            // 6 gives -1, meaning no entry, and v 7 gives -2, which shows as unknown.
            const int index = 5 - v;
            QString level;
            if (index == -1) {
                level = QStringLiteral("V");  // no entry selected: the level text is empty
            } else if (index >= 0 && index < low_voltage_levels.size()) {
                level = trim_option_cell(low_voltage_levels.at(index)) + QLatin1Char('V');
            } else {
                level = unknown_low_voltage_text();
            }
            row->current_value = QStringLiteral("1");
            row->summary = QStringLiteral("Low Voltage detector                 ") + level;
        }
    }

    const int prescaler_byte = prescaler_byte_of_table(table);
    if (prescaler_byte >= 0) {
        if (OptionRow* row = find_in_table(options, table, kWdtPrescalerKey)) {
            const int n = bytes[static_cast<size_t>(prescaler_byte)] & 7;
            // This is the inverse of wdt_prescaler_code: n 0 gives 2, n 3 gives 16 and n 7 gives
            // 256.
            const int prescaler = 1 << (n + 1);
            row->current_value = QStringLiteral("1");
            const OptionRow* power_on = find_in_table(options, table, kPowerOnRunWdtKey);
            // The summary depends on the power-on row's current value, which the bit loop above
            // has set to "1" or "0" when that row has a bit code.
            const bool started = power_on != nullptr && power_on->current_value.toDouble() > 0;
            row->summary = (started ? QStringLiteral("Pre-scale time of WDT:               ")
                                    : QStringLiteral("Pre-scale time of WDT(did not start): ")) +
                           QString::number(prescaler);
        }
    }

    if (has_wake_up_count(table)) {
        if (OptionRow* row = find_in_table(options, table, kWakeUpKey)) {
            static const char* const kCounts[] = {"4096", "8192", "16384", "32768"};
            // Bits 4 and 5 give 0 to 3, the inverse of the encoder's code times 16: 223 & 48 = 16,
            // so d = 1 and the count is "8192".
            const int d = (bytes[0] & 48) / 16;
            row->current_value = QStringLiteral("1");
            row->summary =
                QStringLiteral("Wait n clocks after MCU is waked up: ") + QLatin1String(kCounts[d]);
        }
    }
    return true;
}

}  // namespace vrq
