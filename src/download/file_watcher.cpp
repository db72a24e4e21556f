#include "download/file_watcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <QElapsedTimer>
#include <atomic>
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
    WatchedFile taken;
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
    WatchedFile after;              // the file again after the read
    bool written_after = false;
    // How long the look took on its thread, from its first question of the
    // file system to its last.
    std::int64_t took_ms = 0;

    // The file as the look left it.
    const WatchedFile& last() const { return copy ? after : now; }
    // A copy that holds the file as it stood after the read, with nobody
    // writing it then.
    bool copy_whole() const {
        return copy && copy->status != ImageFile::Held && after == now && !written_after;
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

// A look whose questions of the file system took this long on its thread
// found a slow file system (a look late only for the processor did not).
constexpr std::int64_t kSlowLookMs = 100;

// Ticks a waiting build may be held back by another program holding the
// file open for writing before the log says so.
constexpr int kWriterTicksBeforeTelling = 5;

// Which file a path names: its device and inode (0 when not known).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The file's stamp, or nothing and why it cannot be looked at (with the
// system's reason where it gives one): one question of the file system
// (and one of access, which most FUSE file systems leave to the kernel).
// The file is not opened: an open could wait on another process's lease,
// and would break a file server's lease on it every second.
std::optional<FileStamp> look_up_file(const QString& path, WatchProblem& problem, QString& reason,
                                      FileIdentity* identity = nullptr) {
    problem = WatchProblem::None;
    reason.clear();
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat about {};
    if (::stat(name.constData(), &about) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            problem = WatchProblem::Missing;
        } else {
            // A folder on the way that may not be searched, a file system
            // whose daemon is gone: the file may well be there.
            problem = WatchProblem::Unreadable;
            reason = platform::system_error_text(error);
        }
    } else if (S_ISDIR(about.st_mode)) {
        problem = WatchProblem::Folder;
    } else if (!S_ISREG(about.st_mode)) {
        // A pipe or a device is no code file to watch.
        problem = WatchProblem::Unreadable;
        reason = QStringLiteral("not a regular file");
    } else if ((about.st_mode & S_IROTH) == 0 &&
               ::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0) {
        // Asked only where the mode does not let everyone read it.
        problem = WatchProblem::Unreadable;
        reason = platform::system_error_text(errno);
    }
    if (identity && problem == WatchProblem::None) {
        identity->device = static_cast<std::uint64_t>(about.st_dev);
        identity->inode = static_cast<std::uint64_t>(about.st_ino);
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        problem = WatchProblem::Missing;
    } else if (info.isDir()) {
        problem = WatchProblem::Folder;
    } else if (!info.isFile() || !info.isReadable()) {
        problem = WatchProblem::Unreadable;
        reason = QStringLiteral("not a readable file");
    }
#endif
    if (problem != WatchProblem::None) return std::nullopt;
#ifdef Q_OS_UNIX
    return file_stamp(about);
#else
    return file_stamp(info);
#endif
}

// The watched file as it stands: its stamp and what its folder's watch has
// counted.
WatchedFile counted(platform::FileWriteWatch& watch, const std::optional<FileStamp>& stamp) {
    WatchedFile file;
    if (stamp) file.stamp = *stamp;
    file.counts = watch.counts();
    return file;
}

// Whether the file shows a change since it was taken: a write seen (one
// still under way waits until its writers let go; where the kernel tells
// that none holds the file any more, it is over, as a truncate by path is),
// a write finished or a file renamed into place (even with the time and
// size of the build before), or a new time or size that no write explains
// (a touch, a write where the watch cannot see: another machine's, one
// whose events were lost, one in a folder that cannot be watched).
bool changed(const WatchedFile& taken, const WatchedFile& now) {
    return now.counts.finished != taken.counts.finished || now.counts.seen != taken.counts.seen ||
           now.stamp != taken.stamp;
}

// Whether the file as a look found it (`now`) is `build`, as far as its
// stamp and its watch's counts tell: another time or size is another build,
// and so, where the build's counts are known, is a write finished after its
// read (two builds may share a time and a size); with no counts to go by,
// only the bytes can tell.
enum class Likeness { Same, Other, ByBytes };

Likeness likeness(const Build& build, const WatchedFile& now) {
    if (build.file.stamp != now.stamp) return Likeness::Other;
    if (!build.counted || build.file.counts.watch != now.counts.watch) return Likeness::ByBytes;
    return build.file.counts == now.counts ? Likeness::Same : Likeness::Other;
}

// The same with the bytes of the file as read (`bytes`), where they are.
bool is_build(const std::optional<Build>& build, const WatchedFile& now,
              const QByteArray* bytes = nullptr) {
    if (!build) return false;
    switch (likeness(*build, now)) {
        case Likeness::Same:
            return true;
        case Likeness::Other:
            return false;
        case Likeness::ByBytes:
            return bytes && *bytes == build->bytes;
    }
    return false;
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
    found.pending = asked.change_pending || changed(asked.taken, found.now);
    if (!found.pending) return;
    // A build a press has dealt with is not read again.
    found.answered = is_build(asked.answered, found.now);
    if (found.answered) return;
    // Only now, with a change waiting, is the kernel asked (the path was
    // followed above).
    found.written = watch.being_written_as_followed();
    if (*found.written || !asked.idle) return;
    found.copy = asked.copy ? *asked.copy : asked.read_file(asked.path);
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
void report_silence(Form& f, std::int64_t looking_ms, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if ((w.silence_told && w.silent_path == path) ||
        looking_ms < platform::kSilenceMsBeforeTelling || !window_idle(f))
        return;
    w.silence_told = true;
    w.silent_path = path;
    append_log(f, QStringLiteral("The file system of the watched code file does not answer; the "
                                 "watcher waits for it: ") +
                      QDir::toNativeSeparators(path));
}

void report_answer(Form& f, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if (!w.silence_told || path != w.silent_path || !window_idle(f)) return;
    w.silence_told = false;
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
    build.counted = true;
    build.bytes = found.copy->content;
    return build;
}

// The change the look found is taken as the baseline: nothing is loaded.
void take_as_baseline(Form& f, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    w.taken = found.now;
    w.change_pending = false;
    w.writer_told = false;
    w.answered.reset();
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
    FileWatcherState& w = f.download.watcher;
    const LoadResult load =
        load_read_file_into_buffer(f, path, *found.copy, f.buffers.code_file, LoadOrigin::Reload);
    Build build = build_found(found);
    build.image = f.buffers.code_file.image_number;
    if (load == LoadResult::Loaded) {
        w.press_build = std::move(build);
    } else if (load == LoadResult::Stopped && !f.shell.window_closing) {
        // The user would not load it.
        w.answered = std::move(build);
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
            w.taken = found.now;
            w.change_pending = false;
        }
        return;
    }
    // A build a press programmed, or whose load the user refused there, is
    // the press's, not the watcher's; one a press has taken for its job
    // waits for that press's end.
    if (is_build(w.answered, found.now, &copy.content)) {
        take_as_baseline(f, found);
        return;
    }
    if (is_build(w.press_build, found.now, &copy.content)) return;
    if (f.shell.press_after_load) {
        load_for_waiting_press(f, path, found);
        return;
    }
    // Only the change pending at the user's Stop is held back.
    const bool held = w.held && w.held->stamp == found.now.stamp &&
                      w.held->counts.finished == found.now.counts.finished;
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
    w.path = path;
    w.watch = found.watch;
    w.change_pending = false;
    // A build the user refused in a press's reload before this watch began
    // is still refused: its bytes tell it.
    w.held.reset();
    w.unwatched_told = false;
    w.shared_told = false;
    w.writer_ticks = 0;
    w.writer_told = false;
    report_unwatched(f, found.unwatched);
    w.taken = found.now;
    if (f.buffers.code_file_stamp && path == f.buffers.code_file_path)
        w.taken.stamp = *f.buffers.code_file_stamp;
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
    if (look.asked.hold && found.stamp && !found.baseline) w.held = found.last();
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
        take_as_baseline(f, found);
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
    asked.answered = w.answered;
    asked.copy = std::exchange(w.copy_in_hand, std::nullopt);
    asked.read_file = w.read_file;
    return asked;
}

// Whether a look made as `asked` may read a change: one was known as it
// started, and the window was idle.
bool may_read(const LookRequest& asked) {
    return asked.act && asked.idle &&
           (asked.change_pending || asked.copy ||
            (asked.seen && changed(asked.taken, *asked.seen)));
}

bool watching(const Form& f);
void look_at_code_file(Form& f, bool act);

// A press that waited runs once neither a load nor a read of the watcher's
// holds it any more.
void run_press_nothing_holds(Form& f) {
    const WindowActivities now = window_activity(f);
    if (now.has(WindowActivity::PressWaiting) && !now.has(WindowActivity::Loading) &&
        !now.has(WindowActivity::WatcherReads))
        run_waiting_press(f);
}

// A look has ended: what it found is acted on. Where a Stop wants the file
// as the first look after it finds it, that look starts now that the file
// system has answered, not a tick later. A press that waited for the look
// runs, unless a load it started runs it, or the watcher still reads for
// it (a copy read that the next look takes, where the file is still so).
void look_ended(Form& f, const std::shared_ptr<WatcherLook>& look) {
    FileWatcherState& w = f.download.watcher;
    const bool silence_ended = w.silence_told && w.silent_path == look->asked.path;
    act_on(f, *look);
    report_slow(f, *look, silence_ended);
    if (w.hold_next_look && watching(f)) look_at_code_file(f, false);
    run_press_nothing_holds(f);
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
    run_press_nothing_holds(f);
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
    const FileWatcherState& w = f.download.watcher;
    const QString& path = f.buffers.code_file_path;
    // A look that reads (or has read, its end not heard yet), or a copy read
    // that the next look takes where the file is still so.
    for (const std::shared_ptr<WatcherLook>& look : w.looks_running) {
        if (look->may_read && look->late && look->asked.path == path) return true;
    }
    return w.copy_in_hand && w.seen_path == path && watching(f);
}

void reloaded_for_press(Form& f, const CodeFileReload& reload) {
    FileWatcherState& w = f.download.watcher;
    if (!reload.stamp) return;
    Build build;
    build.file.stamp = *reload.stamp;
    build.file.counts = reload.counts;
    build.counted = reload.counts.watch != 0;
    build.bytes = reload.bytes;
    build.image = f.buffers.code_file.image_number;
    if (reload.result == LoadResult::Stopped) {
        if (!f.shell.window_closing) w.answered = std::move(build);
        return;
    }
    if (reload.result != LoadResult::Loaded) return;
    // The build the watcher has taken is no change to claim.
    const bool watched = w.path == f.buffers.code_file_path;
    if (watched && !w.change_pending && likeness(build, w.taken) == Likeness::Same) return;
    w.press_build = std::move(build);
}

bool buffer_holds_build_read_for_press(const Form& f) {
    const std::optional<Build>& build = f.download.watcher.press_build;
    return build && build->image == f.buffers.code_file.image_number;
}

void end_press_build(Form& f, PressBuildEnd end) {
    FileWatcherState& w = f.download.watcher;
    std::optional<Build> build = std::exchange(w.press_build, std::nullopt);
    if (build && end == PressBuildEnd::Programmed) w.answered = std::move(build);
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
