/*
 * Switches `LabLock` labels on or off. The reset shows labels 0 and 15, hides and disables 1..13,
 * and leaves 16 alone.
 */
#include "report/test_option_page.h"

#include "shell/form.h"

namespace vrq {

void reset_test_option_panel(Form& f) {
    f.c("LabLock", 0).set_visible(true);
    f.c("LabLock", 15).set_visible(true);
    for (int i = 1; i <= 13; ++i) {
        platform::Control& line = f.c("LabLock", i);
        line.set_visible(false);
        line.set_enabled(false);
    }
}

void set_test_option_labels_visible(Form& f, bool visible) {
    for (int i : {0, 15, 16}) f.c("LabLock", i).set_visible(visible);
}

}  // namespace vrq
