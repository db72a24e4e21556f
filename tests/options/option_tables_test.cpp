// Building the option tables, clearing current values, the series-to-table
// map and the lookups by key.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <utility>

#include "all_option_tables.h"
#include "options/option_tables.h"

namespace vrq {
namespace {

bool row_empty(const OptionRow& row) {
    return row == OptionRow{};
}

// The first cell in which two sets of tables differ, or "" when none does.
std::string first_difference(const OptionsState& a, const OptionsState& b) {
    // The loops visit tables, then rows, then columns, and return at the first mismatch, so a
    // failing EXPECT_EQ against "" prints a single cell instead of the whole state.
    for (int t = 0; t < kOptionTableCount; ++t)
        for (int r = 0; r < kOptionRowsPerTable; ++r)
            for (int c = 0; c < OptionRow::kColumnCount; ++c) {
                // The loop bounds keep t and r within the ranges option_row accepts, so the
                // returned pointer is dereferenced without a null check.
                const QString& x = *option_row(a, t, r)->cell(c);
                const QString& y = *option_row(b, t, r)->cell(c);
                if (x != y) {
                    // The two-argument arg(x, y) fills %4 and %5 in one call. A mismatch reads,
                    // for example, table 4 row 26 column 5: "a" / "b".
                    return QString("table %1 row %2 column %3: \"%4\" / \"%5\"")
                        .arg(t)
                        .arg(r)
                        .arg(c)
                        .arg(x, y)
                        .toStdString();
                }
            }
    return "";
}

// Fills every cell of every table with a text naming its place, so that a
// later write is visible wherever it lands.
void fill_with_marks(OptionsState& s) {
    // Each cell gets a unique, non-empty text such as "mark 4/26/5". Later checks can then tell a
    // rewrite by a missing "mark " prefix and a clearing by an empty cell.
    for (int t = 0; t < kOptionTableCount; ++t)
        for (int r = 0; r < kOptionRowsPerTable; ++r)
            for (int c = 0; c < OptionRow::kColumnCount; ++c)
                *option_row(s, t, r)->cell(c) = QString("mark %1/%2/%3").arg(t).arg(r).arg(c);
}

// The cell indexes follow the order of the list below, so column 5 is initial_value and column 6
// is current_value, which later tests use by number.
TEST(OptionRowCells, ColumnsMapToTheNamedFieldsInOrder) {
    OptionRow row;
    for (int c = 0; c < OptionRow::kColumnCount; ++c) *row.cell(c) = QString::number(c);
    const QString* expected[] = {&row.key,
                                 &row.control,
                                 &row.control_type,
                                 &row.control_index,
                                 &row.property,
                                 &row.initial_value,
                                 &row.current_value,
                                 &row.visible,
                                 &row.enabled_idle,
                                 &row.visible_busy,
                                 &row.enabled_busy,
                                 &row.visible_locked,
                                 &row.enabled_locked,
                                 &row.height,
                                 &row.width,
                                 &row.top,
                                 &row.left,
                                 &row.summary,
                                 &row.bit_code};
    for (int c = 0; c < OptionRow::kColumnCount; ++c) {
        EXPECT_EQ(*expected[c], QString::number(c)) << "column " << c;
        EXPECT_EQ(row.cell(c), expected[c]);
    }
    // Index -1 and index 19, one past the 19 listed fields, both give nullptr instead of a cell.
    EXPECT_EQ(row.cell(-1), nullptr);
    EXPECT_EQ(row.cell(19), nullptr);
    // std::as_const selects the const overload, so both overloads are held to the same bound.
    EXPECT_EQ(std::as_const(row).cell(19), nullptr);
}

TEST(OptionState, HoldsTwentyOneEmptyTablesOfSixtyEightRowsBeforeTheBuild) {
    OptionsState s;
    ASSERT_EQ(s.option_table.size(), 21u);
    for (const OptionTable& table : s.option_table) {
        ASSERT_EQ(table.size(), 68u);
        for (const OptionRow& row : table) EXPECT_TRUE(row_empty(row));
    }
    // Each index just outside its range, on either side, gives nullptr.
    EXPECT_EQ(option_row(s, -1, 0), nullptr);
    EXPECT_EQ(option_row(s, 21, 0), nullptr);
    EXPECT_EQ(option_row(s, 0, -1), nullptr);
    EXPECT_EQ(option_row(s, 0, 68), nullptr);
    // The last valid pair returns the address of the stored row itself, so writes through
    // option_row change the state.
    EXPECT_EQ(option_row(s, 20, 67), &s.option_table[20][67]);
}

// Several series share one table (3, 4 and 5 map to 4; 2, 11, 12 and 13 map to 2; 15 and 16 map to
// 10; 8 and 17 map to 7). Series -1, 14, 18 and above map to no table.
TEST(SeriesToTable, EverySeriesAndTheNumbersAround) {
    const struct {
        int series;
        int table;
    } cases[] = {
        {-1, kNoOptionTable},
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {4, 4},
        {5, 4},
        {6, 5},
        {7, 6},
        {8, 7},
        {9, 8},
        {10, 9},
        {11, 2},
        {12, 2},
        {13, 2},
        {14, kNoOptionTable},
        {15, 10},
        {16, 10},
        {17, 7},
        {18, kNoOptionTable},
        {19, kNoOptionTable},
        {20, kNoOptionTable},
        {21, kNoOptionTable},
        {32767, kNoOptionTable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(option_table_for_series(c.series), c.table) << "series " << c.series;
    }
    // No series reaches table 3, tables 11 to 19 or the general controls.
    for (int series = -1; series <= 21; ++series) {
        const int t = option_table_for_series(series);
        // kNoOptionTable is tested by name, so the check does not depend on its numeric value.
        EXPECT_TRUE(t == kNoOptionTable || (t <= 10 && t != 3)) << "series " << series;
    }
}

// Literal rows and walk span of every table: rows below the literal count hold
// a row, the rest of the span is written empty, rows past the span are never
// written.
struct TableShape {
    // The index of the table this shape describes.
    int table;
    // The count of leading rows expected to carry a non-empty key and control.
    int literal_rows;
    // The rows from 0 up to span are written by a build; the rows from literal_rows up to span are
    // written empty. Tables 4 and 5 have 51 literal rows and a span of 56.
    int span;
};
// The entries list all 21 tables in index order, so every loop over kShapes covers every table.
const TableShape kShapes[] = {
    {0, 5, 5},   {1, 0, 0},   {2, 50, 50}, {3, 0, 0},    {4, 51, 56}, {5, 51, 56}, {6, 56, 56},
    {7, 56, 56}, {8, 67, 67}, {9, 67, 67}, {10, 61, 61}, {11, 0, 0},  {12, 0, 0},  {13, 0, 0},
    {14, 0, 0},  {15, 0, 0},  {16, 0, 0},  {17, 0, 0},   {18, 0, 0},  {19, 0, 0},  {20, 21, 21},
};

TEST(BuildAllOptionTables, RowCountsAndSpansPerTable) {
    const OptionsState s = all_option_tables();
    for (const TableShape& shape : kShapes) {
        SCOPED_TRACE(shape.table);
        EXPECT_EQ(option_table_span(shape.table), shape.span);
        for (int r = 0; r < kOptionRowsPerTable; ++r) {
            const OptionRow& row = *option_row(s, shape.table, r);
            if (r < shape.literal_rows) {
                // Literal rows need both key and control; every other row, inside or past the
                // span, must equal a default row.
                EXPECT_FALSE(row.key.isEmpty()) << "row " << r;
                EXPECT_FALSE(row.control.isEmpty()) << "row " << r;
            } else {
                EXPECT_TRUE(row_empty(row)) << "row " << r;
            }
        }
    }
}

TEST(BuildAllOptionTables, WritesTheWholeSpanAndNothingBeyond) {
    OptionsState s;
    // Marking first makes an empty write visible: a build starting from a default state could not
    // show rows that it writes empty.
    fill_with_marks(s);
    build_all_option_tables(s);
    for (const TableShape& shape : kShapes) {
        SCOPED_TRACE(shape.table);
        for (int r = 0; r < kOptionRowsPerTable; ++r) {
            const OptionRow& row = *option_row(s, shape.table, r);
            for (int c = 0; c < OptionRow::kColumnCount; ++c) {
                // For table 4 with span 56, rows 0 to 55 lose their marks and rows 56 to 67 keep
                // texts such as "mark 4/60/0".
                const bool marked = row.cell(c)->startsWith("mark ");
                // Inside the span every cell is rewritten, also the empty rows
                // 51 to 55 of tables 4 and 5; outside it nothing is.
                EXPECT_EQ(marked, r >= shape.span) << "row " << r << " column " << c;
            }
        }
    }
}

// Column 5 is initial_value. Both states get the same summary and the same row-60 text, so the
// rebuild must restore rows 0 to 55 of column 5 and touch nothing else.
TEST(BuildOptionTable, WritesExactlyOneColumnOfTheSpan) {
    OptionsState s = all_option_tables();
    OptionsState before = s;
    // A text rewritten at run time in another column must survive.
    s.option_table[4][26].summary = "Low Voltage Reset, when MCU-VCC < 2.4V";
    for (int r = 0; r < 56; ++r) s.option_table[4][r].initial_value = "changed";
    s.option_table[4][60].initial_value = "outside the span";
    before.option_table[4][26].summary = "Low Voltage Reset, when MCU-VCC < 2.4V";
    before.option_table[4][60].initial_value = "outside the span";

    ASSERT_TRUE(build_option_table(s, 4, 5));
    EXPECT_EQ(first_difference(s, before), "");
    // Row 26 of table 4 gets its built threshold text back, and row 51 inside the span is
    // rewritten empty.
    EXPECT_EQ(s.option_table[4][26].initial_value, "< 3.7V");
    EXPECT_EQ(s.option_table[4][51].initial_value, "");
}

TEST(BuildOptionTable, RefusesColumnsAndTablesOutOfRange) {
    OptionsState s;
    fill_with_marks(s);
    const OptionsState before = s;
    // Column 19 equals the column count, and table 21 equals the table count. Each refused call
    // returns false and leaves every mark in place.
    for (int column : {-1, 19, 100}) EXPECT_FALSE(build_option_table(s, 6, column));
    for (int table : {-1, 21}) EXPECT_FALSE(build_option_table(s, table, 0));
    EXPECT_EQ(first_difference(s, before), "");
    // A table without rows accepts the call and writes nothing.
    EXPECT_TRUE(build_option_table(s, 1, 6));
    // Table 3 has a span of 0, like table 1.
    EXPECT_TRUE(build_option_table(s, 3, 6));
    EXPECT_EQ(first_difference(s, before), "");
}

// A second build over built tables is expected to change no cell.
TEST(BuildOptionTable, BuildingTwiceGivesTheSameTable) {
    OptionsState s = all_option_tables();
    const OptionsState once = s;
    build_all_option_tables(s);
    EXPECT_EQ(first_difference(s, once), "");
}

// For every series: clearing empties current_value on the walk span of the
// series' table and on nothing else, and leaves every other column alone.
// Every cell is looked at, the wrong ones named together: one assertion a
// series, not one a cell, which a sanitized build runs many times slower.
TEST(ClearCurrentOptionValues, EmptiesOnlyTheCurrentValuesOfTheSeriesTable) {
    OptionsState marked;
    fill_with_marks(marked);
    for (int series = -1; series <= 21; ++series) {
        // Each series starts from a fresh copy of the marked state, so clears from earlier series
        // cannot hide or fake a result.
        OptionsState s = marked;
        clear_current_option_values(s, series);
        const int table = option_table_for_series(series);
        // Series 3 maps to table 4 with a span of 56, so only column 6 of rows 0 to 55 there may
        // be empty. A series with no table must leave every cell marked.
        const int span = table == kNoOptionTable ? 0 : option_table_span(table);
        QStringList wrong;
        for (int t = 0; t < kOptionTableCount; ++t) {
            for (int r = 0; r < kOptionRowsPerTable; ++r) {
                const OptionRow& row = *option_row(s, t, r);
                for (int c = 0; c < OptionRow::kColumnCount; ++c) {
                    // Column 6 is current_value in the cell mapping.
                    const bool cleared = t == table && r < span && c == 6;
                    // Both kinds of error are collected: an empty cell that should keep its mark,
                    // and a cell that should be empty but is not.
                    if (row.cell(c)->isEmpty() != cleared)
                        wrong << QString("table %1 row %2 column %3").arg(t).arg(r).arg(c);
                }
            }
        }
        EXPECT_TRUE(wrong.isEmpty())
            << "series " << series << ": " << wrong.join(", ").toStdString();
    }
}

TEST(ClearCurrentOptionValues, LeavesRunTimeTextsOfTheBuiltTable) {
    OptionsState s = all_option_tables();
    // Series 6 maps to table 5, whose span is 56. The texts placed in other columns stand for ones
    // rewritten at run time and must survive the clear.
    for (int r = 0; r < 56; ++r) s.option_table[5][r].current_value = "True";
    s.option_table[5][26].initial_value = "<1.31V Voltage Reset";
    s.option_table[5][50].summary = "Pre-scale time of WDT:               256";
    OptionsState expected = s;
    for (int r = 0; r < 56; ++r) expected.option_table[5][r].current_value.clear();

    clear_current_option_values(s, 6);
    EXPECT_EQ(first_difference(s, expected), "");
}

TEST(ClearCurrentOptionValues, GeneralControlsAreNeverCleared) {
    OptionsState s = all_option_tables();
    for (int r = 0; r < 21; ++r) s.option_table[20][r].current_value = "kept";
    // The calls accumulate on one state. Table 20 is reached by no series, so all 21 rows keep
    // "kept".
    for (int series = -1; series <= 21; ++series) clear_current_option_values(s, series);
    for (int r = 0; r < 21; ++r) EXPECT_EQ(s.option_table[20][r].current_value, "kept");
}

// The search returns the lowest row in [first, last] whose key equals the given key exactly, or
// -1. For example, Power_On_Run_WDT_YES is at row 42 when searching from 10, but a search from 43
// finds nothing.
TEST(FindOptionRow, FirstMatchWithinTheRange) {
    const OptionsState s = all_option_tables();
    struct Case {
        int table;
        QString key;
        int first, last;
        int row;
    } cases[] = {
        {2, "Clew", 0, 67, 10},
        {2, "P4_5_As_ALE_YES", 0, 67, 49},
        {2, "Clear_EEPROM_00H", 0, 67, -1},
        {4, "Clew", 16, 67, 16},
        {4, "Power_On_Run_WDT_YES", 10, 55, 42},
        {4, "Power_On_Run_WDT_YES", 43, 55, -1},
        {4, "LowU_Reset_YES_Clew", 0, 56, 26},
        {5, "Low_Voltage_Reset_Clew", 0, 67, 25},
        {7, "LowU_Reset_YES_Clew", 0, 67, 31},
        {9, "LowU_Reset_YES_Clew", 0, 67, 42},
        {10, "Low_Voltage_detector", 0, 60, 42},
        {20, "Dtat_File_CheckSum", 0, 67, 4},
        {20, "Data_File_CheckSum", 0, 67, -1},
        {20, "mcu_type", 0, 67, -1},   // case counts
        {20, " MCU_Type", 0, 67, -1},  // no trimming
        {20, "MCU_Type", -5, 500, 0},  // range clipped to the table
        {20, "", 0, 67, -1},           // empty rows hold no key
        {1, "Double_speed_YES", 0, 67, -1},
        {-1, "MCU_Type", 0, 67, -1},
        {21, "MCU_Type", 0, 67, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_option_row(s, c.table, c.key, c.first, c.last), c.row)
            << c.table << " " << c.key.toStdString();
    }
    // Without a range, the whole table is searched.
    EXPECT_EQ(find_option_row(s, 0, "Double_speed_NO"), 4);
    // Keys belong to their own table: a key present in table 8 is absent from table 6.
    EXPECT_TRUE(has_option_key(s, 8, "RC30K_Divder"));
    EXPECT_FALSE(has_option_key(s, 6, "RC30K_Divder"));
    EXPECT_FALSE(has_option_key(s, 6, "Clear_EEPROM_FFH"));
    EXPECT_FALSE(has_option_key(s, 4, ""));
}

// Only outer blanks are removed; runs of spaces inside the text, such as the alignment padding,
// stay as they are.
TEST(TrimOptionCell, CutsOuterBlanksAndKeepsInnerRuns) {
    EXPECT_EQ(trim_option_cell("  MCU Clock:   "), "MCU Clock:");
    EXPECT_EQ(trim_option_cell(" Double speed:                     YES, 6T "),
              "Double speed:                     YES, 6T");
    EXPECT_EQ(trim_option_cell("     "), "");
    EXPECT_EQ(trim_option_cell(""), "");
    EXPECT_EQ(trim_option_cell(QString::fromUtf8(" 6T/双倍速 ")), QString::fromUtf8("6T/双倍速"));
}

// A valid code is exactly four decimal digits: a two-digit byte row from 00 to 16, a bit from 0 to
// 7, and a value of 0 or 1. For example, "0131" gives row 1, bit 3, value 1. Rows of 17, bits of
// 8, values of 2, other characters and wrong lengths are rejected.
TEST(ParseBitCode, DigitsRowsBitsAndValues) {
    struct Case {
        const char* text;
        bool valid;
        int byte_row, bit, value;
    } cases[] = {
        {"0131", true, 1, 3, 1},  {"0130", true, 1, 3, 0},   {"1601", true, 16, 0, 1},
        {"0000", true, 0, 0, 0},  {"0871", true, 8, 7, 1},   {"", false, 0, 0, 0},
        {"013", false, 0, 0, 0},  {"01311", false, 0, 0, 0}, {"1700", false, 0, 0, 0},
        {"0181", false, 0, 0, 0}, {"0132", false, 0, 0, 0},  {"01a1", false, 0, 0, 0},
        {" 131", false, 0, 0, 0}, {"-131", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto code = parse_bit_code(c.text);
        // ASSERT ends the test on a wrong validity result, before the fields of an empty optional
        // would be read.
        ASSERT_EQ(code.has_value(), c.valid);
        if (!code) continue;
        EXPECT_EQ(code->byte_row, c.byte_row);
        EXPECT_EQ(code->bit, c.bit);
        EXPECT_EQ(code->value, c.value);
    }
}

}  // namespace
}  // namespace vrq
