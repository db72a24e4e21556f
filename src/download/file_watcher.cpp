#include "download/file_watcher.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "buffers/buffers_form.h"
#include "buffers/image_file.h"
#include "buffers/image_loader.h"
#include "demo/self_defined_command.h"
#include "download/build.h"
#include "download/download_command.h"
#include "download/file_look.h"
#include "download/stop.h"
#include "download/watched_code_file.h"
#include "download/watcher_look.h"
#include "platform/worker.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/press.h"
#include "shell/ui_state.h"

namespace vrq {

namespace {

// A look that waited this long for the file system's answers (not for a
// processor) found a slow file system; one that waited less than
// kFastLookMs found it answering fast (a disk of this computer, a cache).
constexpr std::int64_t kSlowLookMs = 100;
constexpr std::int64_t kFastLookMs = 20;

// How long a change must stand unmoved, counted from the first look that
// saw it so, before it is taken: the watcher's second, less what a tick may
// come early after a late one (the ticks keep to a grid of whole seconds).
constexpr std::int64_t kQuietMs = 900;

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

// Reads the file as the look found it (`file`, the path followed just
// before), and looks at it again after the read: a writer that came in the
// meantime may have left the copy half old, half new, or the path come to
// name another file. A read that fails is the look's problem to tell.
void read_as_found(platform::FileWriteWatch& watch, const LookRequest& asked,
                   const FileIdentity& file, LookFinding& found) {
    BuildRead read = read_followed(watch, asked.path, file, asked.read_file);
    // A read that opened nothing holds no other build's bytes either.
    found.copy_as_found =
        read.copy.inode == 0 || !may_be_other(Build::unread(found.now), read.file);
    found.copy = std::move(read.copy);
    if (found.copy->status == ImageFile::Held) return;
    if (found.copy->status == ImageFile::Unreadable) {
        found.problem = WatchProblem::ReadFails;
        found.reason = found.copy->error;
    }
    WatchProblem problem = WatchProblem::None;
    QString reason;
    FileIdentity again;
    const std::optional<FileStamp> after = look_up_file(asked.path, problem, reason, &again);
    watch.follow(again.device, again.inode);
    found.after = counted(watch, after);
    found.after_ms = asked.clock.now_ms();
    found.written_after = watch.being_written_as_followed();
}

// A copy in hand is the file's where the counts show the file still the
// build it was read as (`asked.seen`); where they cannot tell, the file is
// read again.
void take_copy_or_read(platform::FileWriteWatch& watch, const LookRequest& asked,
                       const FileIdentity& file, LookFinding& found) {
    if (asked.copy && asked.seen &&
        likeness(Build::unread(*asked.seen), found.now) == Likeness::Same) {
        found.copy = *asked.copy;
        found.copy_as_found = true;
        found.after = found.now;
        found.after_ms = found.now_ms;
        return;
    }
    read_as_found(watch, asked, file, found);
}

// The look itself, on the watcher's thread. A change is taken once nothing
// about it has moved for a whole tick and its writers have let go of the
// file: then the file is read once (unless a copy of it as it stands is in
// hand already), and looked at again after the read. The first look after a
// Stop reads the file too where no writer holds it (or takes the copy in
// hand), so that the file held is known by its bytes; the look that takes
// the build held takes that copy. Each question of the file system is asked
// once: on a file system that answers slowly (a network share without its
// cache) each one costs the look its time.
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
    found.now_ms = asked.clock.now_ms();
    found.unwatched = watch.error();
    found.shared = watch.shared_file_system();
    found.baseline = found.watch != asked.watch;
    if (found.baseline) return;
    if (asked.hold) {
        found.written = watch.being_written_as_followed();
        if (!*found.written) take_copy_or_read(watch, asked, file, found);
        return;
    }
    if (!asked.act) return;
    // Quiet for a second since the last write the looks saw, whatever look
    // was running when it came (one that ended a slow read, say).
    found.settled =
        asked.seen && found.now == *asked.seen && found.now_ms - asked.seen_ms >= kQuietMs;
    if (!found.settled) return;
    // Where the counts cannot tell whether the file is still the baseline
    // (events lost, or none counted since the bytes were read), the file is
    // read and its bytes tell.
    found.pending = asked.change_pending || may_be_other(asked.taken, found.now);
    if (!found.pending) return;
    // A build a press has dealt with is not read again.
    found.answered = is_build(asked.answered, found.now);
    if (found.answered) return;
    // Only now, with a change waiting, is the kernel asked (the path was
    // followed above).
    found.written = watch.being_written_as_followed();
    if (*found.written || !asked.idle) return;
    take_copy_or_read(watch, asked, file, found);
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

// One line when the file can no longer be looked at or read, one when it is
// back after it could not be looked at. A read that failed is over once a
// read has worked (`read`): a file that was there all along is not back.
void report_problem(Form& f, const QString& path, WatchProblem problem, const QString& reason,
                    bool read) {
    FileWatcherState& w = f.download.watcher;
    if (path != w.reported_path) {
        w.reported_path = path;
        w.reported_problem = WatchProblem::None;
        w.reported_reason.clear();
        w.reported_away = false;
    }
    if (problem == w.reported_problem && reason == w.reported_reason) return;
    if (problem == WatchProblem::None && w.reported_problem == WatchProblem::ReadFails && !read)
        return;
    w.reported_problem = problem;
    w.reported_reason = reason;
    if (problem == WatchProblem::None && !std::exchange(w.reported_away, false)) return;
    if (problem != WatchProblem::None && problem != WatchProblem::ReadFails) w.reported_away = true;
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
        case WatchProblem::ReadFails:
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

// The log says once when a look at `path` has gone a while without an
// answer from its file system (a read that goes on piece by piece is no
// silence), and once when one there ends after that, once the window is
// idle; a file opened since whose look hangs too is told of in its turn,
// and so is a later hang of this one.
bool silence_told(const FileWatcherState& w, const QString& path) {
    return std::find(w.silent_paths.begin(), w.silent_paths.end(), path) != w.silent_paths.end();
}

void tell_answers(Form& f);

void report_silence(Form& f, std::int64_t silent_ms, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if (silence_told(w, path) || silent_ms < platform::kSilenceMsBeforeTelling || !window_idle(f))
        return;
    // An answer not told yet comes first.
    tell_answers(f);
    w.silent_paths.push_back(path);
    append_log(f, QStringLiteral("The file system of the watched code file does not answer; the "
                                 "watcher waits for it: ") +
                      QDir::toNativeSeparators(path));
}

void report_answer(Form& f, const QString& path) {
    FileWatcherState& w = f.download.watcher;
    if (!silence_told(w, path)) return;
    w.silent_paths.erase(std::find(w.silent_paths.begin(), w.silent_paths.end(), path));
    if (std::find(w.answered_paths.begin(), w.answered_paths.end(), path) == w.answered_paths.end())
        w.answered_paths.push_back(path);
}

// The answers heard since the log last could take a line, told now that it
// can (after a job a look started, whose log would clear them).
void tell_answers(Form& f) {
    FileWatcherState& w = f.download.watcher;
    if (!window_idle(f)) return;
    for (const QString& path : std::exchange(w.answered_paths, {})) {
        append_log(f, QStringLiteral("The file system of the watched code file answers again: ") +
                          QDir::toNativeSeparators(path));
    }
}

// Whether the watcher has seen a build of the code file other than the one
// it took: the counts or the time and size tell so. Where only the bytes
// could tell (no look has read the file since it was opened), none is known.
bool new_build_seen(const Form& f) {
    const FileWatcherState& w = f.download.watcher;
    const QString& path = f.buffers.code_file_path;
    return w.path == path && w.seen_path == path && likeness(w.taken, w.seen) == Likeness::Other;
}

// A look at the code file has ended. One that the window stopped waiting
// for because it waited that long for its file system (not for the
// processor, nor for the end of a spell of silence, which is told as such),
// or that waited for it longer than the window waits (a window kept from
// running meanwhile may find it ended all the same), is slow: the log says so once a spell (the
// line comes after the job such a look started, if one did, whose log would clear it), a spell
// ending with a look that hardly waited for its file system. On a file system slow at every call, a
// look that asks little answers while the window waits, and the next read is late again: that is
// the same spell. It promises the new build only where one waits that no Stop holds.
void report_slow(Form& f, const WatcherLook& look, bool silence_ended) {
    FileWatcherState& w = f.download.watcher;
    // Unwatched, no build waits for the file system: nothing to tell.
    if (!code_file_watched(f)) {
        w.slow_path.clear();
        return;
    }
    const QString& path = look.asked.path;
    if (path == f.buffers.code_file_path) {
        const std::int64_t waited = look.found.waited_ms;
        if (waited < kFastLookMs) {
            if (w.slow_told_path == path) w.slow_told_path.clear();
        } else if ((look.late || waited >= w.answer_wait_ms) && !silence_ended &&
                   waited >= kSlowLookMs && w.slow_told_path != path) {
            w.slow_path = path;
        }
    }
    if (w.slow_path.isEmpty() || !window_idle(f)) return;
    const QString slow = std::exchange(w.slow_path, QString());
    if (slow != f.buffers.code_file_path) return;
    w.slow_told_path = slow;
    const bool promised = new_build_seen(f) && !f.download.stop_hold.may_hold(slow, w.seen);
    const QString promise =
        promised ? QStringLiteral("; a new build is programmed once it has answered: ")
                 : QStringLiteral(": ");
    append_log(f, QStringLiteral("The file system of the watched code file answers slowly") +
                      promise + QDir::toNativeSeparators(slow));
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

// The file at `path` as a look found it at `at_ms`: it stands from the first
// look that found it so.
void record_seen(FileWatcherState& w, const QString& path, const WatchedFile& file,
                 std::int64_t at_ms) {
    if (w.seen_path != path || w.seen != file) w.seen_ms = at_ms;
    w.seen_path = path;
    w.seen = file;
}

// The build the look found, as its copy holds it.
Build build_found(const LookFinding& found) {
    Build build;
    build.file = found.now;
    if (found.copy) build.bytes = found.copy->content;
    return build;
}

// The buffer shows `build` of the file at `path`; programming it is the
// operator's to start. The hold a Stop put on that build ends with this
// line: the user has been told. A hold on another build (one saved before
// the Stop while this one loaded) stands.
void tell_reloaded_only(Form& f, const QString& path, const Build& build) {
    append_log(f, QStringLiteral("The code file changed and is reloaded; press ISP Programming to "
                                 "program it."));
    f.download.stop_hold.reloaded(path, build);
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
    f.download.press_builds.forget_answered();
}

// A change read and not taken now (the window could not start its job): the
// next look takes the copy, where it finds the file still so.
void keep_for_next_look(Form& f, const QString& path, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    record_seen(w, path, found.after, found.after_ms);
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
    const Press press(
        f, command ? f.c(QStringLiteral("comSendUserCode")) : f.c(QStringLiteral("comDownload"), 0),
        PressJob::ProgramsAChip);
    if (!press.runs()) return false;
    const LoadResult load =
        load_read_file_into_buffer(f, path, *found.copy, f.buffers.code_file, LoadOrigin::Reload);
    if (load == LoadResult::Busy || load == LoadResult::NoFile) return false;
    take_as_baseline(f, found);
    if (end_if_press_stopped(f)) {
        if (load == LoadResult::Loaded && !f.shell.window_closing)
            tell_reloaded_only(f, path, build_found(found));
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
// for it, and it runs once the load has ended. The build is that press's
// (it programs the buffer as loaded, not the file read again) until the
// press ends. A build that did not load (the load's message said why, or
// the user would not load it) is not loaded again: it is the baseline, and
// the press that waited for it is dropped.
void load_for_waiting_press(Form& f, const QString& path, const LookFinding& found) {
    const LoadResult load =
        load_read_file_into_buffer(f, path, *found.copy, f.buffers.code_file, LoadOrigin::Reload);
    if (load == LoadResult::Busy || load == LoadResult::NoFile) {
        keep_for_next_look(f, path, found);
        return;
    }
    if (load != LoadResult::Loaded) {
        take_as_baseline(f, found);
        return;
    }
    Build build = build_found(found);
    build.image = f.buffers.code_file.image_number;
    build.path = path;
    f.download.press_builds.claim(std::move(build));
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
// and the job programs. A write that began meanwhile, or a read that
// failed, sends the build back to wait; a copy not worth taking is not read
// again until the file changes, where every change shows.
void take_change(Form& f, const QString& path, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    const ImageFile& copy = *found.copy;
    if (copy.status == ImageFile::Held) {
        writer_holds(f, path);
        return;
    }
    if (!found.copy_whole()) {
        // Settled anew from here.
        record_seen(w, path, found.after, found.after_ms);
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
    // Only the change pending at the user's Stop is held back: where
    // neither the counts nor the bytes tell that the file is another build
    // than that one, it is held too: nothing the user stopped runs by
    // itself.
    if (f.download.stop_hold.may_hold(path, found.now, &copy.content)) {
        const LoadResult load =
            load_read_file_into_buffer(f, path, copy, f.buffers.code_file, LoadOrigin::Reload);
        if (load == LoadResult::Busy) {
            keep_for_next_look(f, path, found);
            return;
        }
        take_as_baseline(f, found);
        if (load == LoadResult::Loaded) tell_reloaded_only(f, path, build_found(found));
        return;
    }
    if (!program_change(f, path, found)) keep_for_next_look(f, path, found);
}

// The build the code buffer was loaded from, where its load read the file:
// known by its stamp and bytes (no watch counted that read).
std::optional<Build> loaded_build(const Form& f) {
    if (!f.buffers.code_file_stamp) return std::nullopt;
    return Build{WatchedFile{*f.buffers.code_file_stamp, {}}, f.buffers.code_file_bytes, 0, {}};
}

// Takes the file as the baseline: its folder is watched from now on. The
// baseline is the file as the buffer's bytes were read from it, where they
// were: no watch counted that read, so its bytes tell whether the file
// found now is still that build (the next look reads it), and a build saved
// since the load, before this first look, is a change whatever its time and
// size.
void start_watching(Form& f, const QString& path, const LookFinding& found) {
    FileWatcherState& w = f.download.watcher;
    // A build a press dealt with at this path before this watch began is
    // still the press's: its bytes tell it.
    w.path = path;
    w.watch = found.watch;
    w.change_pending = false;
    w.unwatched_told = false;
    w.shared_told = false;
    w.writer_ticks = 0;
    w.writer_told = false;
    report_unwatched(f, found.unwatched);
    w.taken = Build::unread(found.now);
    if (path != f.buffers.code_file_path) return;
    if (std::optional<Build> loaded = loaded_build(f)) w.taken = std::move(*loaded);
}

// Whether a look at `path` is one about the code file this window has open
// now: a look at another tells nothing.
bool about_code_file(const Form& f, const QString& path) {
    return f.buffers.file_loaded && !f.buffers.code_file.project_image &&
           path == f.buffers.code_file_path;
}

// Whether the look read the code file whole and found in it the build the
// buffer was loaded from.
bool buffer_holds_file(const Form& f, const WatcherLook& look) {
    const LookFinding& found = look.found;
    if (!about_code_file(f, look.asked.path) || !found.copy_whole()) return false;
    return is_build(loaded_build(f), found.now, &found.copy->content);
}

// What a look found that the window cannot act on (the look started before
// the user's last Stop, or against another baseline): it only notes what it
// saw. The look made next decides, and takes a copy this one read only where
// it finds the file still as the read left it.
void note_look(Form& f, const WatcherLook& look) {
    FileWatcherState& w = f.download.watcher;
    const LookFinding& found = look.found;
    record_seen(w, look.asked.path, found.last(), found.last_ms());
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
    StopHold& hold = f.download.stop_hold;
    if (found.at_stop) hold.counted_at_click(found.at_stop->mark, found.at_stop->counts);
    if (look.asked.hold && found.stamp && !found.baseline) {
        Build held = Build::unread(found.last());
        held.path = path;
        std::optional<ImageFile> copy;
        if (found.copy_whole()) {
            held.bytes = found.copy->content;
            copy = found.copy;
        }
        hold.found(look.asked.stops, std::move(held), std::move(copy));
    }
    // What the user asks now, not as the look began: a look from before the
    // last Stop, or against another baseline, only notes what it saw; so
    // does one that ends with both boxes unticked (the build it read waits
    // for a box ticked again).
    const bool current =
        look.asked.stops == hold.stops() && look.asked.watch == (w.path == path ? w.watch : 0);
    if (!current || !code_file_watched(f)) {
        if (found.stamp) note_look(f, look);
        return;
    }
    if (window_idle(f))
        report_problem(f, path, found.problem, found.reason, found.copy.has_value());
    if (!found.stamp) {
        // Nothing seen: the file is settled only once a look has found it
        // twice the same.
        w.seen_path.clear();
        return;
    }
    // The copy the first look after a Stop took is of the file as it left it.
    if (look.asked.hold) {
        record_seen(w, path, found.last(), found.last_ms());
    } else {
        record_seen(w, path, found.now, found.now_ms);
    }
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
// takes note of the file, and so does the first look after a Stop).
LookRequest request(Form& f, bool act) {
    FileWatcherState& w = f.download.watcher;
    LookRequest asked;
    asked.path = f.buffers.code_file_path;
    StopHold& hold = f.download.stop_hold;
    asked.hold = hold.take_look();
    asked.act = act && !asked.hold;
    asked.idle = window_idle(f);
    asked.stops = hold.stops();
    asked.watch = w.path == asked.path ? w.watch : 0;
    asked.taken = w.taken;
    if (w.seen_path == asked.path) {
        asked.seen = w.seen;
        asked.seen_ms = w.seen_ms;
    }
    asked.clock = f.timers.Timer12.clock();
    asked.change_pending = w.change_pending;
    asked.answered = f.download.press_builds.answered_at(asked.path);
    asked.copy = std::exchange(w.copy_in_hand, std::nullopt);
    // The build a Stop holds, as the first look after it read it.
    if (!asked.copy && asked.seen) asked.copy = hold.copy(asked.path, *asked.seen);
    asked.read_file = w.read_file;
    return asked;
}

void look_at_code_file(Form& f, bool act);

// A look has ended: what it found is acted on. Where a Stop wants the file
// as the first look after it finds it, that look starts now that the file
// system has answered, not a tick later. A press that waited for the look
// runs where the buffer holds the file's build, unless a load it started
// runs it, or the watcher still reads for it (the change not yet read
// whole); else it is dropped.
void look_ended(Form& f, const std::shared_ptr<WatcherLook>& look) {
    FileWatcherState& w = f.download.watcher;
    const bool silence_ended = silence_told(w, look->asked.path);
    act_on(f, *look);
    report_slow(f, *look, silence_ended);
    tell_answers(f);
    if (f.download.stop_hold.look_wanted() && code_file_watched(f)) look_at_code_file(f, false);
    watcher_read_ended(f, buffer_holds_file(f, *look));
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
        report_silence(f, threads.silent_ms(path), path);
        return;
    }
    const auto look = std::make_shared<WatcherLook>();
    look->asked = request(f, act);
    // It may read a change: one was known as it started (or it takes a copy
    // read before), and the window was idle.
    look->may_read = look->asked.act && look->asked.idle && (look->asked.copy || change_waits(f));
    threads.on_end([&f] { hear_ended_looks(f); });
    const bool started = threads.start(path, [look](platform::FileWriteWatch& watch) {
        const platform::SystemWait waited;
        vrq::look(watch, look->asked, look->found);
        // A Stop's mark, taken in as the look counted (a look that found no
        // file counted nothing, and holds no build either).
        look->found.at_stop = watch.marked();
        look->found.waited_ms = waited.ms();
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

// A watcher box clicked: once one is ticked, the watcher takes note of the
// code file as it is, so that a change made while both were off, and settled
// since, is taken at the first tick. Once both are off, a press that waited
// for the watcher's read waits for nothing: no build loads for it.
void watcher_box_click(Form& f) {
    if (code_file_watched(f)) {
        look_at_code_file(f, false);
        return;
    }
    watcher_read_ended(f, false);
}

}  // namespace

void hold_watched_change(Form& f) {
    const WindowActivities now = window_activity(f);
    const bool press_waits_for_read =
        now.has(WindowActivity::PressWaiting) && now.has(WindowActivity::WatcherReads);
    if (!now.job() && !press_waits_for_read) return;
    // The build held is the file as it stands now: the watch marks what it
    // has counted by the click, and the looks take the mark in however long
    // the file system keeps them waiting. The first look started from now
    // on finds that build, at once or once the file system answers (a look
    // still running only notes what it found).
    const bool watched = code_file_watched(f);
    const std::uint64_t stop = f.download.stop_hold.stopped(watched);
    if (!watched) return;
    const QString& path = f.buffers.code_file_path;
    if (const auto watch = f.file_watcher_threads.tools(path)) watch->mark(stop);
    look_at_code_file(f, false);
}

void Timer12_timer(Form& f) {
    if (code_file_watched(f)) look_at_code_file(f, true);
}

void wire_file_watcher_events(Form& f) {
    f.timers.Timer12.on_timer([&f] { Timer12_timer(f); });
    for (const char* box : {"cekReloadFileWhileFileChange", "cekReloadFileWhileFileChange1"})
        f.c(QString::fromLatin1(box)).on(platform::Event::Click, [&f] { watcher_box_click(f); });
}

}  // namespace vrq
