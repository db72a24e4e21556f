// Option table 2, series 2, 11, 12 and 13. Generated once from the row lists; the
// cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionLiteralRow kTable2Rows[] = {
    // 0
    {{"Double_speed_Clew", "LabOption", "Label", "0", "Caption", "Double speed:", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "0", "", ""}},
    // 1
    {{"Double_speed_YES_Clew", "Option0", "OptionButton", "0", "Caption", "6T", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "3300", "Double speed:                     YES, 6T", ""}},
    // 2
    {{"Double_speed_YES", "Option0", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Double speed:                     YES, 6T", "0100"}},
    // 3
    {{"Double_speed_NO_Clew", "Option0", "OptionButton", "1", "Caption", "12T", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "4300", "Double speed:                     NO, 12T", ""}},
    // 4
    {{"Double_speed_NO", "Option0", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Double speed:                     NO, 12T", "0101"}},
    // 5
    {{"Half_Gain_Clew", "LabOption", "Label", "1", "Caption", "Oscillator Gain( <12MHz can select Low):", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 6
    {{"Half_Gain_YES_Clew", "Option1", "OptionButton", "0", "Caption", "Low", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "3800", "Oscillator Gain:                  1/2 gain", ""}},
    // 7
    {{"Half_Gain_YES", "Option1", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Oscillator Gain:                  1/2 gain", "0140"}},
    // 8
    {{"Half_Gain_NO_Clew", "Option1", "OptionButton", "1", "Caption", "High", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "4600", "Oscillator Gain:                 full gain", ""}},
    // 9
    {{"Half_Gain_NO", "Option1", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Oscillator Gain:                 full gain", "0141"}},
    // 10
    {{"Clew", "LabOption", "Label", "2", "Caption", "", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "90000", "", ""}},
    // 11
    {{"Clew", "Option2", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "0", "0", "90000", "", ""}},
    // 12
    {{"Clew", "Option2", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "0", "", "", "", ""}},
    // 13
    {{"Clew", "Option2", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "0", "0", "90000", "", ""}},
    // 14
    {{"Clew", "Option2", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "0", "", "", "", ""}},
    // 15
    {{"P10_P11_Clew", "LabOption", "Label", "3", "Caption", "Next Program Code,P1.0/P1.1:", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 16
    {{"Disregard_P10_P11_Clew", "Option3", "OptionButton", "1", "Caption", "Not Related", "",
      "1", "1", "1", "1", "1", "1",
      "", "1400", "0", "2600", "P1.0/P1.1 are not related to VRQ ISP Programming", ""}},
    // 17
    {{"Disregard_P10_P11", "Option3", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "P1.0/P1.1 are not related to VRQ ISP Programming", "0121"}},
    // 18
    {{"P10_P11_00_Down_Clew", "Option3", "OptionButton", "0", "Caption", "Need = 0/0", "",
      "1", "1", "1", "1", "1", "1",
      "", "2600", "0", "4000", "P1.0/P1.1 need = 0/0 when Programming", ""}},
    // 19
    {{"P10_P11_00_Download", "Option3", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "P1.0/P1.1 need = 0/0 when Programming", "0120"}},
    // 20
    {{"AUX_RAM_Enable_Clew", "LabOption", "Label", "4", "Caption", "Enable AUX-RAM:", "",
      "1", "1", "1", "1", "1", "1",
      "", "1800", "0", "0", "", ""}},
    // 21
    {{"AUX_RAM_Enable_NO_Clew", "Option4", "OptionButton", "0", "Caption", "Disable", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "3300", "Disable AUX-RAM.", ""}},
    // 22
    {{"AUX_RAM_Enable_NO", "Option4", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Disable AUX-RAM.", "0160"}},
    // 23
    {{"AUX_RAM_Enable_Y_Clew", "Option4", "OptionButton", "1", "Caption", "Enable", "",
      "1", "1", "1", "1", "1", "1",
      "", "3200", "0", "4300", "Enable AUX-RAM.", ""}},
    // 24
    {{"AUX_RAM_Enable_YES", "Option4", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Enable AUX-RAM.", "0161"}},
    // 25
    {{"Clear_EEPROM_Clew", "LabOption", "Label", "5", "Caption", "Next Program Code,erase EEPROM data to FF:", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 26
    {{"Clear_EEPROM_FFH_Clew", "Option5", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Next ISP Programming Code,erase EEPROM data to FF", ""}},
    // 27
    {{"Clear_EEPROM_FFH", "Option5", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next ISP Programming Code,erase EEPROM data to FF", "0130"}},
    // 28
    {{"Clear_EEPROM_SpiteClew", "Option5", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4800", "Next ISP Programming Code,don't erase EEPROM data", ""}},
    // 29
    {{"Clear_EEPROM_Spite", "Option5", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next ISP Programming Code,don't erase EEPROM data", "0131"}},
    // 30
    {{"Clew", "LabOption", "Label", "8", "Caption", "", "",
      "1", "1", "1", "1", "1", "1",
      "", "5500", "0", "90000", "", ""}},
    // 31
    {{"Clew", "Option8", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 32
    {{"Clew", "Option8", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 33
    {{"Clew", "Option8", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 34
    {{"Clew", "Option8", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 35
    {{"Clew", "LabOption", "Label", "9", "Caption", "", "",
      "1", "1", "1", "1", "1", "1",
      "", "5500", "0", "90000", "", ""}},
    // 36
    {{"Clew", "Option9", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 37
    {{"Clew", "Option9", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 38
    {{"Clew", "Option9", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 39
    {{"Clew", "Option9", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 40
    {{"Reset_Close_WDT_Clew", "LabOption", "Label", "10", "Caption", "After start WDT:", "",
      "1", "1", "1", "1", "1", "1",
      "", "2500", "0", "0", "", ""}},
    // 41
    {{"Reset_Close_WDT_N_Clew", "Option10", "OptionButton", "1", "Caption", "Close With Power Down", "",
      "1", "1", "1", "1", "1", "1",
      "", "2200", "0", "1500", "After start WDT: Close with Power Down", ""}},
    // 42
    {{"Reset_Close_WDT_NO", "Option10", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "After start WDT: Close with Power Down", "0170"}},
    // 43
    {{"Reset_Close_WDT_Y_Clew", "Option10", "OptionButton", "0", "Caption", "Close With Reset", "",
      "1", "1", "1", "1", "1", "1",
      "", "3750", "0", "3800", "After start WDT: Close with Reset", ""}},
    // 44
    {{"Reset_Close_WDT_YES", "Option10", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "After start WDT: Close with Reset", "0171"}},
    // 45
    {{"P4_5_As_ALE_Clew", "LabOption", "Label", "11", "Caption", "ALE pin", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "0", "", ""}},
    // 46
    {{"P4_5_As_ALE_NO_Clew", "Option11", "OptionButton", "0", "Caption", "ALE pin as P4.5", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "2300", "ALE pin as P4.5", ""}},
    // 47
    {{"P4_5_As_ALE_NO", "Option11", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "ALE pin P4.5", "0150"}},
    // 48
    {{"P4_5_As_ALE_YES_Clew", "Option11", "OptionButton", "1", "Caption", "ALE pin", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "3800", "ALE pin", ""}},
    // 49
    {{"P4_5_As_ALE_YES", "Option11", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "ALE pin", "0151"}},
};
// clang-format on

}  // namespace

// Hands out the fifty rows of kTable2Rows, numbered 0 to 49 in the row comments. Rows come in
// groups by the index cell. Each group has a Label row with property Caption, then a Caption row
// and a Value row for each of the two OptionButton indexes. Groups 2, 8 and 9 are keyed "Clew",
// with empty captions and values and all-zero flag cells on their buttons, so the key is not
// unique and cannot pick a row on its own. Groups 6 and 7 have no rows, so the indexes run 0 to 5
// and then 8 to 11.
OptionLiteralTable option_literals_02() {
    // Row order does not follow the button index: in groups 3 and 10 the index 1 rows come before
    // the index 0 rows, so position alone does not give the button. In each pair exactly one Value
    // row holds 1, and here every Value row's bit_code ends in that row's value. For example, row
    // 42 (index 1, value 0) has 0170 and row 44 (index 0, value 1) has 0171. The count is the
    // sizeof quotient, 50, taken from the initializer at compile time, so adding a row needs no
    // separate constant.
    return {kTable2Rows, static_cast<int>(sizeof(kTable2Rows) / sizeof(kTable2Rows[0]))};
}

}  // namespace vrq
