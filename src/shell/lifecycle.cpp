#include "shell/lifecycle.h"

#include "platform/wait.h"
#include "shell/form.h"

namespace vrq {

void form_load(Form& f) {
    f.window.setWindowTitle(QStringLiteral("VRQ-ISP"));
    f.shell.window_closing = false;
    f.shell.ui_state = 0;
}

bool form_query_unload(Form& f) {
    f.port.close();
    f.window.hide();
    if (auto* stop = f.controls.find("comStop_Download")) stop->fire(platform::Event::Click);
    if (auto* stop = f.controls.find("com_Demo_Stop")) stop->fire(platform::Event::Click);
    const bool first_request = !f.shell.window_closing;
    f.shell.window_closing = true;
    if (first_request) {
        f.timers.TimerUnload.arm();
        return true;
    }
    return false;
}

void unload_window(Form& f) {
    // A close that comes while an operation waits is carried out once its
    // waits have returned: the window and its state outlive the operation.
    platform::when_no_wait([&f] {
        f.shell.window_closing = true;
        f.window.close();
        if (f.on_unloaded) f.on_unloaded();
    });
}

void wire_shell_events(Form& f) {
    f.window.on_close_request([&f] { return form_query_unload(f); });
    f.timers.TimerUnload.on_timer([&f] { unload_window(f); });
    f.timers.Timer4.on_timer([&f] { unload_window(f); });
}

}  // namespace vrq
