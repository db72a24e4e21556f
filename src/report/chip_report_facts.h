#pragma once
// The boot loader's facts that the chip report reads besides the form's
// records (detected and selected model, detected model name, option bytes).

#include <QString>

namespace vrq {

struct ChipReportFacts {
    // The boot loader's version, major and minor digit joined by a point
    // ("6.2"); empty when the chip reported none.
    QString firmware_version;
    // The boot loader's letter; it chooses the report. Compared exactly.
    QString firmware_letter;
    // The information frame carried its flags byte.
    bool info_flags_valid = false;
};

}  // namespace vrq
