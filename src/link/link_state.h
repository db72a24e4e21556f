#pragma once
// What the form knows about the serial link and the boot-loader protocol.

namespace vrq {

struct LinkState {};

}  // namespace vrq
