#pragma once
// The common end of every stopped or failed operation, and the checks
// around it.

#include <QString>

namespace vrq {

class Form;

// The Stop ending (comStop_Download Click after the rule every Stop keeps:
// download/stop_buttons.h; every failed operation's end): hint timer off,
// stop_requested set, connected cleared, a line waiting for its frame
// (tell_with_next_frame) dropped, the port's buffers emptied and the port
// closed, then the window given back (give_window_back). Writes
// nothing to the log; running it twice changes nothing more.
void comStop_Download_click(Form& f);

// The window as a job's ending leaves it, the job still unwinding through
// its waits: the options locked again while an opened project holds them,
// and the window back from busy to idle. Every ending of a job (the two
// Stop buttons, the end of a download) gives it back here; a press that
// ends without such an ending gives it back as it ends (BusyWindow).
void give_window_back(Form& f);

// After Stop: one beep, the log line "Operation stopped. " and true (no
// beep and no line once the window is closing). Otherwise false and nothing
// else. Neither clears the flag nor stops.
bool check_stopped(Form& f);

// After Stop: check_stopped's beep and line, then the Stop ending; true.
// Otherwise false and nothing else.
bool end_if_stopped(Form& f);

// After a wait of a press, before a frame goes out: when Stop was pressed
// or the window is closing, the press ends here and true is returned:
// check_stopped's beep and "Operation stopped. " (nothing at all while the
// window is closing), then the Stop ending. Otherwise false and nothing else.
bool end_if_press_stopped(Form& f);

// A step failed and the operation ends: three beeps, `text` completed with
// the time of day ("Connection failed. (End: " gives "Connection failed.
// (End: hh:mm:ss)") in the log, and the Stop ending.
void end_with_failure(Form& f, const QString& text);

// The end of an exchange with the boot loader: command 82h as a short
// frame (reopening a closed port), then up to 100 ms for a reply, which is
// not examined; Stop does not shorten the wait.
void send_end_command(Form& f);

// The port's device failed under it (a USB adapter pulled; the port has
// closed itself). A running operation ends at once: three beeps, "The
// serial port /dev/ttyUSB0 was lost. (End: hh:mm:ss)" in the log, and the
// Stop ending. A COM Tool that held the port logs "The serial port
// /dev/ttyUSB0 was lost." and ends as its Close COM does. The Step-3 lamp
// goes grey in every case, whatever the two port boxes show now: no port
// is held any more.
void port_lost(Form& f);

// "Open COM port failed!" and its hint in the log; after a failed open also
// the port, the device and the system's reason ("COM1 (/dev/ttyUSB0):
// Permission denied. The user needs ...").
void log_open_port_failed(Form& f);

// The handshake's end when the chip did not answer: "Connection failed!"
// and the programming port closed.
void report_failure_and_close_port(Form& f);

}  // namespace vrq
