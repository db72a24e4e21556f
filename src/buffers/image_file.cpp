#include "buffers/image_file.h"

#include <QFile>

namespace vrq {

namespace {

constexpr qint64 kChunk = 64 * 1024;

}  // namespace

ImageFile read_image_file(const QString& path, qint64 largest) {
    ImageFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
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

}  // namespace vrq
