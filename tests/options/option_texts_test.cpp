// The model-dependent texts of the panel on their own: the fixed-option
// lines and the threshold rows of the option tables.
#include <gtest/gtest.h>

#include "all_option_tables.h"
#include "options/fixed_options.h"
#include "options/option_tables.h"
#include "options/option_thresholds.h"

namespace vrq {
namespace {

// The line count depends on the series: 5 lines for series 5, 7 for series 6, and 8 for series 7,
// 8, 9, 10 and 17. The threshold in the voltage line depends on a letter of the model.
TEST(FixedOptionLines, ListsPerSeriesAndVoltageClass) {
    const struct {
        int series;
        const char* model;
        int count;
        int line;
        const char* text;
    } cases[] = {
        {5, "VRQ49M8307KT", 5, 3, "Low Voltage Reset, when MCU-VCC < 3.7V"},
        {5, "VRQ49N8307KT", 5, 3, "Low Voltage Reset, when MCU-VCC < 2.4V"},  // 5 tests "M"
        {5, "VRQ49M8307KT", 5, 2, "Next ISP Programming Code,don't clear EEPROM data"},
        {6, "VRQ49M8978KT", 7, 5, "P1.2/RESET2 is used as P1.2/LVD"},
        {6, "VRQ49M8978KT", 7, 2, "Oscillator gain:                 High gain"},
        {7, "YXO49M8K39D9", 8, 6, "P4.6/RESET2 is used as P4.6/LVD"},
        {7, "YXO49M8K39D9", 8, 5, "Next ISP Programming Code,don't erase EEPROM data"},
        {8, "YXO47N42L", 8, 6, "Low Voltage Reset, when MCU-VCC < 3.8V"},
        {8, "YXO47R42L", 8, 6, "Low Voltage Reset, when MCU-VCC < 2.4V"},
        {8, "YXO47N42L", 8, 7, "Next Cold Start WatchDog did not start."},
        {17, "YXO48N42KT", 8, 6, "Low Voltage Reset, when MCU-VCC < 4.3V"},
        {17, "YXO48R42KT", 8, 6, "Low Voltage Reset, when MCU-VCC < 2.5V"},
        {17, "N", 8, 6, "Low Voltage Reset, when MCU-VCC < 2.5V"},  // too short for a 6th
        {9, "VRQ44N78", 8, 1, "RESET/P3.6 is used as RESET"},
        {9, "VRQ44N78", 8, 6, "Wait n clocks after MCU is waked up:32768"},
        {9, "VRQ44N78", 8, 7, "Low Voltage Reset, when MCU-VCC < 4.1V"},
        {10, "YXO44R39", 8, 1, "RESET/P4.7 is used as RESET"},
        {10, "YXO44R39", 8, 7, "Low Voltage Reset, when MCU-VCC < 2.4V"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        const QStringList lines = fixed_option_lines(k.series, k.model);
        ASSERT_EQ(lines.size(), k.count);
        // The expected texts go through fromUtf8 so that they compare as QString.
        EXPECT_EQ(lines.at(k.line), QString::fromUtf8(k.text));
        EXPECT_EQ(lines.at(0), "Next Power-Up-Reset, use External Crystal/Clock");
    }
    // Every other series gets an empty list, whatever the model.
    for (int series : {0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 18, 19, 20}) {
        EXPECT_TRUE(fixed_option_lines(series, "VRQ48N474").isEmpty()) << series;
    }
    EXPECT_FALSE(
        fixed_option_lines(9, "VRQ44N78").contains("Next Cold Start WatchDog did not start."));
}

TEST(FixedOptionLines, TopsPerSeries) {
    // Each series has its own top; series 5 and 10 both give 1700 with different second arguments.
    EXPECT_EQ(fixed_option_line_top(5, 4), 1700);
    EXPECT_EQ(fixed_option_line_top(6, 6), 1800);
    EXPECT_EQ(fixed_option_line_top(17, 7), 1790);
    EXPECT_EQ(fixed_option_line_top(10, 7), 1700);
}

// The four threshold rows are rewritten as a whole, so no text of the model
// before survives.
TEST(ThresholdTexts, RewriteCaptionsAndSummariesOfTheFourRows) {
    const struct {
        int series;
        const char* model;
        int table;
        const char* higher;
        const char* lower;
    } cases[] = {
        {3, "VRQ49M4789KT", 4, "3.7V", "3.3V"},   {4, "VRQ49RJ8274KT", 4, "2.4V", "2.0V"},
        {4, "49M82ll Series", 4, "3.7V", "3.3V"}, {4, " 49RJ82ll Series ", 4, "2.4V", "2.0V"},
        {8, "VRQ47N79LJ", 7, "3.8V", "3.3V"},     {17, "VRQ48R79KT", 7, "2.5V", "2.2V"},
        {17, "VRQ48N72KT", 7, "4.3V", "3.8V"},    {9, "VRQ44N74", 8, "4.1V", "3.5V"},
        {9, "VRQ44R74", 8, "2.4V", "2.1V"},       {10, "VRQ44N71LJ", 9, "4.1V", "3.7V"},
        {10, "VRQ4", 9, "2.4V", "2.1V"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        // Each case starts from a fresh state, so the rows hold only the built texts before the
        // write.
        OptionsState s = all_option_tables();
        write_threshold_texts(s, k.series, k.model);
        // The threshold table depends on the series: 4 for series 3 and 4, 7 for 8 and 17, 8 for
        // 9, and 9 for 10. The assert guards the lookups of rows r to r+3.
        const int r = find_option_row(s, k.table, "LowU_Reset_YES_Clew");
        ASSERT_GE(r, 0);
        const QString higher = QString("Low Voltage Reset, when MCU-VCC < ") + k.higher;
        const QString lower = QString("Low Voltage Reset, when MCU-VCC < ") + k.lower;
        EXPECT_EQ(option_row(s, k.table, r)->initial_value, QString("< ") + k.higher);
        EXPECT_EQ(option_row(s, k.table, r)->summary, higher);
        EXPECT_EQ(option_row(s, k.table, r + 1)->summary, higher);
        // Rows r and r+2 get "< voltage" captions in initial_value, while the value rows r+1 and
        // r+3 only get their summary rewritten.
        EXPECT_EQ(option_row(s, k.table, r + 1)->initial_value, "1") << "value rows keep theirs";
        EXPECT_EQ(option_row(s, k.table, r + 2)->initial_value, QString("< ") + k.lower);
        EXPECT_EQ(option_row(s, k.table, r + 2)->summary, lower);
        EXPECT_EQ(option_row(s, k.table, r + 3)->summary, lower);
    }
}

TEST(ThresholdTexts, SecondResetPinOfSeriesSixAndSeven) {
    OptionsState s = all_option_tables();
    // Series 6 writes into table 5 at the Low_Voltage_Reset_Clew key, giving the pin caption and
    // the pin-voltage texts.
    write_threshold_texts(s, 6, "VRQ49RJ8974KT");
    const int r = find_option_row(s, 5, "Low_Voltage_Reset_Clew");
    EXPECT_EQ(option_row(s, 5, r)->initial_value, "P1.2/RESET2:");
    EXPECT_EQ(option_row(s, 5, r + 1)->initial_value, "<1.31V Voltage Reset");
    EXPECT_EQ(option_row(s, 5, r + 1)->summary, "P1.2/RESET2 pin voltage <1.31V Reset");
    EXPECT_EQ(option_row(s, 5, r + 2)->summary, "P1.2/RESET2 pin voltage <1.31V Reset");

    // Series 7 writes into table 6, so the earlier writes to table 5 play no part in these checks.
    write_threshold_texts(s, 7, "VRQ49M8K71D9");
    const int r7 = find_option_row(s, 6, "Low_Voltage_Reset_Clew");
    EXPECT_EQ(option_row(s, 6, r7)->initial_value, "P4.6/RESET2:");
    EXPECT_EQ(option_row(s, 6, r7 + 1)->summary, "P4.6/RESET2 pin voltage <1.33V Reset");
}

// Series without threshold rows, a table without the key, and a key at the
// very end of a table change nothing they should not.
TEST(ThresholdTexts, NothingOutsideTheThresholdRows) {
    const OptionsState original = all_option_tables();
    for (int series : {0, 1, 2, 11, 12, 13, 14, 15, 16, 18, 19, 20}) {
        OptionsState s = all_option_tables();
        write_threshold_texts(s, series, "VRQ48N474");
        // The whole table vector is compared, so a write to any cell of any table fails the check.
        EXPECT_EQ(s.option_table, original.option_table) << series;
    }

    OptionsState missing = all_option_tables();
    const int r = find_option_row(missing, 8, "LowU_Reset_YES_Clew");
    // With the key renamed, series 9 finds no row to write, and every cell must stay as it was.
    option_row(missing, 8, r)->key = "renamed";
    const OptionsState before = missing;
    write_threshold_texts(missing, 9, "VRQ44R74");
    EXPECT_EQ(missing.option_table, before.option_table);

    OptionsState end = all_option_tables();
    option_row(end, 9, 66)->key = "LowU_Reset_YES_Clew";
    option_row(end, 9, find_option_row(end, 9, "LowU_Reset_YES_Clew"))->key = "moved";
    write_threshold_texts(end, 10, "VRQ44R71LJ");
    // Rows 66 and 67 are rewritten even though r+2 and r+3 would fall past the 68 rows. Row 0
    // keeps its built summary, so the write does not wrap to the start of the table.
    EXPECT_EQ(option_row(end, 9, 66)->initial_value, "< 2.4V");
    EXPECT_EQ(option_row(end, 9, 67)->summary, "Low Voltage Reset, when MCU-VCC < 2.4V");
    EXPECT_EQ(option_row(end, 9, 0)->summary, original.option_table[9][0].summary);
}

}  // namespace
}  // namespace vrq
