#pragma once
// The two Stop buttons, the Download page's (comStop_Download) and the ISP
// DEMO page's (com_Demo_Stop): one handler, one rule for a Stop on every
// page.

namespace vrq {

class Form;

// A click on either Stop button (the window's close clicks both). A change
// of the code file pending at the Stop is only reloaded after it, and the
// build a press had claimed is left to the watcher: nothing starts by itself
// after a Stop, until a press that programs a chip. Then the page's own ending runs (the
// Download page's closes the port; the ISP DEMO page's leaves that to its run), and a press waiting
// for a load is dropped.
void wire_stop_buttons(Form& f);

}  // namespace vrq
