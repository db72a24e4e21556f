#pragma once
// The plan of one Download press: which part of the code file goes into the
// chip's code area, which part into its EEPROM area (everything above the
// code area's end), and whether the unused rest of the code area is erased
// as well. Made once, on the first chip of a press; the erase reads it.

#include <QString>
#include <cstdint>

namespace vrq {

struct DownloadJob {
    QString kind;  // "AP_FILE" once planned; empty when cleared
    std::int32_t AP_start = 0;
    std::int32_t AP_end = 0;
    std::int32_t spare = 0;
    std::int32_t file_end = 0;
    QString spare_text;
    std::int32_t EEPROM_start = 0;
    std::int32_t EEPROM_end = 0;
    std::int32_t reserved_1 = 0;
    std::int32_t reserved_2 = 0;
    // Code-area bytes the file uses.
    std::int32_t AP_count = 0;
    std::int32_t AP_last = 0;
    bool clear_unused_AP = false;
    // The file's data part inside the EEPROM area.
    std::int32_t EEPROM_seg_start = 0;
    std::int32_t EEPROM_seg_end = 0;
    bool has_EEPROM_seg = false;
    std::int32_t EEPROM_seg_next = 0;
    std::int32_t EEPROM_last = 0;
    bool reserved_flag_1 = false;
    bool reserved_flag_2 = false;
};

// What the plan is made from.
struct DownloadPlanInputs {
    // The chip that answered (detected model).
    std::int32_t AP_end = 0;
    std::int32_t EEPROM_start = 0;
    std::int32_t EEPROM_end = 0;
    // The highest code-buffer address holding file data.
    std::int32_t file_end = 0;
    QString firmware_letter;
    QString firmware_version;
    // The new state of Clear_Unused_AP_YES ("1", "0" or empty).
    QString clear_unused_AP_state;
};

void clear_download_job(DownloadJob& job);

// Fills `job`; true when the file is larger than the boot loader's EEPROM
// area allows (the caller warns and goes on with the part that fits).
bool plan_download_job(DownloadJob& job, const DownloadPlanInputs& in);

}  // namespace vrq
