#pragma once
// The download flow's small decisions on plain data: the firmware gate, the
// erase gate, the chip-type check, the top of the code-only range and the
// placing of the option bytes of a read-options reply.

#include <QString>
#include <cstdint>
#include <optional>

#include "options/options_state.h"

namespace vrq {

// The Download command's firmware gate, on letter and version as texts:
// letters after "C" need "5.0" or later, the others "4.0" or later.
bool firmware_gate_passes(const QString& firmware_letter, const QString& firmware_version);

// The version byte the text was made from (two hex digits joined by "."),
// or -1 when the text is not of that form ("" counts as 0.0, 00h).
int firmware_version_byte(const QString& firmware_version);

// Boot loaders 0.0 to 0.2 take no erase command. The version is read as the
// byte it came from, so a version with a hex digit (A.1) is erased too.
bool erase_supported(const QString& firmware_version);

// The chip-type check's inputs.
struct ChipTypeFacts {
    QString firmware_letter;
    QString chip_code;  // chip_code_1 followed by chip_code_2
    QString detected_model_name;
    QString detected_MCU_type;
    // The detected model's code-area end from the chip table; -1: not known.
    std::int32_t detected_AP_end = -1;
    int chip_block_size = 0;
    int pc_block_size = 0;
    int selected_series = 0;
    QString selected_MCU_code;
    QString selected_alt_MCU_code;
    QString selected_MCU_type;
    QString device_box_text;  // txtDevice
};

// True when the chip that answered is the model the user selected. Under
// letter F any "VRQ49M" or "VRQ49RJ" model whose code area holds 16 to
// 30 KB passes.
bool chip_type_matches(const ChipTypeFacts& c);

// The top address of a code-only download (no EEPROM file) for series 3 to
// 10 and 15 to 17, by firmware version (above 5.0 or not) and extended_AP;
// -1 for the other series.
std::int32_t code_range_top(int series, const QString& firmware_version, bool extended_AP,
                            std::int32_t AP_end);

// Where a read-options reply's option bytes go.
struct OptionPlacement {
    int detected_option_class = 0;
    int selected_series = 0;
    QString firmware_letter;
    QString firmware_version;  // as the reply has just set it
};

// The first option byte of an options reply (the report reads it whatever
// the layout); before it: 11 the version byte, 12 the letter byte.
constexpr int kFirstOptionReplyIndex = 13;

// Places the option bytes of an options reply (stored from its 68h byte;
// `data_count` is the number of bytes before its checksum and end byte) into
// `bytes`, by the layout of the series and boot loader. A reply too short for
// every index its layout reads is no reply: nothing is placed and the result
// is empty. Otherwise the result says whether the option states are to be
// decoded afterwards.
std::optional<bool> place_option_bytes(const std::uint8_t* reply, int data_count,
                                       const OptionPlacement& in, ChipOptionBytes& bytes);

// "####.000" followed by "K": kilobytes with three decimals and no zero
// before the point (512 bytes give ".500K").
QString kilobyte_text(std::int64_t bytes);

}  // namespace vrq
