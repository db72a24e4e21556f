#pragma once
// What the form knows about the code and EEPROM buffers, their loads and serial numbers.

namespace vrq {

struct BuffersState {};

}  // namespace vrq
