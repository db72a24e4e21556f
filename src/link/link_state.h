#pragma once
// What the form knows about the serial link and the boot-loader protocol.
//
// The receive state (reply_buffer, reply_count, the wait flags, the receive
// switches, the hunt flags and the COM Tool's rings) is the base, so its
// fields read as f.link.reply_ready, f.link.reply_buffer ... and the receiver
// works on f.link directly.

#include <QString>

#include "link/receiver.h"

namespace vrq {

struct LinkState : ReceiveState {
    // The model name the chip's code names; empty when it names none.
    QString detected_model_name;
    // With parity on: even (true) or odd parity.
    bool serial_even_parity = true;
};

}  // namespace vrq
