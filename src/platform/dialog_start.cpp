#include "platform/dialog_start.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace platform {

void DialogStart::collect_ended() {
    for (auto it = hanging_.begin(); it != hanging_.end();) {
        if (it->worker->busy()) {
            ++it;
            continue;
        }
        if (!spare_) spare_ = std::move(it->worker);
        it = hanging_.erase(it);
    }
}

int DialogStart::hanging() {
    collect_ended();
    return static_cast<int>(hanging_.size());
}

void DialogStart::point(FileDialogRequest& request, const QString& path, Offer offer,
                        const QString& made_first) {
    request.initial_dir = QDir::homePath();
    if (path.isEmpty()) return;
    collect_ended();
    // A look at the same place still waits: this one would wait as long.
    const bool same_waits = std::any_of(hanging_.begin(), hanging_.end(),
                                        [&path](const Hanging& h) { return h.path == path; });
    if (same_waits || static_cast<int>(hanging_.size()) >= kMostHanging) return;

    std::unique_ptr<Worker> worker = spare_ ? std::move(spare_) : std::make_unique<Worker>();
    // Written by the look, read only once it has ended.
    const auto is_folder = std::make_shared<bool>(false);
    const bool answered = worker->start([path, made_first, is_folder] {
        if (!made_first.isEmpty()) QDir().mkpath(made_first);
        *is_folder = QFileInfo(path).isDir();
    }) && worker->wait(answer_wait_ms);
    if (!answered) {
        hanging_.push_back({path, std::move(worker)});
        return;
    }
    spare_ = std::move(worker);
    if (*is_folder) {
        request.initial_dir = path;
        return;
    }
    // Names alone: the dialog is not to look at the file either.
    const QFileInfo info(path);
    request.initial_dir = info.absolutePath();
    if (offer == Offer::NameOfPath) request.file_name = info.fileName();
}

}  // namespace platform
