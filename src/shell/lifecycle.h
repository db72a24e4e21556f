#pragma once
// The two ends of the window's life: the Load event and the close request.

namespace vrq {

class Form;

// Start-up: builds every table, puts every control into its start state and
// loads the settings, in the order the other subsystems rely on.
void form_load(Form& f);

// The close request. The first one stops whatever runs, closes the port,
// hides the window and lets it unload 500 ms later; returns true while the
// window is to stay loaded.
bool form_query_unload(Form& f);

// Unloads the window: once no operation is inside a wait any more, so a
// running download finishes its failure path before the window goes.
void unload_window(Form& f);

// Connects the window's own events (resize, close, the shell's timers).
void wire_shell_events(Form& f);

}  // namespace vrq
