#pragma once
// The window system's side of the user's input. A click or a key the user
// made while the program did not run (a stall on a busy machine) may still
// be with the window system, or with the toolkit's reader of it, when the
// program goes on: what the toolkit has queued so far is not all there is.

#include <QtGlobal>

namespace platform {

// The longest the program waits for the window system. A wait that runs out
// leaves the window system silent: no wait for it again until it answers
// within this time, so a window system that stopped answering costs a job
// this time once, not once a frame.
constexpr int kWindowSystemLimitMs = 1000;

// Brings the toolkit's queue up to date with the window system, cheaply: on
// return, every event the window system made up to a moment shortly before
// (a tenth of a second and a few round trips to it) is in the toolkit's
// queue, and so is every event the connection holds unread. It waits for the
// window system (events run meanwhile) only where that is not known already:
// after the program stood still, or with bytes unread on the connection;
// true then. On an X display; elsewhere (another window system, offscreen)
// it asks nothing and returns at once.
bool catch_up_with_window_system();

// What the catching up needs of the connection to the window system: the X
// display's is built in; tests stand in for it.
class WindowSystemLink {
  public:
    virtual ~WindowSystemLink() = default;
    // Sends mark `number`, which the link hands back (mark_came_back) once
    // every event the window system made before it took the mark has
    // reached the toolkit's queue.
    virtual void send_mark(quint32 number) = 0;
    // Whether the connection holds bytes the toolkit has not read yet.
    virtual bool holds_unread() const = 0;
};

// On the window's thread: mark `number` has come back. A number never sent,
// or back already, is ignored.
void mark_came_back(quint32 number);

// For tests: `link` stands in for the window system (nullptr gives the real
// one back). What the program knew of the one before is forgotten.
void set_window_system_link(WindowSystemLink* link);

}  // namespace platform
