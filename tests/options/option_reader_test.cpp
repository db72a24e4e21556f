// Reading the panel into the option table, writing stored values back into
// the controls (as a project file does), and the general controls by key.
#include <map>

#include "options/option_panel.h"
#include "options/option_reader.h"
#include "panel_fixture.h"
#include "shell/ui_state.h"

namespace vrq {
namespace {

// What a project file keeps of the panel: every row that the reader fills.
std::map<QString, QString> saved_values(Form& f) {
    read_option_controls(f);
    std::map<QString, QString> out;
    const int table = option_table_for_series(f.chipdb.selected_model.series);
    for (int r = 0; r < option_table_span(table); ++r) {
        const OptionRow& row = *option_row(f.options, table, r);
        if (!row.current_value.isEmpty()) out[row.key] = row.current_value;
    }
    return out;
}

// The values of a project go back into the panel as the project load writes
// them: after the model's own layout, key by key in table order.
void load_values(Form& f, const std::map<QString, QString>& values) {
    layout_option_panel(f);
    const int table = option_table_for_series(f.chipdb.selected_model.series);
    for (int r = 0; r < option_table_span(table); ++r) {
        const OptionRow& row = *option_row(f.options, table, r);
        const auto it = values.find(row.key);
        if (it != values.end()) restore_option_value(f, it->first, it->second);
    }
}

// The three list-index keys come back as list positions, and with them every
// other choice of the panel.
TEST_F(PanelTest, ListIndexKeysSurviveASaveAndLoadOfTheControlsValues) {
    const struct {
        const char* model;
        const char* list_key;  // the second list-index key of the table
        const char* box;
        int box_index;
        int chosen;
    } cases[] = {
        {"VRQ44N74", "RC30K_Divder", "comWDT_Prescalar", 1, 1},
        {"VRQ44R71LJ", "RC30K_Divder", "comWDT_Prescalar", 1, 2},
        {"VRQ48N474", "Low_Voltage_detector", "com_RC_frequency", 4, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        apply(k.model);
        c("comWDT_Prescalar", 0).set_list_index(2);  // "8"
        c(k.box, k.box_index).set_list_index(k.chosen);
        click(c("Option5", 0));
        const std::map<QString, QString> saved = saved_values(f());
        ASSERT_EQ(saved.at("WDT_Prescalar"), "2");
        ASSERT_EQ(saved.at(k.list_key), QString::number(k.chosen));

        load_values(f(), {});
        ASSERT_NE(saved_values(f()), saved) << "the layout put the defaults back";
        load_values(f(), saved);
        EXPECT_EQ(c("comWDT_Prescalar", 0).text(), "8");
        EXPECT_EQ(c(k.box, k.box_index).list_index(), k.chosen);
        EXPECT_EQ(saved_values(f()), saved);
    }
}

// A stored list position is taken only when the list has that entry; anything
// else leaves the combo as it was (no empty or wrong selection).
TEST_F(PanelTest, StoredListPositionsOutsideTheListAreRefused) {
    apply("VRQ48N474");
    const struct {
        const char* key;
        const char* value;
        bool taken;
        int index_after;
    } cases[] = {
        {"WDT_Prescalar", "7", true, 7},          {"WDT_Prescalar", "8", false, 7},
        {"WDT_Prescalar", "-1", false, 7},        {"WDT_Prescalar", "abc", false, 7},
        {"WDT_Prescalar", "", false, 7},          {"WDT_Prescalar", "2.6", true, 3},
        {"WDT_Prescalar", " 0 ", true, 0},        {"WDT_Prescalar", "1e9", false, 0},
        {"Low_Voltage_detector", "5", true, 5},   {"Low_Voltage_detector", "6", false, 5},
        {"Low_Voltage_detector", "-2", false, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.key) + "=" + k.value);
        EXPECT_EQ(restore_option_value(f(), k.key, k.value), k.taken);
        read_option_controls(f());
        EXPECT_EQ(current(k.key), QString::number(k.index_after));
    }

    apply("VRQ44N74");
    EXPECT_FALSE(restore_option_value(f(), "RC30K_Divder", "4"));
    EXPECT_EQ(c("comWDT_Prescalar", 1).text(), "32768");
    EXPECT_TRUE(restore_option_value(f(), "RC30K_Divder", "0"));
    EXPECT_EQ(c("comWDT_Prescalar", 1).text(), "4096");
    EXPECT_FALSE(restore_option_value(f(), "Low_Voltage_detector", "0")) << "not a key of table 8";
}

TEST_F(PanelTest, StoredButtonValuesSelectAndClear) {
    apply("VRQ49M8974KT");
    const struct {
        const char* value;
        bool selected;
    } cases[] = {{"True", true}, {"False", false}, {"1", true},
                 {"0", false},   {"-1", true},     {"x", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        restore_option_value(f(), "Half_Gain_YES", k.value);
        EXPECT_EQ(c("Option2", 1).value() != 0, k.selected);
    }
}

// The values a read leaves are transient: the next UI-state change clears them.
TEST_F(PanelTest, AUIStateChangeEmptiesWhatWasRead) {
    apply("VRQ44N74");
    read_option_controls(f());
    ASSERT_EQ(current("Interior_Oscillate"), "True");
    ASSERT_EQ(current("WDT_Prescalar"), "7");
    set_ui_state(f(), 0);
    for (int r = 0; r < kOptionRowsPerTable; ++r) {
        EXPECT_TRUE(option_row(f().options, 8, r)->current_value.isEmpty()) << r;
    }
}

// A row naming a control the window lacks is skipped; the rest is read and
// laid out as before.
TEST_F(PanelTest, ARowWithoutItsControlIsSkipped) {
    apply("VRQ44N74");
    const int r = find_option_row(f().options, 8, "Half_Gain_NO");
    option_row(f().options, 8, r)->control = "NoSuchControl";
    option_row(f().options, 8, find_option_row(f().options, 8, "WDT_Prescalar"))->control_index =
        "x";
    layout_option_panel(f());
    read_option_controls(f());
    EXPECT_TRUE(current("Half_Gain_NO").isEmpty());
    EXPECT_TRUE(current("WDT_Prescalar").isEmpty());
    EXPECT_EQ(current("Half_Gain_YES"), "False");
    EXPECT_EQ(current("RC30K_Divder"), "3");
    EXPECT_FALSE(restore_option_value(f(), "Half_Gain_NO", "True"));
}

TEST_F(PanelTest, GeneralControlsByTheirProjectKeys) {
    c("optAuto_Increase", 1).set_value(-1);
    c("texAuto_Increase", 0).set_text("1FF0");
    EXPECT_EQ(get_common_control_value(f(), "MCU_Type"), f().chipdb.selected_model.MCU_type);
    EXPECT_EQ(get_common_control_value(f(), "Auto_Increase_HEX"), "False");
    EXPECT_EQ(get_common_control_value(f(), "Auto_Increase_BCD"), "True");
    EXPECT_EQ(get_common_control_value(f(), "Auto_Increase_Enable"), "0");
    EXPECT_EQ(get_common_control_value(f(), "Auto_Increase_Address"), "1FF0");
    EXPECT_EQ(get_common_control_value(f(), "File_Name"), c("Frame7").caption());
    EXPECT_EQ(get_common_control_value(f(), "auto_increase_hex"), "") << "keys are exact";
    EXPECT_EQ(get_common_control_value(f(), "No_Such_Key"), "");

    // Table 20 rows go back the same way, by row.
    const int row = find_option_row(f().options, kGeneralControlsTable, "Auto_Increase_ASCII");
    EXPECT_TRUE(restore_row_value(f(), kGeneralControlsTable, row, "True"));
    EXPECT_EQ(get_common_control_value(f(), "Auto_Increase_BCD"), "False");
    EXPECT_FALSE(restore_row_value(f(), kGeneralControlsTable, 68, "True"));
    EXPECT_FALSE(restore_row_value(f(), 21, 0, "True"));
}

}  // namespace
}  // namespace vrq
