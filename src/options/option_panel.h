#pragma once
// The Step 4 option panel of the applied series.

namespace vrq {

class Form;

// Lays the panel out for the applied model (f.chipdb.selected_model): resets
// every option widget, empties the log, resets the lowest baud rate to the
// model's default, and then either shows the fixed-option lines (a model
// whose options cannot be set) or places the series' rows, rewrites its
// threshold texts, applies its option table (captions, starting choices,
// visibility, places) and enables the controls for the current UI state.
// Every run starts from the reset, so a second run gives the same panel.
// Series without an option table (1, 14, 18..20) apply no rows.
void layout_option_panel(Form& f);

// The rows on the options page take the page's width; every resize of the
// window runs this, and nothing else of the panel changes then.
void fit_options_page_rows(Form& f);

}  // namespace vrq
