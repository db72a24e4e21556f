// Option table 1, series 1: no rows. Generated once from the row lists; the
// cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

OptionLiteralTable option_literals_01() {
    return {nullptr, 0};
}

}  // namespace vrq
