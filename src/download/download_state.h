#pragma once
// What the form knows about the download flow.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <filesystem>

#include "download/download_plan.h"

namespace vrq {

// A file as the file watcher compares it: its modification time, as finely
// as the file system keeps it, and its size.
struct FileStamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;

    bool operator==(const FileStamp& other) const {
        return time == other.time && size == other.size;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

struct DownloadState {
    // The chip answered, its type matched and the link runs at its final rate.
    bool connected = false;
    // Stop was pressed (or an operation failed): every wait ends on it.
    bool stop_requested = false;
    // The user's Stop ended the last job (not a failure). A code-file change
    // the watcher finds after it is reloaded but starts no job; the next job,
    // or a tick that finds the file unchanged, clears it.
    bool job_stopped_by_user = false;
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

    // The file watcher: the watched file and its stamp when last taken, a
    // change taken but not yet acted on (the window was busy), and the file
    // and stamp read at the last tick, to tell a file still being written.
    QString watched_path;
    FileStamp watched_stamp;
    bool watched_change_pending = false;
    QString seen_path;
    FileStamp seen_stamp;
};

}  // namespace vrq
