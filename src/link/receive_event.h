#pragma once
// The port's receive event on the window: every arrival goes to the
// receiver at once. The event never waits (not even at the slow rates,
// where more bytes would gather meanwhile): the receiver assembles a frame
// from any number of pieces, so nothing needs to come later.

namespace vrq {

class Form;

// MSComm1 OnComm (data received).
void MSComm1_OnComm(Form& f);

// Connects the link's events: the port's receive event, the reply time-out
// (Timer1), the connection hints (Timer9) and the port picture's click.
void wire_link_events(Form& f);

}  // namespace vrq
