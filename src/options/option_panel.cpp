#include "options/option_panel.h"

#include "project/settings.h"
#include "shell/form.h"
#include "shell/ui_state.h"

namespace vrq {

void layout_option_panel(Form& f) {
    f.c("textMsg").set_text("");
    set_default_min_baud(f);
    for (const char* hidden : {"Frame15", "Frame20", "Frame23"}) f.c(hidden).set_visible(false);
    for (int i = 0; i <= 4; ++i) f.c("Label8", i).set_visible(false);
    f.c("FrameX", 3)
        .set_caption(f.chipdb.selected_model.fixed_options
                         ? "Step4: Options"
                         : "Step4: Active following options after Next-PowerUp/Cold Reset");
    enable_option_controls(f);
}

}  // namespace vrq
