// The rows of the option tables: samples field by field, the blank runs of the
// captions, the keys the other procedures look for, the bit codes, and the
// relations between the tables.
#include <gtest/gtest.h>

#include <QStringList>
#include <array>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "options/option_tables.h"

namespace vrq {
namespace {

// Builds every option table once, on the first call, through a function-local static, and hands
// the same state to every test afterwards. C++ runs that initializer a single time even if tests
// race, and the tests only read through it, so no test can see another's changes.
const OptionsState& tables() {
    static const OptionsState s = [] {
        OptionsState built;
        build_all_option_tables(built);
        return built;
    }();
    return s;
}

// Dereferences whatever option_row returns without a check, so each caller must name a table and
// row that exist. The result is a reference into the shared state from tables().
const OptionRow& row(int table, int r) {
    return *option_row(tables(), table, r);
}

// A row from its 19 cells in column order.
OptionRow make_row(std::initializer_list<const char*> cells) {
    // Cells are written in list order starting at column 0. The count check runs only after the
    // writes, so it reports a wrong number of cells but does not prevent them from being written.
    OptionRow out;
    int c = 0;
    for (const char* text : cells) *out.cell(c++) = QString::fromUtf8(text);
    EXPECT_EQ(c, OptionRow::kColumnCount);
    return out;
}

// Returns an empty string when all columns match. Otherwise it returns one entry per differing
// column, for example `column 5: "1" / "0"; `, so a failed comparison against "" names each bad
// cell with both texts.
std::string describe(const OptionRow& a, const OptionRow& b) {
    std::string out;
    for (int c = 0; c < OptionRow::kColumnCount; ++c) {
        if (*a.cell(c) != *b.cell(c)) {
            out += "column " + std::to_string(c) + ": \"" + a.cell(c)->toStdString() + "\" / \"" +
                   b.cell(c)->toStdString() + "\"; ";
        }
    }
    return out;
}

// These are the tables whose rows carry options. Table 20 holds the general controls, and tables 1
// and 3 are left out of every walk over option tables below.
const int kOptionTables[] = {0, 2, 4, 5, 6, 7, 8, 9, 10};
// These are the option tables from 4 on. The watchdog test checks that each of them holds the four
// watchdog keys and that tables 0, 1, 2 and 20 hold none.
const int kWatchdogTables[] = {4, 5, 6, 7, 8, 9, 10};

TEST(OptionRows, SamplesFieldByField) {
    // Each expected row is written out in full, 19 cells in column order. As the samples show,
    // column 5 holds the initial value, column 17 the report summary and column 18 the bit code.
    const struct {
        int table, row;
        OptionRow expected;
    } samples[] = {
        {20, 1,
         make_row({"File_Name", "Frame7", "Frame", "", "Caption", "File Buffer:", "", "1", "1", "1",
                   "1", "1", "1", "", "", "", "", "", ""})},
        {20, 10,
         make_row({"Auto_Increase_HEX", "optAuto_Increase", "OptionButton", "0", "Value", "1", "",
                   "1", "1", "1", "0", "1", "0", "", "", "", "", "", ""})},
        {0, 3,
         make_row({"Double_speed_NO_Clew", "Option0", "OptionButton", "1", "Caption", "12T/单倍速",
                   "", "1", "1", "1", "1", "1", "1", "", "1600", "0", "3400",
                   "Double speed / 双倍速:          12T/单倍速", ""})},
        {2, 12,
         make_row({"Clew", "Option2", "OptionButton", "0", "Value", "", "", "0", "0", "0", "0", "0",
                   "0", "", "0", "", "", "", ""})},
        {2, 47,
         make_row({"P4_5_As_ALE_NO", "Option11", "OptionButton", "0", "Value", "0", "", "1", "1",
                   "1", "0", "1", "0", "", "", "", "", "ALE pin P4.5", "0150"})},
        {4, 12,
         make_row({"Clear_EEPROM_00H", "Option2", "OptionButton", "0", "Value", "0", "", "1", "1",
                   "1", "0", "1", "0", "", "", "", "",
                   "Next ISP Programming Clear Data Flash To 0:  YES", "0810"})},
        {4, 50,
         make_row({"WDT_Prescalar", "comWDT_Prescalar", "ComboBox", "0", "Text", "256", "", "1",
                   "1", "1", "0", "1", "0", "", "", "", "",
                   "Prescalar value of WatchDog Timer:", ""})},
        {5, 37,
         make_row({"Unchangeable_WDT_YES", "Option10", "OptionButton", "0", "Value", "0", "", "1",
                   "0", "1", "0", "1", "0", "", "", "", "",
                   "WDT_CONTR be write-protected except CLR_WDT:YES", "0370"})},
        {6, 31,
         make_row({"LowU_Reset_YES_Clew", "Option8", "OptionButton", "0", "Caption",
                   "<1.33V Voltage Reset", "", "1", "1", "1", "1", "1", "1", "", "3000", "0",
                   "1550", "P4.6/RESET2 pin voltage<1.33V Reset", ""})},
        {7, 32,
         make_row({"LowU_Reset_YES", "Option8", "OptionButton", "0", "Value", "1", "", "1", "1",
                   "1", "0", "1", "0", "", "", "", "", "Low Voltage Reset, when MCU-VCC < 3.8V",
                   "0060"})},
        {8, 40,
         make_row({"RC30K_Divder", "comWDT_Prescalar", "ComboBox", "1", "Text", "32768", "", "1",
                   "1", "1", "0", "1", "0", "", "", "", "",
                   "Wait n clocks after MCU is waked up:", ""})},
        {9, 6,
         make_row({"P4_7_As_RESET_NO_Clew", "Option1", "OptionButton", "0", "Caption",
                   "P4.7,must use external clock", "", "1", "1", "1", "1", "1", "1", "", "3600",
                   "0", "1900", "RESET/P4.7 is used as P4.7", ""})},
        {10, 17,
         make_row({"EN810_200mS_YES", "Option3", "OptionButton", "0", "Value", "0", "", "1", "0",
                   "1", "0", "1", "0", "", "", "", "", "After Power-Up Reset,add extra Reset-Delay",
                   "0070"})},
        {10, 41,
         make_row({"Clew", "Option10", "OptionButton", "0", "Caption", "", "", "0", "0", "0", "0",
                   "0", "0", "", "", "0", "4700", "", ""})},
        {10, 42,
         make_row({"Low_Voltage_detector", "com_RC_frequency", "ComboBox", "4", "Text", "4.05", "",
                   "1", "1", "1", "0", "1", "0", "", "", "", "",
                   "Low-voltage detection value:", ""})},
    };
    // Compares whole rows through describe, so one failing sample lists all its differing columns
    // at once instead of stopping at the first.
    for (const auto& s : samples) {
        EXPECT_EQ(describe(row(s.table, s.row), s.expected), "")
            << "table " << s.table << " row " << s.row;
    }
}

// Checks the 21 rows of table 20 in order. Each row's key and control must match, and its flags
// are compared as concatenated strings.
TEST(OptionRows, GeneralControlsInProjectHeaderOrder) {
    const struct {
        const char* key;
        const char* control;
        const char* index;
        const char* property;
        const char* enabled;  // idle, busy, locked
    } expected[] = {
        {"MCU_Type", "txtDevice", "", "Text", "100"},
        {"File_Name", "Frame7", "", "Caption", "111"},
        {"File_Check_Sum", "txtFileCheckSum", "", "Text", "111"},
        {"Dtat_File_Name", "frmDataFlash", "", "Caption", "111"},
        {"Dtat_File_CheckSum", "txtDataFileCheckSum", "", "Text", "111"},
        {"Auto_Increase_Enable", "cheAuto_Increase", "", "Value", "100"},
        {"Auto_Increase_Address", "texAuto_Increase", "0", "Text", "100"},
        {"Auto_Increase_Bytes", "texAuto_Increase", "1", "Text", "100"},
        {"Auto_Increase_Next", "texAuto_Increase", "2", "Text", "100"},
        {"Auto_Increase", "texAuto_Increase", "3", "Text", "100"},
        {"Auto_Increase_HEX", "optAuto_Increase", "0", "Value", "100"},
        {"Auto_Increase_BCD", "optAuto_Increase", "1", "Value", "100"},
        {"Auto_Increase_ASCII", "optAuto_Increase", "2", "Value", "100"},
        {"Data_Increase_Enable", "cheData_Auto_Increase", "", "Value", "100"},
        {"Data_Increase_Address", "texData_Auto_Increase", "0", "Text", "100"},
        {"Data_Increase_Bytes", "texData_Auto_Increase", "1", "Text", "100"},
        {"Data_Increase_Next", "texData_Auto_Increase", "2", "Text", "100"},
        {"Data_Increase", "texData_Auto_Increase", "3", "Text", "100"},
        {"Data_Increase_HEX", "optData_Auto_Increase", "0", "Value", "100"},
        {"Data_Increase_BCD", "optData_Auto_Increase", "1", "Value", "100"},
        {"Data_Increase_ASCII", "optData_Auto_Increase", "2", "Value", "100"},
    };
    std::set<QString> controls;
    // Row r of table 20 must match entry r of the expected list, so reordering the table breaks
    // this test even when every row is still present.
    for (int r = 0; r < 21; ++r) {
        SCOPED_TRACE(r);
        const OptionRow& g = row(20, r);
        EXPECT_EQ(g.key, expected[r].key);
        EXPECT_EQ(g.control, expected[r].control);
        EXPECT_EQ(g.control_index, expected[r].index);
        EXPECT_EQ(g.property, expected[r].property);
        // Concatenating the three flag strings turns a check like idle "1", busy "0", locked "0"
        // into a single comparison against "100".
        EXPECT_EQ(g.enabled_idle + g.enabled_busy + g.enabled_locked, expected[r].enabled);
        EXPECT_EQ(g.visible + g.visible_busy + g.visible_locked, "111");
        // None of the general rows carries a bit code, a summary or any layout cell, so their
        // concatenation must be empty.
        EXPECT_EQ(g.bit_code + g.summary + g.width + g.top + g.left + g.height, "");
        // find_option_row returns the first row holding the key. Getting r back therefore proves
        // that no earlier row reuses this key.
        EXPECT_EQ(find_option_row(tables(), 20, g.key), r) << "keys are unique";
        // insert reports false for an entry that is already present. A second row naming the same
        // control and index would fail here.
        EXPECT_TRUE(controls.insert(g.control + "(" + g.control_index + ")").second);
    }
    // Only the two frames' captions and the HEX buttons carry an initial value.
    for (int r : {0, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20}) {
        EXPECT_EQ(row(20, r).initial_value, "") << r;
    }
    // Rows 1 and 10, File_Name and Auto_Increase_HEX, are the other two rows left out of the list
    // above; their values are checked in the samples test.
    EXPECT_EQ(row(20, 3).initial_value, "Data File:");
    EXPECT_EQ(row(20, 18).initial_value, "1");
}

// Captions and summaries keep their inner runs of blanks, so that the report
// lines stand right-aligned; no cell keeps an outer blank.
TEST(OptionRows, CaptionsKeepTheirBlankRuns) {
    // The expected summary is head, then a run of exactly `blanks` spaces, then tail. For example,
    // table 0 row 4 is "Double speed / 双倍速:" followed by 10 spaces and "12T/单倍速".
    const struct {
        int table, row;
        const char* head;
        int blanks;
        const char* tail;
    } runs[] = {
        {0, 1, "Double speed / 双倍速:", 11, "6T/双倍速"},
        {0, 4, "Double speed / 双倍速:", 10, "12T/单倍速"},
        {2, 1, "Double speed:", 21, "YES, 6T"},
        {2, 4, "Double speed:", 21, "NO, 12T"},
        {2, 7, "Oscillator Gain:", 18, "1/2 gain"},
        {2, 8, "Oscillator Gain:", 17, "full gain"},
        {4, 12, "Next ISP Programming Clear Data Flash To 0:", 2, "YES"},
        {4, 13, "Next ISP Programming Clear Data Flash To 0:", 2, "NO"},
        {4, 46, "Stop WatchDog Timer counting in Idle mode:", 2, "YES"},
        {4, 49, "Stop WatchDog Timer counting in Idle mode:", 2, "NO"},
        {5, 12, "Oscillator Gain:", 17, "High gain"},
        {5, 13, "Oscillator Gain:", 18, "Low gain"},
        {5, 47, "Stop WatchDog Timer counting in Idle mode:", 2, "YES"},
        {6, 16, "Oscillator Gain:", 17, "High gain"},
        {6, 19, "Oscillator Gain:", 18, "Low gain"},
        {6, 54, "Stop WatchDog Timer counting in Idle mode:", 2, "NO"},
        {7, 17, "Oscillator Gain:", 17, "High gain"},
        {8, 18, "Oscillator Gain:", 18, "Low gain"},
        {8, 62, "Stop WatchDog Timer counting in Idle mode:", 2, "YES"},
        {9, 65, "Stop WatchDog Timer counting in Idle mode:", 2, "NO"},
        {10, 56, "Stop WatchDog Timer counting in Idle mode:", 2, "YES"},
        {10, 59, "Stop WatchDog Timer counting in Idle mode:", 2, "NO"},
    };
    for (const auto& r : runs) {
        const QString expected =
            QString::fromUtf8(r.head) + QString(r.blanks, ' ') + QString::fromUtf8(r.tail);
        EXPECT_EQ(row(r.table, r.row).summary, expected) << r.table << "/" << r.row;
    }
    // Summaries of one choice end in the same column.
    EXPECT_EQ(row(0, 2).summary.size(), 36);
    EXPECT_EQ(row(0, 4).summary.size(), 36);
    // Table 2 row 4 gives 13 + 21 + 7 = 41, and row 7 gives 16 + 18 + 8 = 42. The paired rows must
    // reach the same lengths.
    EXPECT_EQ(row(2, 2).summary.size(), 41);
    EXPECT_EQ(row(2, 4).summary.size(), 41);
    EXPECT_EQ(row(2, 7).summary.size(), 42);
    EXPECT_EQ(row(2, 9).summary.size(), 42);

    // This walks all kOptionRowsPerTable rows of every table, including unused rows past each span
    // and table 20, and checks every column, not only captions and summaries.
    for (int t = 0; t < kOptionTableCount; ++t)
        for (int r = 0; r < kOptionRowsPerTable; ++r)
            for (int c = 0; c < OptionRow::kColumnCount; ++c) {
                const QString& cell = *row(t, r).cell(c);
                EXPECT_FALSE(cell.startsWith(' ') || cell.endsWith(' '))
                    << t << "/" << r << "/" << c;
            }
}

TEST(OptionRows, WatchdogKeysOnceInEveryTableWithWatchdogOptions) {
    const char* keys[] = {"Power_On_Run_WDT_YES", "Idle_Run_WDT_YES", "Idle_Run_WDT_NO",
                          "WDT_Prescalar"};
    // For each watchdog table, each key must occur exactly once, and inside the range the enabler
    // scans.
    for (int t : kWatchdogTables) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::to_string(t) + " " + key);
            const int first = find_option_row(tables(), t, key);
            // The enabler looks for them among rows 10 to the end of the span.
            EXPECT_GE(first, 10);
            EXPECT_LT(first, option_table_span(t));
            // Searching again from the row after the first hit must find nothing, which proves the
            // key appears only once in the table.
            EXPECT_EQ(find_option_row(tables(), t, key, first + 1), -1);
        }
    }
    // Table 1 is checked here even though it is absent from kOptionTables.
    for (int t : {0, 1, 2, 20}) {
        for (const char* key : keys) EXPECT_FALSE(has_option_key(tables(), t, key)) << t;
    }
}

// Every row that carries an option bit is an option button's Value row with a
// valid bit code; the two buttons of an option name the same bit with opposite
// values, exactly one starts selected, and no two options share a bit.
TEST(OptionRows, BitCodesFormOptionPairs) {
    // Gives the number of distinct option bits each table must define. Each bit is backed by
    // exactly two rows.
    const std::map<int, int> pairs = {{0, 1},  {2, 7},  {4, 8},  {5, 9}, {6, 10},
                                      {7, 10}, {8, 10}, {9, 10}, {10, 9}};
    // These are the only byte rows a bit code may address. A code for any other row fails the
    // check below.
    const std::set<int> byte_rows = {0, 1, 2, 3, 8, 16};
    for (int t : kOptionTables) {
        SCOPED_TRACE(t);
        // Groups a table's rows by the (byte row, bit) pair their code names, so that each group
        // can be checked as a pair.
        std::map<std::pair<int, int>, std::vector<int>> by_bit;
        for (int r = 0; r < option_table_span(t); ++r) {
            const OptionRow& o = row(t, r);
            if (o.bit_code.isEmpty()) continue;
            const auto code = parse_bit_code(o.bit_code);
            // A bit code that does not parse stops this table's checks at once, because the checks
            // that follow would dereference an empty result.
            ASSERT_TRUE(code.has_value()) << r << " " << o.bit_code.toStdString();
            EXPECT_EQ(o.control_type, "OptionButton") << r;
            EXPECT_EQ(o.property, "Value") << r;
            EXPECT_TRUE(o.initial_value == "0" || o.initial_value == "1") << r;
            EXPECT_EQ(byte_rows.count(code->byte_row), 1u) << r;
            by_bit[{code->byte_row, code->bit}].push_back(r);
        }
        // The number of groups must equal the table's count in pairs; for example, table 8 must
        // define exactly 10 distinct bits.
        EXPECT_EQ(static_cast<int>(by_bit.size()), pairs.at(t));
        for (const auto& [bit, rows] : by_bit) {
            // Exactly two rows per bit. A third row naming the same bit, or a lone row, fails
            // here.
            ASSERT_EQ(rows.size(), 2u) << bit.first << "." << bit.second;
            const OptionRow& a = row(t, rows[0]);
            const OptionRow& b = row(t, rows[1]);
            EXPECT_NE(parse_bit_code(a.bit_code)->value, parse_bit_code(b.bit_code)->value);
            EXPECT_EQ(a.control, b.control);
            EXPECT_NE(a.control_index, b.control_index);
            // Both initial values are "0" or "1", so a sum of 1 means exactly one of the two
            // buttons starts selected.
            EXPECT_EQ(a.initial_value.toInt() + b.initial_value.toInt(), 1);
        }
    }
    // The general table carries no option bits anywhere in its 21 rows.
    for (int r = 0; r < 21; ++r) EXPECT_EQ(row(20, r).bit_code, "");
}

// The shape the walks rely on: a button's Value row directly follows its
// Caption row; only the combo rows have the property "Text"; the busy and
// locked visibility repeat the visibility; height is never set; nothing is
// current after the build; the control type follows the control.
TEST(OptionRows, RowsHaveTheShapeTheWalksRelyOn) {
    // Lists the only keys allowed to use the Text property, with their combo control and index.
    // WDT_Prescalar and RC30K_Divder share comWDT_Prescalar, as index 0 and index 1.
    const std::map<QString, std::pair<QString, QString>> combos = {
        {"WDT_Prescalar", {"comWDT_Prescalar", "0"}},
        {"RC30K_Divder", {"comWDT_Prescalar", "1"}},
        {"Low_Voltage_detector", {"com_RC_frequency", "4"}},
    };
    for (int t : kOptionTables) {
        for (int r = 0; r < option_table_span(t); ++r) {
            SCOPED_TRACE(std::to_string(t) + "/" + std::to_string(r));
            const OptionRow& o = row(t, r);
            if (o.key.isEmpty()) continue;  // the empty tail of tables 4 and 5
            EXPECT_EQ(o.visible_busy, o.visible);
            EXPECT_EQ(o.visible_locked, o.visible);
            EXPECT_EQ(o.height, "");
            EXPECT_EQ(o.current_value, "");
            // Every keyed row in an option table has a control index, unlike the general rows of
            // table 20, whose index may be empty.
            EXPECT_FALSE(o.control_index.isEmpty());
            // Label rows are the caption-only placeholders. Their keys all end in "Clew".
            if (o.control == "LabOption") {
                EXPECT_EQ(o.control_type, "Label");
                EXPECT_EQ(o.property, "Caption");
                EXPECT_TRUE(o.key.endsWith("Clew"));
            } else if (o.control.startsWith("Option")) {
                EXPECT_EQ(o.control_type, "OptionButton");
            } else {
                EXPECT_EQ(o.control_type, "ComboBox");
            }
            // The Value row of an option button must come directly after the Caption row of the
            // same control and index.
            if (o.property == "Value" && o.control_type == "OptionButton") {
                const OptionRow& caption = row(t, r - 1);
                EXPECT_EQ(caption.property, "Caption");
                EXPECT_EQ(caption.control, o.control);
                EXPECT_EQ(caption.control_index, o.control_index);
            }
            // Combo rows carry no bit code. They are stored by their text, which is why the
            // choice-key test counts Text rows alongside bit rows.
            if (o.property == "Text") {
                ASSERT_EQ(combos.count(o.key), 1u);
                EXPECT_EQ(o.control, combos.at(o.key).first);
                EXPECT_EQ(o.control_index, combos.at(o.key).second);
                EXPECT_EQ(o.bit_code, "");
            } else {
                EXPECT_EQ(combos.count(o.key), 0u);
            }
        }
    }
    // Shows which tables the shape walk actually meets the two table-specific combos in, besides
    // WDT_Prescalar.
    EXPECT_TRUE(has_option_key(tables(), 8, "RC30K_Divder"));
    EXPECT_TRUE(has_option_key(tables(), 9, "RC30K_Divder"));
    EXPECT_TRUE(has_option_key(tables(), 10, "Low_Voltage_detector"));
}

// The keys that carry a choice are what a project file stores: each must be
// one of the project format's option keys, and each table stores as many as
// its options give.
TEST(OptionRows, ChoiceKeysAreProjectFileKeys) {
    // Holds the 36 option keys of the project format, in project order.
    const QStringList project_keys = {
        "Double_speed_YES",    "Double_speed_NO",      "Interior_Oscillate",
        "Exterior_Oscillate",  "Half_Gain_YES",        "Half_Gain_NO",
        "Disregard_P10_P11",   "P10_P11_00_Download",  "AUX_RAM_Enable_NO",
        "AUX_RAM_Enable_YES",  "Reset_Close_WDT_NO",   "Reset_Close_WDT_YES",
        "Clear_EEPROM_00H",    "Clear_EEPROM_FFH",     "Clear_EEPROM_Spite",
        "Clear_Unused_AP_YES", "Clear_Unused_AP_NO",   "Unchangeable_WDT_YES",
        "Unchangeable_WDT_NO", "Power_On_Run_WDT_YES", "Power_On_Run_WDT_NO",
        "Idle_Run_WDT_YES",    "Idle_Run_WDT_NO",      "LowU_Unwrite_YES",
        "LowU_Unwrite_NO",     "LowU_Reset_YES",       "LowU_Reset_NO",
        "WDT_Prescalar",       "Low_Voltage_detector", "EN810_200mS_YES",
        "EN810_200mS_NO",      "P4_7_As_RESET_NO",     "P4_7_As_RESET_YES",
        "P4_5_As_ALE_NO",      "P4_5_As_ALE_YES",      "RC30K_Divder",
    };
    ASSERT_EQ(project_keys.size(), 36);
    // Each stored count is twice the bit pairs plus the combo rows. For example, table 8 has 10
    // pairs and the WDT_Prescalar and RC30K_Divder combos, giving 2 × 10 + 2 = 22; table 10 has 9
    // pairs plus two combos, giving 20.
    const std::map<int, int> stored = {{0, 2},  {2, 14}, {4, 17}, {5, 19}, {6, 21},
                                       {7, 21}, {8, 22}, {9, 22}, {10, 20}};
    for (int t : kOptionTables) {
        int count = 0;
        for (int r = 0; r < option_table_span(t); ++r) {
            const OptionRow& o = row(t, r);
            // Only rows with a bit code, or combo rows with the Text property, hold a choice that
            // is stored. Captions and placeholders are skipped.
            if (o.bit_code.isEmpty() && o.property != "Text") continue;
            EXPECT_TRUE(project_keys.contains(o.key))
                << t << "/" << r << " " << o.key.toStdString();
            EXPECT_EQ(find_option_row(tables(), t, o.key), r) << "stored once";
            ++count;
        }
        EXPECT_EQ(count, stored.at(t)) << "table " << t;
    }
}

// Lists every (row, column) where tables a and b differ over their first `span` rows. The pairs
// come in row order, then column order, which the exact vector comparison further down depends on.
std::vector<std::pair<int, int>> different_cells(int a, int b, int span) {
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < span; ++r)
        for (int c = 0; c < OptionRow::kColumnCount; ++c)
            if (*row(a, r).cell(c) != *row(b, r).cell(c)) out.push_back({r, c});
    return out;
}

TEST(OptionRelations, TableSevenIsTableSixWithOtherLowVoltageRows) {
    // Over all 68 rows, the only differences between tables 6 and 7 may fall on rows 30 through
    // 35.
    for (const auto& [r, c] : different_cells(6, 7, 68)) {
        EXPECT_TRUE(r >= 30 && r <= 35) << r << "/" << c;
    }
    // Same keys, controls and bit codes on the differing rows.
    for (int r = 30; r <= 35; ++r) {
        EXPECT_EQ(row(6, r).key, row(7, r).key);
        EXPECT_EQ(row(6, r).control + row(6, r).control_index,
                  row(7, r).control + row(7, r).control_index);
        EXPECT_EQ(row(6, r).bit_code, row(7, r).bit_code);
    }
}

TEST(OptionRelations, TableNineIsTableEightWithThirteenOtherCells) {
    const std::vector<std::pair<int, int>> expected = {
        {1, 17}, {2, 5},  {2, 17}, {4, 5},  {5, 5},   {6, 5},   {6, 17},
        {7, 17}, {8, 17}, {9, 17}, {44, 5}, {44, 17}, {45, 17},
    };
    // Column 5 is the initial value and column 17 the summary, so the two tables differ only in
    // those texts and on exactly these 13 cells.
    EXPECT_EQ(different_cells(8, 9, 68), expected);
}

TEST(OptionRelations, SeriesZeroRowsNameTheControlsOfTableTwo) {
    const char* english[] = {"Double speed:", "6T", "0", "12T", "1"};
    for (int r = 0; r < 5; ++r) {
        // Rows 0 to 4 of tables 0 and 2 must name the same key, control, index and property, so
        // the same controls serve both tables.
        EXPECT_EQ(row(0, r).key, row(2, r).key);
        EXPECT_EQ(row(0, r).control, row(2, r).control);
        EXPECT_EQ(row(0, r).control_index, row(2, r).control_index);
        EXPECT_EQ(row(0, r).property, row(2, r).property);
        // Table 2 gives these rows English captions and values, while table 0 below gives a
        // bilingual caption.
        EXPECT_EQ(row(2, r).initial_value, english[r]);
    }
    EXPECT_EQ(row(0, 0).initial_value, QString::fromUtf8("Double speed / 双倍速:"));
}

// Option bytes from the table's starting selection: each Value row that
// starts selected writes its bit value into its bit.
std::array<int, 17> encode_defaults(int table, int start) {
    // Holds 17 entries so that byte row 16, the highest one allowed, can be indexed. Every byte
    // starts at `start` and is changed only by selected rows.
    std::array<int, 17> bytes;
    bytes.fill(start);
    for (int r = 0; r < option_table_span(table); ++r) {
        const OptionRow& o = row(table, r);
        const auto code = parse_bit_code(o.bit_code);
        // Skips rows without a parsable code and rows that do not start selected. Only one row of
        // each pair therefore writes the bit.
        if (!code || o.initial_value != "1") continue;
        // A value-1 code sets its bit and a value-0 code clears it. In table 0, clearing bit 3 of
        // byte 1 from 0xFF gives 0xF7.
        if (code->value) {
            bytes[code->byte_row] |= 1 << code->bit;
        } else {
            bytes[code->byte_row] &= ~(1 << code->bit);
        }
    }
    return bytes;
}

TEST(OptionRelations, StartingSelectionsGiveTheStatedOptionBytes) {
    const struct {
        int table;
        int start;
        std::map<int, int> bytes;  // the others keep the start value
    } cases[] = {
        {0, 0xFF, {{1, 0xF7}}},
        {2, 0x00, {{1, 0xFD}}},
        {6, 0xFF, {{0, 0xFF}, {1, 0x7F}, {2, 0xF7}, {8, 0xFF}}},
        {7, 0xFF, {{0, 0xBF}, {1, 0x7F}, {2, 0xF7}, {8, 0xFF}}},
        {8, 0xFF, {{0, 0xBF}, {1, 0x7D}, {2, 0xF7}, {8, 0xFF}}},
        {9, 0xFF, {{0, 0xBF}, {1, 0x7F}, {2, 0xF7}, {8, 0xFF}}},
        {10, 0xFF, {{0, 0xEF}, {1, 0xFF}, {2, 0xF7}, {8, 0xFF}}},
    };
    for (const auto& c : cases) {
        const auto bytes = encode_defaults(c.table, c.start);
        for (int b = 0; b < 17; ++b) {
            // Any byte not listed for a case must still hold the start value after encoding.
            const int expected = c.bytes.count(b) ? c.bytes.at(b) : c.start;
            EXPECT_EQ(bytes[b], expected) << "table " << c.table << " byte " << b;
        }
    }
}

// Option byte 1 of a series-2 chip: 0xFD holds the starting choices, 0x00 the
// others, reported in row order.
TEST(OptionRelations, TableTwoDecodesByteOneInRowOrder) {
    // Keeps the table 2 keys, from rows 0 to 49, whose byte-1 bit equals their code's value, in
    // row order. Each pair therefore gives one key for any byte value.
    auto chosen = [](int byte1) {
        QStringList out;
        for (int r = 0; r < 50; ++r) {
            const auto code = parse_bit_code(row(2, r).bit_code);
            if (code && code->byte_row == 1 && ((byte1 >> code->bit) & 1) == code->value)
                out << row(2, r).key;
        }
        return out;
    };
    EXPECT_EQ(chosen(0xFD), QStringList({"Double_speed_NO", "Half_Gain_NO", "Disregard_P10_P11",
                                         "AUX_RAM_Enable_YES", "Clear_EEPROM_Spite",
                                         "Reset_Close_WDT_YES", "P4_5_As_ALE_YES"}));
    QStringList summaries;
    // The summaries are looked up by key, through the first row holding it, in the order chosen()
    // returned.
    for (const QString& key : chosen(0x00))
        summaries << row(2, find_option_row(tables(), 2, key)).summary;
    EXPECT_EQ(summaries, QStringList({"Double speed:                     YES, 6T",
                                      "Oscillator Gain:                  1/2 gain",
                                      "P1.0/P1.1 need = 0/0 when Programming", "Disable AUX-RAM.",
                                      "Next ISP Programming Code,erase EEPROM data to FF",
                                      "After start WDT: Close with Power Down", "ALE pin P4.5"}));
}

// Enabling walks a table in row order and the last row naming a control wins.
// What that gives per UI state is part of the tables' design: labels stay
// enabled, buttons and combos are disabled while busy or locked, and a few
// buttons are never enabled.
TEST(OptionRelations, LastRowPerControlGivesTheEnabledStates) {
    // Lists, per table, the control and index pairs whose last row leaves them disabled even in
    // the idle state.
    const std::map<int, std::set<QString>> never_enabled = {
        {0, {}},
        {2, {"Option2(0)", "Option2(1)", "Option8(0)", "Option8(1)", "Option9(0)", "Option9(1)"}},
        {4, {"Option3(0)", "Option3(1)", "Option9(0)", "Option9(1)", "Option10(0)", "Option10(1)"}},
        {5, {"Option9(0)", "Option9(1)", "Option10(0)", "Option10(1)"}},
        {6, {"Option9(0)", "Option9(1)", "Option10(0)", "Option10(1)"}},
        {7, {"Option9(0)", "Option9(1)", "Option10(0)", "Option10(1)"}},
        {8,
         {"Option6(0)", "Option6(1)", "Option7(0)", "Option7(1)", "Option9(0)", "Option9(1)",
          "Option10(0)", "Option10(1)"}},
        {9,
         {"Option6(0)", "Option6(1)", "Option7(0)", "Option7(1)", "Option9(0)", "Option9(1)",
          "Option10(0)", "Option10(1)"}},
        {10,
         {"Option0(0)", "Option0(1)", "Option3(0)", "Option3(1)", "Option10(0)", "Option10(1)",
          "Option11(0)", "Option11(1)"}},
    };
    for (const auto& [t, never] : never_enabled) {
        // The map is keyed "control(index)". Assigning in row order leaves the last row for each
        // control, mirroring the enabling walk.
        std::map<QString, const OptionRow*> last;
        for (int r = 0; r < option_table_span(t); ++r) {
            const OptionRow& o = row(t, r);
            // Rows without a control are skipped, so they neither add an entry nor overwrite the
            // last row of another control.
            if (!o.control.isEmpty()) last[o.control + "(" + o.control_index + ")"] = &o;
        }
        for (const auto& [control, o] : last) {
            SCOPED_TRACE(std::to_string(t) + " " + control.toStdString());
            // Labels must stay enabled in all three states. Every other control must be disabled
            // while busy and locked.
            const bool label = control.startsWith("LabOption");
            EXPECT_EQ(o->enabled_busy, label ? "1" : "0");
            EXPECT_EQ(o->enabled_locked, label ? "1" : "0");
            // Idle enabling is "1" for labels and for every control missing from that table's
            // list.
            EXPECT_EQ(o->enabled_idle, label || never.count(control) == 0 ? "1" : "0");
        }
    }
}

TEST(OptionRelations, PlaceholderRowsCarryNothing) {
    // Gives the number of placeholder rows, keyed "Clew", that each table must contain.
    const std::map<int, int> clew_rows = {{2, 15}, {4, 10}, {5, 5},  {6, 5},
                                          {7, 5},  {8, 15}, {9, 15}, {10, 7}};
    for (const auto& [t, expected] : clew_rows) {
        int count = 0;
        for (int r = 0; r < option_table_span(t); ++r) {
            const OptionRow& o = row(t, r);
            if (o.key != "Clew") continue;
            ++count;
            EXPECT_EQ(o.bit_code, "") << t << "/" << r;
            // Placeholder rows on buttons must be hidden and disabled in every state, with no
            // initial value, and their Caption row sits at top "0". Label placeholders are exempt.
            if (o.control != "LabOption") {
                EXPECT_EQ(o.visible + o.enabled_idle + o.enabled_busy + o.enabled_locked, "0000")
                    << t << "/" << r;
                EXPECT_EQ(o.initial_value, "") << t << "/" << r;
                if (o.property == "Caption") {
                    EXPECT_EQ(o.top, "0") << t << "/" << r;
                }
            }
        }
        EXPECT_EQ(count, expected) << "table " << t;
    }
}

}  // namespace
}  // namespace vrq
