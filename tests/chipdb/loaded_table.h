#pragma once
// The chip table as start-up loads it, built once for a test program.

#include "chipdb/chip_lookup.h"
#include "chipdb/chip_table.h"

namespace vrq {

inline const ChipTable& loaded_table() {
    static const ChipTable table = [] {
        ChipTable t;
        load_chip_table(t);
        return t;
    }();
    return table;
}

}  // namespace vrq
