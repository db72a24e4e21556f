#pragma once
// Option states: whether each of 35 fixed option keys is in force in the
// chip's option bytes and in the bytes about to be programmed, and the option
// table's current text of a key.
//
// Every lookup uses the option table of the given series (the selected
// model's), also when it tests the chip's bytes, and searches that table's
// rows (its walk span) for the first row whose key equals the key exactly.

#include <QString>
#include <array>

#include "options/options_state.h"

namespace vrq {

// The 35 keys in their fixed order: the project file's option keys less
// "Low_Voltage_detector". Entry 0 is "Double_speed_YES".
const std::array<QString, kOptionStateCount>& option_state_keys();

// The entry of a key in option_state_keys(), or -1.
int option_state_index(const QString& key);

// The key's current_value with leading and trailing blanks cut; empty when
// the series' table has no row with that key (series 1, 14, 18..20 included).
QString get_option_value(const OptionsState& options, int series, const QString& key);

// The bit test of a key against a set of bytes: "1" when the row's polarity is
// 1 and the bit is set, or 0 and the bit is clear; "0" otherwise; empty when
// the key is not found or its row carries no bit code.
QString get_chip_option_state(const OptionsState& options, int series, const QString& key);
QString get_new_option_state(const OptionsState& options, int series, const QString& key);

// chip_option_states: entries 0..27 by get_chip_option_state, 28..33 by
// get_option_value; entry 34 ("RC30K_Divder", read by nobody) is left empty,
// as a bit test of its row (which has no bit code) gives.
void decode_option_states(OptionsState& options, int series);

// new_option_states: entries 0..27 by get_new_option_state, 28..34 by
// get_option_value.
void evaluate_new_option_states(OptionsState& options, int series);

}  // namespace vrq
