// Option states by key: bit tests of the chip's bytes and of the bytes to
// program, and the option table's current text of a key.
#include <gtest/gtest.h>

#include <set>

#include "all_option_tables.h"
#include "options/option_codec.h"
#include "options/option_states.h"
#include "options/option_tables.h"

namespace vrq {
namespace {

// Writes the current value of the first row holding the key. A missing key fails the ASSERT, which
// returns from this helper only, so the calling test keeps running.
void set_value(OptionsState& s, int table, const char* key, const char* value) {
    const int r = find_option_row(s, table, key);
    ASSERT_GE(r, 0) << key;
    option_row(s, table, r)->current_value = value;
}

// There are 35 state keys: the 36 project keys without Low_Voltage_detector. Index lookup is case
// sensitive.
TEST(OptionStateKeys, ThirtyFiveFixedKeysInProjectOrderWithoutTheLowVoltageDetector) {
    const auto& keys = option_state_keys();
    EXPECT_EQ(keys[0], "Double_speed_YES");
    EXPECT_EQ(keys[19], "Power_On_Run_WDT_YES");
    EXPECT_EQ(keys[27], "WDT_Prescalar");
    EXPECT_EQ(keys[28], "EN810_200mS_YES");
    EXPECT_EQ(keys[33], "P4_5_As_ALE_YES");
    EXPECT_EQ(keys[34], "RC30K_Divder");
    std::set<QString> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), keys.size());
    EXPECT_EQ(distinct.count("Low_Voltage_detector"), 0u);
    // Every key's index must give back its own position, which holds only because the keys are
    // distinct.
    for (int k = 0; k < kOptionStateCount; ++k) EXPECT_EQ(option_state_index(keys[k]), k);
    EXPECT_EQ(option_state_index("Low_Voltage_detector"), -1);
    EXPECT_EQ(option_state_index("double_speed_yes"), -1);
}

TEST(OptionStates, EveryKeyOfEveryTableIsFoundWhereItsSeriesHasIt) {
    // Each state key with a bit code in a series' table gives "1" or "0";
    // a key the table lacks gives empty, in both tables.
    const OptionsState s = all_option_tables();
    // Covers series 0 through 20. A series with no table finds no row, so both of its states must
    // be empty.
    for (int series = 0; series <= 20; ++series) {
        const int table = option_table_for_series(series);
        for (const QString& key : option_state_keys()) {
            const int r = table == kNoOptionTable
                              ? -1
                              : find_option_row(s, table, key, 0, option_table_span(table) - 1);
            // A row counts only when its bit code parses. Combo rows found by key still count as
            // having no bit.
            const bool has_bit = r >= 0 && parse_bit_code(option_row(s, table, r)->bit_code);
            const QString chip = get_chip_option_state(s, series, key);
            const QString fresh = get_new_option_state(s, series, key);
            EXPECT_EQ(chip.isEmpty(), !has_bit) << series << " " << key.toStdString();
            EXPECT_EQ(fresh.isEmpty(), !has_bit) << series << " " << key.toStdString();
        }
    }
}

TEST(OptionStates, PolarityZeroHoldsWhenTheBitIsClear) {
    OptionsState s = all_option_tables();
    s.chip_option_bytes.fill(255);
    // 0xF7 clears only bit 3 of byte 1. Double_speed_NO ("0130") has value 0, so it reads "1", and
    // Double_speed_YES ("0131") reads "0". With 0x08 the results swap.
    s.chip_option_bytes[1] = 0xF7;                                    // bit 3 clear
    EXPECT_EQ(get_chip_option_state(s, 0, "Double_speed_NO"), "1");   // "0130"
    EXPECT_EQ(get_chip_option_state(s, 0, "Double_speed_YES"), "0");  // "0131"
    s.chip_option_bytes[1] = 0x08;
    EXPECT_EQ(get_chip_option_state(s, 0, "Double_speed_NO"), "0");
    EXPECT_EQ(get_chip_option_state(s, 0, "Double_speed_YES"), "1");
    // The new state reads the byte to program from option_byte_table instead of the chip's bytes,
    // with the same polarity rule.
    s.option_byte_table[1].value = 0xF7;
    EXPECT_EQ(get_new_option_state(s, 0, "Double_speed_NO"), "1");
    EXPECT_EQ(get_new_option_state(s, 0, "Double_speed_YES"), "0");
}

TEST(OptionStates, DoubleSpeedExistsOnlyForTheSeriesOfTablesZeroAndTwo) {
    OptionsState s = all_option_tables();
    for (int series = 0; series <= 20; ++series) {
        decode_option_states(s, series);
        evaluate_new_option_states(s, series);
        // Entry 0 is Double_speed_YES. Only series 0, 2 and 11 to 13 yield it, in both arrays.
        const bool has = series == 0 || series == 2 || (series >= 11 && series <= 13);
        EXPECT_EQ(s.chip_option_states[0].isEmpty(), !has) << series;
        EXPECT_EQ(s.new_option_states[0].isEmpty(), !has) << series;
    }
}

TEST(OptionStates, ComboKeysHaveNoBitStateButTheirValue) {
    OptionsState s = all_option_tables();
    // The values are written into table 8 and read through series 9. The surrounding blanks of " 7
    // " are gone from the value read back.
    set_value(s, 8, "WDT_Prescalar", " 7 ");
    set_value(s, 8, "RC30K_Divder", "3");
    EXPECT_EQ(get_chip_option_state(s, 9, "WDT_Prescalar"), "");
    EXPECT_EQ(get_new_option_state(s, 9, "WDT_Prescalar"), "");
    EXPECT_EQ(get_option_value(s, 9, "WDT_Prescalar"), "7");
    evaluate_new_option_states(s, 9);
    // Entry 27 is WDT_Prescalar, which stays empty. Entry 34 is RC30K_Divder, whose new state is
    // the combo's current text.
    EXPECT_EQ(s.new_option_states[27], "");
    EXPECT_EQ(s.new_option_states[34], "3");
    decode_option_states(s, 9);
    EXPECT_EQ(s.chip_option_states[34], "");
}

TEST(OptionStates, EntriesFromTwentyEightOnAreThePanelsTextsNotTheChipsBits) {
    OptionsState s = all_option_tables();
    // Written into table 6 and decoded for series 7. With all chip bytes zero, entries 28, 29 and
    // 31 still show these current texts.
    set_value(s, 6, "EN810_200mS_YES", "True");
    set_value(s, 6, "EN810_200mS_NO", "False");
    set_value(s, 6, "P4_7_As_RESET_YES", "True");
    s.chip_option_bytes.fill(0);
    decode_option_states(s, 7);
    EXPECT_EQ(s.chip_option_states[28], "True");
    EXPECT_EQ(s.chip_option_states[29], "False");
    EXPECT_EQ(s.chip_option_states[30], "");
    EXPECT_EQ(s.chip_option_states[31], "True");
    EXPECT_EQ(s.chip_option_states[32], "");  // table 6 has no ALE row
    // Every evaluation rewrites all 35 entries.
    s.chip_option_states.fill("stale");
    // Series 14 leaves every entry empty, so nothing from the earlier "stale" fill survives.
    decode_option_states(s, 14);
    for (const QString& state : s.chip_option_states) EXPECT_EQ(state, "");
}

TEST(OptionStates, SeriesOneHasNoStatesAndNoValues) {
    OptionsState s = all_option_tables();
    // A value in table 0 and a set byte to program still give series 1 no states and no values.
    set_value(s, 0, "Double_speed_YES", "True");
    s.option_byte_table[1].value = 0xFF;
    decode_option_states(s, 1);
    evaluate_new_option_states(s, 1);
    for (int k = 0; k < kOptionStateCount; ++k) {
        EXPECT_EQ(s.chip_option_states[k], "");
        EXPECT_EQ(s.new_option_states[k], "");
        EXPECT_EQ(get_option_value(s, 1, option_state_keys()[k]), "");
    }
}

TEST(OptionStates, SeriesFifteenAndSixteenShareTableTenAllTheWay) {
    OptionsState s = all_option_tables();
    // Values set in table 10 are read back unchanged through both series.
    set_value(s, 10, "Idle_Run_WDT_YES", "True");
    set_value(s, 10, "WDT_Prescalar", "7");
    for (int series : {15, 16}) {
        EXPECT_EQ(get_option_value(s, series, "Idle_Run_WDT_YES"), "True");
        EXPECT_EQ(get_option_value(s, series, "WDT_Prescalar"), "7");
    }
}

TEST(OptionStates, TheAleRowAtTheEndOfTableTwoIsFound) {
    // Table 2's last row (49) is a real option row; a lookup that stopped at
    // row 48 would lose the choice in project files and states.
    OptionsState s = all_option_tables();
    set_value(s, 2, "P4_5_As_ALE_YES", "True");
    EXPECT_EQ(get_option_value(s, 12, "P4_5_As_ALE_YES"), "True");
    // 0x20 sets only bit 5 of byte 1, which P4_5_As_ALE_YES reads as "1"; its partner "0150" has
    // value 0.
    s.chip_option_bytes[1] = 0x20;
    EXPECT_EQ(get_chip_option_state(s, 2, "P4_5_As_ALE_YES"), "1");
}

TEST(OptionStates, ClearUnusedAreaReadsTheSameInBothTablesAfterTheHandshakeCopy) {
    OptionsState s = all_option_tables();
    for (const char* yes : {"Clear_Unused_AP_YES", "Clear_Unused_AP_NO"}) {
        // Clears the current value of every bit row, so only the one choice set next is selected
        // when encoding.
        for (int r = 0; r < option_table_span(4); ++r) {
            OptionRow* row = option_row(s, 4, r);
            if (parse_bit_code(row->bit_code)) row->current_value = "False";
        }
        set_value(s, 4, yes, "True");
        OptionPanelReadings panel;
        panel.wdt_prescaler_text = "256";
        encode_options(s, 4, 1, panel);
        // The chip's bytes are all zeroed except byte 16, which receives the encoded byte to
        // program. Entries 15 and 16, Clear_Unused_AP_YES and _NO, must then decode the same from
        // both sources.
        s.chip_option_bytes.fill(0);
        s.chip_option_bytes[16] = s.option_byte_table[16].value;
        decode_option_states(s, 4);
        for (int k : {15, 16}) {
            EXPECT_EQ(s.chip_option_states[k], s.new_option_states[k]) << yes << " " << k;
        }
        // The selected choice must read "1" in the new states for each of the two runs.
        EXPECT_EQ(s.new_option_states[option_state_index(yes)], "1");
    }
}

}  // namespace
}  // namespace vrq
