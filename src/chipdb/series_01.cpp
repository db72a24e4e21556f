// Series 1: the 16RJ8x models with two-digit model codes; the two 63 K
// models share the code 56, so a chip reporting 56 reads as the first.
// Generated once from the model list; edit rows here, not elsewhere.

#include <iterator>

#include "chipdb/series_data.h"

namespace vrq {

namespace {

// clang-format off
// row, {series, MCU_code, AP_start, AP_end, AP_end2, EEPROM_start, EEPROM_end, ISP_start, ISP_end,
//       MCU_type, no_file_limit, alt_MCU_code, ROM_file, listed_in_tree, newer_loader, use_parity,
//       even_parity, checksum16, fixed_options, extended_AP, no_EEPROM_buffer}
const ChipRowLiteral kSeries1Rows[] = {
    {0, {"1", "56", "0", "64511", "", "64511", "64511", "57344", "65535", "VRQ16RJ843KT", "1", "", "", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {1, {"1", "56", "0", "64511", "", "64511", "64511", "57344", "65535", "VRQ16RJ843L9", "1", "", "", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {2, {"1", "58", "0", "32767", "", "32767", "32767", "57344", "65535", "VRQ16RJ81KT", "0", "", "", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {3, {"1", "54", "0", "16383", "", "16383", "16383", "57344", "65535", "VRQ16RJ82KT", "0", "", "", "1", "0", "0", "0", "0", "0", "0", "0"}},
    {4, {"1", "52", "0", "8191", "", "8191", "8191", "57344", "65535", "VRQ16RJ89KT", "0", "", "", "1", "0", "0", "0", "0", "0", "0", "0"}},
};
// clang-format on

const SeriesLiteral kSeries1{1, 5, kSeries1Rows, std::size(kSeries1Rows)};

}  // namespace

bool getMCU_AP_ISP_range_xy1(ChipTable& table, int column, int& y_max, int& x_max) {
    return store_series_column(table, kSeries1, column, y_max, x_max);
}

void setMCU_AP_ISP_range_1(ChipTable& table) {
    load_series(table, getMCU_AP_ISP_range_xy1);
}

}  // namespace vrq
