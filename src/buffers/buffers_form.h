#pragma once
// The buffers as the window uses them.

#include "buffers/buffers_state.h"

namespace vrq {

class Form;

// Fills the whole buffer with `fill`, forgets its load and redraws its view.
void reset_file_buffer(Form& f, int fill, FileBuffer& buffer);
// The two serial-number groups from sections "Auto_Increase" and "Data_Auto_Increase".
void load_auto_increase_settings(Form& f);

}  // namespace vrq
