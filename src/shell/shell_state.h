#pragma once
// What the form knows about the application shell and the applied model.

#include <memory>
#include <vector>

namespace platform {
class Control;
}

namespace vrq {

struct WaitingPress;

struct ShellState {
    // 0 idle, 1 busy, 2 idle with options locked, 3 busy with options locked.
    int ui_state = 0;
    // From the end of start-up (the Load event) on: no setting is saved and
    // no pin clash reported while start-up is still filling the controls.
    bool loaded = false;
    // From the first close request on; the window unloads shortly after.
    bool window_closing = false;
    // A job (download, option test, board job, ISP DEMO download ...) is on
    // the stack. The Stop ending returns the window to idle while the job
    // still unwinds through its waits; no second job may start inside it.
    bool operation_running = false;
    // The press that came while a file loaded and waits for the load to end
    // (shell/press.h).
    std::unique_ptr<WaitingPress> press_after_load;
    // The buttons refused while a file loaded since the running press began
    // (or began to wait for the load), each once, in the order pressed: the
    // press tells them again once it has ended, where its job's log replaced
    // the lines that refused them.
    std::vector<platform::Control*> refused_presses;
    // The button of the press that waited for a load, while its Click runs
    // again: the presses refused while it waited are its own to tell.
    platform::Control* resumed_press = nullptr;
    // The COM Tool's Shrink narrowed the window to the buffer area.
    bool window_shrunk = false;
    // The tab whose page each strip shows (TabStrip1 lower, TabStrip2 upper).
    int lower_tab_shown = 0;
    int upper_tab_shown = 0;

    // Flags and classes of the applied model, set at every apply.
    bool series_15_to_17 = false;
    bool series_15_or_16 = false;
    int small_block_series = 0;     // 1: 64-byte data blocks
    int option_class = 0;           // 0..4, option byte layout of the applied series
    int link_class = 0;             // 4: the series-15-to-17 synchronisation
    int detected_option_class = 0;  // the class of the model the chip reported
};

}  // namespace vrq
