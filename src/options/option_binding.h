#pragma once
// The binding between an option row and the window control it names:
// finding the control, and applying the row's starting value, visibility and
// place to it.

#include "options/option_row.h"

namespace platform {
class Control;
}

namespace vrq {

class Form;

// The control a row names: the control of that name when control_index is
// empty, else the element of that index. nullptr when the row names no
// control, the index is not a number, or the window has no such control.
platform::Control* find_row_control(Form& f, const OptionRow& row);

// Writes a row's initial_value into the property it names ("Value", "Text"
// or "Caption", compared exactly); an empty initial_value or any other
// property writes nothing. "Value" takes the number the text starts with:
// an option button is selected by any non-zero number and cleared by 0.
// False when nothing was written.
bool apply_initial_value(platform::Control& control, const OptionRow& value_row);

// Applies rows 0..last_row of an option table to their controls: the
// starting value from the same row of `value_table` (series 0 lays table 0
// out with the captions and choices of table 2; every other series uses its
// own table), then Visible, Height, Width, Top and Left from the cells that
// are not empty. Enabled is left to the enabling pass. A row naming no
// control of the window, and a value a control refuses, are skipped.
void apply_option_rows(Form& f, int table, int last_row, int value_table);

}  // namespace vrq
