#pragma once
// Waiting without blocking the window: the caller sleeps in Qt's event loop
// (no polling, no CPU while idle) and every event of the window, the serial
// receive event included, runs meanwhile. Waits nest; each keeps its own
// deadline, so an inner wait never shortens an outer one.

#include <functional>
#include <memory>

class QWidget;

namespace platform {

constexpr int kNoDeadline = -1;

// Returns as soon as `done` holds (checked after every batch of events) or
// when `timeout_ms` has passed; the result is `done()` at that moment, once
// the events already due then have run (a stalled program still reads the
// answer that came in time).
bool wait_until(const std::function<bool()>& done, int timeout_ms);

// Runs the events that are due now, without waiting for more: the user's
// clicks and keys that came in while the program did not run (a busy
// machine, a stall) are taken before the program acts again, those the
// window system still holds included (catch_up_with_window_system, which
// waits for it only after a stall). A wait that an answer ended returns in
// the round of events that read the answer, and a click queued with it
// would otherwise count only from the next wait.
void take_input_due();

// For as long as it lives the window takes no user input (user_input.h):
// clicks, keys, wheel turns, shortcuts, moves and drags are dropped (also
// inside waits nested in its time), and the pointer shows the wait cursor.
// A close that lets written bytes leave waits behind one, so no click or key
// starts anything inside it. Input still reaches the widgets let through
// below, and a modal window opened after the gate (a message box that some
// handler opened inside the wait), which could not be answered otherwise;
// over such a box the pointer is the usual one.
class InputGate {
  public:
    InputGate();
    ~InputGate();
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

  private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

// Input on `widget` (and on what it holds) still counts during a wait that
// takes no other: the Stop buttons and the green lamps, which end such a
// wait at once.
void let_input_through(QWidget* widget);
// Whether `widget` or a widget that holds it was let through.
bool lets_input_through(const QWidget* widget);

// Waits `ms` milliseconds while the window runs; 0 or less returns at once.
void wait_ms(int ms);

// How many waits are on the stack right now.
int wait_depth();

// For tests: sees the time-out every wait asks for and returns the one it
// gets, so a test can let a long protocol time-out pass at once and still
// check that it was asked for. An empty hook (the default) changes nothing.
using TimeoutHook = std::function<int(int requested_ms)>;
void set_timeout_hook(TimeoutHook hook);

// Runs `action` once no wait is on the stack: at once when none is, else
// right after the outermost wait has returned. Closing the window goes
// through here, so no waiting code finds its objects destroyed under it.
void when_no_wait(std::function<void()> action);

}  // namespace platform
