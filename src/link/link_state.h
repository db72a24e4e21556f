#pragma once
// What the form knows about the serial link and the boot-loader protocol.

#include <QString>

namespace vrq {

struct LinkState {
    // Hunt the frame start bytes one at a time before looking for a reply.
    bool sync_hunt_mode = false;
    // The model name the chip's code names; empty when it names none.
    QString detected_model_name;
    // With parity on: even (true) or odd parity.
    bool serial_even_parity = true;
};

}  // namespace vrq
