#pragma once
// The option tables as the program builds them when it starts.

#include "options/option_tables.h"

namespace vrq {

inline OptionsState all_option_tables() {
    OptionsState s;
    build_all_option_tables(s);
    return s;
}

}  // namespace vrq
