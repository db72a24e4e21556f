#pragma once
// The four UI states: 0 idle, 1 busy, 2 idle with options locked, 3 busy
// with options locked. While busy only the two Stop buttons stay enabled, so
// no second operation can start and the running one can be stopped.

namespace vrq {

class Form;

void set_ui_state(Form& f, int state);

// The enabling of the option panel and the general controls for the
// current state, from the option tables.
void enable_option_controls(Form& f);
void enable_common_controls(Form& f, int s);

// The start of an operation: idle -> busy, idle-locked -> busy-locked.
void enter_busy_state(Form& f);
// The end of an operation: busy -> idle, busy-locked -> idle-locked.
void leave_busy_state(Form& f);

// True in the busy states (1 and 3), which enter_busy_state sets.
bool in_busy_state(const Form& f);

// True while a job runs or the window is busy.
bool job_running(const Form& f);

// True while a job runs, the window is busy, the port is being closed or
// the window is closing: every command that starts a job, and every open of
// the COM Tool, checks this first, whatever model is applied.
bool operation_blocked(const Form& f);

}  // namespace vrq
