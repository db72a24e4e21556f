#pragma once
// The window system's side of the user's input, and of the window's
// drawings. A click or a key the user made while the program did not run (a
// stall on a busy machine) may still be with the window system, or with the
// toolkit's reader of it, when the program goes on: what the toolkit has
// queued so far is not all there is. A drawing goes to the window system on
// the thread that runs a job, and must not wait there for a window system
// that has stopped answering.

#include <QtGlobal>
#include <functional>

class QObject;

namespace platform {

// The longest the program waits for the window system. A wait that runs out
// leaves the window system silent: no wait for it again until it answers
// within this time, so a window system that stopped answering costs a job
// this time once, not once a frame.
constexpr int kWindowSystemLimitMs = 1000;

// Before the application is made (the program's and the tests'): on an X
// display the window is drawn as bytes on the connection, not through
// memory shared with the X server. With shared memory, Qt has each drawing
// wait for the server to answer first (it must be done reading what the
// drawing before left there), and a server that stops answering holds the
// window's thread, and with it a job, for as long as it stays stopped.
// Bytes on the connection wait for nothing while the connection has room
// for them: a drawing in a job goes only once the server has read the ones
// before (repaint_pace.h).
void prepare_window_system();

// Brings the toolkit's queue up to date with the window system, cheaply: on
// return, every event the window system made up to a moment shortly before
// (a tenth of a second and a few round trips to it) is in the toolkit's
// queue, and so is every event the connection holds unread. It waits for the
// window system (events run meanwhile) only where that is not known already:
// after the program stood still, or with bytes unread on the connection;
// true then. On an X display; elsewhere (another window system, offscreen)
// it asks nothing and returns at once.
bool catch_up_with_window_system();

// Where the program stands in what it has sent the window system: a point
// to ask about later. The window system has read all that was sent up to a
// point (a drawing, besides the marks) once a mark sent after it has come
// back; it was answering then.
quint32 sent_to_window_system();
// Whether it has; always where the program asks it nothing (no X display).
bool window_system_read(quint32 point);
// Runs `then` on the window's thread once it has, from the event loop
// (never inside this call), and sends a mark for it where none sent after
// `point` is on its way. Nothing once `context` has gone.
void when_window_system_read(quint32 point, QObject* context, std::function<void()> then);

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
