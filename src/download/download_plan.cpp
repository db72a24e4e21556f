/*
 * Plans the parts of one Download job from the answering chip's areas, the file's end and the boot
 * loader. The file goes into the code area up to its end and into the EEPROM area beyond that.
 * Letters "D" and "E" replace the chip table's EEPROM bounds with their own. The result only warns
 * of a file too large; the plan is filled either way.
 */
#include "download/download_plan.h"

#include <algorithm>

#include "options/option_numbers.h"

namespace vrq {

void clear_download_job(DownloadJob& job) {
    job = DownloadJob{};
}

bool plan_download_job(DownloadJob& job, const DownloadPlanInputs& in) {
    clear_download_job(job);
    job.kind = QStringLiteral("AP_FILE");
    job.AP_start = 0;
    job.AP_end = in.AP_end;
    job.file_end = in.file_end;
    job.EEPROM_start = in.EEPROM_start;
    job.EEPROM_end = in.EEPROM_end;
    bool too_big = false;

    const QString& letter = in.firmware_letter;
    // Letter "D" has a fixed EEPROM end of 5119, so any file reaching past it is too big.
    if (letter == QLatin1String("D")) {
        job.EEPROM_end = 5119;
        too_big = job.file_end > 5119;
    } else if (letter == QLatin1String("E")) {
        if (leading_number(in.firmware_version).value_or(0) <= 5) {
            job.EEPROM_end = 0x2FFF;
            too_big = job.file_end > 0x2FFF;
        } else {
            // The EEPROM area starts at the next boundary above the code area: an AP_end of 0x27FF
            // gives 0x3000, and one above 0x3000 gives AP_end + 1.
            if (job.AP_end <= 4096) {
                job.EEPROM_start = 4096;
            } else if (job.AP_end <= 8192) {
                job.EEPROM_start = 8192;
            } else if (job.AP_end <= 0x3000) {
                job.EEPROM_start = 0x3000;
            } else {
                job.EEPROM_start = job.AP_end + 1;
            }
            job.EEPROM_end = 0x6FFF;
        }
    }

    // Both branches give a byte count: a file_end of 0x0FFF under an AP_end of 0x27FF gives 0x1000
    // bytes.
    job.AP_count = job.file_end < job.AP_end ? job.file_end + 1 : job.AP_end + 1;
    job.AP_last = job.AP_end;

    // With no file data beyond the code area, the EEPROM part stays empty and starts just past the
    // EEPROM end.
    job.EEPROM_seg_start = job.EEPROM_end + 1;
    job.EEPROM_seg_end = job.EEPROM_end + 1;
    job.has_EEPROM_seg = false;
    const bool beyond_code = job.file_end > job.AP_end;
    if (beyond_code) {
        job.has_EEPROM_seg = true;
        job.EEPROM_seg_start = job.EEPROM_start;
        job.EEPROM_seg_end = std::min(job.file_end, job.EEPROM_end);
    }
    // This is the first EEPROM address after the file's data part, capped at one past the EEPROM
    // end.
    job.EEPROM_seg_next = beyond_code ? job.EEPROM_seg_end + 1 : job.EEPROM_start;
    job.EEPROM_seg_next = std::min(job.EEPROM_seg_next, job.EEPROM_end + 1);
    job.EEPROM_last = job.EEPROM_end;

    job.clear_unused_AP = false;
    // Letters compare as text, so "C" and every later letter qualify. Code areas up to 14335 are
    // always cleared; larger ones only when the option's number is above 0.
    if (!letter.isEmpty() && letter >= QLatin1String("C") && job.file_end < job.AP_end) {
        job.clear_unused_AP =
            job.AP_end <= 14335 || leading_number(in.clear_unused_AP_state).value_or(0) > 0;
    }
    return too_big;
}

}  // namespace vrq
