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
    // Threads one kind of work on files may have stuck at once on file
    // systems that do not answer, each on another file.
    static constexpr std::size_t kMostFileLanes = 4;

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
    // The file watcher (Timer12) looks at the code file from threads of its
    // own, one per file (a look stuck on a file system that does not answer
    // holds up no look at another file), each with its watch of that file's
    // writers, used there alone. The first is the one used while no file
    // system hangs.
    platform::WorkerLanes<platform::FileWriteWatch> file_watcher_lanes{kMostFileLanes};
    platform::Worker& file_watcher_thread = file_watcher_lanes.first().worker;
    // The reload before a job reads the code file from threads of its own,
    // one per file likewise: its file system may stop answering while the
    // watcher's look waits on it too, and neither is held up behind the
    // other, nor a press on one file behind a read another left.
    platform::WorkerLanes<platform::NoTools> code_file_reload_lanes{kMostFileLanes};
    platform::Worker& code_file_reload_thread = code_file_reload_lanes.first().worker;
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
