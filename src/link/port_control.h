#pragma once
// The programming port (MSComm1) as every exchange uses it: the settings
// text for a rate and the model's parity, opening, reopening and closing on
// the COM number of combCommPort, emptying it before an exchange, and the
// two pictures that show whether it is open (imgOpen_sys in front: open).
//
// Nothing here writes to the log; a port that cannot be opened shows in the
// results below or in replies that never come.

#include <QString>

#include "link/bytes.h"

namespace vrq {

class Form;

// Settings := `baud_text` followed by ",n,8,1" without parity, ",e,8,1" with
// even and ",o,8,1" with odd parity (serial_parity_on, serial_even_parity).
// The text is passed on as it is. False, with the previous settings left in
// force, when the port refuses it.
bool setMSCommSettings(Form& f, const QString& baud_text);

// The settings text of a serial format from its four combo texts:
// "38400,N,8,1" from "38400", "None", "8", "1".
QString port_settings_text(const QString& baud, const QString& parity, const QString& data_bits,
                           const QString& stop_bits);

// The COM number the user chose (combCommPort's position + 1); 0 for none.
int chosen_comm_port(const Form& f);

// Closes the port, opens it on the chosen COM number with the settings it
// holds and shows it open. False when it could not be opened (then it stays
// closed and shown closed).
bool open_ISP_port(Form& f);

// Closes the port if open and opens it on the chosen COM number; the
// pictures are left. 0 open, -1 still closed, else the port's failure code.
int reopen_ISP_port(Form& f);

// Up to three closing attempts; shows the port closed. True when the port
// is still open.
bool close_ISP_port(Form& f);

// Up to two closing attempts, no display (the window's unload).
void close_port_on_exit(Form& f);

// Empties both of the port's buffers (the receive configuration itself is
// fixed by the port layer: binary, every byte value, one event per arrival).
void reset_MSComm(Form& f);

// Before every exchange: both buffers emptied, whatever arrived dropped, no
// frame held, no reply ready, the frame hunt from the start. A closed port
// is opened for the emptying and stays open only when the starting rate
// equals the top rate. reply_error and reply_timeout are left alone.
void reset_link(Form& f);

// The pictures: which one is in front tells the port's state.
void show_port_open(Form& f);
void show_port_closed(Form& f);
// Whether imgOpen_sys is the one in front.
bool port_shown_open(const Form& f);

// imgOpen_sys Click: Stop, then the COM Tool's port closed if it is open.
void imgOpen_sys_click(Form& f);

// Writes a whole frame in one piece and lets it leave the PC (the window
// runs meanwhile). A Stop counts from its click: the input that came in
// before is taken first, and after a Stop, whenever it came, nothing goes
// out and false is returned; the caller's wait for the answer then ends at
// once, as after a Stop in it. False too when the port would not take it.
bool write_frame(Form& f, const Bytes& frame);

// The log line that tells what the next frame does ("We are erasing MCU
// flash..."): write_frame appends it as the frame goes out, and drops it
// when a Stop takes the frame's place, so the log tells only what was sent.
void tell_with_next_frame(Form& f, const QString& line);

// The same for the one frame that also goes out after a Stop and at the
// end of a job, which has set the stop flag itself: the end of the
// exchange (82h), which changes nothing on the chip.
bool write_frame_after_stop(Form& f, const Bytes& frame);

}  // namespace vrq
