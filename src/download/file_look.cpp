#include "download/file_look.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/system.h"
#include "platform/worker.h"

namespace vrq {

std::optional<FileStamp> look_up_file(const QString& path, WatchProblem& problem, QString& reason,
                                      FileIdentity* identity) {
    problem = WatchProblem::None;
    reason.clear();
    if (identity) *identity = FileIdentity{};
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat about {};
    const int looked = ::stat(name.constData(), &about);
    const int error = errno;
    platform::note_file_system_answer();
    if (looked != 0) {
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
        // A pipe or a device is no code file.
        problem = WatchProblem::Unreadable;
        reason = QStringLiteral("not a regular file");
    } else {
        if (identity) {
            identity->device = static_cast<std::uint64_t>(about.st_dev);
            identity->inode = static_cast<std::uint64_t>(about.st_ino);
        }
        if ((about.st_mode & S_IROTH) == 0 &&
            ::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0) {
            // Asked only where the mode does not let everyone read it.
            problem = WatchProblem::Unreadable;
            reason = platform::system_error_text(errno);
        }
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
    if (identity && info.isFile()) identity->inode = 1;
#endif
    if (problem != WatchProblem::None) return std::nullopt;
#ifdef Q_OS_UNIX
    return file_stamp(about);
#else
    return file_stamp(info);
#endif
}

BuildRead read_followed(platform::FileWriteWatch& watch, const QString& path,
                        const FileIdentity& followed,
                        const std::function<ImageFile(const QString&)>& read) {
    const bool watched = watch.path() == path;
    const platform::WriteCounts before = watched ? watch.counts() : platform::WriteCounts{};
    BuildRead result;
    result.copy = read(path);
    if (!result.copy.stamp) return result;
    result.file.stamp = *result.copy.stamp;
    // Counts tell of the file the watch followed, where they still show it
    // as the build read: a link retargeted or a file renamed into place
    // between the look-up and the open, or a write during the read, leaves
    // the bytes to tell.
    const FileIdentity read_one{result.copy.device, result.copy.inode};
    if (!watched || followed.inode == 0 || !(read_one == followed)) return result;
    const Build as_read = Build::unread(WatchedFile{result.file.stamp, before});
    if (likeness(as_read, WatchedFile{result.file.stamp, watch.counts()}) == Likeness::Same)
        result.file.counts = before;
    return result;
}

BuildRead read_as_watched(platform::FileWriteWatch& watch, const QString& path,
                          const std::function<ImageFile(const QString&)>& read) {
    WatchProblem problem = WatchProblem::None;
    QString reason;
    FileIdentity file;
    look_up_file(path, problem, reason, &file);
    if (watch.path() == path) watch.follow(file.device, file.inode);
    // No regular file there: nothing to read.
    if (file.inode == 0) return BuildRead{};
    return read_followed(watch, path, file, read);
}

}  // namespace vrq
