#include "shell/lifecycle.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include "buffers/buffers_form.h"
#include "chipdb/chipdb_form.h"
#include "demo/demo_download.h"
#include "download/download_command.h"
#include "download/file_watcher.h"
#include "download/stop_buttons.h"
#include "link/port_control.h"
#include "link/receive_event.h"
#include "offline/offline_job.h"
#include "options/option_handlers.h"
#include "options/option_panel.h"
#include "options/option_tables.h"
#include "options/rc_pin_controls.h"
#include "platform/key_hold.h"
#include "platform/repaint_pace.h"
#include "platform/wait.h"
#include "project/project_commands.h"
#include "project/settings.h"
#include "shell/captions.h"
#include "shell/device_tree.h"
#include "shell/form.h"
#include "shell/help_texts.h"
#include "shell/layout.h"
#include "shell/tab_pages.h"
#include "shell/ui_state.h"
#include "terminal/com_tool_texts.h"
#include "terminal/debug_monitor.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_events.h"

namespace vrq {

namespace {

int stored_number(Form& f, const char* key, int fallback) {
    int value = 0;
    return parse_number(f.settings.get("Settings", key, QString::number(fallback)), value)
               ? value
               : fallback;
}

// `value` within [low, high]; low wins when the range is empty.
qint64 keep_within(qint64 value, qint64 low, qint64 high) {
    return std::max(low, std::min(value, high));
}

// The stored placement, kept on the screen it names (or the primary one)
// and no smaller than the window's minimum. Computed in 64 bits, so no
// stored number can overflow.
void restore_window_placement(Form& f) {
    qint64 left = stored_number(f, "MainLeft", 0);
    qint64 top = stored_number(f, "MainTop", 0);
    qint64 width = std::max(stored_number(f, "MainWidth", 12000), kMinimumWindowWidth);
    qint64 height = std::max(stored_number(f, "MainHeight", 9045), kMinimumWindowHeight);
    const QRect screen = f.window.available_screen(static_cast<int>(left), static_cast<int>(top));
    if (!screen.isEmpty()) {
        width = keep_within(width, kMinimumWindowWidth, screen.width());
        height = keep_within(height, kMinimumWindowHeight, screen.height());
        left = keep_within(left, screen.left(), qint64{screen.left()} + screen.width() - width);
        top = keep_within(top, screen.top(), qint64{screen.top()} + screen.height() - height);
    }
    f.window.set_outer_left(static_cast<int>(left));
    f.window.set_outer_top(static_cast<int>(top));
    f.window.set_outer_width(static_cast<int>(width));
    f.window.set_outer_height(static_cast<int>(height));
}

void read_frame24_width(Form& f) {
    int width = stored_number(f, "Frame24_Width", 2000);
    if (width < -32768 || width > 32767) width = 2000;
    if (width < 300) width = 300;
    const int page = f.c("fraDebug").width();
    if (width > page - 100) width = page - 100;
    f.terminal.frame24_width = width;
}

}  // namespace

void form_load(Form& f) {
    f.window.setWindowTitle(QStringLiteral("VRQ-ISP"));
    f.c("labTJXZ", 3).set_visible(false);
    f.c("labTJXZ", 3).set_enabled(false);
    f.c("combPins").set_visible(false);
    f.c("combPins").set_enabled(false);
    f.c("comComp").set_enabled(false);
    f.c("comComp").set_visible(false);
    f.c("labTJXZ", 0).set_visible(true);
    f.c("labTJXZ", 1).set_visible(true);
    for (int i = 0; i <= 3; ++i) f.c("che_staple", i).set_visible(false);

    set_COM_tool_texts(f);
    apply_english_captions(f);
    build_all_option_tables(f.options);
    load_chip_table(f);
    build_device_tree(f);
    f.shell.window_closing = false;
    restore_window_placement(f);
    read_frame24_width(f);
    TabStrip1_click(f);
    load_settings(f);

    f.download.connected = false;
    f.link.sync_hunt_mode = false;
    disable_download_buttons(f);
    f.c("comDownload", 0).set_enabled(true);
    f.c("comSendUserCode").set_enabled(true);
    f.c("labKbyte").set_caption("");
    f.link.detected_model_name.clear();
    f.c("vscFile", 0).set_steps(16, 1);

    f.buffers.code_auto_increase.valid = false;
    load_auto_increase_settings(f);
    f.c("cheAuto_Increase").fire(platform::Event::Click);
    f.c("cobBaudMax").set_list_index(0);
    f.buffers.buffer_edit_confirmed = false;
    load_user_code_settings(f);
    load_ISP_demo_settings(f);
    load_COM_tool_settings(f);
    f.c("Text1").set_tab_order(999);
    f.c("comWDT_Prescalar", 0).set_list_index(7);
    layout_option_panel(f);
    f.c("ImgSplitter").set_left(4360);
    fill_RAM_address_list(f);
    fill_XRAM_address_list(f);
    reset_terminal_ring(f);
    reset_compare_ring(f);
    reset_file_buffer(f, 0, f.buffers.code_file);
    reset_file_buffer(f, 0, f.buffers.EEPROM_file);
    f.c("combPins").set_list_index(9);
    f.shell.ui_state = 0;

    // Every control holds its stored value now: the save that applying the
    // model asked for may run, 500 ms from here, and a settings file that
    // could not be read and stored pins that clash are reported once the
    // window is up.
    f.shell.loaded = true;
    arm_deferred_save(f);
    QTimer::singleShot(0, &f.window, [&f] {
        tell_unread_settings(f);
        check_485_WDT_pin_clash(f);
    });
}

bool form_query_unload(Form& f) {
    // Quitting waits for nothing: the window goes at once, and what is still
    // queued for the port is dropped, so its close does not wait either.
    // Nothing opens the port again, whatever is still on the stack.
    f.window.hide();
    f.port.shut_down();
    close_ISP_port(f);
    // Closing already when Stop is pressed: what it ends ends silently.
    const bool first_request = !f.shell.window_closing;
    f.shell.window_closing = true;
    f.c("comStop_Download").fire(platform::Event::Click);
    f.c("com_Demo_Stop").fire(platform::Event::Click);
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
        close_ISP_port(f);
        close_port_on_exit(f);
        if (f.on_unloaded) f.on_unloaded();
    });
}

void wire_shell_events(Form& f) {
    f.window.on_close_request([&f] { return form_query_unload(f); });
    // Stop (and the green lamp, which runs it) still ends a close's wait.
    for (const char* stop : {"comStop_Download", "com_Demo_Stop", "imgOpen_sys"}) {
        platform::let_input_through(f.c(stop).widget());
    }
    // While busy the focus rests in the log (or where the user clicked), and
    // no key carries it on to a setting or changes one. The boxes that stay
    // open in a job, read when they are used, take keys: the RC target as
    // each chip is trimmed, Re-Program after at each countdown.
    platform::hold_keys_while(&f.window, [&f] { return in_busy_state(f); });
    platform::let_keys_through(f.c("com_RC_frequency", 5).widget());
    platform::let_keys_through(f.c("comDalay_ReDownLoad").widget());
    platform::pace_repaints_while(&f.window, [&f] { return in_busy_state(f); });
    // The log grows in every job. Its scroll bar stays, so Qt never shows it
    // there as the log fills: with the pointer in the window that is a wait
    // for the X server to say where the pointer is.
    if (auto* log = qobject_cast<QAbstractScrollArea*>(f.c("textMsg").widget())) {
        log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    f.window.on_resize([&f] { form_resize(f); });
    f.timers.TimerUnload.on_timer([&f] { unload_window(f); });
    f.timers.Timer4.on_timer([&f] { unload_window(f); });
    wire_device_tree_events(f);
    wire_settings_events(f);
    wire_project_events(f);
    wire_option_panel_events(f);
    wire_help_events(f);
    wire_link_events(f);
    wire_download_events(f);
    wire_file_watcher_events(f);
    wire_demo_events(f);
    wire_stop_buttons(f);
    wire_offline_events(f);
    // After the settings' events: the COM Tool's baud combo has a handler
    // of its own.
    wire_terminal_events(f);
    f.c("TabStrip1").on(platform::Event::Click, [&f] { TabStrip1_click(f); });
    f.c("TabStrip2").on(platform::Event::Click, [&f] { TabStrip2_click(f); });
}

}  // namespace vrq
