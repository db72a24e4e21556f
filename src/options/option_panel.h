#pragma once
// The Step 4 option panel of the applied series.

namespace vrq {

class Form;

// Lays the panel out for the applied model's series, resets the lowest baud
// rate to the model's default, empties the log and enables the controls for
// the current UI state.
void layout_option_panel(Form& f);

}  // namespace vrq
