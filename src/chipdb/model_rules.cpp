/*
 * Derives facts from a model record alone: whether it keeps a data-flash buffer of its own, and
 * where a loaded code file may end.
 */
#include "chipdb/model_rules.h"

#include <QStringList>

#include "chipdb/chip_lookup.h"

namespace vrq {

bool has_EEPROM_buffer(const ModelRecord& model) {
    if (model.no_EEPROM_buffer) return false;
    // The difference is taken in 64 bits so extreme addresses cannot overflow; an area of exactly
    // 100 bytes, say 0 to 100, still has no buffer.
    if (static_cast<std::int64_t>(model.EEPROM_end) - model.EEPROM_start <= 100) return false;
    return model.series == 5 || (model.series >= 6 && !is_series_11_to_13(model.series));
}

CodeAreaLimits code_area_limits(const ModelRecord& model, const QString& model_box_text) {
    static const QStringList kLargeBootArea = {"VRQ16RJ34ST+", "VRQ16M34ST+", "VRQ16RJ88ST+",
                                               "VRQ16M88ST+"};
    const std::int32_t boot_size = kLargeBootArea.contains(model_box_text) ? 2048 : 1024;
    CodeAreaLimits out;
    out.shown_end = model.AP_end;
    const int series = model.series;
    if (series == 0) out.file_limit = model.ISP_start;
    if (is_series_11_to_13(series) || series == 1 || series == 2) {
        // Example: ISP_end 65535 with a 1 KiB boot area gives 64512, and a no-file-limit model
        // then shows 64511 as its end.
        out.file_limit = model.ISP_end - boot_size + 1;
        if (model.no_file_limit) out.shown_end = out.file_limit - 1;
    }
    switch (series) {
        case 3: case 6: case 9: case 15: case 16: out.file_limit = 0x1400; break;
        case 4: case 5: out.file_limit = 0x7000; break;
        case 7: case 10: out.file_limit = 0xF400; break;
        case 8: case 17: out.file_limit = 0x3400; break;
        default: break;
    }
    return out;
}

}  // namespace vrq
