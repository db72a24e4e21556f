#pragma once
// Reading a code or EEPROM file from disk, whole, before any loader sees it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

namespace vrq {

// A file as it stands: its modification time, as finely as the file system
// keeps it (nanoseconds since the epoch), and its size.
struct FileStamp {
    std::int64_t time_ns = 0;
    std::int64_t size = 0;

    bool operator==(const FileStamp& other) const {
        return time_ns == other.time_ns && size == other.size;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Far more than any Intel HEX file of these buffers; a bigger file is no image.
constexpr qint64 kLargestImageFile = 64LL * 1024 * 1024;

struct ImageFile {
    // Held: another process holds a lease on the file that opening it would
    // have to wait for (a file server that has not let go of it yet).
    enum Status { Read, TooBig, Unreadable, Held };
    Status status = Unreadable;
    QByteArray content;
    QString error;  // why it could not be read, for the message
    // The file as it stood when it was opened to be read, where it was: a
    // change made since shows as another stamp.
    std::optional<FileStamp> stamp;
    // Which file was read (its device and inode; 0 where not known): a path
    // may come to name another file between a look at it and the read.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The file's stamp as the file system tells it: the one way a stamp is made,
// so that any two stamps of one file compare, however each was asked for.
#ifdef Q_OS_UNIX
FileStamp file_stamp(const struct stat& about);
#else
FileStamp file_stamp(const QFileInfo& about);
#endif

// The file's bytes, whole or not at all: a read that fails part way keeps
// nothing. A file larger than `largest` bytes is refused.
ImageFile read_image_file(const QString& path, qint64 largest = kLargestImageFile);
// The same for a file the program reads again by itself (the file watcher,
// the reload before a job), which must never keep the window waiting on
// another process: a file that cannot be opened at once is Held. Only a
// regular file is read; anything else is Unreadable.
ImageFile read_image_file_without_waiting(const QString& path, qint64 largest = kLargestImageFile);

}  // namespace vrq
