#include "terminal/com_tool_page.h"

#include "shell/form.h"

namespace vrq {

void layout_COM_tool_page(Form& f) {
    platform::Control& strip = f.c("TabStrip2");
    strip.set_height(f.window.outer_height() - 650);
    strip.bring_to_front();
    const platform::Control& code_page = f.c("Frame7");
    platform::Control& page = f.c("fraDebug");
    page.set_top(code_page.top());
    page.set_left(code_page.left());
    page.set_width(code_page.width());
    page.set_height(strip.height() - 320);
    page.set_border_style(0);
    page.set_visible(true);
    page.bring_to_front();
}

}  // namespace vrq
