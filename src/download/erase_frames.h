#pragma once
// The erase command (84h) as the tool builds it: how many 512-byte sectors,
// which address range, and the frame itself.
//
//   46 B9 6A 00 len 84 count start(3) end(3) [long form: 11 x 00, padding]
//   sum (1 or 2 bytes) 16
// Boot loaders lettered before "D" get six 33h bytes instead of the range.
// The long form (letter "G", or version 5.7 and later) carries a count-down
// padding 80h, 7Fh, ...: 34 bytes on series 15 and 16, 115 otherwise.

#include <QString>
#include <cstdint>

#include "download/download_plan.h"
#include "link/bytes.h"
#include "options/options_state.h"

namespace vrq {

// By letter and model name (A, B: the four named models; C: from version
// 2.8 on by the file's end, before that by the model name); 255 otherwise.
int erase_sector_count(const QString& firmware_letter, const QString& firmware_version,
                       const QString& model_name, std::int32_t code_high_address);

struct EraseRange {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// What the range is made from besides the plan.
struct EraseRangeInputs {
    QString firmware_letter;
    bool series_11_to_13 = false;
    bool extended_AP = false;
    std::int32_t AP_end = 0;  // the selected model's
    ChipOptionBytes chip_option_bytes{};
};

// Whether the chip keeps its EEPROM area on erase: the bit of option key
// Clear_EEPROM_Spite, bit 3 of option byte 1 on series 11 to 13, bit 1 of
// option byte 8 otherwise.
bool keep_EEPROM_bit(const ChipOptionBytes& bytes, bool series_11_to_13);

EraseRange erase_range(const DownloadJob& job, const EraseRangeInputs& in);

// Whether the long form applies.
bool long_erase_frame(const QString& firmware_letter, const QString& firmware_version);

Bytes build_erase_frame(const QString& firmware_letter, const QString& firmware_version, int series,
                        bool checksum16, int sector_count, const EraseRange& range);

}  // namespace vrq
