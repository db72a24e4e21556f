#pragma once
// Moving option values between the panel's controls and the option table.

#include <QString>

namespace vrq {

class Form;

// The keys whose rows hold a combo box's list index rather than a property:
// "WDT_Prescalar", "RC30K_Divder" and "Low_Voltage_detector".
bool is_list_index_key(const QString& key);

// Reads the panel into the applied series' option table: empties
// current_value on every row of the table's walk span, then gives each
// list-index row its combo's list index as decimal text ("-1" for none) and
// every row with a bit code the property it names as text ("True"/"False"
// for an option button). Rows without either stay empty, as do rows whose
// control the window lacks. Series without a table (14, 18..20) read nothing.
// The option-byte encoder and the project save call this immediately before
// they use current_value: any later UI-state change or layout empties it.
void read_option_controls(Form& f);

// The value of a general control (table 20) by its project-file key, as
// text: a text box's Text, a frame's Caption, a check box's Value ("0", "1"
// or "2") or an option button's Value ("True"/"False"). The empty text for a
// key no row holds, or a control the window lacks.
QString get_common_control_value(Form& f, const QString& key);

// Writes a stored value back into the control of row `row` of table `table`
// (the project load): a list-index row selects that list entry, and only an
// index inside the combo's list is taken (a number outside it, "-1" or a
// text that is no number leaves the combo as it is); otherwise "Value" takes
// 1 for "True", 0 for "False", else the number the value starts with, and
// "Text" and "Caption" take the value unchanged. False when nothing was
// written.
bool restore_row_value(Form& f, int table, int row, const QString& value);

// The same for the applied series' option table, with the row found by key
// (first match among rows 0..67). False when the table has no such key.
bool restore_option_value(Form& f, const QString& key, const QString& value);

}  // namespace vrq
