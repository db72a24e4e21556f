#include "link/receive_event.h"

#include "link/port_control.h"
#include "link/sync.h"
#include "shell/form.h"
#include "terminal/debug_monitor.h"

namespace vrq {

void MSComm1_OnComm(Form& f) {
    const Bytes chunk = from_qbytes(f.port.take_input());
    if (chunk.empty()) return;
    const ReceiveResult result = receive_bytes(f.link, chunk, f.chipdb.selected_model.checksum16);
    for (const ReceiveEvent& event : result.events) {
        if (event.kind == ReceiveEventKind::BootReply ||
            event.kind == ReceiveEventKind::BootReplyBadChecksum) {
            // The reply is in: its time-out must not end a later wait.
            f.timers.Timer1.set_enabled(false);
        }
        if (event.kind == ReceiveEventKind::DebugFrame) take_debug_frame(f, event.bytes);
    }
    if (result.reset_link_requested) {
        f.port.discard_input();
        f.port.discard_output();
    }
    if (f.link.debug_receive_mode) {
        // Switched on anew, the second is counted from these bytes.
        f.timers.TimerDebug.set_enabled(result.debug_timer_on);
        // Armed once per display step: re-arming would restart the countdown,
        // and a steady stream would never be shown.
        if (result.display_timer_on && !f.timers.TimerDebugDisplay.enabled())
            f.timers.TimerDebugDisplay.set_enabled(true);
    }
}

void wire_link_events(Form& f) {
    f.port.on_receive([&f] { MSComm1_OnComm(f); });
    f.timers.Timer1.on_timer([&f] {
        // Run late (a busy machine), the time-out may find the answer
        // already in: it counts, as in a wait with a time-out of its own.
        f.port.read_arrived();
        if (!f.link.reply_ready) f.link.reply_timeout = true;
    });
    f.timers.Timer9.on_timer([&f] { Timer9_timer(f); });
    f.c(QStringLiteral("imgOpen_sys")).on(platform::Event::Click, [&f] { imgOpen_sys_click(f); });
}

}  // namespace vrq
