#pragma once
// Facts that follow from a model record alone, asked by several subsystems.

#include <QString>
#include <cstdint>

#include "chipdb/model_record.h"

namespace vrq {

// The model has a data-flash area of its own, loaded from a file of its
// own: no "no EEPROM buffer" flag, an area of more than 100 bytes, and
// series 5, or 6 and above but not 11 to 13.
bool has_EEPROM_buffer(const ModelRecord& model);

struct CodeAreaLimits {
    // The highest address (exclusive) a loaded code file may fill; 0: none.
    std::int32_t file_limit = 0;
    // The end of the code area as Step 1 shows it.
    std::int32_t shown_end = 0;
};

// The file limit by series, and the code area's shown end. Four models with
// a 2 KiB boot area are told by the name in the model box.
CodeAreaLimits code_area_limits(const ModelRecord& model, const QString& model_box_text);

}  // namespace vrq
