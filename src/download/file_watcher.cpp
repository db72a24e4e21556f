#include "download/file_watcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "buffers/buffers_form.h"
#include "buffers/image_file.h"
#include "buffers/image_loader.h"
#include "demo/self_defined_command.h"
#include "download/download_command.h"
#include "download/stop.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/press.h"

namespace vrq {

namespace {

// Ticks a waiting build may be held back by another program holding the
// file open for writing before the log says so.
constexpr int kWriterTicksBeforeTelling = 5;

// Whether this process may read the file, asked without opening it.
bool readable(const QString& path) {
#ifdef Q_OS_UNIX
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK, AT_EACCESS) == 0;
#else
    return QFileInfo(path).isReadable();
#endif
}

// The file's stamp, or nothing and why it cannot be looked at. The file is
// not opened: an open could wait on another process's lease, and would
// break a file server's lease on it every second.
std::optional<FileStamp> file_stamp(const QString& path, WatchProblem& problem) {
    const QFileInfo info(path);
    problem = WatchProblem::None;
    if (!info.exists()) {
        problem = WatchProblem::Missing;
    } else if (info.isDir()) {
        problem = WatchProblem::Folder;
    } else if (!info.isFile() || !readable(path)) {
        // A pipe or a device is no code file to watch.
        problem = WatchProblem::Unreadable;
    }
    if (problem != WatchProblem::None) return std::nullopt;
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    FileStamp stamp;
    stamp.time = std::filesystem::last_write_time(file, error);
    if (!error) stamp.size = std::filesystem::file_size(file, error);
    if (!error) return stamp;
    problem = WatchProblem::Unreadable;
    return std::nullopt;
}

// The file at `path` as the watcher sees it now: its stamp and, for the
// watched file, what its folder's watch has counted.
WatchedFile look_at(Form& f, const QString& path, const std::optional<FileStamp>& stamp) {
    WatchedFile file;
    if (stamp) file.stamp = *stamp;
    platform::FileWriteWatch& watch = f.code_file_watch;
    if (path == f.download.watcher.path) {
        file.writes_seen = watch.writes_seen();
        file.writes_finished = watch.writes_finished();
        file.gaps = watch.gaps();
    }
    return file;
}

// Whether a change from `taken` to `now` is one to take. A finished write
// is, whatever the file's time and size. A new time or size is when no
// write explains it: a file touched, written where the watch cannot see
// (another machine's write to a shared folder), written while the watch
// missed events, or in a folder that cannot be watched at all.
bool changed(const WatchedFile& taken, const WatchedFile& now) {
    if (now.writes_finished != taken.writes_finished) return true;
    const bool unexplained = now.writes_seen == taken.writes_seen || now.gaps != taken.gaps;
    return now.stamp != taken.stamp && unexplained;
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
void report_problem(Form& f, const QString& path, WatchProblem problem) {
    FileWatcherState& w = f.download.watcher;
    if (path != w.reported_path) {
        w.reported_path = path;
        w.reported_problem = WatchProblem::None;
    }
    if (problem == w.reported_problem) return;
    w.reported_problem = problem;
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
            line = QStringLiteral("The watched code file cannot be read: ");
            break;
    }
    append_log(f, line + QDir::toNativeSeparators(path));
}

// One line when the folder of the file the path names cannot be watched,
// once for the path.
void report_unwatched(Form& f) {
    FileWatcherState& w = f.download.watcher;
    const platform::FileWriteWatch& watch = f.code_file_watch;
    if (watch.error().isEmpty() || w.unwatched_told) return;
    w.unwatched_told = true;
    append_log(f, QStringLiteral("The folder of the code file cannot be watched (") +
                      watch.error() +
                      QStringLiteral("): a change of the file is taken once its time or "
                                     "size has changed and then stayed the same for a "
                                     "second."));
}

// One line when the file lies where this kernel cannot see every writer,
// once for the path.
void report_shared(Form& f) {
    FileWatcherState& w = f.download.watcher;
    if (w.shared_told) return;
    const QString kind = f.code_file_watch.shared_file_system();
    if (kind.isEmpty()) return;
    w.shared_told = true;
    append_log(f,
               QStringLiteral("The code file lies on a file system shared with other machines (") +
                   kind +
                   QStringLiteral("): a program writing it on another machine cannot be "
                                  "seen, so a build written there in place may be taken "
                                  "half-written. Write each build under another name and "
                                  "rename it into place."));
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

// The image the watcher loaded, handed to the job it starts, for as long as
// that job runs.
class HandedImage {
  public:
    HandedImage(FileWatcherState& w, std::uint32_t image) : w_(w) { w_.handed_image = image; }
    ~HandedImage() { w_.handed_image.reset(); }
    HandedImage(const HandedImage&) = delete;
    HandedImage& operator=(const HandedImage&) = delete;

  private:
    FileWatcherState& w_;
};

// The buffer shows the new file; programming it is the operator's to start.
void tell_reloaded_only(Form& f) {
    append_log(f, QStringLiteral("The code file changed and is reloaded; press ISP Programming to "
                                 "program it."));
}

// Loads the change read as `copy` and programs it, as a press of the button
// the ticked box names (ISP Programming, or the self-defined Send) from the
// load on: a press of the user's meanwhile is not started, both Stop buttons
// take a click, and a Stop leaves the build in the buffer for the user to
// program, as a Stop in the job does.
void program_change(Form& f, const QString& path, const ImageFile& copy) {
    const bool command = f.c(QStringLiteral("cekReloadFileWhileFileChange1")).value() == 1;
    const Press press(f, command ? f.c(QStringLiteral("comSendUserCode"))
                                 : f.c(QStringLiteral("comDownload"), 0));
    if (!press.runs()) return;
    const LoadResult load =
        load_read_file_into_buffer(f, path, copy, f.buffers.code_file, LoadOrigin::Reload);
    if (end_if_press_stopped(f)) {
        if (load == LoadResult::Loaded && !f.shell.window_closing) tell_reloaded_only(f);
        return;
    }
    if (load != LoadResult::Loaded) return;
    const HandedImage handed(f.download.watcher, f.buffers.code_file.image_number);
    if (command) {
        run_send_user_code(f);
    } else {
        run_download_command(f, 0);
    }
}

// Takes the change the file shows now (`now`, settled and let go by its
// writers): the file is read once, that copy is checked, and it is what
// the buffer gets and the job programs. A write that began meanwhile sends
// the build back to wait.
void take_change(Form& f, const QString& path, const WatchedFile& now) {
    FileWatcherState& w = f.download.watcher;
    platform::FileWriteWatch& watch = f.code_file_watch;
    const ImageFile copy = read_image_file_without_waiting(path);
    if (copy.status == ImageFile::Held) {
        writer_holds(f, path);
        return;
    }
    if (!worth_taking(path, copy)) return;
    // Asked again after the read: a writer that came in the meantime may
    // have left the copy half old, half new.
    watch.follow();
    WatchProblem problem = WatchProblem::None;
    const WatchedFile after = look_at(f, path, file_stamp(path, problem));
    if (after != now || watch.being_written()) {
        // Settled anew from here.
        w.seen = after;
        return;
    }
    w.taken = now;
    w.change_pending = false;
    w.writer_told = false;
    // Only the change pending at the user's Stop is held back.
    const bool held = w.held && w.held->stamp == w.taken.stamp &&
                      w.held->writes_finished == w.taken.writes_finished;
    w.held.reset();
    if (held) {
        if (load_read_file_into_buffer(f, path, copy, f.buffers.code_file, LoadOrigin::Reload) ==
            LoadResult::Loaded)
            tell_reloaded_only(f);
        return;
    }
    program_change(f, path, copy);
}

// Takes the file as the baseline and starts watching its folder.
void start_watching(Form& f, const QString& path, const std::optional<FileStamp>& stamp) {
    FileWatcherState& w = f.download.watcher;
    w.path = path;
    w.change_pending = false;
    w.held.reset();
    w.unwatched_told = false;
    w.shared_told = false;
    w.writer_ticks = 0;
    w.writer_told = false;
    f.code_file_watch.watch(path);
    report_unwatched(f);
    w.taken = look_at(f, path, stamp);
    w.seen_path = path;
    w.seen = w.taken;
}

}  // namespace

void Timer12_timer(Form& f) {
    if (!f.buffers.file_loaded || f.buffers.code_file.project_image) return;
    FileWatcherState& w = f.download.watcher;
    platform::FileWriteWatch& watch = f.code_file_watch;
    const QString path = f.buffers.code_file_path;
    // The path may name another file by now (a link retargeted, a folder
    // swapped, or made anew), or its folder may be back after it went away.
    if (path == w.path) watch.follow();

    WatchProblem problem = WatchProblem::None;
    const std::optional<FileStamp> stamp = file_stamp(path, problem);
    // Looked at on every tick, boxes ticked or not, so that a file that
    // changed while both were off is taken on the first tick after one is
    // ticked.
    const WatchedFile now = look_at(f, path, stamp);
    const bool settled = path == w.seen_path && now == w.seen;
    w.seen_path = path;
    w.seen = now;

    const bool download_box = f.c(QStringLiteral("cekReloadFileWhileFileChange")).value() == 1;
    const bool command_box = f.c(QStringLiteral("cekReloadFileWhileFileChange1")).value() == 1;
    if (!download_box && !command_box) return;
    if (window_idle(f)) report_problem(f, path, problem);
    if (!stamp) return;
    if (path != w.path) {
        start_watching(f, path, stamp);
        return;
    }
    // Not into a job's log: told once the window is idle.
    if (window_idle(f)) {
        report_unwatched(f);
        report_shared(f);
    }
    // A change is taken once nothing about it has moved for a whole tick
    // and its writers have let go of the file.
    if (!settled) return;
    // A write seen and not closed waits too: where the kernel tells that no
    // process holds the file any more, it is over (a truncate by path).
    if (changed(w.taken, now) || now.writes_seen != w.taken.writes_seen) w.change_pending = true;
    if (!w.change_pending) {
        w.writer_ticks = 0;
        w.writer_told = false;
        return;
    }
    // Only now, with a change waiting, is the kernel asked.
    if (watch.being_written()) {
        writer_holds(f, path);
        return;
    }
    w.writer_ticks = 0;
    // A change seen while an operation runs waits until the window is idle.
    if (window_idle(f)) take_change(f, path, now);
}

bool reload_before_job(Form& f) {
    const std::optional<std::uint32_t>& handed = f.download.watcher.handed_image;
    // The watcher checked and loaded this very image for the job it started:
    // the file read again could hold the half of another build.
    if (handed && *handed == f.buffers.code_file.image_number) return true;
    return reload_code_file(f);
}

void hold_watched_change(Form& f) {
    FileWatcherState& w = f.download.watcher;
    WatchProblem problem = WatchProblem::None;
    w.held = look_at(f, w.path, file_stamp(w.path, problem));
}

}  // namespace vrq
