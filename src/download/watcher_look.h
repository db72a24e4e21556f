#pragma once
// One look of the file watcher at the code file: what the window asks of it
// and what it finds on the watcher's thread (file_watcher.cpp), and what the
// window reads of the looks still running (watched_code_file.cpp).

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "buffers/image_file.h"
#include "download/build.h"
#include "download/file_look.h"
#include "platform/timer.h"

namespace vrq {

// What the window asks of one look at the code file, made on its thread.
struct LookRequest {
    QString path;  // the code file's path now
    // A tick with a box ticked: the kernel may be asked about writers, and
    // a change read; else the look only takes note of the file.
    bool act = false;
    bool idle = false;  // the window is idle: a change may be read
    // The first look started since the user's Stop: what it finds is held,
    // its bytes read where no writer holds the file.
    bool hold = false;
    // The user's Stops so far: a finding older than the last is only noted.
    std::uint64_t stops = 0;
    // The baseline: the watch its counts belong to, and the file as taken.
    std::uint64_t watch = 0;
    Build taken;
    // The file as the last look at this path saw it, if one did, and when a
    // look first saw it so (on `clock`, the watcher's ticks' clock).
    std::optional<WatchedFile> seen;
    std::int64_t seen_ms = 0;
    platform::TimerClock clock;
    bool change_pending = false;
    // A build a press dealt with: a change showing it so is not read.
    std::optional<Build> answered;
    // A copy read before, of the file as `seen` holds it: taken in place of
    // a read where the file is still so.
    std::optional<ImageFile> copy;
    std::function<ImageFile(const QString&)> read_file;
};

// What the look finds, filled on the watcher's thread (nothing there is the
// window's) and read by the window only once the look has ended.
struct LookFinding {
    std::optional<FileStamp> stamp;  // none: the file cannot be looked at
    // Why the file cannot be looked at, or why its read failed (the
    // system's reason in `reason`).
    WatchProblem problem = WatchProblem::None;
    QString reason;
    // The watch belongs to another file than the baseline, or was started
    // anew: the file is taken as it is now.
    bool baseline = false;
    std::uint64_t watch = 0;
    WatchedFile now;
    std::int64_t now_ms = 0;        // when it was counted, on the request's clock
    QString unwatched;              // why the folder cannot be watched
    QString shared;                 // the kind of file system whose writers may be unseen
    bool settled = false;           // as the last look saw it
    bool pending = false;           // changed since the baseline, or a change waits
    bool answered = false;          // the change is a build a press dealt with
    std::optional<bool> written;    // asked while a change waits, or for a hold
    std::optional<ImageFile> copy;  // the one read of a change to take
    // The copy is of the very file the look found, read with no count
    // moving: a link retargeted or a file renamed into place in between
    // leaves a copy of another build than the one found.
    bool copy_as_found = false;
    WatchedFile after;  // the file again after the read
    std::int64_t after_ms = 0;
    bool written_after = false;
    // How long the look waited for the file system (not for a processor).
    std::int64_t waited_ms = 0;
    // What the watch had counted at the user's last Stop that it took in.
    std::optional<platform::MarkedCounts> at_stop;

    // The file as the look left it.
    const WatchedFile& last() const { return copy ? after : now; }
    std::int64_t last_ms() const { return copy ? after_ms : now_ms; }
    // A copy of the file's bytes, read whole, that holds the file as it
    // stood after the read, with nobody writing it then.
    bool copy_whole() const {
        return copy && (copy->status == ImageFile::Read || copy->status == ImageFile::TooBig) &&
               copy_as_found && !may_be_other(Build::unread(now), after) && !written_after;
    }
};

struct WatcherLook {
    LookRequest asked;
    LookFinding found;
    // Whether the window stopped waiting for it.
    bool late = false;
    // It may read a change (one was known as it started, and the window was
    // idle): a press made while it runs waits for it.
    bool may_read = false;
    // Its work on the watcher's thread is done: what it found may be read.
    // (The thread may take other work on the file, a press's reload, before
    // the window hears of the end.)
    std::atomic<bool> ended{false};
};

}  // namespace vrq
