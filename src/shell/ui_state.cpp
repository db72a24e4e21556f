#include "shell/ui_state.h"

#include <QWidget>

#include "download/watched_code_file.h"
#include "options/option_tables.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/model_selection.h"

namespace vrq {

namespace {

// The fixed control list: enabled in states 0, 1, 2, 3.
struct StateRow {
    const char* name;
    int first_index;
    int last_index;
    bool enabled[4];
};

constexpr StateRow kStateRows[] = {
    {"txtDevice", -1, -1, {true, false, false, false}},
    {"txtAP_FileStart", -1, -1, {true, false, false, false}},
    {"txtFileCheckSum", -1, -1, {true, false, false, false}},
    {"cheClearAP_Buffer", -1, -1, {true, false, false, false}},
    {"cheClearDataBuffer", -1, -1, {true, false, false, false}},
    {"comLoadFile", -1, -1, {true, false, false, false}},
    {nullptr, 0, 0, {}},  // the EEPROM-file controls
    {"Command3", -1, -1, {true, false, false, false}},
    {"comDownload", 0, 1, {true, false, true, false}},
    {"comTJXZ", -1, -1, {true, false, false, false}},
    {"comDebugHelp", 1, 2, {true, false, true, false}},
    {"comDebugContinue", 1, 2, {true, false, false, false}},
    {"comOpenCOM", 0, 2, {true, false, false, false}},
    // A click on the COM Tool's grey lamp opens the port, which is the job's.
    {"imgNotOpen", 0, 2, {true, false, true, false}},
    {"comDebugClear", 1, 2, {true, false, false, false}},
    {"comOpenBatchFile", 0, 0, {true, false, true, false}},
    {"comSaveBatchFile", -1, -1, {true, false, true, false}},
    {"comLockOptions", -1, -1, {true, false, false, false}},
    {"comUnlockOptions", -1, -1, {true, false, true, false}},
    {"comMastWindow", -1, -1, {true, false, false, false}},
    {"comDebugSend", -1, -1, {true, false, false, false}},
    {"comAutoSend", -1, -1, {true, false, false, false}},
    {"com_Demo_DownLoad", -1, -1, {true, false, true, false}},
    {"com_Demo_Re_DownLoad", -1, -1, {true, false, true, false}},
    {"comSendUserCode", -1, -1, {true, false, false, false}},
    {"comReadChipLock", -1, -1, {true, false, true, false}},
    {"comStoreFile", -1, -1, {true, false, false, false}},
    {"com_Demo_Stop", -1, -1, {false, true, false, true}},
    {"comStop_Download", -1, -1, {false, true, false, true}},
    // The port and its rates, which every chip's connection and the RC
    // trimming read again, are the job's until it ends.
    {"combCommPort", -1, -1, {true, false, true, false}},
    {"cobBaudMax", -1, -1, {true, false, true, false}},
    {"cobBaudMin", -1, -1, {true, false, true, false}},
    // So is the ISP DEMO page's download format, which every connect attempt
    // of its run talks at.
    {"cob_DEMO_DownLoad_Baud", -1, -1, {true, false, true, false}},
    {"cob_DEMO_DownLoad_Parity", -1, -1, {true, false, true, false}},
    {"cob_DEMO_DownLoad_DataBits", -1, -1, {true, false, true, false}},
    {"cob_DEMO_DownLoad_StopBits", -1, -1, {true, false, true, false}},
    // The off-line board's chip-count limit is checked against the serial
    // numbers before the board is awaited, and written into its image once
    // the board has answered: the box is the job's from the press on.
    {"txt_download_max", -1, -1, {true, false, true, false}},
};

bool flag_set(const QString& text) {
    return text.trimmed().toDouble() > 0;
}

platform::Control* row_control(Form& f, const OptionRow& row) {
    if (row.control.isEmpty()) return nullptr;
    if (row.control_index.trimmed().isEmpty()) return f.controls.find(row.control);
    bool ok = false;
    const int index = row.control_index.trimmed().toInt(&ok);
    return ok ? f.controls.find(row.control, index) : nullptr;
}

const QString& enabled_flag(const OptionRow& row, int s) {
    return s == 0 ? row.enabled_idle : s == 1 ? row.enabled_busy : row.enabled_locked;
}

void apply_rows(Form& f, int table, int s) {
    const int span = option_table_span(table);
    for (int r = 0; r < span; ++r) {
        const OptionRow* row = option_row(f.options, table, r);
        if (platform::Control* c = row ? row_control(f, *row) : nullptr) {
            c->set_enabled(flag_set(enabled_flag(*row, s)));
        }
    }
}

// Idle only: the idle-run and prescaler controls of the watchdog follow the
// power-on-run choice.
void apply_watchdog_rule(Form& f, int table) {
    auto control_of = [&](const char* key) -> platform::Control* {
        const int r = find_option_row(f.options, table, key);
        const OptionRow* row = r >= 0 ? option_row(f.options, table, r) : nullptr;
        return row ? row_control(f, *row) : nullptr;
    };
    platform::Control* power_on = control_of("Power_On_Run_WDT_YES");
    if (!power_on) return;
    const bool on = power_on->value() != 0;
    for (const char* key : {"Idle_Run_WDT_YES", "Idle_Run_WDT_NO", "WDT_Prescalar"}) {
        if (platform::Control* c = control_of(key)) c->set_enabled(on);
    }
}

bool has_watchdog_rule(int table) {
    return table >= 4 && table <= 10;
}

}  // namespace

void enable_common_controls(Form& f, int s) {
    clear_current_option_values(f.options, f.chipdb.selected_model.series);
    apply_rows(f, kGeneralControlsTable, s);
    // The code serial-number boxes are editable only while idle and unticked;
    // a pass of its own never commits the field (that is the user's click).
    const bool code_boxes = s == 0 && f.c("cheAuto_Increase").value() == 0;
    for (int i = 0; i <= 3; ++i) f.c("texAuto_Increase", i).set_enabled(code_boxes);
    for (int i = 0; i <= 2; ++i) f.c("optAuto_Increase", i).set_enabled(code_boxes);
    enable_EEPROM_file_controls(f, s == 0 && has_EEPROM_buffer(f));
}

void enable_option_controls(Form& f) {
    const int s = std::min(f.shell.ui_state, 2);
    enable_common_controls(f, s);
    // A model with fixed options shows greyed lines, not its series' rows.
    if (f.chipdb.selected_model.fixed_options) return;
    const int table = option_table_for_series(f.chipdb.selected_model.series);
    if (table == kNoOptionTable) return;
    apply_rows(f, table, s);
    if (s == 0 && has_watchdog_rule(table)) apply_watchdog_rule(f, table);
}

void set_ui_state(Form& f, int state) {
    if (state < 0 || state > 3) return;
    f.shell.ui_state = state;
    // Every model follows the state, those with fixed options too: while
    // busy no second operation may start. (Their Step 4 lines stay greyed.)
    enable_option_controls(f);
    for (const StateRow& row : kStateRows) {
        if (!row.name) {
            enable_EEPROM_file_controls(f, state == 0 && has_EEPROM_buffer(f));
            continue;
        }
        for (int i = row.first_index; i <= row.last_index; ++i) {
            f.c(row.name, i).set_enabled(row.enabled[state]);
        }
    }
}

void enter_busy_state(Form& f) {
    if (f.shell.ui_state == 0) set_ui_state(f, 1);
    if (f.shell.ui_state == 2) set_ui_state(f, 3);
}

void leave_busy_state(Form& f) {
    if (f.shell.ui_state == 1) set_ui_state(f, 0);
    if (f.shell.ui_state == 3) set_ui_state(f, 2);
}

bool in_busy_state(const Form& f) {
    return f.shell.ui_state == 1 || f.shell.ui_state == 3;
}

namespace {

// The busy state greys the pressed button, and Qt hands its focus on to the
// next control, a box that Space would tick (the reload box) as likely as
// not: the focus rests in the log instead, which no key changes. A control
// the state leaves enabled, where the user was typing, keeps it. The
// window's focus, active or not: an inactive window gives it to that widget
// once it is active again.
void rest_focus_in_the_log(Form& f, const QWidget* before) {
    QWidget* now = f.window.focusWidget();
    if (!now || (now == before && now->isEnabled())) return;
    QWidget* log = f.c(QStringLiteral("textMsg")).widget();
    if (log && log->isVisible() && log->isEnabled()) {
        log->setFocus(Qt::OtherFocusReason);
    } else {
        now->clearFocus();
    }
}

}  // namespace

BusyWindow::BusyWindow(Form& f) : f_(f), no_box_meanwhile_(f.dialogs) {
    const QWidget* before = f.window.focusWidget();
    enter_busy_state(f_);
    rest_focus_in_the_log(f_, before);
}

BusyWindow::~BusyWindow() {
    leave_busy_state(f_);
}

WindowActivities window_activity(const Form& f) {
    using A = WindowActivity;
    WindowActivities now;
    if (f.dialogs.open_boxes() > 0) now.add(A::BoxOpen);
    if (platform::wait_depth() > 0) now.add(A::Waiting);
    if (f.buffers.load_running) now.add(A::Loading);
    if (watcher_reads_code_file(f)) now.add(A::WatcherReads);
    if (f.shell.press_after_load) now.add(A::PressWaiting);
    if (f.shell.operation_running) now.add(A::Job);
    if (in_busy_state(f)) now.add(A::Busy);
    // A close waits for the written bytes with the window running: a timer
    // (or a click let through) must not start a job inside it.
    if (f.port.closing()) now.add(A::PortClosing);
    if (f.shell.window_closing) now.add(A::Closing);
    return now;
}

bool job_running(const Form& f) {
    return window_activity(f).job();
}

bool operation_blocked(const Form& f) {
    return window_activity(f).blocks_operations();
}

}  // namespace vrq
