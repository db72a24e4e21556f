#pragma once
// The rule every press of a button that starts a job, or that reads or
// replaces the buffers, keeps: one press runs at a time, a Stop or a close
// of the window ends it, and a file that is still loading is no buffer to
// work on, so a press that comes meanwhile waits for the load. From a
// press on, nothing its job reads changes under it, and nothing a load
// reads or writes changes under the load.

#include <QPointer>
#include <memory>

#include "platform/dialogs.h"

class QElapsedTimer;
class QWidget;

namespace platform {
class Control;
}

namespace vrq {

class BusyWindow;
class Form;
class BuildClaim;

// Where the keyboard focus goes once a press ends, however it ends (its
// job done, stopped or failed, or the press dropped while it waited for a
// load): back to where the press found it (the button that started it), so
// a key after a press starts what the focused button shows, never another
// kind of job. The program moves the focus meanwhile (the busy state
// disables the button and Qt hands the focus on, a disabled Stop hands it on
// again, a loaded file's view takes it), and those moves are undone. Only a
// box the user clicked into meanwhile, and is typing in, keeps it; where the
// button is disabled or hidden by then, no button the focus was moved onto
// keeps it. It is the focus of the window, active or not: just after a file
// dialog the window waits for the window manager to make it active again,
// and gets the focus given back then.
class FocusReturn {
  public:
    // The focus of `window` as the press finds it.
    explicit FocusReturn(QWidget* window);
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    // Once the press has ended and the Stop buttons are as they stay.
    void give_back() const;

  private:
    class UserFocus;

    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
    std::unique_ptr<UserFocus> user_focus_;
};

// Whether the job of a press programs a chip with the code buffer: such a
// press ends the hold the user's last Stop put on a build of the code file
// (download/stop_hold.h). One that programs no chip (Test Option, the
// off-line board, which only stores the image) leaves it, so the watcher
// still starts nothing by itself after the Stop.
enum class PressJob { ProgramsAChip, ProgramsNoChip };

// One press of a button that leads to a job on a chip, a board or a port
// (ISP Programming, Re-Programming, Test Option, Send, the ISP DEMO page's
// Program and Re-Program, the off-line board's button), made first thing in
// its handler and living as long as the handler runs. The file watcher makes
// one of ISP Programming (or Send) for a build it programs, from the build's
// load on.
// - While a file loads, the press does not run: it waits for the load
//   (press_waits_for_load).
// - While another press runs, a port closes or the window closes, it does
//   not run either, and says nothing: its button is disabled, or going.
//   Only where the running job has given the window back and still ends
//   (a Stop clicked a moment before) is its enabled button's click told:
//   "A job is still ending: ISP Programming is not started.".
// - Otherwise it runs: no other press starts until it ends; stop_requested
//   is cleared, so a Stop (or a close of the window, which presses Stop) in
//   any wait of the preparation is kept, and both Stop buttons take a click
//   meanwhile; each wait before the first frame is followed by
//   end_if_press_stopped.
// - While it runs, the window is held as during a job, from the press on
//   and not only once its job begins: the busy UI state greys what the job
//   reads (the model, the files, the options, the serial numbers, the port
//   and its rates, the ISP DEMO page's download format, the off-line board's
//   count limit), and what the state does not grey refuses a change
//   (change_refused) or is read after every wait before its use (the RC
//   target once the chip has answered). So the waits before the job (the
//   port taken from the COM Tool, the reload of the code file, a message
//   box, the self-defined command's pause) and those for the chip's or the
//   board's power change nothing the job then reads.
// - It holds the claim on a build its reload, or the watcher's load it
//   waited for, made for it (download/build.h), until it ends.
// - As it runs, a press whose job programs a chip ends the hold of
//   the user's last Stop.
// When it ends, the window is back from busy (if the job has not put it
// back already), the Stop buttons are as the UI state has them, the buttons
// refused while it ran or waited for its load are told again where its job
// cleared the log, and the keyboard focus goes back as FocusReturn gives it.
class Press {
  public:
    // `button`: the button whose Click this is; the Click runs again once a
    // load it waited for has ended.
    Press(Form& f, platform::Control& button, PressJob job);
    ~Press();
    Press(const Press&) = delete;
    Press& operator=(const Press&) = delete;

    bool runs() const { return focus_ != nullptr; }

  private:
    Form& f_;
    std::unique_ptr<FocusReturn> focus_;  // while it runs
    std::unique_ptr<BusyWindow> busy_;    // while it runs
    std::shared_ptr<BuildClaim> claim_;   // while it runs
};

// Whether a press of `button` may go on now, for a press with no job of its
// own (Open-Code-File, Open-EEPROM-File, Save File, a project's Open and
// Save) as for a Press: false while a file loads, the press then waiting for
// the load (press_waits_for_load), and false while a job runs, a port
// closes or the window closes (without a word, but for the click of an
// enabled button while a stopped job still ends). A press that replaces the code
// buffer (an open button) does not wait for the file watcher's read of a
// change: what it would load is left behind anyway, and a file system that
// no longer answers would keep the user from opening another file.
enum class BufferUse { Reads, Replaces };
bool press_may_run(Form& f, platform::Control& button, BufferUse use = BufferUse::Reads);

// A change that the busy state does not grey (a model picked in the device
// tree, which may be open when a job starts, or stays open after a Stop; a
// digit typed into a buffer's view), asked for while a press runs or a file
// loads: refused, with "A file is still loading: " (or, without a load,
// "A job is running: ") and `refusal` in the log, and true. Otherwise false
// and nothing else.
bool change_refused(Form& f, const QString& refusal);

// A press that came while a file loaded and waits for the load to end.
struct WaitingPress {
    WaitingPress(platform::Control& pressed, platform::Dialogs& dialogs,
                 std::shared_ptr<BuildClaim> claimed);

    // Its Click runs again once the load has ended with a file loaded.
    platform::Control& button;
    // Given back when the press is dropped, or before its Click runs again.
    FocusReturn focus;
    // What waits for no box waits for the press too, until its Click has run
    // again: a message due meanwhile opens after its job, not in the middle.
    std::shared_ptr<platform::Dialogs::Hold> no_box_meanwhile;
    // The claim on the build the watcher loads for it, held until its Click
    // has run again (the press that Click runs holds it on) or it is
    // dropped: a Click that does not run (its button greyed meanwhile)
    // leaves the build to the watcher.
    std::shared_ptr<BuildClaim> claim;
};

// While a code or EEPROM file (or a project) loads, or the file watcher
// reads a change of the code file (a look the window stopped waiting for):
// true, and the press of `button` waits for the load (or the look, and the
// load of the change it found). The first press that comes says so in the log
// ("A file is still loading: ISP Programming starts once it has loaded."),
// enables both Stop buttons, and runs its Click once the load has ended with
// a file loaded; after a load that failed it is dropped ("The file did not
// load: ISP Programming is not started."). Another press meanwhile, and any
// press while a running press loads the file itself, is refused ("A file is
// still loading: Test Option is not started.") and kept among the refused
// presses: once the press that waited, or ran, has ended, each is told
// again ("Test Option was not started: a file was still loading.") if its
// job cleared the line that refused it. The same button again is the same
// press. False, and nothing else, while no file loads.
bool press_waits_for_load(Form& f, platform::Control& button, BufferUse use = BufferUse::Reads);

// A press waits while no load runs and the file watcher reads nothing it
// waits for: the watcher's looks at the code file ended without loading a
// build for it (a load it started would have run it), or whatever ended
// the watch (both boxes off, a model picked) took the read it waited for
// away. It runs now, as after a load, once the caller has returned, where
// the buffer holds the build the file holds (`buffer_is_file`: the watcher
// found the file unchanged); else it is dropped, with "The file did not
// load: ISP Programming is not started.": it never runs on the buffer from
// before. Nothing when no press waits, or while a load or such a read still
// holds it.
void watcher_read_ended(Form& f, bool buffer_is_file);

// Both Stop buttons, after their own ending (which sets stop_requested):
// a press that waits for a load is dropped, with check_stopped's beep and
// "Operation stopped. " (nothing while the window closes), the focus given
// back, and true is returned. Otherwise false and nothing else.
bool end_waiting_press(Form& f);

// Marks a load of a code or EEPROM file, or of a project, as running for as
// long as it lives: a press meanwhile waits for it, or is refused, and a
// model picked is refused (change_refused), so the buffers the load fills
// and the model it checks them against stay its own. At its end the focus
// is given back to the press that waited for it, which then runs if
// loaded() was called, else is dropped.
class RunningLoad {
  public:
    explicit RunningLoad(Form& f);
    ~RunningLoad();
    RunningLoad(const RunningLoad&) = delete;
    RunningLoad& operator=(const RunningLoad&) = delete;

    // The load has put its file in place.
    void loaded() { loaded_ = true; }

  private:
    Form& f_;
    const platform::Dialogs::Hold no_box_meanwhile_;
    bool loaded_ = false;
};

// A load keeps the window from its events a short while at a time: once
// `since` (when they last ran) shows that while gone, the events that came
// meanwhile run, and `since` starts again.
void let_window_run_if_due(QElapsedTimer& since);

// After a load's read of its file (`read` started as it began): a read that
// kept the window from running a while (a named pipe, a slow mount) lets the
// events that came meanwhile run now, as a long load does as it goes; true
// when the window is closing. The load ends there then, so nothing it would
// tell opens a box after the window has gone.
bool window_closed_during_read(Form& f, QElapsedTimer& read);

}  // namespace vrq
