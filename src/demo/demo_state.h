#pragma once
// What the form knows about the user-program (ISP DEMO) download.

#include "platform/timer.h"

namespace vrq {

// The ISP DEMO page's Stop sets the download's stop_requested, as the
// common Stop does: one flag ends every wait of a run.
struct DemoState {
    // How long the connect goes on sending B0h without an answer before it
    // gives up: long enough to switch a chip on or swap it between two
    // chips of a Re-Program run, so that a forgotten run still ends.
    static constexpr int kConnectLimitMs = 5 * 60 * 1000;
    // Armed when the connect starts; its expiry (it switches itself off)
    // ends the connect.
    platform::Timer connect_limit{"TimerDemoConnect", kConnectLimitMs, platform::Timer::OneShot};
};

}  // namespace vrq
