#pragma once
// One chip-table row converted to numbers and flags.

#include <cstdint>

#include <QString>

namespace vrq {

struct ModelRecord {
    std::int16_t series = 0;
    QString MCU_code;
    std::int32_t AP_start = 0;
    std::int32_t AP_end = 0;
    std::int32_t AP_end2 = 0;
    std::int32_t EEPROM_start = 0;
    std::int32_t EEPROM_end = 0;
    std::int32_t ISP_start = 0;
    // The highest code-buffer address a loaded code file may fill. Not from
    // the table: the shell computes it after a selection, the lookups leave it.
    std::int32_t file_limit = 0;
    std::int32_t ISP_end = 0;
    bool no_file_limit = false;
    QString MCU_type;
    QString alt_MCU_code;
    QString ROM_file;
    bool listed_in_tree = false;
    bool newer_loader = false;
    bool use_parity = false;
    bool even_parity = false;
    bool checksum16 = false;
    bool fixed_options = false;
    bool extended_AP = false;
    bool no_EEPROM_buffer = false;
};

}  // namespace vrq
