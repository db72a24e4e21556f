#pragma once
// What the form knows about the COM Tool and the debug monitor.

namespace vrq {

struct TerminalState {};

}  // namespace vrq
