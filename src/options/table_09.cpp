// Option table 9, series 10: option table 8 with rows of its own for the
// clock source texts, the reset pin P4.7 and the low-voltage level. Cells are
// in OptionRow column order (key ... bit_code).
#include <vector>

#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionOwnRow kTable9OwnRows[] = {
    {1, {"InteriorOscillate_Clew", "Option0", "OptionButton", "0", "Caption", "On-Chip R/C clock", "",
          "1", "1", "1", "1", "1", "1",
          "", "2000", "0", "1000", "Next Power-Up-Reset, use On-Chip R/C clock", ""}},
    {2, {"Interior_Oscillate", "Option0", "OptionButton", "0", "Value", "0", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "Next Power-Up-Reset, use On-Chip R/C clock", "0110"}},
    {4, {"Exterior_Oscillate", "Option0", "OptionButton", "1", "Value", "1", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "Next Power-Up-Reset, use External Crystal/Clock", "0111"}},
    {5, {"P4_7_As_RESET_pin_Clew", "LabOption", "Label", "1", "Caption", "RESET/P4.7 is used as", "",
          "1", "1", "1", "1", "1", "1",
          "", "4000", "0", "0", "", ""}},
    {6, {"P4_7_As_RESET_NO_Clew", "Option1", "OptionButton", "0", "Caption", "P4.7,must use external clock", "",
          "1", "1", "1", "1", "1", "1",
          "", "3600", "0", "1900", "RESET/P4.7 is used as P4.7", ""}},
    {7, {"P4_7_As_RESET_NO", "Option1", "OptionButton", "0", "Value", "0", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "RESET/P4.7 is used as P4.7", "0000"}},
    {8, {"P4_7_As_RESET_YES_Clew", "Option1", "OptionButton", "1", "Caption", "RESET", "",
          "1", "1", "1", "1", "1", "1",
          "", "2400", "0", "4700", "RESET/P4.7 is used as RESET", ""}},
    {9, {"P4_7_As_RESET_YES", "Option1", "OptionButton", "1", "Value", "1", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "RESET/P4.7 is used as RESET", "0001"}},
    {44, {"LowU_Reset_NO_Clew", "Option8", "OptionButton", "1", "Caption", "< 3.7V", "",
          "1", "1", "1", "1", "1", "1",
          "", "2400", "0", "4200", "Low Voltage Reset, when MCU-VCC < 3.7V", ""}},
    {45, {"LowU_Reset_NO", "Option8", "OptionButton", "1", "Value", "0", "",
          "1", "1", "1", "0", "1", "0",
          "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.7V", "0061"}},
};
// clang-format on

}  // namespace

// Returns table 8's rows with each row listed in kTable9OwnRows put in place of the row at its
// number, so the result has exactly as many rows as table 8.
OptionLiteralTable option_literals_09() {
    // Built on the first call only. A function-local static is initialized once even when threads
    // race, so the pointer handed out below stays valid for the rest of the run.
    static const std::vector<OptionLiteralRow> rows = [] {
        const OptionLiteralTable base = option_literals_08();
        // Copies table 8's rows, so the overwrites that follow leave table 8 itself unchanged.
        std::vector<OptionLiteralRow> all(base.rows, base.rows + base.row_count);
        // Each own row's number is its index in the copy; row 44, for example, takes the "< 3.7V"
        // caption in place of table 8's row 44. The index is unchecked, so table 8 must have more
        // than 45 rows. Rows not listed, such as 3 and 10 to 43, keep table 8's cells.
        for (const OptionOwnRow& own : kTable9OwnRows)
            all[static_cast<std::size_t>(own.row)] = own.cells;
        return all;
    }();
    // The count is narrowed to int for the table; the data pointer refers into the static vector,
    // not into a copy.
    return {rows.data(), static_cast<int>(rows.size())};
}

}  // namespace vrq
