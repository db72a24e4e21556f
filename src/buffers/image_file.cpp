#include "buffers/image_file.h"

#include <QFile>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/system.h"
#include "platform/worker.h"

namespace vrq {

#ifdef Q_OS_UNIX
FileStamp file_stamp(const struct stat& about) {
    FileStamp stamp;
    stamp.time_ns = static_cast<std::int64_t>(about.st_mtim.tv_sec) * 1000000000 +
                    static_cast<std::int64_t>(about.st_mtim.tv_nsec);
    stamp.size = static_cast<std::int64_t>(about.st_size);
    return stamp;
}
#else
FileStamp file_stamp(const QFileInfo& about) {
    FileStamp stamp;
    stamp.time_ns = about.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.size = about.size();
    return stamp;
}
#endif

namespace {

// Whether a read may wait for another process that holds the file: the
// user's own open may; the program's reads by itself may not.
enum class Holders { WaitFor, DoNotWaitFor };

// A read that ends short of the whole file keeps none of it (whatever came
// before the end, loaded, would be programmed short), and says why.
ImageFile not_read(ImageFile result, ImageFile::Status status, const QString& error = {}) {
    result.content = QByteArray();
    result.status = status;
    result.error = error;
    return result;
}

#ifdef Q_OS_UNIX

constexpr qint64 kChunk = 64 * 1024;

// Reads the file open as `fd` whole. Everything is asked of the descriptor
// already open, and each thing once: each question costs its time on a slow
// file system.
ImageFile read_open_file(int fd, Holders holders, qint64 largest) {
    ImageFile result;
    struct stat about {};
    if (::fstat(fd, &about) != 0)
        return not_read(std::move(result), ImageFile::Unreadable,
                        platform::system_error_text(errno));
    const bool regular = S_ISREG(about.st_mode);
    // A pipe or a device could keep the program's read waiting for ever.
    if (!regular && holders == Holders::DoNotWaitFor)
        return not_read(std::move(result), ImageFile::Unreadable,
                        QStringLiteral("Not a regular file"));
    result.stamp = file_stamp(about);
    result.device = static_cast<std::uint64_t>(about.st_dev);
    result.inode = static_cast<std::uint64_t>(about.st_ino);
    // A file on disk tells its size, so a huge one is refused unread; a
    // device or a pipe is read as it comes, until it ends or grows too big.
    if (regular) {
        if (about.st_size > largest) return not_read(std::move(result), ImageFile::TooBig);
        result.content.reserve(static_cast<qsizetype>(about.st_size));
    }
    char chunk[kChunk];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A read that goes on piece by piece is a file system that answers.
        platform::note_file_system_answer();
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return not_read(std::move(result), ImageFile::Unreadable,
                            platform::system_error_text(errno));
        }
        result.content.append(chunk, static_cast<qsizetype>(got));
        if (result.content.size() > largest) return not_read(std::move(result), ImageFile::TooBig);
    }
    result.status = ImageFile::Read;
    return result;
}

ImageFile read_file(const QString& path, Holders holders, qint64 largest) {
    // Where another process holds a lease on the file, a blocking open waits
    // until it lets go; a non-blocking one is refused at once.
    const int flags =
        O_RDONLY | O_NOCTTY | O_CLOEXEC | (holders == Holders::DoNotWaitFor ? O_NONBLOCK : 0);
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EWOULDBLOCK && holders == Holders::DoNotWaitFor)
            return not_read(
                {}, ImageFile::Held,
                QStringLiteral("Another program holds the file and has not let go of it yet."));
        return not_read({}, ImageFile::Unreadable, platform::system_error_text(errno));
    }
    ImageFile result = read_open_file(fd, holders, largest);
    ::close(fd);
    return result;
}

#else

ImageFile read_file(const QString& path, Holders, qint64 largest) {
    ImageFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return not_read(std::move(result), ImageFile::Unreadable, file.errorString());
    result.stamp = file_stamp(QFileInfo(file));
    if (!file.isSequential() && file.size() > largest)
        return not_read(std::move(result), ImageFile::TooBig);
    result.content = file.read(largest + 1);
    if (file.error() != QFileDevice::NoError)
        return not_read(std::move(result), ImageFile::Unreadable, file.errorString());
    if (result.content.size() > largest) return not_read(std::move(result), ImageFile::TooBig);
    result.status = ImageFile::Read;
    return result;
}

#endif

}  // namespace

ImageFile read_image_file(const QString& path, qint64 largest) {
    return read_file(path, Holders::WaitFor, largest);
}

ImageFile read_image_file_without_waiting(const QString& path, qint64 largest) {
    return read_file(path, Holders::DoNotWaitFor, largest);
}

}  // namespace vrq
