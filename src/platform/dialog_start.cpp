#include "platform/dialog_start.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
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

namespace {

// Makes `folder` and whatever folder of its path is missing, from the top
// down: each folder found or made is an answer of the file system.
void make_path(const QString& folder) {
    QStringList path;
    for (QString at = QDir::cleanPath(QDir(folder).absolutePath());;) {
        path.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at) break;
        at = up;
    }
    for (const QString& at : path) {
        const bool there = QFileInfo::exists(at);
        note_file_system_answer();
        if (there) continue;
        QDir().mkdir(at);
        note_file_system_answer();
    }
}

}  // namespace

bool DialogStart::make_folder(const QString& folder) {
    // Where earlier work there still waits, so would this.
    if (!places_.start(folder, [folder] { make_path(folder); })) return false;
    constexpr int kStepMs = 10;
    while (!places_.wait(folder, kStepMs)) {
        if (places_.silent_ms(folder) >= answer_wait_ms) return false;
    }
    return true;
}

}  // namespace platform
