#include "platform/dialog_start.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

namespace platform {

void DialogStart::point(FileDialogRequest& request, const QString& path, Offer offer) {
    request.initial_dir = QDir::homePath();
    if (path.isEmpty()) return;
    // A look at the same place that still waits (this one would wait as
    // long): home at once.
    if (places_.busy(path)) return;
    // Written by the look, read only once it has ended.
    const auto is_folder = std::make_shared<bool>(false);
    const bool answered = places_.start(path, [path, is_folder] {
        *is_folder = QFileInfo(path).isDir();
    }) && places_.wait(path, answer_wait_ms);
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

bool DialogStart::make_folder(const QString& folder) {
    // Where earlier work there still waits, so would this.
    return places_.start(folder, [folder] { QDir().mkpath(folder); }) &&
           places_.wait(folder, answer_wait_ms);
}

}  // namespace platform
