#pragma once
// What the form knows about the user-program (ISP DEMO) download.

namespace vrq {

struct DemoState {};

}  // namespace vrq
