#pragma once
// The ISP DEMO page: chips whose running user program carries a loader of
// its own are programmed through it, at the page's own serial format, with
// DemoFrame commands: B0h connect, B5h model code, B2h erase, B3h/B4h data
// blocks (through the common program step), B1h finish. "Program" does one
// chip, "Re-Program" goes on chip after chip with a countdown between them
// until a failure or Stop. Either Stop button ends a run.

namespace vrq {

class Form;

// com_Demo_DownLoad Click (false) and com_Demo_Re_DownLoad Click (true).
// Nothing happens while another operation runs.
void run_demo_download(Form& f, bool repeat);

// Opens the port at the download format and sends B0h until the user
// program answers (or Stop), then confirms with three more; true when the
// last was answered.
bool connect_demo_target(Form& f);
// B5h, up to three tries; true when the reported model code names the
// selected model. A code that names another model (or none) clears
// file_loaded after a message.
bool read_demo_model_code(Form& f);
// B2h, up to three tries; true when answered.
bool erase_demo_target(Form& f);

// The receiver takes DemoFrames (set) or boot-loader replies (clear).
void set_demo_mode(Form& f);
void clear_demo_mode(Form& f);

// The ISP DEMO page's own ending of a Stop (com_Demo_Stop Click, also run
// by the window's close request, after the rule every Stop keeps:
// download/stop_buttons.h): the stop flag, the receiver back to boot-loader
// replies, the window back to idle. The running exchange notices the flag;
// the run's end closes the port. A close waiting for the port's queue (as a
// press takes the port from the COM Tool) ends at once, the queue dropped.
void com_Demo_Stop_click(Form& f);

// Connects the buttons of the ISP DEMO page (but its Stop) and the
// Self-Defined-ISP page.
void wire_demo_events(Form& f);

}  // namespace vrq
