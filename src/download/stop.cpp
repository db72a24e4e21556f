#include "download/stop.h"

#include "link/port_control.h"
#include "link/senders.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "project/project_commands.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/ui_state.h"
#include "shell/waits.h"
#include "terminal/com_tool_port.h"

namespace vrq {

void comStop_Download_click(Form& f) {
    f.timers.Timer9.set_enabled(false);
    f.download.stop_requested = true;
    f.download.connected = false;
    // A frame that never went out is told by no line.
    f.link.line_with_next_frame.clear();
    f.port.discard_input();
    f.port.discard_output();
    close_ISP_port(f);
    give_window_back(f);
}

void give_window_back(Form& f) {
    relock_project_options(f);
    leave_busy_state(f);
}

bool check_stopped(Form& f) {
    if (!f.download.stop_requested) return false;
    // A close stops what runs silently: the window is gone.
    if (f.shell.window_closing) return true;
    platform::beep();
    append_log(f, QStringLiteral("Operation stopped. "));
    return true;
}

bool end_if_stopped(Form& f) {
    if (!check_stopped(f)) return false;
    comStop_Download_click(f);
    return true;
}

bool end_if_press_stopped(Form& f) {
    if (!f.download.stop_requested && !f.shell.window_closing) return false;
    f.download.stop_requested = true;
    // The window is gone: no beep, no line.
    if (!f.shell.window_closing) check_stopped(f);
    comStop_Download_click(f);
    return true;
}

void end_with_failure(Form& f, const QString& text) {
    beep_times(3);
    append_log(f, end_time_line(text));
    comStop_Download_click(f);
}

void send_end_command(Form& f) {
    constexpr int kEndReplyMs = 100;
    send_short_command(f, 0x82);
    platform::wait_until([&f] { return f.link.reply_ready; }, kEndReplyMs);
}

void port_lost(Form& f) {
    const QString lost =
        QStringLiteral("The serial port ") + f.port.device() + QStringLiteral(" was lost.");
    if (job_running(f)) {
        show_port_closed(f);
        end_with_failure(f, lost + QStringLiteral(" (End: "));
        return;
    }
    if (terminal_port_open(f)) {
        append_log(f, lost);
        release_terminal_port(f);
    }
    // The port closed itself, so the program holds none now: the Step-3 lamp
    // goes grey, as after Close COM, also when no terminal held the port.
    show_port_closed(f);
}

void log_open_port_failed(Form& f) {
    append_log(f, QStringLiteral("Open COM port failed!"));
    append_log(f, QStringLiteral(
                      "The COM port is opened by another Program or the COM port does not exist."));
    if (!f.port.open_failure().isEmpty()) append_log(f, f.port.open_failure());
}

void report_failure_and_close_port(Form& f) {
    append_log(f, QStringLiteral("Connection failed!"));
    close_ISP_port(f);
}

}  // namespace vrq
