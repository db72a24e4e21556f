// The lookups by model code and by model name on the loaded table, and the
// conversion of a row into a model record.

#include <gtest/gtest.h>

#include "chipdb/chip_lookup.h"
#include "chipdb/chip_table.h"
#include "loaded_table.h"

namespace vrq {
namespace {

struct CodeCase {
    const char* code;
    int series;
    int row;
    const char* model;
};

// Surrounding whitespace and tabs are trimmed before matching. Series are searched in ascending
// order and rows in ascending order within each, and the first match wins. A row's alternative
// code counts as a match, as the series-4 F311 case shows.
TEST(LookupByCode, FindsTheFirstRowCarryingTheCode) {
    const CodeCase cases[] = {
        {"56", 1, 0, "VRQ16RJ843KT"},  // shared by rows 0 and 1
        {" 56 ", 1, 0, "VRQ16RJ843KT"},
        {"\t52", 1, 4, "VRQ16RJ89KT"},
        {"F001", 2, 0, "VRQ16M84SM"},  // rows 17 to 33 repeat the codes of rows 0 to 16
        {"F110", 2, 16, "VRQ16M843ST+"},
        {"F210", 3, 0, "VRQ49M7889KT"},
        {"F225", 3, 23, "VRQ49RJ8789"},
        {"F311", 4, 0, "VRQ49M8274KT"},  // alternative code before row 46's own code
        {"F32C", 4, 39, "VRQ49RJ8249"},
        {"E061", 4, 0, "VRQ49M8274KT"},
        {"E01E", 4, 44, "49M82ll Series"},
        {"E678", 5, 10, "VRQ49M8392KT"},
        {"E69E", 5, 51, "VRQ49RJ8307"},
        {"E166", 6, 5, "VRQ49M8973KT"},
        {"D17A", 7, 5, "VRQ49M8K89D9"},
        {"D103", 7, 91, "YXO49M8K71"},
        {"D19F", 7, 135, "YXO49RJ8K39"},
        {"D262", 8, 0, "VRQ47N79LJ"},
        {"D2BE", 8, 63, "YXO47R42"},
        {"E221", 9, 5, "VRQ44N74J"},
        {"E2F6", 9, 31, "YXO44R73"},
        {"D36A", 10, 2, "VRQ44N97LJ"},
        {"D363", 10, 27, "YXO44N71LJ"},
        {"D3E4", 10, 56, "VRQ44R71LJ"},
        {"D39F", 10, 111, "YXO44R39"},
        {"F401", 11, 0, "VRQ16N84SM"},  // rows 9 to 17 repeat the codes of rows 0 to 8
        {"F410", 11, 8, "VRQ16N843ST+"},
        {"F402", 11, 1, "VRQ16N89SM"},  // also series 18 row 0
        {"F40E", 11, 7, "VRQ16N842ST+"},
        {"F024", 12, 2, "VRQ67M80SM"},
        {"F041", 12, 17, "VRQ67RJ84SM"},
        {"F190", 13, 19, "VRQ67RJ843KT"},
        {"F2B5", 15, 16, "YXO48N478J"},
        {"F2C1", 15, 18, "VRQ48R474"},
        {"F385", 16, 4, "VRQ48N978K"},
        {"D442", 17, 0, "VRQ48N79KT"},
        {"D45E", 17, 36, "YXO48N42KT"},
        {"D4DE", 17, 73, "YXO48R42KT"},
        {"F40F", 18, 7, "VRQ40N737"},
        {"F43F", 18, 31, "VRQ40N737E9"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<ChipRowRef> found =
            lookup_MCU_by_code(loaded_table(), QString::fromLatin1(c.code));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->series, c.series);
        EXPECT_EQ(found->row, c.row);
        EXPECT_EQ(found->MCU_type, QString::fromLatin1(c.model));
    }
}

// Apart from trimming, matching is on the whole string and is case-sensitive. A shorter prefix
// ("E66", "F"), a longer string ("E6610") or added inner text ("D442 X") all miss.
TEST(LookupByCode, UnknownCodesAreReportedAsNotFound) {
    const char* unknown[] = {
        "",     "   ",  "FF",    // series 0 is never searched
        "61",                    // two characters: series 1 only, though E661 ends in 61
        "F0",   "d442", "e678",  // lower case
        "D40E", "D450",          // between the groups of series 17
        "E66",  "F",    "E6610", "D442 X", "5",
    };
    for (const char* code : unknown)
        EXPECT_FALSE(lookup_MCU_by_code(loaded_table(), QString::fromLatin1(code)).has_value())
            << code;
}

// Starts at series 2, so the two-character codes of series 0 and 1 are not covered. That leaves
// 807 - 4 - 5 = 798 coded rows, and each is either found at its own row or at an earlier one.
TEST(LookupByCode, EveryCodeLeadsToItsOwnRowOrToAnEarlierRowWithTheSameCode) {
    const ChipTable& t = loaded_table();
    int own = 0;
    int earlier = 0;
    for (int s = 2; s < ChipTable::kSeriesCount; ++s) {
        for (int r = 0; r < ChipTable::kRowCount; ++r) {
            const QString& code = t.cell(s, r, ChipTable::MCU_code);
            if (code.isEmpty()) continue;
            const std::optional<ChipRowRef> found = lookup_MCU_by_code(t, code);
            ASSERT_TRUE(found.has_value()) << s << " " << r;
            if (found->series == s && found->row == r) {
                ++own;
                continue;
            }
            // Codes are shared only within series 2, 4 and 11, and between 11 and 18.
            EXPECT_TRUE(found->series < s || (found->series == s && found->row < r));
            EXPECT_TRUE(s == 2 || s == 4 || s == 11 || s == 18) << s << " " << r;
            // The earlier row matches through either its own code or its alternative code.
            EXPECT_TRUE(t.cell(found->series, found->row, ChipTable::MCU_code) == code ||
                        t.cell(found->series, found->row, ChipTable::alt_MCU_code) == code);
            ++earlier;
        }
    }
    // 17 in series 2, 28 + 1 in series 4, 9 in series 11, 7 in series 18.
    EXPECT_EQ(earlier, 62);
    EXPECT_EQ(own, 798 - 62);
}

// flags: listed, newer, parity, even, sum16, fixed, extended, no EEPROM buffer
struct NameCase {
    const char* name;
    int series;
    const char* code;
    int AP_end, AP_end2, EEPROM_start, EEPROM_end, ISP_start, ISP_end;
    bool no_file_limit;
    const char* alt_code;
    const char* rom_file;
    const char* flags;
    int block_size;
};

// Numeric cells become integers, and AP_start is always 0. VRQ49M8274KT resolves to series-4 row
// 0, which carries the alternative code F311, not to its repeat further down. The block size is
// 128 for series 0 and 512 for every other case.
TEST(LookupByName, ConvertsTheRowIntoAModelRecord) {
    const NameCase cases[] = {
        {"VRQ16M843ST", 0, "FF", 65535, 0, 65535, 65535, 65536, 73727, false, "", "VRQ843_2003.ROM",
         "10000000", 128},
        {"VRQ16RJ843L9", 1, "56", 64511, 0, 64511, 64511, 57344, 65535, true, "", "", "10000000",
         512},
        {"VRQ16RJ88ST+", 2, "F105", 20479, 32767, 20480, 62463, 60416, 64511, false, "", "",
         "10000000", 512},
        {"VRQ49M7889", 3, "F200", 511, 0, 4096, 5119, 5120, 8191, false, "", "", "00000000", 512},
        {"VRQ49M8274KT", 4, "E061", 1023, 0, 1024, 23039, 28672, 32255, true, "F311", "",
         "10000000", 512},
        {"VRQ49M8279KT", 4, "E062", 2047, 0, 2048, 23039, 28672, 32255, true, "F312", "",
         "10000000", 512},  // also on row 47, without the alternative code
        {"49RJ82ll Series", 4, "E01E", 28671, 0, 28672, 28671, 28672, 32255, false, "", "",
         "10000000", 512},
        {"VRQ49M8307KT", 5, "E67E", 30719, 0, 30720, 30719, 30720, 32767, false, "", "", "11111111",
         512},
        {"VRQ49M8978", 6, "E105", 5119, 0, 6144, 6143, 6144, 8191, false, "", "", "11111110", 512},
        {"YXO49RJ8K39", 7, "D19F", 63487, 0, 63488, 63487, 63488, 65535, false, "", "", "11111111",
         512},
        {"YXO47N79LJ", 8, "D272", 2047, 0, 2048, 13311, 13312, 16383, false, "", "", "11111001",
         512},
        {"VRQ44N74J", 9, "E221", 1023, 0, 1024, 5119, 5120, 8191, false, "", "", "11111000", 512},
        {"YXO44N97LJ", 10, "D369", 20479, 0, 32768, 62463, 62464, 65535, false, "", "", "11111001",
         512},
        {"YXO44N71L", 10, "D343", 8191, 0, 8192, 8191, 62464, 65535, false, "", "", "11111001",
         512},
        {"VRQ16J843ST+", 11, "F410", 62463, 62463, 63488, 62463, 60416, 64511, true, "", "",
         "11111000", 512},
        {"VRQ67M80SM", 12, "F024", 14335, 13311, 14336, 13311, 11264, 15359, false, "", "",
         "10000000", 512},
        {"VRQ67M88KT", 13, "F165", 20479, 32767, 20480, 62463, 60416, 64511, false, "", "",
         "10000000", 512},
        {"VRQ48N478", 15, "F285", 5119, 0, 5120, 5119, 5120, 8191, false, "", "", "11111000", 512},
        {"YXO48N978JK", 16, "F3B5", 5119, 0, 5120, 5119, 5120, 8191, false, "", "", "11111001",
         512},
        {"YXO48R42KT", 17, "D4DE", 14335, 0, 14336, 14335, 14336, 16383, false, "", "", "11111111",
         512},
        {"VRQ40N709KTM", 18, "F428", 32767, 0, 32768, 61439, 61440, 65535, false, "", "",
         "10000000", 512},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRecord record;
        // Preset values show that the lookup overwrites the block size but leaves file_limit
        // alone.
        record.file_limit = 4321;
        int block = 7;
        ASSERT_TRUE(lookup_MCU_by_type(loaded_table(), QString::fromLatin1(c.name), record, block));
        EXPECT_EQ(record.series, c.series);
        EXPECT_EQ(record.MCU_code, QString::fromLatin1(c.code));
        EXPECT_EQ(record.MCU_type, QString::fromLatin1(c.name));
        EXPECT_EQ(record.AP_start, 0);
        EXPECT_EQ(record.AP_end, c.AP_end);
        EXPECT_EQ(record.AP_end2, c.AP_end2);
        EXPECT_EQ(record.EEPROM_start, c.EEPROM_start);
        EXPECT_EQ(record.EEPROM_end, c.EEPROM_end);
        EXPECT_EQ(record.ISP_start, c.ISP_start);
        EXPECT_EQ(record.ISP_end, c.ISP_end);
        EXPECT_EQ(record.no_file_limit, c.no_file_limit);
        EXPECT_EQ(record.alt_MCU_code, QString::fromLatin1(c.alt_code));
        EXPECT_EQ(record.ROM_file, QString::fromLatin1(c.rom_file));
        const bool flags[] = {record.listed_in_tree, record.newer_loader,    record.use_parity,
                              record.even_parity,    record.checksum16,      record.fixed_options,
                              record.extended_AP,    record.no_EEPROM_buffer};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(flags[i], c.flags[i] == '1') << "flag " << i;
        EXPECT_EQ(block, c.block_size);
        EXPECT_EQ(record.file_limit, 4321);  // never the lookup's business
    }
}

// Every named row converts. Only a repeated series-4 row (46 or later) resolves to an earlier row,
// one of rows 0 to 39, so the record reports the series of the row actually found.
TEST(LookupByName, EveryModelOfTheTableConverts) {
    const ChipTable& t = loaded_table();
    for (int s = 0; s < ChipTable::kSeriesCount; ++s) {
        for (int r = 0; r < ChipTable::kRowCount; ++r) {
            const QString& name = t.cell(s, r, ChipTable::MCU_type);
            if (name.isEmpty()) continue;
            ModelRecord record;
            int block = 0;
            ASSERT_TRUE(lookup_MCU_by_type(t, name, record, block)) << s << " " << r;
            EXPECT_EQ(block, s == 0 ? 128 : 512);
            const std::optional<ChipRowRef> row = find_MCU_type(t, name);
            EXPECT_EQ(record.series, row->series);
            // Only the 28 repeated series-4 models are found at an earlier row.
            if (row->series != s || row->row != r) {
                EXPECT_EQ(s, 4);
                EXPECT_GE(r, 46);
                EXPECT_LE(row->row, 39);
            }
        }
    }
}

// The record starts with the flag set to true and the block at 128, so reading the empty cell must
// clear the flag and set the block to 512.
TEST(LookupByName, RowsWithoutANoEepromBufferValueReadItAsZero) {
    // The four 512-byte models of series 3 and every series-18 model.
    for (const char* name : {"VRQ49M7889KT", "VRQ49M7889", "VRQ49RJ7889KT", "VRQ49RJ7889",
                             "VRQ40N771", "VRQ40N737E9"}) {
        SCOPED_TRACE(name);
        ModelRecord record;
        record.no_EEPROM_buffer = true;
        int block = 128;
        ASSERT_TRUE(lookup_MCU_by_type(loaded_table(), QString::fromLatin1(name), record, block));
        EXPECT_FALSE(record.no_EEPROM_buffer);
        EXPECT_EQ(block, 512);
    }
}

// SetUp loads a series-0 model (block 128), then marks file_limit and takes a snapshot.
// expect_unchanged compares a subset of fields against that snapshot.
class LookupMisses : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            lookup_MCU_by_type(loaded_table(), QStringLiteral("VRQ16M81ST"), record, block));
        record.file_limit = 99;
        before = record;
        ASSERT_EQ(block, 128);
    }
    void expect_unchanged() {
        EXPECT_EQ(block, 128);
        EXPECT_EQ(record.series, before.series);
        EXPECT_EQ(record.MCU_type, before.MCU_type);
        EXPECT_EQ(record.MCU_code, before.MCU_code);
        EXPECT_EQ(record.AP_end, before.AP_end);
        EXPECT_EQ(record.ISP_end, before.ISP_end);
        EXPECT_EQ(record.ROM_file, before.ROM_file);
        EXPECT_EQ(record.listed_in_tree, before.listed_in_tree);
        EXPECT_EQ(record.no_EEPROM_buffer, before.no_EEPROM_buffer);
        EXPECT_EQ(record.file_limit, 99);
    }
    ModelRecord record;
    ModelRecord before;
    int block = 0;
};

// Name matching is exact: unlike code lookup, it does no trimming, no case folding and no prefix
// matching.
TEST_F(LookupMisses, NamesTheTableDoesNotHoldChangeNothing) {
    for (const char* name : {"", " VRQ16M81ST", "VRQ16M81ST ", "vrq16m81st", "VRQ16M81", "x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(lookup_MCU_by_type(loaded_table(), QString::fromLatin1(name), record, block));
        EXPECT_FALSE(find_MCU_type(loaded_table(), QString::fromLatin1(name)).has_value());
        expect_unchanged();
    }
}

// Column 9 holds the name and column 8, ISP_end, holds a value too large for an int. find_MCU_type
// still finds the row because it matches names only, but the conversion fails as a whole and
// nothing is written.
TEST_F(LookupMisses, ARowThatDoesNotConvertLeavesTheRecordWhole) {
    ChipTable t;
    const char* row[] = {"5",     "E601",        "0",      "1023", "",  "4096", "28671",
                         "28672", "99999999999", "BROKEN", "0",    "",  "",     "1",
                         "1",     "1",           "1",      "1",    "0", "0",    "0"};
    for (int c = 0; c < ChipTable::kColumnCount; ++c)
        t.set_cell(5, 0, c, QString::fromLatin1(row[c]));
    EXPECT_TRUE(find_MCU_type(t, QStringLiteral("BROKEN")).has_value());
    EXPECT_FALSE(lookup_MCU_by_type(t, QStringLiteral("BROKEN"), record, block));
    expect_unchanged();
    // A series number beyond 16 bits fails the same way.
    t.set_cell(5, 0, ChipTable::ISP_end, QStringLiteral("32767"));
    // 70000 is above the 32767 maximum of the int16_t series field.
    t.set_cell(5, 0, ChipTable::series, QStringLiteral("70000"));
    EXPECT_FALSE(lookup_MCU_by_type(t, QStringLiteral("BROKEN"), record, block));
    expect_unchanged();
    t.set_cell(5, 0, ChipTable::series, QStringLiteral("5"));
    EXPECT_TRUE(lookup_MCU_by_type(t, QStringLiteral("BROKEN"), record, block));
    // Once ISP_end is back in range and the series reads 5, the same row converts, and the block
    // size becomes 512.
    EXPECT_EQ(record.ISP_end, 32767);
    EXPECT_EQ(block, 512);
}

// Numbers are read from their leading digits: "0007" gives 7, "04095" gives 4095 and "12abc" gives
// 12, while "abc", blanks or an empty cell give 0. A flag is true when its cell reads as a nonzero
// number, such as "2", "01", "7" or "-1", and false for "0", "00", "x" or an empty cell.
TEST(LookupByName, CellsReadByTheirLeadingDigitsAndFlagsByTheirValue) {
    ChipTable t;
    const char* row[] = {"0007", "X1", "0", "04095", "",  "12abc", "",   "abc", "  ", "ODD", "2",
                         "",     "",   "",  "x",     "1", "0",     "00", "01",  "7",  "-1"};
    for (int c = 0; c < ChipTable::kColumnCount; ++c)
        t.set_cell(7, 3, c, QString::fromLatin1(row[c]));
    ModelRecord record;
    int block = 0;
    ASSERT_TRUE(lookup_MCU_by_type(t, QStringLiteral("ODD"), record, block));
    EXPECT_EQ(record.series, 7);
    EXPECT_EQ(record.AP_end, 4095);
    EXPECT_EQ(record.AP_end2, 0);
    EXPECT_EQ(record.EEPROM_start, 12);
    EXPECT_EQ(record.EEPROM_end, 0);
    EXPECT_EQ(record.ISP_start, 0);
    EXPECT_TRUE(record.no_file_limit);
    EXPECT_FALSE(record.listed_in_tree);  // empty
    EXPECT_FALSE(record.newer_loader);    // not a number
    EXPECT_TRUE(record.use_parity);
    EXPECT_FALSE(record.even_parity);
    EXPECT_FALSE(record.checksum16);
    EXPECT_TRUE(record.fixed_options);
    EXPECT_TRUE(record.extended_AP);
    EXPECT_TRUE(record.no_EEPROM_buffer);  // "-1", the old form of true
}

// A failed lookup keeps the block size and record from the last successful one.
TEST(LookupByName, BlockSizeFollowsTheLastModelFound) {
    ModelRecord record;
    int block = 0;
    ASSERT_TRUE(lookup_MCU_by_type(loaded_table(), QStringLiteral("VRQ16RA81ST"), record, block));
    EXPECT_EQ(block, 128);
    ASSERT_TRUE(lookup_MCU_by_type(loaded_table(), QStringLiteral("VRQ16RJ81KT"), record, block));
    EXPECT_EQ(block, 512);
    EXPECT_FALSE(lookup_MCU_by_type(loaded_table(), QStringLiteral("nothing"), record, block));
    EXPECT_EQ(block, 512);
    EXPECT_EQ(record.MCU_type, QStringLiteral("VRQ16RJ81KT"));
}

// The int overload is checked just past both ends of the series range, from -1 to 21.
TEST(SeriesGroup, ElevenToThirteen) {
    for (int s = -1; s <= 21; ++s) EXPECT_EQ(is_series_11_to_13(s), s >= 11 && s <= 13) << s;
}

}  // namespace
}  // namespace vrq
