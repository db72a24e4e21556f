#include "options/option_bytes.h"

namespace vrq {

namespace {

// The numbers of a set that differ from 255, 255, 255 (value, and_mask,
// or_mask); value is 255 in every row of every set. Set 0 states only rows 8
// to 16; its rows 0 to 7 take 255, 255, 255 like every other set's unnamed
// rows (table 0's only bit of those bytes is set or cleared by the encoder).
struct DefaultException {
    int set;
    int row;
    int and_mask;
    int or_mask;
};

// clang-format off
constexpr DefaultException kExceptions[] = {
    {0, 16, 255, 252},
    {2, 1, 253, 0},   {2, 16, 255, 252},
    {4, 0, 255, 191}, {4, 2, 255, 253}, {4, 3, 255, 80}, {4, 8, 247, 240},
    {5, 0, 255, 191}, {5, 2, 255, 53},  {5, 3, 255, 80}, {5, 8, 247, 240},
    {6, 0, 255, 190}, {6, 1, 255, 61},  {6, 2, 255, 80}, {6, 8, 255, 252},
    {7, 0, 255, 190}, {7, 1, 255, 53},  {7, 2, 255, 80}, {7, 8, 255, 252},
    {8, 0, 255, 142}, {8, 1, 255, 53},  {8, 2, 255, 80}, {8, 8, 255, 252},
    // set 9 is set 8
    {9, 0, 255, 142}, {9, 1, 255, 53},  {9, 2, 255, 80}, {9, 8, 255, 252},
    {10, 0, 255, 111}, {10, 1, 255, 56}, {10, 2, 255, 80}, {10, 8, 255, 252},
};

constexpr int kSetOfSeries[21] = {
    0, 0, 2, 4, 4, 4, 5, 6, 7, 8,  // series 0..9
    9, 2, 2, 2, -1, 10, 10, 7,     // series 10..17
    -1, -1, -1,                    // series 18..20
};
// clang-format on

bool is_default_set(int set) {
    return set == 0 || set == 2 || (set >= 4 && set <= 10);
}

}  // namespace

int option_byte_default_set(int series) {
    if (series < 0 || series > 20) return -1;
    return kSetOfSeries[series];
}

bool fill_option_byte_defaults(OptionByteTable& table, int set) {
    if (!is_default_set(set)) return false;
    for (OptionByteRow& row : table) {
        row.value = 255;
        row.and_mask = 255;
        row.or_mask = 255;
    }
    for (const DefaultException& e : kExceptions) {
        if (e.set != set) continue;
        table[static_cast<size_t>(e.row)].and_mask = e.and_mask;
        table[static_cast<size_t>(e.row)].or_mask = e.or_mask;
    }
    for (OptionByteRow& row : table) row.value = (row.value | row.or_mask) & row.and_mask;
    return true;
}

void fill_bit_masks(OptionsState& options) {
    options.bit_masks = kBitMasks;
    options.inverse_bit_masks = kInverseBitMasks;
}

}  // namespace vrq
