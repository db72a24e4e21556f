// Option table 0, series 0: the double-speed choice. Generated once from the row lists; the
// cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionLiteralRow kTable0Rows[] = {
    // 0
    {{"Double_speed_Clew", "LabOption", "Label", "0", "Caption", "Double speed / 双倍速:", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "0", "", ""}},
    // 1
    {{"Double_speed_YES_Clew", "Option0", "OptionButton", "0", "Caption", "6T/双倍速", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "2100", "Double speed / 双倍速:           6T/双倍速", ""}},
    // 2
    {{"Double_speed_YES", "Option0", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Double speed / 双倍速:           6T/双倍速", "0131"}},
    // 3
    {{"Double_speed_NO_Clew", "Option0", "OptionButton", "1", "Caption", "12T/单倍速", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "3400", "Double speed / 双倍速:          12T/单倍速", ""}},
    // 4
    {{"Double_speed_NO", "Option0", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Double speed / 双倍速:          12T/单倍速", "0130"}},
};
// clang-format on

}  // namespace

OptionLiteralTable option_literals_00() {
    return {kTable0Rows, static_cast<int>(sizeof(kTable0Rows) / sizeof(kTable0Rows[0]))};
}

}  // namespace vrq
