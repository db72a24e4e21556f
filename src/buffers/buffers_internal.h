#pragma once
// What the buffer procedures share among themselves: which controls belong
// to which buffer, and the log line.

#include <QString>
#include <cstdint>

#include "buffers/buffers_state.h"

namespace platform {
class Control;
}

namespace vrq {

class Form;

// The controls of one buffer's page and view.
struct BufferControls {
    int view;                    // 0 code, 1 EEPROM: the index of vscFile
    const char* drawing;         // hidden drawing box
    const char* display;         // the hex view the user sees
    const char* frame;           // the page frame
    const char* caption_prefix;  // its caption before the file's path
    const char* check_sum_box;
    const char* start_box;  // load offset
    const char* clear_box;  // "Clear Buffer before"
    const char* path_key;   // settings key of the last path
};

const BufferControls& controls_of(const FileBuffer& buffer);
FileBuffer& buffer_of_view(Form& f, int view);
AutoIncrease& record_of(Form& f, const FileBuffer& buffer);
FileBuffer& buffer_of(Form& f, const AutoIncrease& record);
QString& check_sum_suffix_of(Form& f, const FileBuffer& buffer);

// Draws the window `from` to `to` of the buffer into its drawing box,
// records where the field stands and copies the text into the display box.
void render_hex_view(Form& f, const FileBuffer& buffer, std::int64_t from, std::int64_t to,
                     AutoIncrease& record);

extern const char* const kSettingsSection;

}  // namespace vrq
