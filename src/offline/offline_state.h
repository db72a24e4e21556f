#pragma once
// What the form knows about the off-line programmer board.

namespace vrq {

struct OfflineState {};

}  // namespace vrq
