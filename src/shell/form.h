#pragma once
// frmMain: the one window and everything the program knows for the whole
// run. State is plain data, one record per subsystem; the procedures live in
// the subsystem folders and take the form as their first argument.

#include <functional>
#include <memory>

#include "buffers/buffers_state.h"
#include "chipdb/chipdb_state.h"
#include "demo/demo_state.h"
#include "download/download_state.h"
#include "link/link_state.h"
#include "offline/offline_state.h"
#include "options/options_state.h"
#include "platform/controls.h"
#include "platform/dialog_start.h"
#include "platform/dialogs.h"
#include "platform/file_write_watch.h"
#include "platform/process_lock.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "platform/worker.h"
#include "project/project_state.h"
#include "report/report_state.h"
#include "shell/form_timers.h"
#include "shell/shell_state.h"
#include "terminal/terminal_state.h"

namespace vrq {

class Form {
  public:
    Form(platform::SettingsStore& settings, platform::Dialogs& dialogs);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // A control the program names itself (a missing one is a defect).
    platform::Control& c(const QString& name, int index = -1) const {
        return controls.at(name, index);
    }

    // Run once the window has unloaded (the application ends then).
    std::function<void()> on_unloaded;

    // The platform.
    platform::SettingsStore& settings;
    platform::Dialogs& dialogs;
    platform::Window window;
    platform::Controls controls;
    platform::SerialPort port;  // MSComm1
    FormTimers timers;
    // The file watcher (Timer12) looks at the code file from a thread of
    // that file's own (a look stuck on a file system that does not answer
    // holds up no look at another file), each thread with its watch of the
    // file's writers, used there alone. The reload before a job reads the
    // code file there too, one job on a file at a time: the watch counts
    // what was written around its read, and a press on one file is held up
    // behind no read left on another.
    platform::FileWork<platform::FileWriteWatch> file_watcher_threads;
    // Where the file dialogs start: a remembered place is looked at from a
    // thread of its own, as its file system may not answer either.
    platform::DialogStart dialog_start;
    // Held while a serial-number field is ticked: the numbers of the
    // settings file belong to one copy of the program at a time.
    platform::ProcessLock serial_numbers_lock;

    // The state, by subsystem.
    ShellState shell;
    ChipDbState chipdb;
    LinkState link;
    BuffersState buffers;
    DownloadState download;
    OptionsState options;
    ReportState report;
    ProjectState project;
    TerminalState terminal;
    OfflineState offline;
    DemoState demo;
};

}  // namespace vrq
