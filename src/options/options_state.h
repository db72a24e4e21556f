#pragma once
// What the form knows about the option tables, option bytes and RC trimming.

#include <vector>

#include "options/option_row.h"

namespace vrq {

struct OptionsState {
    // Tables 0..20 of 68 rows each; every cell is empty until
    // build_all_option_tables fills the tables at start-up. Table k is
    // option_table[k]; use option_row() where the numbers come from outside.
    std::vector<OptionTable> option_table = std::vector<OptionTable>(kOptionTableCount);
    // Trim the internal RC oscillator during the handshake (series 15, 16).
    bool RC_adjust_mode = false;
};

}  // namespace vrq
