// Option table 8, series 9. Generated once from the row lists; the
// cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionLiteralRow kTable8Rows[] = {
    // 0
    {{"Clock_Source_Clew", "LabOption", "Label", "0", "Caption", "MCU Clock:", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "0", "", ""}},
    // 1
    {{"InteriorOscillate_Clew", "Option0", "OptionButton", "0", "Caption", "On-Chip R/C clock", "",
      "1", "1", "1", "1", "1", "1",
      "", "2000", "0", "1000", "Next Power-Up-Reset, use On-Chip RC Oscillator", ""}},
    // 2
    {{"Interior_Oscillate", "Option0", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Power-Up-Reset, use On-Chip RC Oscillator", "0110"}},
    // 3
    {{"ExteriorOscillate_Clew", "Option0", "OptionButton", "1", "Caption", "External Crystal/Clock", "",
      "1", "1", "1", "1", "1", "1",
      "", "2600", "0", "3000", "Next Power-Up-Reset, use External Crystal/Clock", ""}},
    // 4
    {{"Exterior_Oscillate", "Option0", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Power-Up-Reset, use External Crystal/Clock", "0111"}},
    // 5
    {{"P4_7_As_RESET_pin_Clew", "LabOption", "Label", "1", "Caption", "RESET/P3.6 is used as", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 6
    {{"P4_7_As_RESET_NO_Clew", "Option1", "OptionButton", "0", "Caption", "P3.6,must use external clock", "",
      "1", "1", "1", "1", "1", "1",
      "", "3600", "0", "1900", "RESET/P3.6 is used as P3.6", ""}},
    // 7
    {{"P4_7_As_RESET_NO", "Option1", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "RESET/P3.6 is used as P3.6", "0000"}},
    // 8
    {{"P4_7_As_RESET_YES_Clew", "Option1", "OptionButton", "1", "Caption", "RESET", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "4700", "RESET/P3.6 is used as RESET", ""}},
    // 9
    {{"P4_7_As_RESET_YES", "Option1", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "RESET/P3.6 is used as RESET", "0001"}},
    // 10
    {{"EN810_Delay_200mS_Clew", "LabOption", "Label", "2", "Caption", "After Power-Up Reset,add extra Reset-Delay-Time", "",
      "1", "1", "1", "1", "1", "1",
      "", "4500", "0", "0", "", ""}},
    // 11
    {{"EN810_200mS_YES_Clew", "Option2", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4300", "Power-Up Reset,add extra Reset-Delay-Time", ""}},
    // 12
    {{"EN810_200mS_YES", "Option2", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Power-Up Reset,add extra Reset-Delay-Time", "0170"}},
    // 13
    {{"EN810_200mS_NO_Clew", "Option2", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4900", "Power-Up do not add extra Reset-Delay-Time", ""}},
    // 14
    {{"EN810_200mS_NO", "Option2", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Power-Up do not add extra Reset-Delay-Time", "0171"}},
    // 15
    {{"Half_Gain_Clew", "LabOption", "Label", "3", "Caption", "Oscillator Gain( <12MHz can select Low):", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 16
    {{"Half_Gain_NO_Clew", "Option3", "OptionButton", "0", "Caption", "High", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "3800", "Oscillator Gain:                 High gain", ""}},
    // 17
    {{"Half_Gain_NO", "Option3", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Oscillator Gain:                 High gain", "0161"}},
    // 18
    {{"Half_Gain_YES_Clew", "Option3", "OptionButton", "1", "Caption", "Low", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "4600", "Oscillator Gain:                  Low gain", ""}},
    // 19
    {{"Half_Gain_YES", "Option3", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Oscillator Gain:                  Low gain", "0160"}},
    // 20
    {{"P10_P11_Clew", "LabOption", "Label", "4", "Caption", "Next Program Code,P1.0/P1.1:", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 21
    {{"Disregard_P10_P11_Clew", "Option4", "OptionButton", "1", "Caption", "Not Related", "",
      "1", "1", "1", "1", "1", "1",
      "", "1400", "0", "2600", "P1.0/P1.1 are not related to VRQ ISP Programming", ""}},
    // 22
    {{"Disregard_P10_P11", "Option4", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "P1.0/P1.1 are not related to VRQ ISP Programming", "0801"}},
    // 23
    {{"P10_P11_00_Down_Clew", "Option4", "OptionButton", "0", "Caption", "Need = 0/0", "",
      "1", "1", "1", "1", "1", "1",
      "", "2600", "0", "4000", "P1.0/P1.1 need = 0/0 when Programming", ""}},
    // 24
    {{"P10_P11_00_Download", "Option4", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "P1.0/P1.1 need = 0/0 when Programming", "0800"}},
    // 25
    {{"Clear_EEPROM_Clew", "LabOption", "Label", "5", "Caption", "Next Program Code,erase EEPROM data to FF:", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 26
    {{"Clear_EEPROM_00H_Clew", "Option5", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Next ISP Programming Code,erase EEPROM data to FF", ""}},
    // 27
    {{"Clear_EEPROM_00H", "Option5", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next ISP Programming Code,erase EEPROM data to FF", "0810"}},
    // 28
    {{"Clear_EEPROM_SpiteClew", "Option5", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4800", "Next ISP Programming Code,don't erase EEPROM data", ""}},
    // 29
    {{"Clear_EEPROM_Spite", "Option5", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next ISP Programming Code,don't erase EEPROM data", "0811"}},
    // 30
    {{"Clew", "LabOption", "Label", "6", "Caption", "Power Down mode, after MCU is waked up, MCU", "",
      "1", "1", "1", "1", "1", "1",
      "", "4400", "0", "200", "", ""}},
    // 31
    {{"Clew", "Option6", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 32
    {{"Clew", "Option6", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 33
    {{"Clew", "Option6", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 34
    {{"Clew", "Option6", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 35
    {{"Clew", "LabOption", "Label", "7", "Caption", "will count n clocks then CPU start working, n=", "",
      "1", "1", "1", "1", "1", "1",
      "", "4400", "0", "200", "", ""}},
    // 36
    {{"Clew", "Option7", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 37
    {{"Clew", "Option7", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 38
    {{"Clew", "Option7", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 39
    {{"Clew", "Option7", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 40
    {{"RC30K_Divder", "comWDT_Prescalar", "ComboBox", "1", "Text", "32768", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Wait n clocks after MCU is waked up:", ""}},
    // 41
    {{"Low_Voltage_Reset_Clew", "LabOption", "Label", "8", "Caption", "Low Voltage Reset, when MCU-VCC", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "400", "", ""}},
    // 42
    {{"LowU_Reset_YES_Clew", "Option8", "OptionButton", "0", "Caption", "< 4.1V", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "3300", "Low Voltage Reset, when MCU-VCC < 4.1V", ""}},
    // 43
    {{"LowU_Reset_YES", "Option8", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Low Voltage Reset, when MCU-VCC < 4.1V", "0060"}},
    // 44
    {{"LowU_Reset_NO_Clew", "Option8", "OptionButton", "1", "Caption", "< 3.5V", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "4200", "Low Voltage Reset, when MCU-VCC < 3.5V", ""}},
    // 45
    {{"LowU_Reset_NO", "Option8", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.5V", "0061"}},
    // 46
    {{"Clew", "LabOption", "Label", "9", "Caption", "MCU Clock >12MHz select High", "",
      "1", "1", "1", "1", "1", "1",
      "", "6000", "0", "1400", "", ""}},
    // 47
    {{"Clew", "Option9", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 48
    {{"Clew", "Option9", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 49
    {{"Clew", "Option9", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 50
    {{"Clew", "Option9", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 51
    {{"Unchangeable_WDT_Clew", "LabOption", "Label", "10", "Caption", "WDT_CONTR be write-protected except CLR_WDT", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 52
    {{"UnchangeableWDT_Y_Clew", "Option10", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "WDT_CONTR be write-protected except CLR_WDT:YES", ""}},
    // 53
    {{"Unchangeable_WDT_YES", "Option10", "OptionButton", "0", "Value", "0", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "WDT_CONTR be write-protected except CLR_WDT:YES", "0270"}},
    // 54
    {{"UnchangeableWDT_N_Clew", "Option10", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "WDT_CONTR be write-protected except CLR_WDT:NO", ""}},
    // 55
    {{"Unchangeable_WDT_NO", "Option10", "OptionButton", "1", "Value", "1", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "WDT_CONTR be write-protected except CLR_WDT:NO", "0271"}},
    // 56
    {{"Power_On_Run_WDT_Clew", "LabOption", "Label", "11", "Caption", "WDT is enabled automatically during power-up", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 57
    {{"PowerOn_Run_WDT_Y_Clew", "Option11", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "WDT is enabled automatically during power-up:YES", ""}},
    // 58
    {{"Power_On_Run_WDT_YES", "Option11", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "WDT is enabled automatically during power-up:YES", "0250"}},
    // 59
    {{"PowerOn_Run_WDT_N_Clew", "Option11", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "WDT is enabled automatically during power-up:NO", ""}},
    // 60
    {{"Power_On_Run_WDT_NO", "Option11", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "WDT is enabled automatically during power-up:NO", "0251"}},
    // 61
    {{"Idle_Run_WDT_Clew", "LabOption", "Label", "12", "Caption", "Stop WatchDog Timer counting in Idle mode", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 62
    {{"Idle_Run_WDT_YES_Clew", "Option12", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Stop WatchDog Timer counting in Idle mode:  YES", ""}},
    // 63
    {{"Idle_Run_WDT_YES", "Option12", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Stop WatchDog Timer counting in Idle mode:  YES", "0230"}},
    // 64
    {{"Idle_Run_WDT_NO_Clew", "Option12", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "Stop WatchDog Timer counting in Idle mode:  NO", ""}},
    // 65
    {{"Idle_Run_WDT_NO", "Option12", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Stop WatchDog Timer counting in Idle mode:  NO", "0231"}},
    // 66
    {{"WDT_Prescalar", "comWDT_Prescalar", "ComboBox", "0", "Text", "256", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Prescalar value of WatchDog Timer:", ""}},
};
// clang-format on

}  // namespace

// Hands out the 67 rows of kTable8Rows, rows 0 to 66. Option groups 0 to 12 each have a Label row
// and two Caption/Value pairs. Groups 6, 7 and 9 are "Clew" placeholders whose labels carry text
// but whose buttons are empty with zero flags. Two ComboBox rows share the control name
// comWDT_Prescalar and differ in the index cell, so the control name alone does not pick one row.
// Row 40 (index 1, text 32768) sits between groups 7 and 8, and row 66 (index 0, text 256) closes
// the table.
OptionLiteralTable option_literals_08() {
    // Each pair has exactly one Value row holding 1: groups 0, 2, 3, 8 and 12 give it to index 0,
    // the others to index 1. Paired bit_codes share three characters and differ in the last, 0
    // against 1. Here that digit follows neither index nor value throughout. Row 2 (index 0, value
    // 1) ends in 0, while row 17 (index 0, value 1) ends in 1. Group 4 lists index 1 before index
    // 0, and group 10's Value rows have a second flag of 0. The count, 67, is the sizeof quotient
    // cast to int.
    return {kTable8Rows, static_cast<int>(sizeof(kTable8Rows) / sizeof(kTable8Rows[0]))};
}

}  // namespace vrq
