#include "download/file_watcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "buffers/buffers_form.h"
#include "buffers/image_file.h"
#include "buffers/image_loader.h"
#include "demo/self_defined_command.h"
#include "download/download_command.h"
#include "download/stop.h"
#include "platform/system.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/press.h"
#include "shell/ui_state.h"

namespace vrq {

// What the window asks of one look at the code file, made on its thread.
struct LookRequest {
    QString path;  // the code file's path now
    // A tick with a box ticked: the kernel may be asked about writers, and
    // a change read; else the look only takes note of the file.
    bool act = false;
    bool idle = false;  // the window is idle: a change may be read
    // The first look started since the user's Stop: what it finds is held.
    bool hold = false;
    // The user's Stops so far: a finding older than the last is only noted.
    std::uint64_t stops = 0;
    // The baseline: the watch its counts belong to, and the file as taken.
    std::uint64_t watch = 0;
    Build taken;
    // The file as the last look at this path saw it, if one did.
    std::optional<WatchedFile> seen;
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
    WatchProblem problem = WatchProblem::None;
    QString reason;  // the system's, for a file that cannot be read
    // The watch belongs to another file than the baseline, or was started
    // anew: the file is taken as it is now.
    bool baseline = false;
    std::uint64_t watch = 0;
    WatchedFile now;
    QString unwatched;              // why the folder cannot be watched
    QString shared;                 // the kind of file system whose writers may be unseen
    bool settled = false;           // as the last look saw it
    bool pending = false;           // changed since the baseline, or a change waits
    bool answered = false;          // the change is a build a press dealt with
    std::optional<bool> written;    // asked while a change waits
    std::optional<ImageFile> copy;  // the one read of a change to take
    // The copy is of the very file the look found, read with no count
    // moving: a link retargeted or a file renamed into place in between
    // leaves a copy of another build than the one found.
    bool copy_as_found = false;
    WatchedFile after;  // the file again after the read
    bool written_after = false;
    // How long the look took on its thread, from its first question of the
    // file system to its last.
    std::int64_t took_ms = 0;

    // The file as the look left it.
    const WatchedFile& last() const { return copy ? after : now; }
    // A copy that holds the file as it stood after the read, with nobody
    // writing it then.
    bool copy_whole() const {
        return copy && copy->status != ImageFile::Held && copy_as_found && after == now &&
               !written_after;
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

namespace {

bool watching(const Form& f);

// A look whose questions of the file system took this long on its thread
// found a slow file system (a look late only for the processor did not).
constexpr std::int64_t kSlowLookMs = 100;

// Ticks a waiting build may be held back by another program holding the
// file open for writing before the log says so.
constexpr int kWriterTicksBeforeTelling = 5;

// The watched file as it stands: its stamp and what its folder's watch has
// counted.
WatchedFile counted(platform::FileWriteWatch& watch, const std::optional<FileStamp>& stamp) {
    WatchedFile file;
    if (stamp) file.stamp = *stamp;
    file.counts = watch.counts();
    return file;
}

// The look itself, on the watcher's thread. A change is taken once nothing
// about it has moved for a whole tick and its writers have let go of the
// file: then the file is read once (unless a copy of it as it stands is in
// hand already), and looked at again after the read. Each question of the
// file system is asked once: on a file system that answers slowly (a
// network share without its cache) each one costs the look its time.
void look(platform::FileWriteWatch& watch, const LookRequest& asked, LookFinding& found) {
    // Which file is watched is the watch's own to say: a look the window
    // did not act on may have moved it to another file.
    const bool watched = watch.path() == asked.path;
    FileIdentity file;
    found.stamp = look_up_file(asked.path, found.problem, found.reason, &file);
    // The path may name another file by now (a link retargeted, a folder
    // swapped, or made anew), or its folder may be back after it went away.
    if (watched) watch.follow(file.device, file.inode);
    if (!found.stamp) return;
    // Watched from now on, once the file is there.
    if (!watched) watch.watch(asked.path);
    found.watch = watch.number();
    found.now = counted(watch, found.stamp);
    found.unwatched = watch.error();
    found.shared = watch.shared_file_system();
    found.baseline = found.watch != asked.watch;
    if (!asked.act || found.baseline) return;
    found.settled = asked.seen && found.now == *asked.seen;
    if (!found.settled) return;
    // Where the counts cannot tell whether the file is still the baseline
    // (events lost), the file is read and its bytes tell.
    found.pending = asked.change_pending || likeness(asked.taken, found.now) != Likeness::Same;
    if (!found.pending) return;
    // A build a press has dealt with is not read again.
    found.answered = is_build(asked.answered, found.now);
    if (found.answered) return;
    // Only now, with a change waiting, is the kernel asked (the path was
    // followed above).
    found.written = watch.being_written_as_followed();
    if (*found.written || !asked.idle) return;
    // A copy in hand is the file's where the file is still the build it
    // was read as.
    if (asked.copy && asked.seen &&
        likeness(Build{*asked.seen, {}, 0, {}}, found.now) == Likeness::Same) {
        found.copy = *asked.copy;
        found.copy_as_found = true;
    } else {
        BuildRead read = read_followed(watch, asked.path, file, asked.read_file);
        // A read that opened nothing holds no other build's bytes either.
        found.copy_as_found = read.copy.inode == 0 || read.file.counts == found.now.counts;
        found.copy = std::move(read.copy);
    }
    if (found.copy->status == ImageFile::Held) return;
    // Asked again after the read: a writer that came in the meantime may
    // have left the copy half old, half new, or the path come to name
    // another file.
    WatchProblem problem = WatchProblem::None;
    QString reason;
    const std::optional<FileStamp> after = look_up_file(asked.path, problem, reason, &file);
    watch.follow(file.device, file.inode);
    found.after = counted(watch, after);
    found.written_after = watch.being_written_as_followed();
}

// Whether the writer left a file worth taking, as `file` holds it: never an
// empty one (nor one holding only a byte-order mark), and a HEX file, whose
// end record comes last, only with one. A file too big to load is: its
// load says so.
bool worth_taking(const QString& path, const ImageFile& file) {
    if (file.status != ImageFile::Read) return file.status == ImageFile::TooBig;
    if (file.content.isEmpty() || file.content == "\xEF\xBB\xBF") return false;
    return !reads_as_hex(path, file.content) || has_hex_end_record(file.content);
}

// One line when the file can no longer be looked at, one when it is back.
void report_problem(Form& f, const QString& path, WatchProblem problem, const QString& reason) {
    FileWatcherState& w = f.download.watcher;
    if (path != w.reported_path) {
        w.reported_path = path;
        w.reported_problem = WatchProblem::None;
        w.reported_reason.clear();
    }
    if (problem == w.reported_problem && reason == w.reported_reason) return;
    w.reported_problem = problem;
    w.reported_reason = reason;
    QString line;
    switch (problem) {
        case WatchProblem::None:
            line = QStringLiteral("The watched code file is back: ");
            break;
        case WatchProblem::Missing:
            line = QStringLiteral("The watched code file cannot be found: ");
            break;
        case WatchProblem::Folder:
            line = QStringLiteral("The watched code file is a folder now: ");
            break;
        case WatchProblem::Unreadable:
            line = QStringLiteral("The watched code file cannot be read (") + reason +
                   QStringLiteral("): ");
            break;
    }
    append_log(f, line + QDir::toNativeSeparators(path));
}

// One line when the folder of the file the path names cannot be watched
// (`error` says why), once for the path.
void report_unwatched(Form& f, const QString& error) {
    FileWatcherState& w = f.download.watcher;
    if (error.isEmpty() || w.unwatched_told) return;
    w.unwatched_told = true;
    append_log(f, QStringLiteral("The folder of the code file cannot be watched (") + error +
                      QStringLiteral("): a change of the file is taken once its time or "
                                     "size has changed and then stayed the same for a "
                                     "second."));
}

// One line when the file lies where this kernel may not see every writer
// (a file system of the kind `kind`), once for the path.
void report_shared(Form& f, const QString& kind) {
    FileWatcherState& w = f.download.watcher;
    if (w.shared_told || kind.isEmpty()) return;
    w.shared_told = true;
    // A FUSE disk may be this computer's own (ntfs-3g, bindfs), or share
    // another machine's files (sshfs, a virtual machine's folder).
    const QString unseen =
        kind == QLatin1String("FUSE")
            ? QStringLiteral(
                  "The code file lies on a FUSE file system: a program writing it "
                  "other than through this computer's mount (on another machine, "
                  "where the file system shares another machine's files) cannot be "
                  "seen, so a build written that way")
            : QStringLiteral("The code file lies on a file system shared with other machines (") +
                  kind +
                  QStringLiteral(
                      "): a program writing it on another machine cannot be seen, "
                      "so a build written there");
    append_log(f, unseen + QStringLiteral(" in place may be taken half-written. Write each build "
                                          "under another name and rename it into place."));
}

// The log says once when a look at `path` has gone on for a while (its
// file system does not answer), and once when one there ends after that; a
// file opened since whose look hangs too is told of in its turn.
bool silence_told(const FileWatcherState& w, const QString& path) {
    return std::find(w.silent_paths.begin(), w.silent_paths.end(), path) != w.silent_paths.end();
}

void report_silence(Form& f, std::int64_t looking_ms, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if (silence_told(w, path) || looking_ms < platform::kSilenceMsBeforeTelling || !window_idle(f))
        return;
    w.silent_paths.push_back(path);
    append_log(f, QStringLiteral("The file system of the watched code file does not answer; the "
                                 "watcher waits for it: ") +
                      QDir::toNativeSeparators(path));
}

void report_answer(Form& f, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if (!silence_told(w, path) || !window_idle(f)) return;
    w.silent_paths.erase(std::find(w.silent_paths.begin(), w.silent_paths.end(), path));
    append_log(f, QStringLiteral("The file system of the watched code file answers again: ") +
                      QDir::toNativeSeparators(path));
}

// A look at the code file has ended. One that the window stopped waiting
// for because the file system took that long to answer (not one that
// waited for the processor, nor the end of a spell of silence, which is
// told as such) is slow: the log says so once a spell, a spell ending with
// a look that answers while the window waits (the line comes after the job
// such a look started, if one did, whose log would clear it).
void report_slow(Form& f, const WatcherLook& look, bool silence_ended) {
    FileWatcherState& w = f.download.watcher;
    // Unwatched, no build waits for the file system: nothing to tell.
    if (!watching(f)) {
        w.slow_path.clear();
        return;
    }
    const QString& path = look.asked.path;
    if (path == f.buffers.code_file_path) {
        if (!look.late) {
            if (w.slow_told_path == path) w.slow_told_path.clear();
        } else if (!silence_ended && look.found.took_ms >= kSlowLookMs &&
                   w.slow_told_path != path) {
            w.slow_path = path;
        }
    }
    if (w.slow_path.isEmpty() || !window_idle(f)) return;
    const QString slow = std::exchange(w.slow_path, QString());
    if (slow != f.buffers.code_file_path) return;
    w.slow_told_path = slow;
    append_log(f, QStringLiteral("The file system of the watched code file answers slowly; a new "
                                 "build is programmed once it has answered: ") +
                      QDir::toNativeSeparators(slow));
}

// A waiting change is held back by a process that holds the file open for
// writing: after a few seconds of it the log says so, once for the change.
void writer_holds(Form& f, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if (++w.writer_ticks < kWriterTicksBeforeTelling || w.writer_told || !window_idle(f)) return;
    w.writer_told = true;
    append_log(f, QStringLiteral("A new build of the code file waits for another program to "
                                 "close it: ") +
                      QDir::toNativeSeparators(path));
}

// The buffer shows the new file; programming it is the operator's to start.
void tell_reloaded_only(Form& f) {
    append_log(f, QStringLiteral("The code file changed and is reloaded; press ISP Programming to "
                                 "program it."));
}

// The build the look found, as its copy holds it.
Build build_found(const LookFinding& found) {
    Build build;
    build.file = found.now;
    if (found.copy) build.bytes = found.copy->content;
    return build;
}

// The file as the look found it is taken as the baseline (with its bytes as
// read, or as `known` where it was not read): nothing is loaded.
void take_as_baseline(Form& f, const LookFinding& found,
                      const std::optional<QByteArray>& known = std::nullopt) {
    FileWatcherState& w = f.download.watcher;
    w.taken = build_found(found);
    if (!found.copy) w.taken.bytes = known;
    w.change_pending = false;
    w.writer_told = false;
    f.download.press_builds.answered.reset();
    w.held.reset();
}

// A change read and not taken now (the window could not start its job): the
// next look takes the copy, where it finds the file still so.
void keep_for_next_look(Form& f, const QString& path, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    w.seen_path = path;
    w.seen = found.after;
    w.copy_in_hand = found.copy;
}

// Loads the change the look read and programs it, as a press of the button
// the ticked box names (ISP Programming, or the self-defined Send) from the
// load on: the window is held as during the job, both Stop buttons take a
// click, and a Stop leaves the build in the buffer for the user to program,
// as a Stop in the job does. The build is the baseline from its load on
// (a chip gets it, or the user is told why not: the load's message, the
// job's, a Stop); false, with nothing loaded, nothing said and the build
// still the watcher's, where the press could not start or the load could
// not run.
bool program_change(Form& f, const QString& path, const LookFinding& found) {
    const bool command = f.c(QStringLiteral("cekReloadFileWhileFileChange1")).value() == 1;
    const Press press(f, command ? f.c(QStringLiteral("comSendUserCode"))
                                 : f.c(QStringLiteral("comDownload"), 0));
    if (!press.runs()) return false;
    const LoadResult load =
        load_read_file_into_buffer(f, path, *found.copy, f.buffers.code_file, LoadOrigin::Reload);
    if (load == LoadResult::Busy || load == LoadResult::NoFile) return false;
    take_as_baseline(f, found);
    if (end_if_press_stopped(f)) {
        if (load == LoadResult::Loaded && !f.shell.window_closing) tell_reloaded_only(f);
        return true;
    }
    if (load != LoadResult::Loaded) return true;
    // The job programs this very image, not the file read again.
    const std::uint32_t image = f.buffers.code_file.image_number;
    if (command) {
        run_send_user_code(f, image);
    } else {
        run_download_command(f, 0, image);
    }
    return true;
}

// A press waits for the look that read this change: the change is loaded
// for it, and it runs once the load has ended (or is dropped where the load
// failed). The build is that press's (it programs the buffer as loaded, not
// the file read again) until its chip is programmed with it; a build whose
// load the user refused is the user's answer.
void load_for_waiting_press(Form& f, const QString& path, const LookFinding& found) {
    const LoadResult load =
        load_read_file_into_buffer(f, path, *found.copy, f.buffers.code_file, LoadOrigin::Reload);
    Build build = build_found(found);
    build.image = f.buffers.code_file.image_number;
    build.path = path;
    if (load == LoadResult::Loaded) {
        f.download.press_builds.claim(std::move(build));
    } else if (load == LoadResult::Stopped && !f.shell.window_closing) {
        // The user would not load it.
        f.download.press_builds.answered = std::move(build);
    }
}

// Whether what the watch can see tells every change of the file: a write
// through this computer's kernel into a folder it watches. Behind a FUSE
// mount or on another machine a build may come with the time and size of
// the copy before.
bool every_write_seen(const LookFinding& found) {
    return found.unwatched.isEmpty() && found.shared.isEmpty();
}

// Takes the change the look found settled and let go by its writers: the
// file was read once, that copy is checked, and it is what the buffer gets
// and the job programs. A write that began meanwhile sends the build back
// to wait; a copy not worth taking is not read again until the file
// changes, where every change shows.
void take_change(Form& f, const QString& path, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    const ImageFile& copy = *found.copy;
    if (copy.status == ImageFile::Held) {
        writer_holds(f, path);
        return;
    }
    if (!found.copy_whole()) {
        // Settled anew from here.
        w.seen = found.after;
        return;
    }
    if (!worth_taking(path, copy)) {
        if (every_write_seen(found)) {
            w.taken = build_found(found);
            w.change_pending = false;
        }
        return;
    }
    // The baseline still, as its bytes tell where events were lost; a build
    // a press programmed, or whose load the user refused there, is the
    // press's, not the watcher's; one a press has claimed for its job waits
    // for that press's end.
    const PressBuilds& presses = f.download.press_builds;
    if (is_build(w.taken, found.now, &copy.content) ||
        is_build(presses.answered_at(path), found.now, &copy.content)) {
        take_as_baseline(f, found);
        return;
    }
    if (is_build(presses.claimed(), found.now, &copy.content)) return;
    if (f.shell.press_after_load) {
        load_for_waiting_press(f, path, found);
        return;
    }
    // Only the change pending at the user's Stop is held back; where
    // neither the counts nor bytes tell whether the file is still that one,
    // it is held too: nothing the user stopped runs by itself.
    const bool held =
        w.held && (is_build(*w.held, found.now, &copy.content) ||
                   (!w.held->bytes && likeness(*w.held, found.now) == Likeness::Unknown));
    if (held) {
        const LoadResult load =
            load_read_file_into_buffer(f, path, copy, f.buffers.code_file, LoadOrigin::Reload);
        if (load == LoadResult::Busy) {
            keep_for_next_look(f, path, found);
            return;
        }
        take_as_baseline(f, found);
        if (load == LoadResult::Loaded) tell_reloaded_only(f);
        return;
    }
    if (!program_change(f, path, found)) keep_for_next_look(f, path, found);
}

// Takes the file as the baseline: its folder is watched from now on. The
// baseline is the file as the buffer's bytes were read from it, where they
// were: a build saved since the load, before this first look, is a change.
void start_watching(Form& f, const QString& path, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    // A build a press dealt with at this path before this watch began is
    // still the press's: its bytes tell it.
    w.path = path;
    w.watch = found.watch;
    w.change_pending = false;
    w.held.reset();
    w.unwatched_told = false;
    w.shared_told = false;
    w.writer_ticks = 0;
    w.writer_told = false;
    report_unwatched(f, found.unwatched);
    w.taken = Build{found.now, {}, 0, {}};
    if (f.buffers.code_file_stamp && path == f.buffers.code_file_path) {
        w.taken.file.stamp = *f.buffers.code_file_stamp;
        w.taken.bytes = f.buffers.code_file_bytes;
    }
}

// Whether a look at `path` is one about the code file this window has open
// now: a look at another tells nothing.
bool about_code_file(const Form& f, const QString& path) {
    return f.buffers.file_loaded && !f.buffers.code_file.project_image &&
           path == f.buffers.code_file_path;
}

// What a look found that the window cannot act on (the look started before
// the user's last Stop, or against another baseline): it only notes what it
// saw. The look made next decides, and takes a copy this one read only where
// it finds the file still as the read left it.
void note_look(Form& f, const WatcherLook& look) {
    FileWatcherState& w = f.download.watcher;
    const LookFinding& found = look.found;
    w.seen_path = look.asked.path;
    w.seen = found.last();
    if (found.copy_whole() && !found.baseline) w.copy_in_hand = found.copy;
}

// What a look found, acted on as it ends (at once where the window waited for
// it, else once it has ended, checked against the present then): the window
// is told, and a change settled and let go of is taken while the window is
// idle; else a whole copy is kept for the next look.
void act_on(Form& f, const WatcherLook& look) {
    FileWatcherState& w = f.download.watcher;
    const QString& path = look.asked.path;
    const LookFinding& found = look.found;
    report_answer(f, path);
    if (!about_code_file(f, path)) return;
    if (look.asked.hold && found.stamp && !found.baseline) {
        w.held = Build{found.last(), {}, 0, {}};
        if (found.copy_whole()) w.held->bytes = found.copy->content;
    }
    const bool current =
        look.asked.stops == w.stops && look.asked.watch == (w.path == path ? w.watch : 0);
    if (!current) {
        if (found.stamp) note_look(f, look);
        return;
    }
    w.seen_path = path;
    w.seen = found.now;
    if (window_idle(f)) report_problem(f, path, found.problem, found.reason);
    if (!found.stamp) return;
    if (found.baseline) {
        start_watching(f, path, found);
        return;
    }
    // Not into a job's log: told once the window is idle.
    if (window_idle(f)) {
        report_unwatched(f, found.unwatched);
        report_shared(f, found.shared);
    }
    if (!found.settled) return;
    w.change_pending = found.pending;
    if (!w.change_pending) {
        w.writer_ticks = 0;
        w.writer_told = false;
        return;
    }
    if (found.answered) {
        take_as_baseline(f, found, look.asked.answered->bytes);
        return;
    }
    if (found.written.value_or(true)) {
        writer_holds(f, path);
        return;
    }
    w.writer_ticks = 0;
    if (!found.copy) return;
    // A change seen while an operation runs waits until the window is idle.
    if (window_idle(f)) {
        take_change(f, path, found);
    } else {
        note_look(f, look);
    }
}

// What the window asks of a look now (`act`: a tick; else the look only
// takes note of the file).
LookRequest request(Form& f, bool act) {
    FileWatcherState& w = f.download.watcher;
    LookRequest asked;
    asked.path = f.buffers.code_file_path;
    asked.act = act;
    asked.idle = window_idle(f);
    asked.hold = std::exchange(w.hold_next_look, false);
    asked.stops = w.stops;
    asked.watch = w.path == asked.path ? w.watch : 0;
    asked.taken = w.taken;
    if (w.seen_path == asked.path) asked.seen = w.seen;
    asked.change_pending = w.change_pending;
    asked.answered = f.download.press_builds.answered_at(asked.path);
    asked.copy = std::exchange(w.copy_in_hand, std::nullopt);
    asked.read_file = w.read_file;
    return asked;
}

// Whether a look made as `asked` may read a change: one was known as it
// started, and the window was idle.
bool may_read(const LookRequest& asked) {
    return asked.act && asked.idle &&
           (asked.change_pending || asked.copy ||
            (asked.seen && likeness(asked.taken, *asked.seen) != Likeness::Same));
}

void look_at_code_file(Form& f, bool act);

// A look has ended: what it found is acted on. Where a Stop wants the file
// as the first look after it finds it, that look starts now that the file
// system has answered, not a tick later. A press that waited for the look
// runs, unless a load it started runs it, or the watcher still reads for
// it (a copy read that the next look takes, where the file is still so).
void look_ended(Form& f, const std::shared_ptr<WatcherLook>& look) {
    FileWatcherState& w = f.download.watcher;
    const bool silence_ended = silence_told(w, look->asked.path);
    act_on(f, *look);
    report_slow(f, *look, silence_ended);
    if (w.hold_next_look && watching(f)) look_at_code_file(f, false);
    run_waiting_press(f);
}

// The looks that have ended since the window last heard of them, acted on
// in the order they were started.
void hear_ended_looks(Form& f) {
    std::vector<std::shared_ptr<WatcherLook>>& running = f.download.watcher.looks_running;
    for (std::size_t n = 0; n < running.size();) {
        if (!running[n]->ended.load(std::memory_order_acquire)) {
            ++n;
            continue;
        }
        const std::shared_ptr<WatcherLook> look = running[n];
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(n));
        look_ended(f, look);
        // Acting on it may have run the window, and heard others.
        n = 0;
    }
}

// Looks at the code file from the watcher's thread for that file, and acts
// on what it finds (`act`: a tick; else the look only takes note of the
// file). The window waits a moment for the look; one that takes longer is
// acted on as it ends. While a look at the file runs no other starts; looks
// stuck on other files (whose file systems do not answer), however many,
// hold up none at this one.
void look_at_code_file(Form& f, bool act) {
    FileWatcherState& w = f.download.watcher;
    hear_ended_looks(f);
    const QString path = f.buffers.code_file_path;
    platform::FileWork<platform::FileWriteWatch>& threads = f.file_watcher_threads;
    if (threads.busy(path)) {
        report_silence(f, threads.busy_ms(path), path);
        return;
    }
    const auto look = std::make_shared<WatcherLook>();
    look->asked = request(f, act);
    look->may_read = may_read(look->asked);
    threads.on_end([&f] { hear_ended_looks(f); });
    const bool started = threads.start(path, [look](platform::FileWriteWatch& watch) {
        QElapsedTimer took;
        took.start();
        vrq::look(watch, look->asked, look->found);
        look->found.took_ms = took.elapsed();
        look->ended.store(true, std::memory_order_release);
    });
    if (!started) return;
    w.looks_running.push_back(look);
    if (!threads.wait(path, w.answer_wait_ms)) {
        look->late = true;
        return;
    }
    hear_ended_looks(f);
}

// Whether the code file is watched: a watcher box is ticked and the buffers
// hold a code file, not an opened project's image.
bool watching(const Form& f) {
    const bool box_ticked = f.c(QStringLiteral("cekReloadFileWhileFileChange")).value() == 1 ||
                            f.c(QStringLiteral("cekReloadFileWhileFileChange1")).value() == 1;
    return box_ticked && f.buffers.file_loaded && !f.buffers.code_file.project_image;
}

// A watcher box clicked: once one is ticked, the watcher takes note of the
// code file as it is, so that a change made while both were off, and settled
// since, is taken at the first tick.
void watcher_box_click(Form& f) {
    if (watching(f)) {
        look_at_code_file(f, false);
        return;
    }
    // A press that waited for the copy the next look would take has no
    // look to wait for once both boxes are off.
    run_waiting_press(f);
}

// The user stops a job: a change of the code file pending now (as the first
// look started from now on finds the file, however late the file system
// answers) is only reloaded after it; a write finished from now on is
// programmed as usual. With neither watcher box ticked nothing is held.
void hold_watched_change(Form& f) {
    FileWatcherState& w = f.download.watcher;
    if (!watching(f)) return;
    // The file as the first look started from now on finds it: at once, or,
    // where the file system does not answer, once it does (a look still
    // running may have seen the file before the Stop, and only notes what
    // it found).
    w.held.reset();
    w.hold_next_look = true;
    ++w.stops;
    look_at_code_file(f, false);
}

}  // namespace

bool watcher_reads_code_file(const Form& f) {
    // Once the file is no longer watched (a model picked, the boxes off),
    // whatever a look still reads is no build for a press.
    if (!watching(f)) return false;
    const FileWatcherState& w = f.download.watcher;
    const QString& path = f.buffers.code_file_path;
    // A look that reads (or has read, its end not heard yet), or a copy read
    // that the next look takes where the file is still so.
    for (const std::shared_ptr<WatcherLook>& look : w.looks_running) {
        if (look->may_read && look->late && look->asked.path == path) return true;
    }
    return w.copy_in_hand && w.seen_path == path;
}

void reloaded_for_press(Form& f, const CodeFileReload& reload) {
    FileWatcherState& w = f.download.watcher;
    if (!reload.stamp) return;
    Build build{WatchedFile{*reload.stamp, reload.counts}, reload.bytes,
                f.buffers.code_file.image_number, f.buffers.code_file_path};
    PressBuilds& presses = f.download.press_builds;
    if (reload.result == LoadResult::Stopped) {
        if (!f.shell.window_closing) presses.answered = std::move(build);
        return;
    }
    if (reload.result != LoadResult::Loaded) return;
    // The build the watcher has taken is no change to claim.
    const bool watched = w.path == f.buffers.code_file_path;
    if (watched && !w.change_pending && is_build(w.taken, build.file, &reload.bytes)) return;
    presses.claim(std::move(build));
}

void Timer12_timer(Form& f) {
    if (watching(f)) look_at_code_file(f, true);
}

void wire_file_watcher_events(Form& f) {
    f.timers.Timer12.on_timer([&f] { Timer12_timer(f); });
    for (const char* box : {"cekReloadFileWhileFileChange", "cekReloadFileWhileFileChange1"})
        f.c(QString::fromLatin1(box)).on(platform::Event::Click, [&f] { watcher_box_click(f); });
    // The Download page's Stop holds the watched change while the job it
    // ends still runs, or while a press waits for the watcher's look, then
    // ends the job or the press that waits.
    f.c(QStringLiteral("comStop_Download")).on(platform::Event::Click, [&f] {
        const WindowActivities now = window_activity(f);
        if (now.job() ||
            (now.has(WindowActivity::PressWaiting) && now.has(WindowActivity::WatcherReads)))
            hold_watched_change(f);
        comStop_Download_click(f);
        end_waiting_press(f);
    });
}

}  // namespace vrq
