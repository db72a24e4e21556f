#pragma once
// The command senders every flow uses. Each starts from an emptied link
// (reset_link), so only a reply to its own frame can count.

#include "link/bytes.h"

namespace vrq {

class Form;

// `frame` after reset_link, with reply_timeout, reply_error and reply_ready
// cleared, and the reply time-out (Timer1) armed anew once the frame has
// left the PC: a program that stalls before then (a busy machine) still
// gives the chip its whole time, and a reply in meanwhile needs none. Waits
// only for the frame to leave: the caller waits for reply_ready,
// reply_timeout, reply_error or Stop (wait_command_reply). A complete reply
// disarms the time-out, so a time-out never ends a later wait. False when
// the frame did not go out (after a Stop: see write_frame).
bool send_timed_frame(Form& f, const Bytes& frame, int timeout_ms);

// The 14- or 15-byte command frame (command, series, parameter, 36h, 01h,
// model code), sent as send_timed_frame sends it.
bool send_command_frame(Form& f, int command, int timeout_ms, int parameter);

// Waits until the reply to send_command_frame is in (reply_ready or
// reply_error), its time-out has run out (reply_timeout) or Stop. True for
// a good reply.
bool wait_command_reply(Form& f, int timeout_ms);

// The short form behind four FEh wake-up bytes, for 80h, 81h, 82h, 8Ah and
// 95h. -1 for any other command (nothing written) and when a closed port
// cannot be reopened; else 0. It goes out after a Stop too: the end of the
// exchange (82h) is its one use.
int send_short_command(Form& f, int command);

// Command 80h with parameter 0, then a wait of `timeout_ms` (below 1: 200)
// for the reply or Stop. The caller reads reply_ready.
void send_command_80_and_wait(Form& f, int timeout_ms);

// The 8-byte ISP DEMO command form, sent once the port's output has gone
// and 20 ms have passed.
void send_demo_command(Form& f, int command);

// The same for the finish command (B1h), which goes out after a Stop too:
// a chip whose last block was answered holds its whole image, and its user
// program is told so.
void send_demo_finish(Form& f);

// The ISP DEMO exchanges: connect (B0h, 200 ms), erase (B2h, 5000 ms), read
// the model (B5h, 2000 ms). Each ends early on demo_reply_ready or on either
// Stop; the caller reads demo_reply_ready and reply_buffer.
void send_demo_connect_and_wait(Form& f);
void send_demo_erase_and_wait(Form& f);
void send_demo_read_model_and_wait(Form& f);

}  // namespace vrq
