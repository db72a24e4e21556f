#include "platform/dialog_start.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

void DialogStart::point(FileDialogRequest& request, const QString& path, Offer offer,
                        const QString& made_first) {
    request.initial_dir = QDir::homePath();
    if (path.isEmpty()) return;
    // A look at the same place that still waits (this one would wait as
    // long), or every thread stuck on other places: home at once.
    auto* lane = lanes_.lane_for(path);
    if (!lane || lane->worker.busy()) return;
    // Written by the look, read only once it has ended.
    const auto is_folder = std::make_shared<bool>(false);
    const bool answered = lane->worker.start([path, made_first, is_folder] {
        if (!made_first.isEmpty()) QDir().mkpath(made_first);
        *is_folder = QFileInfo(path).isDir();
    }) && lane->worker.wait(answer_wait_ms);
    if (!answered) return;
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
