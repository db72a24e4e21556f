#pragma once
// What the form knows about the user-program (ISP DEMO) download.

namespace vrq {

// The ISP DEMO page's Stop sets the download's stop_requested, as the
// common Stop does: one flag ends every wait of a run.
struct DemoState {};

}  // namespace vrq
