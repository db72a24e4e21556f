/*
 * Applies the firmware facts to the window's link state, passing f.link's version text and reply
 * buffer to the pure functions and writing their results back into f.link.
 */
#include "link/firmware_steps.h"

#include <algorithm>

#include "link/firmware_facts.h"
#include "shell/form.h"
#include "shell/log.h"

namespace vrq {

void get_firmware_size_limit(Form& f) {
    get_firmware_size_limit(f.link.firmware_version, f.link.firmware_size_limit);
}

void set_sync_mode_by_firmware(Form& f) {
    set_sync_mode_by_firmware(f.link.firmware_version, f.link, f.link.info_sync_flag);
}

void show_factory_serial_number(Form& f) {
    // Clamping keeps a negative or oversized reply_count from reaching past the buffer; a negative
    // count becomes 0 and yields no number.
    const int held = std::clamp(f.link.reply_count, 0, kReplyBufferSize);
    const QString number =
        factory_serial_number_text(f.link.reply_buffer.data(), static_cast<std::size_t>(held));
    // An empty result leaves any earlier factory_serial_number in place.
    if (number.isEmpty()) return;
    f.link.factory_serial_number = number;
    append_log(f, QStringLiteral("MCU factory serial number: ") + number);
}

}  // namespace vrq
