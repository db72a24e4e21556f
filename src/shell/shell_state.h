#pragma once
// What the form knows about the application shell.

namespace vrq {

struct ShellState {};

}  // namespace vrq
