#pragma once
// The four UI states: 0 idle, 1 busy, 2 idle with options locked, 3 busy
// with options locked. While busy only the two Stop buttons stay enabled, so
// no second operation can start and the running one can be stopped.

#include "platform/dialogs.h"

namespace vrq {

class Form;

void set_ui_state(Form& f, int state);

// The enabling of the option panel and the general controls for the
// current state, from the option tables.
void enable_option_controls(Form& f);
void enable_common_controls(Form& f, int s);

// The start of an operation: idle -> busy, idle-locked -> busy-locked.
// Only a BusyWindow enters it.
void enter_busy_state(Form& f);
// The end of an operation: busy -> idle, busy-locked -> idle-locked. A
// BusyWindow's end leaves it; so do the job's own endings (the Stop
// buttons' procedures and the end of a download), which give the window
// back while the job still unwinds through its waits.
void leave_busy_state(Form& f);

// True in the busy states (1 and 3), which enter_busy_state sets.
bool in_busy_state(const Form& f);

// The window busy, as during a job, for as long as it lives (a press that
// runs, a project being applied): entered at its start, left at its end
// unless the job has left it already. Meanwhile what waits for no box waits
// for it too (Dialogs::when_no_box): a message that is not about the job
// opens after it, never in the middle of its session with a chip.
class BusyWindow {
  public:
    explicit BusyWindow(Form& f);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

  private:
    Form& f_;
    const platform::Dialogs::Hold no_box_meanwhile_;
};

// What the window is doing: several at once, as a job reloads its file, or
// a box opens inside a load. Every answer to "may this start now" reads it,
// so a new kind of work has one place to go.
enum class WindowActivity : unsigned {
    // A message box or a dialog is open: its loop runs the timers, and what
    // they start now would land in the middle of what opened it, or under it.
    BoxOpen = 1u << 0,
    // A wait runs the events in a loop of its own, likewise.
    Waiting = 1u << 1,
    // A code or EEPROM file, or a project, loads.
    Loading = 1u << 2,
    // The file watcher reads a change of the code file after the window
    // stopped waiting for it (watcher_reads_code_file).
    WatcherReads = 1u << 3,
    // A press came during a load (or that read) and waits for its end.
    PressWaiting = 1u << 4,
    // A press runs: its job, or the waits before it.
    Job = 1u << 5,
    // The busy UI state, which a running press and a project being applied
    // set; the Stop ending a job leaves it while the job still unwinds.
    Busy = 1u << 6,
    // A close of the port waits for the written bytes to leave.
    PortClosing = 1u << 7,
    // The window closes.
    Closing = 1u << 8,
};

class WindowActivities {
  public:
    WindowActivities() = default;

    void add(WindowActivity a) { bits_ |= static_cast<unsigned>(a); }
    bool has(WindowActivity a) const { return (bits_ & static_cast<unsigned>(a)) != 0; }

    // A job runs or the window is busy.
    bool job() const { return has(WindowActivity::Job) || has(WindowActivity::Busy); }
    // Nothing may start: a job runs, the port closes or the window closes.
    bool blocks_operations() const {
        return job() || has(WindowActivity::PortClosing) || has(WindowActivity::Closing);
    }
    // Free for what the timers start, the file watcher's work above all:
    // nothing blocks, no load runs and no box or wait is open. The watcher's
    // own read, and the press that waits for it, are no bar to the watcher.
    bool idle() const {
        return !blocks_operations() && !has(WindowActivity::Loading) &&
               !has(WindowActivity::BoxOpen) && !has(WindowActivity::Waiting);
    }

  private:
    unsigned bits_ = 0;
};

// The one place that reads the window's flags for what it is doing.
WindowActivities window_activity(const Form& f);

// True while a job runs or the window is busy.
bool job_running(const Form& f);

// True while a job runs, the window is busy, the port is being closed or
// the window is closing: every command that starts a job, and every open of
// the COM Tool, checks this first, whatever model is applied.
bool operation_blocked(const Form& f);

}  // namespace vrq
