// Option table 7, series 8 and 17: option table 6 with rows 30 to 35 of its
// own (the low-voltage reset levels in place of the RESET2 pin). Cells are in
// OptionRow column order (key ... bit_code).
#include <vector>

#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionOwnRow kTable7OwnRows[] = {
    {30, {"Low_Voltage_Reset_Clew", "LabOption", "Label", "8", "Caption", "Low Voltage Reset, when MCU-VCC", "",
          "1", "1", "1", "1", "1", "1",
          "", "3800", "0", "400", "", ""}},
    {31, {"LowU_Reset_YES_Clew", "Option8", "OptionButton", "0", "Caption", "< 3.8V", "",
          "1", "1", "1", "1", "1", "1",
          "", "2400", "0", "3300", "Low Voltage Reset, when MCU-VCC < 3.8V", ""}},
    {32, {"LowU_Reset_YES", "Option8", "OptionButton", "0", "Value", "1", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.8V", "0060"}},
    {33, {"LowU_Reset_NO_Clew", "Option8", "OptionButton", "1", "Caption", "< 3.3V", "",
          "1", "1", "1", "1", "1", "1",
          "", "2400", "0", "4200", "Low Voltage Reset, when MCU-VCC < 3.3V", ""}},
    {34, {"LowU_Reset_NO", "Option8", "OptionButton", "1", "Value", "0", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.3V", "0061"}},
    {35, {"Clew", "LabOption", "Label", "9", "Caption", "MCU Clock >12MHz select High", "",
          "1", "1", "1", "1", "1", "1",
          "", "6000", "0", "1400", "", ""}},
};
// clang-format on

}  // namespace

OptionLiteralTable option_literals_07() {
    static const std::vector<OptionLiteralRow> rows = [] {
        const OptionLiteralTable base = option_literals_06();
        std::vector<OptionLiteralRow> all(base.rows, base.rows + base.row_count);
        for (const OptionOwnRow& own : kTable7OwnRows)
            all[static_cast<std::size_t>(own.row)] = own.cells;
        return all;
    }();
    return {rows.data(), static_cast<int>(rows.size())};
}

}  // namespace vrq
