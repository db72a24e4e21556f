#pragma once
// The handlers of the option buttons and of the settings controls beside the
// option panel.
//
// Every stored control arms the deferred settings save (Timer3) when the
// user changes it. The save itself runs opt_485_pin Click and
// opt_External_WDT Click to bring the pin widgets in line; those two arm a
// save only when the choice differs from what the store holds, so a save
// never arms the next one.

namespace vrq {

class Form;

// The clock / reset-pin interlock of series 7 and later (not 11..13):
// choosing the on-chip clock (Option0(0)) switches the reset pin to RESET
// (Option1(1)), and using the reset pin as a port (Option1(0)) switches the
// clock to external (Option0(1)). It also runs for choices made by code.
void Option0_click(Form& f, int index);
void Option1_click(Form& f, int index);
// Option9..Option13 Click: from series 3 on the watchdog choices decide what
// is enabled, so the enabling pass runs again.
void option_rows_9_to_13_click(Form& f);

// The RS-485 direction pin: its pin list, logic label and logic buttons are
// enabled only when a pin is chosen (opt_485_pin(1)).
void opt_485_pin_click(Form& f);
// The external watchdog: its pin list is enabled only when a pin is chosen.
void opt_External_WDT_click(Form& f);
// The ISP DEMO watchdog feed: its pin list is enabled only with
// opt_ISP_DEMO_WDT(1).
void opt_ISP_DEMO_WDT_click(Form& f);

// Connects the handlers above, the pin boxes, the RC boxes, the beep and
// fill-byte choices and the ISP DEMO user-code box to the window's controls,
// and gives the RC boxes their lists. Called once while the window is built.
void wire_option_panel_events(Form& f);

}  // namespace vrq
