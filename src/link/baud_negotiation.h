#pragma once
// Moving the programming link to a faster rate: the baud test (8Fh), after
// which both sides go back to the starting rate, and the baud set (8Eh),
// after which both stay at the new rate.
//
// Only a reply that arrives once the PC listens at the new rate counts: the
// receive state is emptied right after the port has moved, so a reply at
// the old rate cannot pass for a good one.

#include <QString>

namespace vrq {

class Form;

// Sends the baud-test frame at the starting rate, moves the PC's port to
// `new_baud`, waits up to 950 ms for a good reply (or Stop), and moves the
// port back. True when a good reply came at the new rate.
bool test_new_baud(Form& f, const QString& new_baud, int newBaud_H, int newBaud_L);

// Sends the baud-set frame at the rate the port is at, moves the port to
// `new_baud` for good and waits up to 1200 ms for a good reply (or Stop).
bool set_new_baud(Form& f, const QString& new_baud, int newBaud_H, int newBaud_L);

// From the agreed reload (new_baud_TH/TL) the pair for the chip's other
// speed mode: afterwards new_baud_* hold single speed, other_speed_* double.
void set_other_speed_reload(Form& f);

// The external-watchdog step before the link check: nothing is sent; true.
bool send_extern_WDT_address(Form& f);

}  // namespace vrq
