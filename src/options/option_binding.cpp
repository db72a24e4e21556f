/*
 * Connects option rows to the window's controls. apply_option_rows walks a table's rows from 0 and
 * finds each row's control with find_row_control. It writes the starting value held by the same
 * row number of value_table through apply_initial_value. It then turns the Visible and geometry
 * cells into whole numbers with cell_number and applies the ones that parse. A row whose control
 * cannot be found gets nothing, and a cell that is empty or not a number leaves that property as
 * it was.
 */
#include "options/option_binding.h"

#include "options/option_numbers.h"
#include "options/option_tables.h"
#include "platform/control.h"
#include "shell/form.h"

namespace vrq {

namespace {

// A geometry or flag cell as a whole number; false for a text that is not one.
bool cell_number(const QString& cell, int& out) {
    bool ok = false;
    const double value = cell.trimmed().toDouble(&ok);
    // The range check comes before the cast, because converting a double outside int's range to
    // int is undefined.
    if (!ok || value < -2147483648.0 || value > 2147483647.0) return false;
    out = static_cast<int>(round_half_even(value));
    return true;
}

}  // namespace

platform::Control* find_row_control(Form& f, const OptionRow& row) {
    if (row.control.isEmpty()) return nullptr;
    const QString index_text = row.control_index.trimmed();
    if (index_text.isEmpty()) return f.controls.find(row.control);
    bool ok = false;
    const int index = index_text.toInt(&ok);
    // A negative or non-numeric index gives nullptr without any lookup.
    return ok && index >= 0 ? f.controls.find(row.control, index) : nullptr;
}

bool apply_initial_value(platform::Control& control, const OptionRow& value_row) {
    const QString& value = value_row.initial_value;
    if (value.isEmpty()) return false;
    if (value_row.property == QLatin1String("Value")) {
        const double number = leading_number(value).value_or(0);
        if (control.kind() == platform::Kind::OptionButton) {
            // An option button takes -1 for selected, so "1" and "-3" both select it and "0"
            // clears it.
            return control.set_value(number != 0 ? -1 : 0);
        }
        if (number < -2147483648.0 || number > 2147483647.0) return false;
        return control.set_value(static_cast<int>(round_half_even(number)));
    }
    if (value_row.property == QLatin1String("Text")) return control.set_text(value);
    if (value_row.property == QLatin1String("Caption")) return control.set_caption(value);
    return false;
}

void apply_option_rows(Form& f, int table, int last_row, int value_table) {
    for (int r = 0; r <= last_row; ++r) {
        const OptionRow* row = option_row(f.options, table, r);
        // The walk ends at the first row the table lacks, even when last_row lies beyond it.
        if (!row) break;
        platform::Control* control = find_row_control(f, *row);
        if (!control) continue;
        // The test is on this table's row, but the value comes from value_table's row, so a value
        // is written only when both cells hold text.
        if (!row->initial_value.isEmpty()) {
            if (const OptionRow* value_row = option_row(f.options, value_table, r)) {
                apply_initial_value(*control, *value_row);
            }
        }
        int number = 0;
        // Any non-zero number shows the control, so "1" and "-1" both show it and "0" hides it; a
        // text that is not a number leaves visibility unchanged.
        if (!row->visible.isEmpty() && cell_number(row->visible, number)) {
            control->set_visible(number != 0);
        }
        if (!row->height.isEmpty() && cell_number(row->height, number)) control->set_height(number);
        if (!row->width.isEmpty() && cell_number(row->width, number)) control->set_width(number);
        if (!row->top.isEmpty() && cell_number(row->top, number)) control->set_top(number);
        if (!row->left.isEmpty() && cell_number(row->left, number)) control->set_left(number);
    }
}

}  // namespace vrq
