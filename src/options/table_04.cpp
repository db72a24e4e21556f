// Option table 4, series 3, 4 and 5. Generated once from the row lists; the
// cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionLiteralRow kTable4Rows[] = {
    // 0
    {{"Clock_Source_Clew", "LabOption", "Label", "0", "Caption", "MCU Clock:", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "0", "", ""}},
    // 1
    {{"InteriorOscillate_Clew", "Option0", "OptionButton", "0", "Caption", "On-Chip R/C clock", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "1000", "Next Power-Up-Reset, use On-Chip R/C clock", ""}},
    // 2
    {{"Interior_Oscillate", "Option0", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Power-Up-Reset, use On-Chip R/C clock", "0210"}},
    // 3
    {{"ExteriorOscillate_Clew", "Option0", "OptionButton", "1", "Caption", "External Crystal/Clock", "",
      "1", "1", "1", "1", "1", "1",
      "", "2600", "0", "3000", "Next Power-Up-Reset, use External Crystal/Clock", ""}},
    // 4
    {{"Exterior_Oscillate", "Option0", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Power-Up-Reset, use External Crystal/Clock", "0211"}},
    // 5
    {{"P10_P11_Clew", "LabOption", "Label", "1", "Caption", "Next Program Code,P1.0/P1.1:", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 6
    {{"Disregard_P10_P11_Clew", "Option1", "OptionButton", "1", "Caption", "Not Related", "",
      "1", "1", "1", "1", "1", "1",
      "", "1400", "0", "2600", "P1.0/P1.1 are not related to VRQ ISP Programming", ""}},
    // 7
    {{"Disregard_P10_P11", "Option1", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "P1.0/P1.1 are not related to VRQ ISP Programming", "0801"}},
    // 8
    {{"P10_P11_00_Down_Clew", "Option1", "OptionButton", "0", "Caption", "Need = 0/0", "",
      "1", "1", "1", "1", "1", "1",
      "", "2600", "0", "4000", "P1.0/P1.1 need = 0/0 when Programming", ""}},
    // 9
    {{"P10_P11_00_Download", "Option1", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "P1.0/P1.1 need = 0/0 when Programming", "0800"}},
    // 10
    {{"Clear_EEPROM_Clew", "LabOption", "Label", "2", "Caption", "Next Program Code,clear EEPROM data to 00:", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 11
    {{"Clear_EEPROM_00H_Clew", "Option2", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Next ISP Programming Code,clear EEPROM data to 00", ""}},
    // 12
    {{"Clear_EEPROM_00H", "Option2", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next ISP Programming Clear Data Flash To 0:  YES", "0810"}},
    // 13
    {{"Clear_EEPROM_SpiteClew", "Option2", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4800", "Next ISP Programming Clear Data Flash To 0:  NO", ""}},
    // 14
    {{"Clear_EEPROM_Spite", "Option2", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next ISP Programming Clear Data Flash To 0:  NO", "0811"}},
    // 15
    {{"Clew", "LabOption", "Label", "3", "Caption", "--- This time Program ---", "",
      "1", "1", "1", "1", "1", "1",
      "", "5000", "0", "1400", "", ""}},
    // 16
    {{"Clew", "Option3", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 17
    {{"Clew", "Option3", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 18
    {{"Clew", "Option3", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 19
    {{"Clew", "Option3", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 20
    {{"Clear_Unused_AP_Clew", "LabOption", "Label", "4", "Caption", "Didn't yet use of the application", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 21
    {{"Clear_Unused_AP_Y_Clew", "Option4", "OptionButton", "0", "Caption", "Write 0", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "3000", "", ""}},
    // 22
    {{"Clear_Unused_AP_YES", "Option4", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", "1600"}},
    // 23
    {{"Clear_Unused_AP_N_Clew", "Option4", "OptionButton", "1", "Caption", "Write FF", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4200", "", ""}},
    // 24
    {{"Clear_Unused_AP_NO", "Option4", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", "1601"}},
    // 25
    {{"Low_Voltage_Reset_Clew", "LabOption", "Label", "8", "Caption", "Low Voltage Reset, when MCU-VCC", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "400", "", ""}},
    // 26
    {{"LowU_Reset_YES_Clew", "Option8", "OptionButton", "0", "Caption", "< 3.7V", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "3300", "Low Voltage Reset, when MCU-VCC < 3.7V", ""}},
    // 27
    {{"LowU_Reset_YES", "Option8", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.7V", "0060"}},
    // 28
    {{"LowU_Reset_NO_Clew", "Option8", "OptionButton", "1", "Caption", "< 3.3V", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "4200", "Low Voltage Reset, when MCU-VCC < 3.3V", ""}},
    // 29
    {{"LowU_Reset_NO", "Option8", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.3V", "0061"}},
    // 30
    {{"Clew", "LabOption", "Label", "9", "Caption", "MCU Clock >12MHz select High", "",
      "1", "1", "1", "1", "1", "1",
      "", "6000", "0", "1400", "", ""}},
    // 31
    {{"Clew", "Option9", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 32
    {{"Clew", "Option9", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 33
    {{"Clew", "Option9", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 34
    {{"Clew", "Option9", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 35
    {{"Unchangeable_WDT_Clew", "LabOption", "Label", "10", "Caption", "WDT_CONTR be write-protected except CLR_WDT", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 36
    {{"UnchangeableWDT_Y_Clew", "Option10", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "WDT_CONTR be write-protected except CLR_WDT:YES", ""}},
    // 37
    {{"Unchangeable_WDT_YES", "Option10", "OptionButton", "0", "Value", "0", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "WDT_CONTR be write-protected except CLR_WDT:YES", "0370"}},
    // 38
    {{"UnchangeableWDT_N_Clew", "Option10", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "WDT_CONTR be write-protected except CLR_WDT:NO", ""}},
    // 39
    {{"Unchangeable_WDT_NO", "Option10", "OptionButton", "1", "Value", "1", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "WDT_CONTR be write-protected except CLR_WDT:NO", "0371"}},
    // 40
    {{"Power_On_Run_WDT_Clew", "LabOption", "Label", "11", "Caption", "WDT is enabled automatically during power-up", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 41
    {{"PowerOn_Run_WDT_Y_Clew", "Option11", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "WDT is enabled automatically during power-up:YES", ""}},
    // 42
    {{"Power_On_Run_WDT_YES", "Option11", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "WDT is enabled automatically during power-up:YES", "0350"}},
    // 43
    {{"PowerOn_Run_WDT_N_Clew", "Option11", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "WDT is enabled automatically during power-up:NO", ""}},
    // 44
    {{"Power_On_Run_WDT_NO", "Option11", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "WDT is enabled automatically during power-up:NO", "0351"}},
    // 45
    {{"Idle_Run_WDT_Clew", "LabOption", "Label", "12", "Caption", "Stop WatchDog Timer counting in Idle mode", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 46
    {{"Idle_Run_WDT_YES_Clew", "Option12", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Stop WatchDog Timer counting in Idle mode:  YES", ""}},
    // 47
    {{"Idle_Run_WDT_YES", "Option12", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Stop WatchDog Timer counting in Idle mode:  YES", "0330"}},
    // 48
    {{"Idle_Run_WDT_NO_Clew", "Option12", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "Stop WatchDog Timer counting in Idle mode:  NO", ""}},
    // 49
    {{"Idle_Run_WDT_NO", "Option12", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Stop WatchDog Timer counting in Idle mode:  NO", "0331"}},
    // 50
    {{"WDT_Prescalar", "comWDT_Prescalar", "ComboBox", "0", "Text", "256", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Prescalar value of WatchDog Timer:", ""}},
};
// clang-format on

}  // namespace

// Hands out the 51 rows of kTable4Rows. Groups of five rows cover indexes 0 to 4 and 8 to 12: a
// Label Caption row, then Caption and Value rows for button indexes 0 and 1. Groups 3 and 9 are
// "Clew" placeholders whose label still has a caption while their buttons are empty with zero
// flags. The last row, 50, stands apart: a ComboBox whose property is Text and whose value is 256,
// with no bit_code. Group 10's Value rows have a second flag cell of 0, where every other Value
// row here has 1.
OptionLiteralTable option_literals_04() {
    // In every pair exactly one Value row holds 1, but that is not always index 1: group 8 gives
    // it to index 0 (row 27) and 0 to index 1 (row 29). A pair's bit_codes share their first three
    // characters and end in the button index, such as 0060 for row 27 and 0061 for row 29. So in
    // this table the last digit follows the index rather than the value. The pointer refers to a
    // namespace-scope array with static storage, so it stays valid for the whole run. The count,
    // 51, is the sizeof quotient.
    return {kTable4Rows, static_cast<int>(sizeof(kTable4Rows) / sizeof(kTable4Rows[0]))};
}

}  // namespace vrq
