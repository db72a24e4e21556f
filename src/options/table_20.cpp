// Option table 20, the general controls that project files store. Generated once from the row
// lists; the cells are in OptionRow column order (key ... bit_code).
#include "options/option_literals.h"

namespace vrq {

namespace {

// clang-format off
const OptionLiteralRow kTable20Rows[] = {
    // 0
    {{"MCU_Type", "txtDevice", "TextBox", "", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 1
    {{"File_Name", "Frame7", "Frame", "", "Caption", "File Buffer:", "",
      "1", "1", "1", "1", "1", "1",
      "", "", "", "", "", ""}},
    // 2
    {{"File_Check_Sum", "txtFileCheckSum", "TextBox", "", "Text", "", "",
      "1", "1", "1", "1", "1", "1",
      "", "", "", "", "", ""}},
    // 3
    {{"Dtat_File_Name", "frmDataFlash", "Frame", "", "Caption", "Data File:", "",
      "1", "1", "1", "1", "1", "1",
      "", "", "", "", "", ""}},
    // 4
    {{"Dtat_File_CheckSum", "txtDataFileCheckSum", "TextBox", "", "Text", "", "",
      "1", "1", "1", "1", "1", "1",
      "", "", "", "", "", ""}},
    // 5
    {{"Auto_Increase_Enable", "cheAuto_Increase", "CheckBox", "", "Value", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 6
    {{"Auto_Increase_Address", "texAuto_Increase", "TextBox", "0", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 7
    {{"Auto_Increase_Bytes", "texAuto_Increase", "TextBox", "1", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 8
    {{"Auto_Increase_Next", "texAuto_Increase", "TextBox", "2", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 9
    {{"Auto_Increase", "texAuto_Increase", "TextBox", "3", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 10
    {{"Auto_Increase_HEX", "optAuto_Increase", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 11
    {{"Auto_Increase_BCD", "optAuto_Increase", "OptionButton", "1", "Value", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 12
    {{"Auto_Increase_ASCII", "optAuto_Increase", "OptionButton", "2", "Value", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 13
    {{"Data_Increase_Enable", "cheData_Auto_Increase", "CheckBox", "", "Value", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 14
    {{"Data_Increase_Address", "texData_Auto_Increase", "TextBox", "0", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 15
    {{"Data_Increase_Bytes", "texData_Auto_Increase", "TextBox", "1", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 16
    {{"Data_Increase_Next", "texData_Auto_Increase", "TextBox", "2", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 17
    {{"Data_Increase", "texData_Auto_Increase", "TextBox", "3", "Text", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 18
    {{"Data_Increase_HEX", "optData_Auto_Increase", "OptionButton", "0", "Value", "1", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 19
    {{"Data_Increase_BCD", "optData_Auto_Increase", "OptionButton", "1", "Value", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
    // 20
    {{"Data_Increase_ASCII", "optData_Auto_Increase", "OptionButton", "2", "Value", "", "",
      "1", "1", "1", "0", "1", "0",
      "", "", "", "", "", ""}},
};
// clang-format on

}  // namespace

// Returns the 21 rows above (0 to 20) by pointer and count, with no copy. The two increase groups
// share one layout: an enable check box, four text boxes under one control name with indexes 0 to
// 3, and three option buttons with indexes 0 to 2. Only the two HEX option rows carry "1" in their
// sixth cell, and no row has a bit code.
OptionLiteralTable option_literals_20() {
    // The count comes from sizeof, so it follows the array when rows are added or removed.
    return {kTable20Rows, static_cast<int>(sizeof(kTable20Rows) / sizeof(kTable20Rows[0]))};
}

}  // namespace vrq
