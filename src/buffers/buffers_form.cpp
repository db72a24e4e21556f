/*
 * Resets one file buffer to an empty 0 to 1023 range and clears the page it belongs to; loading
 * the serial-number settings does nothing.
 */
#include "buffers/buffers_form.h"

#include <algorithm>

#include "shell/form.h"

namespace vrq {

void reset_file_buffer(Form& f, int fill, FileBuffer& buffer) {
    // The fill keeps only its low byte, so 0x1FF fills with 0xFF.
    std::fill(buffer.data.begin(), buffer.data.end(), static_cast<std::uint8_t>(fill));
    buffer.first_address = 0;
    buffer.low_address = 0;
    buffer.last_address = 1023;
    buffer.high_address = 1023;
    buffer.check_sum = 0;
    buffer.loaded = false;
    if (buffer.is_code()) {
        // Only a reset of the code buffer clears `file_loaded`.
        f.buffers.file_loaded = false;
        f.c("Frame7").set_caption("Program File: ");
        f.c("txtFileCheckSum").set_text("");
    } else {
        f.c("frmDataFlash").set_caption("Data File: ");
        f.c("txtDataFileCheckSum").set_text("");
    }
}

void load_auto_increase_settings(Form&) {}

}  // namespace vrq
