// The default option-byte sets, the series that use them and the bit masks.
#include <gtest/gtest.h>

#include <map>

#include "options/option_bytes.h"

namespace vrq {
namespace {

// A set's rows as (and_mask, or_mask); the rows not named are 255, 255.
struct ExpectedSet {
    int set;
    std::map<int, std::pair<int, int>> rows;
};

// Only sets 0, 2 and 4 to 10 are listed; 1 and 3 are no set and are tested apart below. Each map
// key is a row index, so a set's rows are compared against 255, 255 except where a row is named
// here.
const ExpectedSet kSets[] = {
    {0, {{16, {255, 252}}}},
    {2, {{1, {253, 0}}, {16, {255, 252}}}},
    {4, {{0, {255, 191}}, {2, {255, 253}}, {3, {255, 80}}, {8, {247, 240}}}},
    {5, {{0, {255, 191}}, {2, {255, 53}}, {3, {255, 80}}, {8, {247, 240}}}},
    {6, {{0, {255, 190}}, {1, {255, 61}}, {2, {255, 80}}, {8, {255, 252}}}},
    {7, {{0, {255, 190}}, {1, {255, 53}}, {2, {255, 80}}, {8, {255, 252}}}},
    {8, {{0, {255, 142}}, {1, {255, 53}}, {2, {255, 80}}, {8, {255, 252}}}},
    {9, {{0, {255, 142}}, {1, {255, 53}}, {2, {255, 80}}, {8, {255, 252}}}},
    {10, {{0, {255, 111}}, {1, {255, 56}}, {2, {255, 80}}, {8, {255, 252}}}},
};

// Each listed set is filled into a zeroed table, and every row up to kOptionByteCount is checked,
// not only the named ones. A row missing from the map must come out as 255, 255.
TEST(OptionByteDefaults, EverySetGivesItsMasksAndTheCombinedValue) {
    for (const ExpectedSet& e : kSets) {
        OptionByteTable table{};
        ASSERT_TRUE(fill_option_byte_defaults(table, e.set)) << "set " << e.set;
        for (int r = 0; r < kOptionByteCount; ++r) {
            const auto found = e.rows.find(r);
            const int and_mask = found == e.rows.end() ? 255 : found->second.first;
            const int or_mask = found == e.rows.end() ? 255 : found->second.second;
            const OptionByteRow& row = table[static_cast<size_t>(r)];
            EXPECT_EQ(row.and_mask, and_mask) << "set " << e.set << " row " << r;
            EXPECT_EQ(row.or_mask, or_mask) << "set " << e.set << " row " << r;
            // Every set's value is 255, so the combine leaves the AND mask.
            EXPECT_EQ(row.value, and_mask) << "set " << e.set << " row " << r;
            // Spare reads 0 only because the table starts value-initialized; the fill itself
            // leaves spare alone, as the overwrite test below shows.
            EXPECT_EQ(row.spare, 0);
        }
    }
}

// The expected values follow from the AND masks in kSets. Set 2 row 1 has AND 253, and sets 4 and
// 5 row 8 have AND 247. Every other listed AND mask is 255.
TEST(OptionByteDefaults, OnlySetTwoRowOneAndRowEightOfSetsFourAndFiveDifferFrom255) {
    for (const ExpectedSet& e : kSets) {
        OptionByteTable table{};
        // The result is not checked here; the test above already asserts that every set in kSets
        // fills.
        fill_option_byte_defaults(table, e.set);
        for (int r = 0; r < kOptionByteCount; ++r) {
            int expected = 255;
            if (e.set == 2 && r == 1) expected = 253;
            if ((e.set == 4 || e.set == 5) && r == 8) expected = 247;
            EXPECT_EQ(table[static_cast<size_t>(r)].value, expected)
                << "set " << e.set << " row " << r;
        }
    }
}

TEST(OptionByteDefaults, AFillOverwritesTheLastFillAndAnyEncodedBitsButNotSpare) {
    OptionByteTable table{};
    // Start from junk in every field and 7 in spare. Then fill set 4 and set 2 in turn. Rows 0, 2,
    // 3 and 8 are named by set 4 but not set 2, so they must return to 255 rather than keep set
    // 4's masks.
    for (OptionByteRow& row : table) row = {0x12, 0x34, 0x56, 7};
    fill_option_byte_defaults(table, 4);
    fill_option_byte_defaults(table, 2);
    OptionByteTable fresh{};
    fill_option_byte_defaults(fresh, 2);
    for (int r = 0; r < kOptionByteCount; ++r) {
        const OptionByteRow& row = table[static_cast<size_t>(r)];
        const OptionByteRow& want = fresh[static_cast<size_t>(r)];
        EXPECT_EQ(row.value, want.value) << "row " << r;
        EXPECT_EQ(row.and_mask, want.and_mask) << "row " << r;
        EXPECT_EQ(row.or_mask, want.or_mask) << "row " << r;
        EXPECT_EQ(row.spare, 7) << "row " << r;
    }
}

// Sets 1 and 3 and numbers outside 0 to 10 return false. The zeroed table must still equal a
// default OptionByteRow in every row.
TEST(OptionByteDefaults, NumbersThatAreNoSetWriteNothing) {
    for (int set : {-1, 1, 3, 11, 20, 255}) {
        OptionByteTable table{};
        EXPECT_FALSE(fill_option_byte_defaults(table, set)) << set;
        for (const OptionByteRow& row : table) EXPECT_EQ(row, OptionByteRow{});
    }
}

TEST(OptionByteDefaults, SeriesToSet) {
    // Indexed by series 0 to 20. For example, series 3, 4 and 5 share set 4, and series 11 to 13
    // share set 2. A value of -1 means no default set, as for series 14 and 18 to 20.
    const int expected[21] = {0, 0, 2, 4, 4, 4, 5, 6, 7, 8, 9, 2, 2, 2, -1, 10, 10, 7, -1, -1, -1};
    for (int series = 0; series <= 20; ++series) {
        EXPECT_EQ(option_byte_default_set(series), expected[series]) << "series " << series;
    }
    EXPECT_EQ(option_byte_default_set(-1), -1);
    EXPECT_EQ(option_byte_default_set(21), -1);
}

// A fresh state has bit_masks[b] equal to 1 << b and inverse_bit_masks[b] equal to 255 minus that.
// For b = 3 these are 8 and 247. Index 8 is a ninth slot that holds 0 in both arrays.
TEST(OptionByteState, StartsAtZeroWithTheMasksInPlace) {
    OptionsState s;
    for (const OptionByteRow& row : s.option_byte_table) EXPECT_EQ(row, OptionByteRow{});
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(s.bit_masks[static_cast<size_t>(b)], 1 << b);
        EXPECT_EQ(s.inverse_bit_masks[static_cast<size_t>(b)], 255 - (1 << b));
    }
    EXPECT_EQ(s.bit_masks[8], 0);
    EXPECT_EQ(s.inverse_bit_masks[8], 0);
    // Zeroing both arrays first proves that fill_bit_masks rebuilds them to the kBitMasks and
    // kInverseBitMasks constants.
    s.bit_masks.fill(0);
    s.inverse_bit_masks.fill(0);
    fill_bit_masks(s);
    EXPECT_EQ(s.bit_masks, kBitMasks);
    EXPECT_EQ(s.inverse_bit_masks, kInverseBitMasks);
    EXPECT_EQ(s.rc.rc_chosen_entry, kNoRcEntry);
    EXPECT_EQ(s.rc.rc_frequency_error, kNoRcFrequencyError);
}

}  // namespace
}  // namespace vrq
