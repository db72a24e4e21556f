#pragma once
// The option bytes to program: the per-family default sets and the bit-mask
// lookups the option codec shares.
//
// Every encode starts from a default set, so nothing of an earlier encode or
// of another series survives into the next result.

#include "options/options_state.h"

namespace vrq {

// The default set of a series, numbered like its option table: 0 for series
// 0 and 1, 2 for 2 and 11..13, 4 for 3..5, 5 for 6, 6 for 7, 7 for 8 and 17,
// 8 for 9, 9 for 10, 10 for 15 and 16. -1 for a series without option bytes
// (14, 18..20) and any number outside 0..20.
int option_byte_default_set(int series);

// Loads set `set` into value, and_mask and or_mask of rows 0..16 and then
// combines each row: value := (value OR or_mask) AND and_mask. `spare` is not
// touched. Every set gives value 255, so after the fill every byte is 255
// except row 1 of set 2 (253) and row 8 of sets 4 and 5 (247).
// This is the fill_option_byte_defaults_<k> family. False, and nothing
// written, for a number that is not one of the nine sets (0, 2, 4..10).
bool fill_option_byte_defaults(OptionByteTable& table, int set);

// Writes the single-bit and bit-clearing masks (start-up). The state already
// holds these values from construction; this only restores them.
void fill_bit_masks(OptionsState& options);

}  // namespace vrq
