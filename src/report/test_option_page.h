#pragma once
// The Test Option page (`Frame4`): its report labels `LabLock` 0..13, 15 and
// 16 (there is no 14). 0, 15 and 16 head the page, 1 is the title line and
// 2..13 carry one report line each.

namespace vrq {

class Form;

// Shows the page's heading and last label and hides the report lines.
void reset_test_option_panel(Form& f);

// Shows or hides the page's header labels 0, 15 and 16.
void set_test_option_labels_visible(Form& f, bool visible);

}  // namespace vrq
