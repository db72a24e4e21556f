#pragma once
// What the form knows about the option tables, option bytes and RC trimming.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "options/option_row.h"

namespace vrq {

// ---- Option bytes -------------------------------------------------------

constexpr int kOptionByteCount = 17;

// One option byte to program. Only `value` is read outside the default fills;
// the masks are the default set's data and `spare` is never used.
struct OptionByteRow {
    int value = 0;     // 0..255 after every fill and encode
    int and_mask = 0;  // ANDed into value by the combine
    int or_mask = 0;   // ORed into value by the combine, before the AND
    int spare = 0;     // always 0

    bool operator==(const OptionByteRow& o) const {
        return value == o.value && and_mask == o.and_mask && or_mask == o.or_mask &&
               spare == o.spare;
    }
    bool operator!=(const OptionByteRow& o) const { return !(*this == o); }
};

// Row r is option byte r, numbered as the bit codes number them.
using OptionByteTable = std::array<OptionByteRow, kOptionByteCount>;

// The 17 option bytes as the chip reported them (element n is byte n, 0..255).
// The same shape as the link's information-frame parser fills.
using ChipOptionBytes = std::array<int, kOptionByteCount>;

// Single-bit and bit-clearing masks, elements 0..7; element 8 is 0 in both.
using BitMaskTable = std::array<std::uint8_t, 9>;
constexpr BitMaskTable kBitMasks = {1, 2, 4, 8, 16, 32, 64, 128, 0};
constexpr BitMaskTable kInverseBitMasks = {254, 253, 251, 247, 239, 223, 191, 127, 0};

// ---- Option states ------------------------------------------------------

constexpr int kOptionStateCount = 35;
// "1" (in force), "0" (not) or empty (no such option, or not a single bit).
using OptionStates = std::array<QString, kOptionStateCount>;

// ---- Internal-RC trimming -----------------------------------------------

constexpr int kRcTableSize = 13;
// rc_chosen_entry when no entry is chosen.
constexpr int kNoRcEntry = 255;
// rc_frequency_error when no entry is chosen.
constexpr int kNoRcFrequencyError = 10000;

// One oscillator setting and its measurement.
struct RCEntry {
    int frqs_code = 0;  // band in bits 7-6, low six bits per series
    int trim = 0;       // 0..255
    int count = 0;      // measured count times the baud factor (16-bit signed)
    int frequency = 0;  // Hz

    bool operator==(const RCEntry& o) const {
        return frqs_code == o.frqs_code && trim == o.trim && count == o.count &&
               frequency == o.frequency;
    }
};

// Two measured points (a the lower trim) and the line frequency = offset +
// slope * trim through them.
struct RCTrimFit {
    std::array<RCEntry, 2> points{};
    int slope = 0;   // Hz per trim step
    int offset = 0;  // Hz at trim 0
};

struct RcTrimState {
    std::array<RCEntry, kRcTableSize> rc_table{};
    int rc_entry_count = 0;  // as the last parsed reply announced it, not clipped
    RCTrimFit rc_download_clock_fit;
    RCTrimFit rc_low_band_fit;
    RCTrimFit rc_high_band_fit;
    RCEntry rc_estimate;      // FRQS code and trim; then the window's first trim
    RCEntry rc_base_setting;  // FRQS code, trim and frequency used while downloading
    // Index into rc_table of the entry nearest the target. It starts as "none"
    // so that an encode before any trimming keeps the safe default setting.
    int rc_chosen_entry = kNoRcEntry;
    int rc_frequency_error = kNoRcFrequencyError;  // 0.01 % of the target
    int rc_blind_zone_low = 0;                     // Hz
    int rc_blind_zone_high = 0;                    // Hz
};

// ---- The record ---------------------------------------------------------

struct OptionsState {
    // Tables 0..20 of 68 rows each; every cell is empty until
    // build_all_option_tables fills the tables at start-up. Table k is
    // option_table[k]; use option_row() where the numbers come from outside.
    std::vector<OptionTable> option_table = std::vector<OptionTable>(kOptionTableCount);
    // Trim the internal RC oscillator during the handshake (series 15, 16).
    bool RC_adjust_mode = false;
    // The frequency (Hz) the chip being programmed is trimmed to: taken from
    // com_RC_frequency(5), once the box's check has passed, as the chip's
    // turn begins, so a text typed while it connects waits for the next chip.
    int RC_target_hz = 0;

    // The bytes to program: valid right after encode_options, zeros before the
    // first encode.
    OptionByteTable option_byte_table{};
    // Why the last encode of the window refused the panel's options (the
    // series-17 RC setting); empty when they may be programmed.
    QString encode_refusal;
    // The bytes the chip reported (information frame or read-options reply);
    // element 16 is the encoded row 16 copied in by the readers.
    ChipOptionBytes chip_option_bytes{};

    // The masks the codec shares. They hold their values from construction;
    // fill_bit_masks writes the same values again for the start-up order.
    BitMaskTable bit_masks = kBitMasks;
    BitMaskTable inverse_bit_masks = kInverseBitMasks;

    // States by option_state_keys(): of the chip's bytes and of the bytes to
    // program. Empty until their first evaluation.
    OptionStates chip_option_states;
    OptionStates new_option_states;

    // The RC oscillator measurements of series 15 and 16.
    RcTrimState rc;
};

}  // namespace vrq
