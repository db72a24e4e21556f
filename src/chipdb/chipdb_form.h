#pragma once
// The chip database as the window uses it: its table and records live in
// `Form::chipdb`, and a model name that cannot be found is told to the user.

#include <QString>

#include "chipdb/model_record.h"

namespace vrq {

class Form;

// Fills `f.chipdb.chip_table`; called once by the window's Load event,
// before the device tree is built.
void load_chip_table(Form& f);

// The lookup by name into `record` (normally `f.chipdb.selected_model` or
// `f.chipdb.detected_model`), setting `f.chipdb.chip_block_size`. When no
// row carries the name it shows "Can not find the MCU type: " followed by
// the text of the model box `txtDevice`, and returns false with `record` and
// the block size unchanged.
bool lookup_MCU_by_type(Form& f, const QString& name, ModelRecord& record);

// True when the selected model belongs to series 11, 12 or 13.
bool is_series_11_to_13(const Form& f);

}  // namespace vrq
