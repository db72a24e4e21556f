#include "options/option_thresholds.h"

#include "options/option_tables.h"

namespace vrq {

namespace {

const QString kVccReset = QStringLiteral("Low Voltage Reset, when MCU-VCC");

void set_initial(OptionsState& options, int table, int row, const QString& text) {
    if (OptionRow* r = option_row(options, table, row)) r->initial_value = text;
}

void set_summary(OptionsState& options, int table, int row, const QString& text) {
    if (OptionRow* r = option_row(options, table, row)) r->summary = text;
}

// The four rows from "LowU_Reset_YES_Clew": the caption and the value row of
// the higher threshold, then of the lower one. Each caption row carries the
// button's caption ("< 3.7V"); both rows of a choice carry its report text.
void write_voltage_pair(OptionsState& options, int table, int last_row_searched,
                        const QString& higher, const QString& lower) {
    const int r = find_option_row(options, table, QStringLiteral("LowU_Reset_YES_Clew"), 0,
                                  last_row_searched);
    if (r < 0) return;  // rows past the table's end are not written
    set_initial(options, table, r, QStringLiteral("< ") + higher);
    set_summary(options, table, r, kVccReset + QStringLiteral(" < ") + higher);
    set_summary(options, table, r + 1, kVccReset + QStringLiteral(" < ") + higher);
    set_initial(options, table, r + 2, QStringLiteral("< ") + lower);
    set_summary(options, table, r + 2, kVccReset + QStringLiteral(" < ") + lower);
    set_summary(options, table, r + 3, kVccReset + QStringLiteral(" < ") + lower);
}

// Series 6 and 7: the second reset pin, whose trip voltage differs slightly
// between the 5 V and the low-voltage models.
void write_reset2_texts(OptionsState& options, int table, const QString& pin, bool five_volt) {
    const int r = find_option_row(options, table, QStringLiteral("Low_Voltage_Reset_Clew"), 0, 56);
    if (r < 0) return;
    const QString trip = five_volt ? QStringLiteral("<1.33V") : QStringLiteral("<1.31V");
    set_initial(options, table, r, pin + QStringLiteral("/RESET2:"));
    set_initial(options, table, r + 1, trip + QStringLiteral(" Voltage Reset"));
    const QString summary =
        pin + QStringLiteral("/RESET2 pin voltage ") + trip + QStringLiteral(" Reset");
    set_summary(options, table, r + 1, summary);
    set_summary(options, table, r + 2, summary);
}

}  // namespace

bool sixth_character_is(const QString& model_name, QChar c) {
    return model_name.size() >= 6 && model_name.at(5) == c;
}

void write_threshold_texts(OptionsState& options, int series, const QString& model_name) {
    const bool has_m = sixth_character_is(model_name, QLatin1Char('M'));
    const bool has_n = sixth_character_is(model_name, QLatin1Char('N'));
    switch (series) {
        case 3:
        case 4:
        case 5: {
            const int caption =
                find_option_row(options, 4, QStringLiteral("Low_Voltage_Reset_Clew"), 0, 56);
            if (caption >= 0) set_initial(options, 4, caption, kVccReset);
            // Two series rows of the chip table are named, not numbered: their
            // voltage class is known from the whole name.
            const QString trimmed = model_name.trimmed();
            bool five_volt = has_m;
            if (trimmed == QLatin1String("49M82ll Series")) five_volt = true;
            if (trimmed == QLatin1String("49RJ82ll Series")) five_volt = false;
            if (five_volt) {
                write_voltage_pair(options, 4, 56, QStringLiteral("3.7V"), QStringLiteral("3.3V"));
            } else {
                write_voltage_pair(options, 4, 56, QStringLiteral("2.4V"), QStringLiteral("2.0V"));
            }
            break;
        }
        case 6:
            write_reset2_texts(options, 5, QStringLiteral("P1.2"), has_m);
            break;
        case 7:
            write_reset2_texts(options, 6, QStringLiteral("P4.6"), has_m);
            break;
        case 8:
            if (has_n) {
                write_voltage_pair(options, 7, 56, QStringLiteral("3.8V"), QStringLiteral("3.3V"));
            } else {
                write_voltage_pair(options, 7, 56, QStringLiteral("2.4V"), QStringLiteral("2.0V"));
            }
            break;
        case 17:
            // Series 17 shares table 7 with series 8 but trips at its own
            // voltages; the chip report names the same bits by these, so a
            // caption always names the threshold the chosen bit sets.
            if (has_n) {
                write_voltage_pair(options, 7, 56, QStringLiteral("4.3V"), QStringLiteral("3.8V"));
            } else {
                write_voltage_pair(options, 7, 56, QStringLiteral("2.5V"), QStringLiteral("2.2V"));
            }
            break;
        case 9:
        case 10: {
            const int table = series == 9 ? 8 : 9;
            if (has_n) {
                write_voltage_pair(options, table, kOptionRowsPerTable - 1, QStringLiteral("4.1V"),
                                   series == 9 ? QStringLiteral("3.5V") : QStringLiteral("3.7V"));
            } else {
                write_voltage_pair(options, table, kOptionRowsPerTable - 1, QStringLiteral("2.4V"),
                                   QStringLiteral("2.1V"));
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace vrq
