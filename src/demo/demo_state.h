#pragma once
// What the form knows about the user-program (ISP DEMO) download.

namespace vrq {

struct DemoState {
    // The ISP DEMO page's Stop was pressed: its waits end on it.
    bool demo_stop_requested = false;
};

}  // namespace vrq
