#pragma once
// What the form knows about the chip table and the model records.

#include "chipdb/chip_table.h"
#include "chipdb/model_record.h"

namespace vrq {

struct ChipDbState {
    // Filled once at start-up by load_chip_table, read-only afterwards.
    ChipTable chip_table;
    // The model the user picked, and the model the connected chip reported.
    ModelRecord selected_model;
    ModelRecord detected_model;
    // The chip's programming block in bytes: 128 for a series-0 model, 512
    // for every other series; follows the last successful lookup by name.
    // Model selection presets it to 128 before each lookup, so that is also
    // its value before any model is known.
    int chip_block_size = 128;
};

}  // namespace vrq
