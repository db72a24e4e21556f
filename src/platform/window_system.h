#pragma once
// The window system's side of the user's input. A click or a key the user
// made while the program did not run (a stall on a busy machine) may still
// be with the window system, or with the toolkit's reader of it, when the
// program goes on: what the toolkit has queued so far is not all there is.

#include <functional>

namespace platform {

// A round trip to the window system: asks it for a mark and returns once
// every event it sent before the mark has reached the toolkit's queue (a
// click made before the call is among them), or after `limit_ms` when the
// window system does not answer. False then. Events run meanwhile.
bool ask_window_system(int limit_ms);

// For tests: stands in for the window system in ask_window_system (nothing
// is asked of the real one then). An empty hook gives the real one back.
using WindowSystemHook = std::function<void()>;
void set_window_system_hook(WindowSystemHook hook);

}  // namespace platform
