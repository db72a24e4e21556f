#pragma once
// What the form knows about the option tables, option bytes and RC trimming.

namespace vrq {

struct OptionsState {};

}  // namespace vrq
