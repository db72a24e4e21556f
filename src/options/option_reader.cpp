/*
 * Moves option values between the panel's controls and the OptionRow tables in f.options. Reading
 * clears the series' table, then fills current_value from the control each row names. Restoring
 * writes a stored text back into a row's control. Each path finds its control through
 * find_row_control and passes over a row whose control is missing.
 */
#include "options/option_reader.h"

#include <algorithm>

#include "options/option_binding.h"
#include "options/option_numbers.h"
#include "options/option_tables.h"
#include "platform/control.h"
#include "shell/form.h"

namespace vrq {

bool is_list_index_key(const QString& key) {
    return key == QLatin1String("WDT_Prescalar") || key == QLatin1String("RC30K_Divder") ||
           key == QLatin1String("Low_Voltage_detector");
}

void read_option_controls(Form& f) {
    const int series = f.chipdb.selected_model.series;
    const int table = option_table_for_series(series);
    // A series without a table returns before the clear, so no table is touched.
    if (table == kNoOptionTable) return;
    clear_current_option_values(f.options, series);
    // Table 1 has no rows, but its reader looks at rows 0..4 all the same.
    const int span = std::max(option_table_span(table), table == 1 ? 5 : 0);
    for (int r = 0; r < span; ++r) {
        OptionRow* row = option_row(f.options, table, r);
        // The walk stops at the first row number option_row does not give, not just skips it.
        if (!row) break;
        const bool list_row = is_list_index_key(row->key);
        // A row with neither a list-index key nor a bit code drives no option, so it keeps the
        // empty value the clear gave it.
        if (!list_row && row->bit_code.isEmpty()) continue;
        platform::Control* control = find_row_control(f, *row);
        if (!control) continue;
        if (list_row) {
            row->current_value = QString::number(control->list_index());
        } else {
            QString value;
            // current_value changes only when get_property succeeds; otherwise the row stays
            // empty.
            if (control->get_property(row->property, value)) row->current_value = value;
        }
    }
}

QString get_common_control_value(Form& f, const QString& key) {
    QString result;
    // The loop does not stop at a match, so when several rows share the key, the last readable one
    // wins.
    for (int r = 0; r < option_table_span(kGeneralControlsTable); ++r) {
        const OptionRow* row = option_row(f.options, kGeneralControlsTable, r);
        if (!row || row->key != key) continue;
        platform::Control* control = find_row_control(f, *row);
        if (!control) continue;
        // Upper-casing makes the property test case-blind: "Text" and "TEXT" both pass.
        const QString property = row->property.toUpper();
        if (property == QLatin1String("TEXT") || property == QLatin1String("CAPTION") ||
            property == QLatin1String("VALUE")) {
            QString value;
            if (control->get_property(property, value)) result = value;
        }
    }
    return result;
}

bool restore_row_value(Form& f, int table, int row_number, const QString& value) {
    const OptionRow* row = option_row(f.options, table, row_number);
    if (!row) return false;
    platform::Control* control = find_row_control(f, *row);
    if (!control) return false;
    if (is_list_index_key(row->key)) {
        // A project written by another model, edited by hand or damaged must
        // not leave a combo with no entry or a wrong one: the stored index is
        // taken only when it names an entry of the list. It is checked while
        // it is still a number: a huge value ("1e300") has no integer.
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        // Example: "2.5" rounds half-to-even to 2 and is taken if the combo has at least 3
        // entries; "abc" gives ok false and so -1, which the next test rejects.
        const double index = ok ? round_half_even(number) : -1.0;
        if (!(index >= 0 && index < control->list_count())) return false;
        return control->set_list_index(static_cast<int>(index));
    }
    if (row->property == QLatin1String("Value")) {
        double number = 0;
        if (value == QLatin1String("True")) {
            number = 1;
        } else if (value != QLatin1String("False")) {
            // Any other text takes the number leading_number finds at its start, or 0 when it
            // finds none.
            number = leading_number(value).value_or(0);
        }
        if (control->kind() == platform::Kind::OptionButton) {
            // Example: "1" or "True" gives -1; "0" or "False" gives 0.
            return control->set_value(number != 0 ? -1 : 0);
        }
        // The range test comes before the cast, so "3e9" returns false rather than reaching an int
        // conversion outside int's range.
        if (number < -2147483648.0 || number > 2147483647.0) return false;
        return control->set_value(static_cast<int>(round_half_even(number)));
    }
    if (row->property == QLatin1String("Text")) return control->set_text(value);
    if (row->property == QLatin1String("Caption")) return control->set_caption(value);
    // Any other property name writes nothing.
    return false;
}

bool restore_option_value(Form& f, const QString& key, const QString& value) {
    const int table = option_table_for_series(f.chipdb.selected_model.series);
    if (table == kNoOptionTable) return false;
    const int row = find_option_row(f.options, table, key);
    if (row < 0) return false;
    return restore_row_value(f, table, row, value);
}

}  // namespace vrq
