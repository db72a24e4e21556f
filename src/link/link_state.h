#pragma once
// What the form knows about the serial link and the boot-loader protocol.
//
// The receive state (reply_buffer, reply_count, the wait flags, the receive
// switches, the hunt flags and the COM Tool's rings) is the base, so its
// fields read as f.link.reply_ready, f.link.reply_buffer ... and the receiver
// works on f.link directly.

#include "link/receiver.h"

namespace vrq {

struct LinkState : ReceiveState {};

}  // namespace vrq
