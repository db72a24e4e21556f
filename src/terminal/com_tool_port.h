#pragma once
// The COM Tool's own port: its number and format from the five combos, and
// opening and closing it on the window's one serial port. While the
// terminal holds the port the receiver runs in terminal mode; a programming
// job takes the port from the terminal first.
//
// The state is the caption of comOpenCOM: "Close COM" while the terminal
// holds the port. The three Open/Close buttons and their lamps (the COM Tool
// page and the two monitor pages) always show the same state.

#include <QString>

namespace vrq {

class Form;

// True while the terminal holds the port.
bool terminal_port_open(const Form& f);

// The receiver's terminal mode on and off (both end the ISP DEMO mode).
void set_debug_receive_mode(Form& f);
void clear_debug_receive_mode(Form& f);

// "115200,N,8,1" from the format combos.
QString terminal_port_settings(const Form& f);

// Opens the port with the COM Tool's number and format (an open port that
// already has both stays open), shows it open and switches the receiver to
// terminal mode. Nothing when the terminal holds the port already. A port
// that cannot be opened gets a message with the port's own reason and ends
// both automatic sends. Nothing once the window is closing. True when the
// terminal holds the port afterwards.
bool open_terminal_port(Form& f);

// imgNotOpen Click and every open the COM Tool starts itself: refused while
// a job runs or the window is busy, so the terminal never takes the port
// from a job, and once the window is closing.
bool imgNotOpen_click(Form& f);

// imgOpen Click: closes the port (whoever opened it), shows it closed and
// puts the receiver back to boot-loader frames. The debug monitor's retries
// end with it. Clicked while a close waits for the queue, it ends that close
// at once.
void close_terminal_port(Form& f);

// A programming job takes the port: both automatic sends end, then the port
// is closed. Every job calls this before it opens the port itself.
void release_terminal_port(Form& f);

// The Open/Close button: opens, or ends both automatic sends and closes.
void comOpenCOM_click(Form& f, int index);

// A new baud rate: stored, and applied at once to an open terminal port.
void com_Debug_Baud_click(Form& f);

}  // namespace vrq
