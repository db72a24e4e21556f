#include "platform/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

ProcessLock::ProcessLock(QString path) : path_(std::move(path)) {}

ProcessLock::~ProcessLock() {
    release();
}

ProcessLock::Take ProcessLock::take() {
    if (held()) return Take::Held;
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return Take::Failed;
    }
    // Each take opens the file anew, so the lock belongs to this open file:
    // another take in this process is refused like one in another process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Take::Busy;
        error_ = QString::fromLocal8Bit(std::strerror(why));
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

}  // namespace platform
