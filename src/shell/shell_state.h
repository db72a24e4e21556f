#pragma once
// What the form knows about the application shell.

namespace vrq {

struct ShellState {
    // 0 idle, 1 busy, 2 idle with options locked, 3 busy with options locked.
    int ui_state = 0;
    // From the first close request on; the window unloads shortly after.
    bool window_closing = false;
    // The COM Tool's Shrink narrowed the window to the buffer area.
    bool window_shrunk = false;
};

}  // namespace vrq
