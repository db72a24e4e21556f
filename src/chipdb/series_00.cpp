// Series 0: the first-generation 16M843/16M81 models (model code FF, never
// identified by code; found by name only). The 64 K models put the boot
// loader above the 16-bit address space.
// Generated once from the model list; edit rows here, not elsewhere.

#include <iterator>

#include "chipdb/series_data.h"

namespace vrq {

namespace {

// clang-format off
// row, {series, MCU_code, AP_start, AP_end, AP_end2, EEPROM_start, EEPROM_end, ISP_start, ISP_end,
//       MCU_type, no_file_limit, alt_MCU_code, ROM_file, listed_in_tree, newer_loader, use_parity,
//       even_parity, checksum16, fixed_options, extended_AP, no_EEPROM_buffer}
const ChipRowLiteral kSeries0Rows[] = {
    {0, {"0", "FF", "0", "65535", "", "65535", "65535", "65536", "73727", "VRQ16M843ST", "0", "", "VRQ843_2003.ROM", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {1, {"0", "FF", "0", "65535", "", "65535", "65535", "65536", "73727", "VRQ16RA843ST", "0", "", "VRQ843_2003.ROM", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {2, {"0", "FF", "0", "32767", "", "32767", "32767", "57344", "65535", "VRQ16M81ST", "0", "", "VRQ81_2003.ROM", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {3, {"0", "FF", "0", "32767", "", "32767", "32767", "57344", "65535", "VRQ16RA81ST", "0", "", "VRQ81_2003.ROM", "1", "0", "0", "0", "0", "0", "0", "0"}},
};
// clang-format on

const SeriesLiteral kSeries0{0, 4, kSeries0Rows, std::size(kSeries0Rows)};

}  // namespace

bool getMCU_AP_ISP_range_xy0(ChipTable& table, int column, int& y_max, int& x_max) {
    return store_series_column(table, kSeries0, column, y_max, x_max);
}

void setMCU_AP_ISP_range_0(ChipTable& table) {
    load_series(table, getMCU_AP_ISP_range_xy0);
}

}  // namespace vrq
