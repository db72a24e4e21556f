#pragma once
// The Test Option page (`Frame4`): its report labels.

namespace vrq {

class Form;

// Shows the page's heading and last label and hides the report lines.
void reset_test_option_panel(Form& f);

}  // namespace vrq
