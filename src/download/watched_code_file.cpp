/*
 * Answers the window's and the presses' questions about the code file from the watcher state,
 * always comparing the watcher's paths with code_file_path, so state kept for another file counts
 * for nothing. reloaded_for_press passes a press's reload result on to press_builds.
 */
#include "download/watched_code_file.h"

#include <memory>

#include "buffers/buffers_form.h"
#include "download/watcher_look.h"
#include "shell/form.h"

namespace vrq {

bool code_file_watched(const Form& f) {
    const bool box_ticked = f.c(QStringLiteral("cekReloadFileWhileFileChange")).value() == 1 ||
                            f.c(QStringLiteral("cekReloadFileWhileFileChange1")).value() == 1;
    return box_ticked && f.buffers.file_loaded && !f.buffers.code_file.project_image;
}

bool watcher_reads_code_file(const Form& f) {
    if (!code_file_watched(f)) return false;
    const FileWatcherState& w = f.download.watcher;
    const QString& path = f.buffers.code_file_path;
    for (const std::shared_ptr<WatcherLook>& look : w.looks_running) {
        // A running look counts only when it may read, runs late, and was asked about the current
        // path.
        if (look->may_read && look->late && look->asked.path == path) return true;
    }
    if (w.copy_in_hand && w.seen_path == path) return true;
    // A pending change holds the press only while a press waits for a load.
    return f.shell.press_after_load && change_waits(f);
}

bool change_waits(const Form& f) {
    const FileWatcherState& w = f.download.watcher;
    const QString& path = f.buffers.code_file_path;
    if (w.path != path || w.seen_path != path) return false;
    return w.change_pending || may_be_other(w.taken, w.seen);
}

void reloaded_for_press(Form& f, const CodeFileReload& reload) {
    const FileWatcherState& w = f.download.watcher;
    // A reload without a stamp carries no build and is ignored.
    if (!reload.stamp) return;
    Build build{WatchedFile{*reload.stamp, reload.counts}, reload.bytes,
                f.buffers.code_file.image_number, f.buffers.code_file_path};
    PressBuilds& presses = f.download.press_builds;
    if (reload.result == LoadResult::Stopped) {
        // A refused build is recorded unless the window is closing.
        if (!f.shell.window_closing) presses.refused(std::move(build));
        return;
    }
    if (reload.result != LoadResult::Loaded) return;
    // The build the watcher has taken is no change to claim.
    const bool watched = w.path == f.buffers.code_file_path;
    // No claim when the watcher has already taken exactly this build and no change is pending.
    if (watched && !w.change_pending && is_build(w.taken, build.file, &reload.bytes)) return;
    presses.claim(std::move(build));
}

}  // namespace vrq
