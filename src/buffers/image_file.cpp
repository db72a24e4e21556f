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

ImageFile read_image_file(const QString& path, qint64 largest) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ImageFile result;
        result.error = file.errorString();
        return result;
    }
    return read_open_file(file, largest);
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
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = file.errorString();
        return result;
    }
    return read_open_file(file, largest);
#else
    return read_image_file(path, largest);
#endif
}

}  // namespace vrq
