// Option table 10, series 15 and 16. Generated once from the row lists; the
// cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionLiteralRow kTable10Rows[] = {
    // 0
    {{"New_RC_Frequency_Clew", "LabOption", "Label", "0", "Caption", "On-Chip R/C clock MHz (Can type):", "",
      "1", "1", "1", "1", "1", "1",
      "", "4300", "0", "200", "", ""}},
    // 1
    {{"Clew", "Option0", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 2
    {{"Clew", "Option0", "OptionButton", "0", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 3
    {{"Clew", "Option0", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "90000", "", ""}},
    // 4
    {{"Clew", "Option0", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 5
    {{"New_ISP_Freequency_Clew", "LabOption", "Label", "1", "Caption", "Downloading Clock", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 6
    {{"New_ISP_f_NO_Clew", "Option1", "OptionButton", "0", "Caption", "24MHz", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "2600", "Downloading Clock is 24MHz", ""}},
    // 7
    {{"New_ISP_f_NO", "Option1", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Downloading Clock is 24MHz", ""}},
    // 8
    {{"New_ISP_f_YES_Clew", "Option1", "OptionButton", "1", "Caption", "12MHz", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "3800", "Downloading Clock is 12MHz", ""}},
    // 9
    {{"New_ISP_f_YES", "Option1", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Downloading Clock is 12MHz", ""}},
    // 10
    {{"P4_7_As_RESET_pin_Clew", "LabOption", "Label", "2", "Caption", "RESET pin", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 11
    {{"P4_7_As_RESET_NO_Clew", "Option2", "OptionButton", "0", "Caption", "As P0.0", "",
      "1", "1", "1", "1", "1", "1",
      "", "3600", "0", "2600", "RESET pin is P0.0", ""}},
    // 12
    {{"P4_7_As_RESET_NO", "Option2", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "RESET pin is P0.0", "0040"}},
    // 13
    {{"P4_7_As_RESET_YES_Clew", "Option2", "OptionButton", "1", "Caption", "RESET still", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "3800", "RESET/P0.0 is RESET", ""}},
    // 14
    {{"P4_7_As_RESET_YES", "Option2", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "RESET/P0.0 is RESET", "0041"}},
    // 15
    {{"EN810_Delay_200mS_Clew", "LabOption", "Label", "3", "Caption", "After Power-Up Reset,add extra Reset-Delay", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 16
    {{"EN810_200mS_YES_Clew", "Option3", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "After Power-Up Reset,add extra Reset-Delay", ""}},
    // 17
    {{"EN810_200mS_YES", "Option3", "OptionButton", "0", "Value", "0", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "After Power-Up Reset,add extra Reset-Delay", "0070"}},
    // 18
    {{"EN810_200mS_NO_Clew", "Option3", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "After Power-Up Reset,no extra Reset-Delay", ""}},
    // 19
    {{"EN810_200mS_NO", "Option3", "OptionButton", "1", "Value", "1", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "After Power-Up Reset,no extra Reset-Delay", "0071"}},
    // 20
    {{"P10_P11_Clew", "LabOption", "Label", "4", "Caption", "Next Program Code,P3.2/P3.3:", "",
      "1", "1", "1", "1", "1", "1",
      "", "3000", "0", "0", "", ""}},
    // 21
    {{"Disregard_P10_P11_Clew", "Option4", "OptionButton", "1", "Caption", "Not Related", "",
      "1", "1", "1", "1", "1", "1",
      "", "1400", "0", "2600", "Next Program Code,P3.2/P3.3: Not Related", ""}},
    // 22
    {{"Disregard_P10_P11", "Option4", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Program Code,P3.2/P3.3: Not Related", "0801"}},
    // 23
    {{"P10_P11_00_Down_Clew", "Option4", "OptionButton", "0", "Caption", "Need = 0/0", "",
      "1", "1", "1", "1", "1", "1",
      "", "1400", "0", "4000", "Next Program Code,P3.2/P3.3: Need = 0/0", ""}},
    // 24
    {{"P10_P11_00_Download", "Option4", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Program Code,P3.2/P3.3: Need = 0/0", "0800"}},
    // 25
    {{"Clear_EEPROM_Clew", "LabOption", "Label", "5", "Caption", "Next Program Code,erase EEPROM data to FF:", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 26
    {{"Clear_EEPROM_FFH_Clew", "Option5", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Next Program Code,erase EEPROM data to FF", ""}},
    // 27
    {{"Clear_EEPROM_FFH", "Option5", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Program Code,erase EEPROM data to FF", "0810"}},
    // 28
    {{"Clear_EEPROM_SpiteClew", "Option5", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4800", "Next Program Code,not erase EEPROM data", ""}},
    // 29
    {{"Clear_EEPROM_Spite", "Option5", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Next Program Code,not erase EEPROM data", "0811"}},
    // 30
    {{"Low_Voltage_Reset_Clew", "LabOption", "Label", "8", "Caption", "When MCU-VCC Low Voltage", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 31
    {{"LowU_Reset_YES_Clew", "Option8", "OptionButton", "0", "Caption", "Reset", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "3200", "When MCU-VCC Low Voltage Reset", ""}},
    // 32
    {{"LowU_Reset_YES", "Option8", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "When MCU-VCC Low Voltage Reset", "0161"}},
    // 33
    {{"LowU_Reset_NO_Clew", "Option8", "OptionButton", "1", "Caption", "Can interrupt", "",
      "1", "1", "1", "1", "1", "1",
      "", "1600", "0", "4000", "When MCU-VCC Low Voltage Can interrupt", ""}},
    // 34
    {{"LowU_Reset_NO", "Option8", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "When MCU-VCC Low Voltage Can interrupt", "0160"}},
    // 35
    {{"LowU_Unwrite_Clew", "LabOption", "Label", "9", "Caption", "IAP Write when Low Voltage(Reset meaningless)", "",
      "1", "1", "1", "1", "1", "1",
      "", "4050", "0", "0", "", ""}},
    // 36
    {{"LowU_Unwrite_YES_Clew", "Option9", "OptionButton", "0", "Caption", "Can", "",
      "1", "1", "1", "1", "1", "1",
      "", "3600", "0", "4050", "Can IAP Write when Low Voltage(Reset meaningless)", ""}},
    // 37
    {{"LowU_Unwrite_YES", "Option9", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Can IAP Write when Low Voltage(Reset meaningless)", "0171"}},
    // 38
    {{"LowU_Unwrite_NO_Clew", "Option9", "OptionButton", "1", "Caption", "can't", "",
      "1", "1", "1", "1", "1", "1",
      "", "2400", "0", "4700", "Can not IAP Write when Low Voltage", ""}},
    // 39
    {{"LowU_Unwrite_NO", "Option9", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Can not IAP Write when Low Voltage", "0170"}},
    // 40
    {{"Low_Voltage_det_Clew", "LabOption", "Label", "10", "Caption", "Low-voltage detection value(>12MHz select high)", "",
      "1", "1", "1", "1", "1", "1",
      "", "4300", "0", "0", "", ""}},
    // 41
    {{"Clew", "Option10", "OptionButton", "0", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "4700", "", ""}},
    // 42
    {{"Low_Voltage_detector", "com_RC_frequency", "ComboBox", "4", "Text", "4.05", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Low-voltage detection value:", ""}},
    // 43
    {{"Clew", "Option10", "OptionButton", "1", "Caption", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "0", "4700", "", ""}},
    // 44
    {{"Clew", "Option10", "OptionButton", "1", "Value", "", "",
      "0", "0", "0", "0", "0", "0",
      "", "", "", "", "", ""}},
    // 45
    {{"Unchangeable_WDT_Clew", "LabOption", "Label", "11", "Caption", "WDT_CONTR be write-protected except CLR_WDT", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 46
    {{"UnchangeableWDT_Y_Clew", "Option11", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "WDT_CONTR be write-protected except CLR_WDT:YES", ""}},
    // 47
    {{"Unchangeable_WDT_YES", "Option11", "OptionButton", "0", "Value", "0", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "WDT_CONTR be write-protected except CLR_WDT:YES", "0270"}},
    // 48
    {{"UnchangeableWDT_N_Clew", "Option11", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "WDT_CONTR be write-protected except CLR_WDT:NO", ""}},
    // 49
    {{"Unchangeable_WDT_NO", "Option11", "OptionButton", "1", "Value", "1", "",
      "1", "0", "1", "0", "1", "0",
      "", "", "", "", "WDT_CONTR be write-protected except CLR_WDT:NO", "0271"}},
    // 50
    {{"Power_On_Run_WDT_Clew", "LabOption", "Label", "12", "Caption", "WDT is enabled automatically during power-up", "",
      "1", "1", "1", "1", "1", "1",
      "", "4000", "0", "0", "", ""}},
    // 51
    {{"PowerOn_Run_WDT_Y_Clew", "Option12", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "WDT is enabled automatically during power-up:YES", ""}},
    // 52
    {{"Power_On_Run_WDT_YES", "Option12", "OptionButton", "0", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "WDT is enabled automatically during power-up:YES", "0250"}},
    // 53
    {{"PowerOn_Run_WDT_N_Clew", "Option12", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "WDT is enabled automatically during power-up:NO", ""}},
    // 54
    {{"Power_On_Run_WDT_NO", "Option12", "OptionButton", "1", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "WDT is enabled automatically during power-up:NO", "0251"}},
    // 55
    {{"Idle_Run_WDT_Clew", "LabOption", "Label", "13", "Caption", "Stop WatchDog Timer counting in Idle mode", "",
      "1", "1", "1", "1", "1", "1",
      "", "3800", "0", "0", "", ""}},
    // 56
    {{"Idle_Run_WDT_YES_Clew", "Option13", "OptionButton", "0", "Caption", "YES", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4000", "Stop WatchDog Timer counting in Idle mode:  YES", ""}},
    // 57
    {{"Idle_Run_WDT_YES", "Option13", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Stop WatchDog Timer counting in Idle mode:  YES", "0230"}},
    // 58
    {{"Idle_Run_WDT_NO_Clew", "Option13", "OptionButton", "1", "Caption", "NO", "",
      "1", "1", "1", "1", "1", "1",
      "", "1200", "0", "4700", "Stop WatchDog Timer counting in Idle mode:  NO", ""}},
    // 59
    {{"Idle_Run_WDT_NO", "Option13", "OptionButton", "1", "Value", "0", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Stop WatchDog Timer counting in Idle mode:  NO", "0231"}},
    // 60
    {{"WDT_Prescalar", "comWDT_Prescalar", "ComboBox", "0", "Text", "256", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "Prescalar value of WatchDog Timer:", ""}},
};
// clang-format on

}  // namespace

// Returns a view of the fixed array above: its first row and its row count, 61 (rows 0 to 60).
// Nothing is copied, and the array lives for the whole run, so a caller may keep the pointer. Rows
// 10 to 14 reuse the P4_7_As_RESET keys that table 9 gives its own rows 5 to 9, but here their
// captions speak of P0.0 and their bit codes are 0040 and 0041. Rows 1 to 4, 41, 43 and 44 all
// share the key "Clew", an empty text and "0" in the six cells after it.
OptionLiteralTable option_literals_10() {
    // sizeof of the array divided by the size of one row gives the row count at compile time, so
    // adding or removing a row updates the count with no other edit.
    return {kTable10Rows, static_cast<int>(sizeof(kTable10Rows) / sizeof(kTable10Rows[0]))};
}

}  // namespace vrq
