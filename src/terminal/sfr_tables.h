#pragma once
// The special function registers the debug monitor lists, per register
// group: group 2 (series 2), group 3 (series 3) and group 4 (series 4 and
// above), in list order.

#include <vector>

namespace vrq {

struct SfrRow {
    int address;  // 80h to FFh
    const char* name;
};

// The rows of the series' group; empty for series 0 and 1, which have none.
const std::vector<SfrRow>& sfr_rows_for_series(int series);

}  // namespace vrq
