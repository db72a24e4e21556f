#pragma once
// Connects the COM Tool's and the debug monitor's controls and timers to
// their handlers, and gives the page what the window's table leaves to
// code: the lamp pictures, the splitter's pointer and its hidden drag bar.

namespace vrq {

class Form;

void wire_terminal_events(Form& f);

}  // namespace vrq
