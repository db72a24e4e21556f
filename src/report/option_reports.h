#pragma once
// The option reports: the chip's option bytes decoded into one option table,
// one log line per option in force, and the Test Option page's title and
// option labels. The firmware letter chooses the table:
//   C, N -> 2;  D, E, F, G -> 4;  H -> 5;  I -> 6;  J -> 7;  K -> 8;  L -> 9;
//   Q, R -> 10 (the caller moves byte 12 into the place of byte 8 first).
//
// Reports on tables 4, 7, 8 and 9 also write the low-voltage reset
// thresholds of the chip's model into their four low-voltage rows. They do so
// before the log lines are written, so the log and the page name the same
// threshold: the one of the chip that answered.

#include <QString>
#include <QStringList>
#include <optional>

#include "options/options_state.h"
#include "report/chip_report_facts.h"

namespace vrq {

class Form;

// ---- Pure parts ---------------------------------------------------------

// The option table whose report the letter chooses; -1 for a letter without
// one (A, B, M, O, P, S, lower case, empty ...). Exact comparison.
int option_report_table(const QString& firmware_letter);

// The two low-voltage reset thresholds ("3.7V" ...) of a model for the
// report on `table`: by the sixth character of the model's name (a shorter
// name takes the second line of its table) and, for table 7, whether the
// model belongs to series 17. Nothing for a table without thresholds.
struct LowVoltageThresholds {
    QString first;   // for "LowU_Reset_YES"
    QString second;  // for "LowU_Reset_NO"
};
std::optional<LowVoltageThresholds> low_voltage_thresholds(int table, const QString& model_name,
                                                           int model_series);

// Writes the thresholds into the four low-voltage rows of the table, which
// follow one another from the first row keyed "LowU_Reset_YES_Clew": the two
// caption rows get "< " and the threshold as initial value, all four the
// summary "Low Voltage Reset, when MCU-VCC < " and the threshold. False, and
// nothing written, when the table has no such four rows.
bool write_low_voltage_thresholds(OptionsState& options, int table,
                                  const LowVoltageThresholds& thresholds);

// A row is in force when its current value starts with a number above 0
// ("1"; not "0", "", "True").
bool option_row_is_set(const QString& current_value);

// The report's lines: the summary, cut of outer blanks, of every row of the
// table's walk span that is in force, in row order.
QStringList set_option_summaries(const OptionsState& options, int table);

// The title line of the Test Option page for the report on `table`.
QString option_report_title(int table, const QString& model_name, const ChipReportFacts& chip);

// ---- The reports --------------------------------------------------------

// Decodes `bytes` into `table`, logs the options in force and lays out the
// Test Option page. Does nothing for a table without a report.
void report_chip_options(Form& f, int table, const ChipReportFacts& chip,
                         const ChipOptionBytes& bytes);

}  // namespace vrq
