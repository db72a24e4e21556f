#pragma once
// What the form knows about the chip table and the model records.

namespace vrq {

struct ChipDbState {};

}  // namespace vrq
