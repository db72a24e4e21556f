/*
 * Wires both Stop buttons to one sequence. The pending code-file change is held, then the page's
 * own ending runs, then any press waiting for a load is dropped.
 */
#include "download/stop_buttons.h"

#include "demo/demo_download.h"
#include "download/file_watcher.h"
#include "download/stop.h"
#include "shell/form.h"
#include "shell/press.h"

namespace vrq {

namespace {

void stop_clicked(Form& f, void (*page_ending)(Form&)) {
    hold_watched_change(f);
    page_ending(f);
    end_waiting_press(f);
}

}  // namespace

void wire_stop_buttons(Form& f) {
    f.c(QStringLiteral("comStop_Download")).on(platform::Event::Click, [&f] {
        stop_clicked(f, comStop_Download_click);
    });
    f.c(QStringLiteral("com_Demo_Stop")).on(platform::Event::Click, [&f] {
        stop_clicked(f, com_Demo_Stop_click);
    });
}

}  // namespace vrq
