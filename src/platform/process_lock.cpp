/*
 * Holds the lock as an open descriptor in fd_: take opens (and creates) the file and puts an
 * exclusive flock on it without waiting, and release closes it. error_ records why the last
 * failing call failed. read_text and write_text work only while held, and use pread and pwrite at
 * explicit offsets so the file's own offset never matters. held_under_its_name compares the open
 * file's device and inode with those of the file now under path_.
 */
#include "platform/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <utility>

#include "platform/file_write_watch.h"
#include "platform/system.h"

namespace platform {

ProcessLock::ProcessLock(QString path) : path_(std::move(path)) {}

ProcessLock::~ProcessLock() {
    release();
}

ProcessLock::Take ProcessLock::take(const QString& path) {
    // Releasing only when the path differs keeps a lock already held on the same file, so take()
    // answers Held at once.
    if (path != path_) release();
    path_ = path;
    return take();
}

ProcessLock::Take ProcessLock::take() {
    if (held()) return Take::Held;
    const QByteArray name = QFile::encodeName(path_);
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor and with it the
    // lock.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = system_error_text(errno);
        return Take::Failed;
    }
    // Each take opens the file anew, so the lock belongs to this open file:
    // another take in this process is refused like one in another process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may overwrite it.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Take::Busy;
        error_ = system_error_text(why);
        return Take::Failed;
    }
    fd_ = fd;
    return Take::Held;
}

void ProcessLock::release() {
    if (!held()) return;
    ::close(fd_);  // lets go of the lock
    fd_ = -1;
}

bool ProcessLock::held_under_its_name() const {
    if (!held()) return false;
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd_, &mine) != 0) return false;
    if (::stat(QFile::encodeName(path_).constData(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool ProcessLock::read_text(QByteArray& text) {
    text.clear();
    if (!held()) {
        error_ = QStringLiteral("it is not held");
        return false;
    }
    char chunk[4096];
    for (;;) {
        // The offset is what has been read so far, so each chunk follows the last; EINTR is
        // retried.
        const ssize_t got = ::pread(fd_, chunk, sizeof chunk, text.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = system_error_text(errno);
            text.clear();
            return false;
        }
        if (got == 0) return true;
        text.append(chunk, static_cast<qsizetype>(got));
    }
}

bool ProcessLock::write_text(const QByteArray& text) {
    if (!held()) {
        error_ = QStringLiteral("it is not held");
        return false;
    }
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t put =
            ::pwrite(fd_, text.constData() + done, static_cast<size_t>(text.size() - done), done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error_ = system_error_text(errno);
            return false;
        }
        done += put;
    }
    // ftruncate drops the tail of an earlier, longer text; fsync makes the write durable before it
    // returns.
    if (::ftruncate(fd_, text.size()) != 0 || ::fsync(fd_) != 0) {
        error_ = system_error_text(errno);
        return false;
    }
    return true;
}

QString ProcessLock::shared_file_system() const {
    struct statfs about {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    // A failing statfs answers empty, as a local file system does.
    if (::statfs(folder.constData(), &about) != 0) return QString();
    return shared_file_system_name(static_cast<std::int64_t>(about.f_type));
}

}  // namespace platform
