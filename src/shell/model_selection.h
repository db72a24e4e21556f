#pragma once
// Applying a model, and the small predicates of the applied model that the
// other subsystems ask instead of comparing series numbers.

#include <QString>

namespace vrq {

class Form;

// Applies the trimmed text of the model box `txtDevice` as the selected
// model: record, series flags, option and link classes, file limit, tabs,
// EEPROM buffer, Test Option page, deferred save, option panel. Returns the
// model name, or the empty text when the chip table does not hold it (then
// nothing changes but the message the lookup shows).
QString set_MCU_type(Form& f);

// Applies a model as a pick in the device tree does (the tree and project
// files both come here): the name into the model box, set_MCU_type, the RC
// adjust mode cleared and both buffers emptied. False, with the model box
// back on the applied model and nothing else changed, when the chip table
// does not hold the name.
bool apply_model(Form& f, const QString& name);

// The applied model has a data-flash area of its own, loaded from its own file.
bool has_EEPROM_buffer(const Form& f);

// Enables or disables the twelve EEPROM-file controls.
void enable_EEPROM_file_controls(Form& f, bool enable);

// Option layout class of a series (0..4).
int get_option_class(int series);
void set_option_class(Form& f);
void set_detected_option_class(Form& f);
void set_link_class(Form& f);

// The highest address a loaded code file may fill, and the code-area range
// shown in Step 1.
void update_file_limit(Form& f);

}  // namespace vrq
