#include "buffers/image_file.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/system.h"

namespace vrq {

namespace {

constexpr qint64 kChunk = 64 * 1024;

#ifdef Q_OS_UNIX
// The stamp the kernel gives an open file (one question, on the descriptor
// already open: no second look up of the path).
std::optional<FileStamp> stamp_of(int fd) {
    struct stat about {};
    if (::fstat(fd, &about) != 0) return std::nullopt;
    return file_stamp_of(about);
}
#endif

ImageFile read_open_file(QFile& file, qint64 largest) {
    ImageFile result;
    // A file on disk tells its size, so a huge one is refused unread; a
    // device or a pipe is read as it comes, until it ends or grows too big.
    if (!file.isSequential()) {
        if (file.size() > largest) {
            result.status = ImageFile::TooBig;
            return result;
        }
        result.content = file.readAll();
    } else {
        while (result.content.size() <= largest) {
            const QByteArray chunk = file.read(kChunk);
            if (chunk.isEmpty()) break;
            result.content += chunk;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        result.content.clear();
        result.error = file.errorString();
        return result;
    }
    if (result.content.size() > largest) {
        result.content.clear();
        result.status = ImageFile::TooBig;
        return result;
    }
    result.status = ImageFile::Read;
    return result;
}

}  // namespace

#ifdef Q_OS_UNIX
FileStamp file_stamp_of(const struct stat& about) {
    FileStamp stamp;
    stamp.time_ns = static_cast<std::int64_t>(about.st_mtim.tv_sec) * 1000000000 +
                    static_cast<std::int64_t>(about.st_mtim.tv_nsec);
    stamp.size = static_cast<std::int64_t>(about.st_size);
    return stamp;
}
#endif

ImageFile read_image_file(const QString& path, qint64 largest) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ImageFile result;
        result.error = file.errorString();
        return result;
    }
#ifdef Q_OS_UNIX
    const std::optional<FileStamp> stamp = stamp_of(file.handle());
    ImageFile read = read_open_file(file, largest);
    read.stamp = stamp;
    return read;
#else
    return read_open_file(file, largest);
#endif
}

ImageFile read_image_file_without_waiting(const QString& path, qint64 largest) {
#ifdef Q_OS_UNIX
    ImageFile result;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EWOULDBLOCK) {
            result.status = ImageFile::Held;
            result.error =
                QStringLiteral("Another program holds the file and has not let go of it yet.");
        } else {
            result.error = platform::system_error_text(errno);
        }
        return result;
    }
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
        ::close(fd);
        result.error = QStringLiteral("Not a regular file");
        return result;
    }
    result.stamp = file_stamp_of(about);
    // Read here, on the descriptor and with the size already asked: each
    // question costs its time on a slow file system.
    if (about.st_size > largest) {
        ::close(fd);
        result.status = ImageFile::TooBig;
        return result;
    }
    result.content.reserve(static_cast<qsizetype>(about.st_size));
    char chunk[kChunk];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = platform::system_error_text(errno);
            result.content.clear();
            ::close(fd);
            return result;
        }
        result.content.append(chunk, static_cast<qsizetype>(got));
        if (result.content.size() > largest) {
            result.content.clear();
            ::close(fd);
            result.status = ImageFile::TooBig;
            return result;
        }
    }
    ::close(fd);
    result.status = ImageFile::Read;
    return result;
#else
    return read_image_file(path, largest);
#endif
}

}  // namespace vrq
