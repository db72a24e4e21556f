#pragma once
// Reading a code or EEPROM file from disk, whole, before any loader sees it.

#include <QByteArray>
#include <QString>

namespace vrq {

// Far more than any Intel HEX file of these buffers; a bigger file is no image.
constexpr qint64 kLargestImageFile = 64LL * 1024 * 1024;

struct ImageFile {
    enum Status { Read, TooBig, Unreadable };
    Status status = Unreadable;
    QByteArray content;
    QString error;  // why it could not be read, for the message
};

// The file's bytes. A file larger than `largest` bytes is refused.
ImageFile read_image_file(const QString& path, qint64 largest = kLargestImageFile);

}  // namespace vrq
