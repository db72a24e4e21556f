#pragma once
// What the form knows about the download flow.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "buffers/image_file.h"
#include "download/build.h"
#include "download/download_plan.h"
#include "download/file_look.h"
#include "download/stop_hold.h"
#include "platform/file_write_watch.h"

namespace vrq {

// One look of the file watcher at the code file (file_watcher.cpp).
struct WatcherLook;

struct FileWatcherState {
    // The file taken as the baseline (with its bytes where they were read),
    // and the watch its counts belong to (a number of the watch's own, 0 for
    // none).
    QString path;
    std::uint64_t watch = 0;
    Build taken;
    // A change seen and not yet taken: it waits for its writers to let go,
    // for a whole build, or for the window to be idle.
    bool change_pending = false;
    // The file and what was known of it at the last look that found it (no
    // path where the last look could not), and when a look first found it
    // so: a change is taken once nothing about it has moved for a second.
    QString seen_path;
    WatchedFile seen;
    std::int64_t seen_ms = 0;
    // A copy read by a look whose finding the window could not act on when
    // it came (the window was busy, or the look was older than a Stop), of
    // the file as `seen` holds it: the next look takes it rather than
    // reading again, if it finds the file still so.
    std::optional<ImageFile> copy_in_hand;
    // The last problem the log told of for this path (and the system's
    // reason), and whether the file could not be looked at since the log
    // last said it is back (a read that failed says nothing of the file
    // going away).
    QString reported_path;
    WatchProblem reported_problem = WatchProblem::None;
    QString reported_reason;
    bool reported_away = false;
    // The log told that the folder of the file cannot be watched, or that
    // it lies on a file system shared with other machines.
    bool unwatched_told = false;
    bool shared_told = false;
    // Ticks in a row that a waiting change was held back by a process
    // holding the file open for writing, and whether the log told so.
    int writer_ticks = 0;
    bool writer_told = false;
    // How long the window waits for a look at the code file before it goes
    // on without the answer; a look that ends later is acted on as it ends
    // (checked against the present then). The looks still running.
    int answer_wait_ms = 250;
    std::vector<std::shared_ptr<WatcherLook>> looks_running;
    // The files whose file systems the log told do not answer, and have not
    // answered since; those that answered while the window was busy, for
    // the log to say so once it is idle.
    std::vector<QString> silent_paths;
    std::vector<QString> answered_paths;
    // A look at this path ended late, its file system slow to answer, and
    // the log is to say so; the log said so for this path in the spell of
    // slow answers now (a look that hardly waited for its file system ends
    // it).
    QString slow_path;
    QString slow_told_path;
    // How a change is read, once, on the watcher's thread.
    std::function<ImageFile(const QString&)> read_file = [](const QString& path) {
        return read_image_file_without_waiting(path);
    };
    // How a press's reload reads the code file, on the same thread.
    std::function<ImageFile(const QString&)> reload_file = [](const QString& path) {
        return read_image_file_without_waiting(path);
    };
};

struct DownloadState {
    // The chip answered, its type matched and the link runs at its final rate.
    bool connected = false;
    // Stop was pressed (or an operation failed): every wait ends on it.
    bool stop_requested = false;
    // A read-options reply was parsed (or the read-only handshake read the
    // options from the information frame).
    bool options_ok = false;
    // The start of the step being timed (handshake, erase, programming).
    QDateTime start_time;
    // The code of the reply that completed the handshake; a newer boot
    // loader answers 84h there when it is ready to erase. Kept apart from
    // the reply buffer, which the option reads after a frame without a model
    // code overwrite.
    int connection_reply_code = 0;

    // Code bytes per data-block frame: 64 on series 15 and 16, else 128.
    int pc_block_size = 128;
    // The image was programmed and the chip confirmed the closing exchange.
    bool program_ok = false;
    // "[mm:ss]" of the last erase (newer boot loaders) and programming.
    QString erase_time_text;
    QString program_time_text;
    // The plan of the current press.
    DownloadJob download_job;

    FileWatcherState watcher;
    // The build a press claimed, and the last one a press dealt with: the
    // press and the watcher both go by it.
    PressBuilds press_builds;
    // The hold the user's last Stop puts on a build of the code file.
    StopHold stop_hold;
};

}  // namespace vrq
