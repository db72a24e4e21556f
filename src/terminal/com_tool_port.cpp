#include "terminal/com_tool_port.h"

#include "link/port_control.h"
#include "project/settings.h"
#include "shell/form.h"
#include "shell/ui_state.h"
#include "terminal/terminal_send.h"

namespace vrq {

namespace {

constexpr int kOpenCloseButtons = 3;  // the COM Tool page and the two monitor pages

// The terminal uses the programming port: its lamps follow the terminal's.
bool shares_programming_port(const Form& f) {
    return f.c("com_Debug_COM").text() == f.c("combCommPort").text();
}

void show_terminal_port(Form& f, bool open) {
    const ComToolTexts& texts = f.terminal.com_tool_texts;
    for (int k = 0; k < kOpenCloseButtons; ++k) {
        f.c(open ? "imgOpen" : "imgNotOpen", k).bring_to_front();
        f.c("comOpenCOM", k).set_caption(open ? texts.close_COM : texts.open_COM);
    }
    if (open) {
        if (shares_programming_port(f)) show_port_open(f);
    } else if (!f.port.is_open()) {
        // The program holds no port now: the Step-3 lamp goes grey also when
        // a port box was moved since the open, so that the boxes differ.
        show_port_closed(f);
    }
}

// A port that would not open: no automatic send keeps trying (ended before
// the box opens, so no tick raises another one meanwhile), and the port's
// own reason.
void report_open_failure(Form& f, const QString& reason) {
    stop_automatic_sends(f);
    f.dialogs.message(reason, platform::Buttons::Ok, QString(), platform::Icon::Exclamation);
}

}  // namespace

bool terminal_port_open(const Form& f) {
    return f.c("comOpenCOM", 0).caption() != f.terminal.com_tool_texts.open_COM;
}

void set_debug_receive_mode(Form& f) {
    set_receive_mode(f.link, ReceiveMode::Terminal);
}

void clear_debug_receive_mode(Form& f) {
    set_receive_mode(f.link, ReceiveMode::BootLoader);
}

QString terminal_port_settings(const Form& f) {
    return port_settings_text(f.c("com_Debug_Baud").text(), f.c("com_Debug_ParityCheck").text(),
                              f.c("com_Debug_DataBits").text(), f.c("com_Debug_StopBits").text());
}

bool open_terminal_port(Form& f) {
    // The program quits: a reopen after a close's wait (a new baud rate, the
    // end of a download) takes no port.
    if (f.shell.window_closing) return false;
    if (terminal_port_open(f)) return true;
    platform::SerialPort& port = f.port;
    const int wanted = f.c("com_Debug_COM").list_index() + 1;
    if (wanted != port.comm_port()) {
        port.close();
        if (!port.set_comm_port(wanted)) {
            report_open_failure(f, QStringLiteral("Invalid port number"));
            return false;
        }
    }
    const QString settings = terminal_port_settings(f);
    if (settings.compare(port.settings(), Qt::CaseInsensitive) != 0) {
        port.close();
        if (!port.set_settings(settings)) {
            report_open_failure(f, QStringLiteral("Invalid port settings: ") + settings);
            return false;
        }
    }
    if (!port.is_open() && !port.open()) {
        report_open_failure(
            f, port.open_failure().isEmpty() ? port.error_text() : port.open_failure());
        return false;
    }
    show_terminal_port(f, true);
    set_debug_receive_mode(f);
    return true;
}

bool imgNotOpen_click(Form& f) {
    // Nor while the window closes: a tick then must not take the port again.
    if (operation_blocked(f)) return false;
    return open_terminal_port(f);
}

void close_terminal_port(Form& f) {
    // Its ticks would send repeat requests into whatever the port serves next
    // (or into the close's own wait).
    f.timers.TimerDebug.set_enabled(false);
    f.port.close();
    show_terminal_port(f, false);
    clear_debug_receive_mode(f);
}

void release_terminal_port(Form& f) {
    stop_automatic_sends(f);
    close_terminal_port(f);
}

void comOpenCOM_click(Form& f, int index) {
    platform::Control* button = f.controls.find("comOpenCOM", index);
    if (!button) return;
    if (button->caption() == f.terminal.com_tool_texts.open_COM) {
        imgNotOpen_click(f);
    } else {
        release_terminal_port(f);
    }
}

void com_Debug_Baud_click(Form& f) {
    arm_deferred_save(f);
    if (!terminal_port_open(f)) return;
    close_terminal_port(f);
    open_terminal_port(f);
}

}  // namespace vrq
