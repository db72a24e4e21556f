// The loaded chip table: row counts, the rules every row keeps, and the rows
// that stand out from their series.

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <set>

#include "chipdb/chip_lookup.h"
#include "chipdb/chip_table.h"
#include "chipdb/series_data.h"
#include "loaded_table.h"

namespace vrq {
namespace {

// A row counts as holding a model exactly when its MCU_type cell is non-empty; no other column is
// consulted, so a row with data but no name counts as modelless, and row_empty is what catches
// such leftover data.
bool has_model(const ChipTable& t, int series, int row) {
    return !t.cell(series, row, ChipTable::MCU_type).isEmpty();
}

// Checks every column from 0 up to kColumnCount - 1, so a single stray value anywhere in the row
// makes it non-empty.
bool row_empty(const ChipTable& t, int series, int row) {
    for (int column = 0; column < ChipTable::kColumnCount; ++column)
        if (!t.cell(series, row, column).isEmpty()) return false;
    return true;
}

// The valid index ranges are series 0..20, rows 0..140 and columns 0..20, so (20, 140, 20) is the
// far corner and the only writable cell touched here. Writes outside the table return false and
// store nothing, and reads there give an empty string.
TEST(ChipTable, CellsOutsideTheTableAreEmptyAndCannotBeWritten) {
    ChipTable t;
    EXPECT_TRUE(t.set_cell(20, 140, 20, QStringLiteral("x")));
    EXPECT_EQ(t.cell(20, 140, 20), QStringLiteral("x"));
    // Each tuple moves exactly one index one step past an edge while the other two stay at 0, so
    // every edge of every dimension is tested on its own.
    for (auto [s, r, c] :
         {std::tuple{-1, 0, 0}, {21, 0, 0}, {0, -1, 0}, {0, 141, 0}, {0, 0, -1}, {0, 0, 21}}) {
        EXPECT_FALSE(t.set_cell(s, r, c, QStringLiteral("x")));
        EXPECT_TRUE(t.cell(s, r, c).isEmpty());
    }
    // clear must also empty a cell at the far corner, not just the start of the table.
    t.clear();
    EXPECT_TRUE(t.cell(20, 140, 20).isEmpty());
}

// One table-filling procedure, the series it must write, and the row count it must report through
// y_max.
struct ProcedureCase {
    int series;
    TableProcedure procedure;
    int declared_rows;
};

// The procedure number and the series number differ in two places: getMCU_AP_ISP_range_xy14 fills
// series 17 and getMCU_AP_ISP_range_xy17 fills series 18, and no procedure here fills series 14,
// 19 or 20. A declared count only bounds the rows a procedure may write. The loaded table holds
// 112 models in series 10 against the 113 declared here, and 28 each in series 15 and 16 against
// 74.
const ProcedureCase kProcedures[] = {
    {0, getMCU_AP_ISP_range_xy0, 4},     {1, getMCU_AP_ISP_range_xy1, 5},
    {2, getMCU_AP_ISP_range_xy2, 34},    {3, getMCU_AP_ISP_range_xy3, 24},
    {4, getMCU_AP_ISP_range_xy4, 74},    {5, getMCU_AP_ISP_range_xy5, 52},
    {6, getMCU_AP_ISP_range_xy6, 36},    {7, getMCU_AP_ISP_range_xy7, 136},
    {8, getMCU_AP_ISP_range_xy8, 64},    {9, getMCU_AP_ISP_range_xy9, 32},
    {10, getMCU_AP_ISP_range_xy10, 113}, {11, getMCU_AP_ISP_range_xy11, 18},
    {12, getMCU_AP_ISP_range_xy12, 34},  {13, getMCU_AP_ISP_range_xy13, 20},
    {17, getMCU_AP_ISP_range_xy14, 74},  {15, getMCU_AP_ISP_range_xy15, 74},
    {16, getMCU_AP_ISP_range_xy16, 74},  {18, getMCU_AP_ISP_range_xy17, 32},
};

// Each procedure is called with a single column index and may write only that column, only in its
// own series, and only below its declared row count. It always reports 20, the last column index,
// through x_max.
TEST(ChipTable, EachTableProcedureDeclaresItsRowsAndWritesOnlyItsOwnSeries) {
    for (const ProcedureCase& c : kProcedures) {
        SCOPED_TRACE(c.series);
        ChipTable t;
        int y_max = 0;
        int x_max = 0;
        // Asking for MCU_type alone makes any write to another column visible as a stray cell.
        ASSERT_TRUE(c.procedure(t, ChipTable::MCU_type, y_max, x_max));
        EXPECT_EQ(y_max, c.declared_rows);
        EXPECT_EQ(x_max, 20);
        // The triple loop visits every cell outside the permitted band. ASSERT stops at the first
        // stray cell instead of reporting thousands.
        for (int s = 0; s < ChipTable::kSeriesCount; ++s)
            for (int r = 0; r < ChipTable::kRowCount; ++r)
                for (int col = 0; col < ChipTable::kColumnCount; ++col)
                    if (s != c.series || col != ChipTable::MCU_type || r >= c.declared_rows) {
                        ASSERT_TRUE(t.cell(s, r, col).isEmpty()) << s << " " << r << " " << col;
                    }
    }
}

// An out-of-range column makes the procedure return false and write nothing. Even so, y_max is
// still set to 136, so the row count is reported before the column is checked.
TEST(ChipTable, ATableProcedureRefusesAColumnOutsideTheRow) {
    ChipTable t;
    int y_max = 0;
    int x_max = 0;
    EXPECT_FALSE(getMCU_AP_ISP_range_xy7(t, 21, y_max, x_max));
    EXPECT_FALSE(getMCU_AP_ISP_range_xy7(t, -1, y_max, x_max));
    EXPECT_EQ(y_max, 136);
    for (int r = 0; r < ChipTable::kRowCount; ++r)
        for (int col = 0; col < ChipTable::kColumnCount; ++col)
            ASSERT_TRUE(t.cell(7, r, col).isEmpty());
}

// load_chip_table overwrites the whole table rather than merging into it. A second load changes
// nothing, and the result matches the shared loaded_table cell for cell.
TEST(ChipTable, LoadingTwiceGivesTheSameTable) {
    ChipTable t;
    // Series 19 has no models after loading, so this stale value must be erased by the load
    // itself.
    t.set_cell(19, 3, 9, QStringLiteral("stale"));
    load_chip_table(t);
    load_chip_table(t);
    for (int s = 0; s < ChipTable::kSeriesCount; ++s)
        for (int r = 0; r < ChipTable::kRowCount; ++r)
            for (int c = 0; c < ChipTable::kColumnCount; ++c)
                ASSERT_EQ(t.cell(s, r, c), loaded_table().cell(s, r, c)) << s << " " << r;
}

// Model counts per series; series 14, 19 and 20 stay empty.
TEST(ChipTable, ModelsPerSeries) {
    const std::map<int, int> expected = {{0, 4},   {1, 5},   {2, 34}, {3, 24},  {4, 74},   {5, 52},
                                         {6, 36},  {7, 136}, {8, 64}, {9, 32},  {10, 112}, {11, 18},
                                         {12, 34}, {13, 20}, {14, 0}, {15, 28}, {16, 28},  {17, 74},
                                         {18, 32}, {19, 0},  {20, 0}};
    const ChipTable& t = loaded_table();
    int total = 0;
    for (int s = 0; s < ChipTable::kSeriesCount; ++s) {
        int models = 0;
        for (int r = 0; r < ChipTable::kRowCount; ++r) models += has_model(t, s, r) ? 1 : 0;
        EXPECT_EQ(models, expected.at(s)) << "series " << s;
        total += models;
    }
    // 4 + 5 + 34 + 24 + 74 + 52 + 36 + 136 + 64 + 32 + 112 + 18 + 34 + 20 + 28 + 28 + 74 + 32 =
    // 807.
    EXPECT_EQ(total, 807);
    // Series 4 holds 44 models, two series rows and 28 repeated models.
    QSet<QString> names;
    // The 74 rows of series 4 give 74 - 28 = 46 distinct names once the repeated models are
    // counted once.
    for (int r = 0; r < 74; ++r) names.insert(t.cell(4, r, ChipTable::MCU_type));
    EXPECT_EQ(names.size(), 46);
}

// Model rows must sit at exactly these indices, and every other row must be empty in every column,
// not just in MCU_type.
TEST(ChipTable, ModelRowsStandWhereTheSeriesPutThemAndTheRestIsEmpty) {
    const ChipTable& t = loaded_table();
    const std::map<int, int> dense = {{0, 4},   {1, 5},   {2, 34},  {3, 24},  {4, 74},
                                      {5, 52},  {6, 36},  {7, 136}, {8, 64},  {9, 32},
                                      {11, 18}, {12, 34}, {13, 20}, {17, 74}, {18, 32}};
    std::map<int, std::set<int>> rows;
    for (const auto& [s, count] : dense)
        for (int r = 0; r < count; ++r) rows[s].insert(r);
    // Series 10 is kept out of the dense map so its 112 rows are spelled out separately from its
    // procedure's declared 113.
    for (int r = 0; r < 112; ++r) rows[10].insert(r);
    // 28 rows between 0 and 34, with gaps at 5, 10, 11, 17, 23, 28 and 29; series 15 and 16 use
    // the same layout.
    const std::set<int> rc_rows = {0,  1,  2,  3,  4,  6,  7,  8,  9,  12, 13, 14, 15, 16,
                                   18, 19, 20, 21, 22, 24, 25, 26, 27, 30, 31, 32, 33, 34};
    rows[15] = rc_rows;
    rows[16] = rc_rows;
    for (int s = 0; s < ChipTable::kSeriesCount; ++s) {
        for (int r = 0; r < ChipTable::kRowCount; ++r) {
            // operator[] creates an empty set for a series not in the map, so series 14, 19 and 20
            // expect no model on any row.
            const bool model = rows[s].count(r) > 0;
            EXPECT_EQ(has_model(t, s, r), model) << s << " " << r;
            if (!model) {
                EXPECT_TRUE(row_empty(t, s, r)) << s << " " << r;
            }
        }
    }
}

// Checks every model row: no surrounding whitespace, a series cell equal to its index, AP_start
// "0", and a two-hex-digit code in series 0 and 1 but four hex digits elsewhere. Address cells
// must be digits only; in series 2, 11, 12 and 13 they are zero-padded to five, e.g. "04095". The
// columns from newer_loader to checksum16 are all "1" in the newer series and all "0" elsewhere.
TEST(ChipTable, EveryModelRowKeepsTheTableRules) {
    const ChipTable& t = loaded_table();
    const QSet<int> newer = {5, 6, 7, 8, 9, 10, 11, 15, 16, 17};
    const QSet<int> five_digit = {2, 11, 12, 13};
    const QRegularExpression two_hex(QStringLiteral("^[0-9A-F]{2}$"));
    const QRegularExpression four_hex(QStringLiteral("^[0-9A-F]{4}$"));
    const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QHash<QString, int> name_count;
    for (int s = 0; s < ChipTable::kSeriesCount; ++s) {
        for (int r = 0; r < ChipTable::kRowCount; ++r) {
            if (!has_model(t, s, r)) continue;
            SCOPED_TRACE(QStringLiteral("series %1 row %2").arg(s).arg(r).toStdString());
            auto cell = [&](int c) { return t.cell(s, r, c); };
            for (int c = 0; c < ChipTable::kColumnCount; ++c) EXPECT_EQ(cell(c), cell(c).trimmed());
            EXPECT_EQ(cell(ChipTable::series), QString::number(s));
            EXPECT_EQ(cell(ChipTable::AP_start), QStringLiteral("0"));
            EXPECT_TRUE((s <= 1 ? two_hex : four_hex).match(cell(ChipTable::MCU_code)).hasMatch());
            // Relies on AP_end through ISP_end being consecutive column indices, with AP_end2
            // among them. AP_end2 is the one address allowed to be empty, and only outside the
            // five-digit series.
            for (int c = ChipTable::AP_end; c <= ChipTable::ISP_end; ++c) {
                if (c == ChipTable::AP_end2 && !five_digit.contains(s)) {
                    EXPECT_TRUE(cell(c).isEmpty());
                    continue;
                }
                EXPECT_TRUE(digits.match(cell(c)).hasMatch()) << c;
                if (five_digit.contains(s)) {
                    EXPECT_EQ(cell(c).size(), 5) << c;
                }
            }
            const QString link = newer.contains(s) ? QStringLiteral("1") : QStringLiteral("0");
            // newer_loader through checksum16 are consecutive columns and must all carry the same
            // value.
            for (int c = ChipTable::newer_loader; c <= ChipTable::checksum16; ++c)
                EXPECT_EQ(cell(c), link) << c;
            EXPECT_EQ(cell(ChipTable::fixed_options), cell(ChipTable::extended_AP));
            // Each of these columns must be exactly "0" or "1"; an empty cell fails here.
            for (int c : {10, 13, 14, 15, 16, 17, 18, 19})
                EXPECT_TRUE(cell(c) == QStringLiteral("0") || cell(c) == QStringLiteral("1"));
            // The expression is true only if a non-empty alternative code appears outside series
            // 4, so expecting false allows alternative codes in series 4 alone.
            EXPECT_EQ(!cell(ChipTable::alt_MCU_code).isEmpty() && s != 4, false);
            // A ROM file name appears on every series-0 row and on no other row.
            EXPECT_EQ(!cell(ChipTable::ROM_file).isEmpty(), s == 0);
            ++name_count[cell(ChipTable::MCU_type)];
        }
    }
    // Names are unique but for the 28 smaller series-4 models, listed twice.
    int doubled = 0;
    // Any name seen more than once must appear exactly twice. find_MCU_type must place it in
    // series 4, the series it reaches first.
    for (auto it = name_count.cbegin(); it != name_count.cend(); ++it) {
        if (it.value() == 1) continue;
        EXPECT_EQ(it.value(), 2) << it.key().toStdString();
        EXPECT_TRUE(find_MCU_type(t, it.key())->series == 4) << it.key().toStdString();
        ++doubled;
    }
    EXPECT_EQ(doubled, 28);
}

// no_EEPROM_buffer is empty on every series-18 row and on series-3 rows 0, 6, 12 and 18.
// Everywhere else it is "0" or "1".
TEST(ChipTable, NoEepromBufferIsEmptyOnlyOnTheRowsThatCarryNoValueForIt) {
    const ChipTable& t = loaded_table();
    for (int s = 0; s < ChipTable::kSeriesCount; ++s) {
        for (int r = 0; r < ChipTable::kRowCount; ++r) {
            if (!has_model(t, s, r)) continue;
            const bool no_value = s == 18 || (s == 3 && (r == 0 || r == 6 || r == 12 || r == 18));
            const QString& cell = t.cell(s, r, ChipTable::no_EEPROM_buffer);
            if (no_value) {
                EXPECT_TRUE(cell.isEmpty()) << s << " " << r;
            } else {
                EXPECT_TRUE(cell == QStringLiteral("0") || cell == QStringLiteral("1")) << s << r;
            }
        }
    }
    // The four series-3 rows without it are also the only unlisted ones.
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(t.cell(3, r, ChipTable::listed_in_tree),
                  r % 6 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
}

// Rows 46 to 73 of series 4 copy their source rows in columns 3 and 5 to 9. Each takes the
// source's alternative code as its own MCU_code, has no alternative code, has no_file_limit "0"
// and is not listed. Only 30 of the 74 rows are listed.
TEST(ChipTable, SeriesFourRepeatsItsSmallerModelsUnderTheirAlternativeCodes) {
    const ChipTable& t = loaded_table();
    // Four runs of seven source rows: 0-6, 11-17, 22-28 and 33-39.
    const int repeated[] = {0,  1,  2,  3,  4,  5,  6,  11, 12, 13, 14, 15, 16, 17,
                            22, 23, 24, 25, 26, 27, 28, 33, 34, 35, 36, 37, 38, 39};
    int listed = 0;
    for (int r = 0; r < 74; ++r) listed += t.cell(4, r, ChipTable::listed_in_tree) == "1";
    EXPECT_EQ(listed, 30);
    for (int k = 0; k < 28; ++k) {
        const int src = repeated[k];
        // Row 46 + k: the first source, row 0, maps to row 46, and the last, row 39, maps to row
        // 73.
        const int row = 46 + k;
        SCOPED_TRACE(row);
        EXPECT_EQ(t.cell(4, row, ChipTable::MCU_code), t.cell(4, src, ChipTable::alt_MCU_code));
        EXPECT_TRUE(t.cell(4, row, ChipTable::alt_MCU_code).isEmpty());
        EXPECT_EQ(t.cell(4, row, ChipTable::no_file_limit), QStringLiteral("0"));
        EXPECT_EQ(t.cell(4, row, ChipTable::listed_in_tree), QStringLiteral("0"));
        for (int c : {3, 5, 6, 7, 8, 9}) EXPECT_EQ(t.cell(4, row, c), t.cell(4, src, c)) << c;
    }
    EXPECT_EQ(t.cell(4, 46, ChipTable::MCU_code), QStringLiteral("F311"));
    EXPECT_EQ(t.cell(4, 73, ChipTable::MCU_code), QStringLiteral("F32C"));
}

// One expected cell, given as exact text.
struct CellCase {
    int series, row, column;
    const char* text;
};

// Spot checks of cells that break the pattern of their series. Some ranges are empty, with the
// start one above the end, e.g. series 4 row 10 (28672 to 28671) and series 10 row 36 (8192 to
// 8191).
TEST(ChipTable, CellsThatStandOut) {
    const CellCase cases[] = {
        {0, 2, ChipTable::MCU_type, "VRQ16M81ST"},
        {0, 0, ChipTable::ISP_start, "65536"},
        {0, 0, ChipTable::ROM_file, "VRQ843_2003.ROM"},
        {2, 10, ChipTable::AP_end, "20479"},  // F105: AP_end2 above AP_end
        {2, 10, ChipTable::AP_end2, "32767"},
        {2, 10, ChipTable::EEPROM_end, "62463"},
        {2, 0, ChipTable::AP_end, "04095"},
        {3, 5, ChipTable::EEPROM_start, "5120"},  // the 5 K model has no data flash
        {4, 9, ChipTable::AP_end, "24574"},       // 24 K positions end at 0x5FFE
        {4, 9, ChipTable::EEPROM_start, "24576"},
        {4, 44, ChipTable::MCU_type, "49M82ll Series"},
        {4, 45, ChipTable::MCU_code, "E01E"},
        {4, 10, ChipTable::EEPROM_start, "28672"},
        {4, 10, ChipTable::EEPROM_end, "28671"},
        {5, 10, ChipTable::AP_end, "24574"},
        {5, 12, ChipTable::ISP_start, "30720"},
        {6, 16, ChipTable::no_EEPROM_buffer, "0"},  // no data flash, yet a zero flag
        {7, 0, ChipTable::AP_end, "8191"},
        {7, 0, ChipTable::ISP_start, "62464"},
        {7, 0, ChipTable::MCU_type, "VRQ49M8K71D9"},
        {8, 24, ChipTable::ISP_start, "14336"},
        {8, 24, ChipTable::MCU_type, "YXO47N42L"},
        {9, 4, ChipTable::ISP_start, "6144"},
        {9, 4, ChipTable::MCU_type, "VRQ44N78"},
        {10, 29, ChipTable::EEPROM_start, "32768"},  // 20 K LJ rows start at 0x8000
        {10, 36, ChipTable::EEPROM_start, "8192"},   // YXO44N L rows: AP_end + 1
        {10, 36, ChipTable::EEPROM_end, "8191"},
        {10, 92, ChipTable::EEPROM_start, "62464"},
        {11, 8, ChipTable::no_file_limit, "1"},
        {11, 8, ChipTable::EEPROM_start, "63488"},
        {12, 2, ChipTable::AP_end2, "13311"},
        {13, 3, ChipTable::AP_end2, "32767"},
        {17, 37, ChipTable::MCU_code, "D4C2"},
        {17, 73, ChipTable::MCU_type, "YXO48R42KT"},
        {17, 73, ChipTable::ISP_end, "16383"},
        {17, 30, ChipTable::no_EEPROM_buffer, "0"},  // YXO48N keeps an EEPROM buffer
        {18, 0, ChipTable::AP_end, "08191"},
        {18, 0, ChipTable::EEPROM_start, "08192"},
        {18, 7, ChipTable::EEPROM_start, "61440"},
    };
    // Compared as exact text, so zero padding such as "04095" or "08191" must be kept.
    for (const CellCase& c : cases)
        EXPECT_EQ(loaded_table().cell(c.series, c.row, c.column), QString::fromLatin1(c.text))
            << c.series << " " << c.row << " " << c.column;
}

}  // namespace
}  // namespace vrq
