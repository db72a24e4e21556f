#pragma once
// Tells when the writers of one file have let go of it. On Linux the file's
// folder is watched through inotify: a write seen under the file's name
// (IN_MODIFY) opens a change, a close after writing (IN_CLOSE_WRITE) or a
// file renamed into place (IN_MOVED_TO) finishes it. Elsewhere, and where
// the folder cannot be watched, nothing is counted: the caller then has
// only the file's time and size to go by.

#include <QString>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace platform {

class FileWriteWatch {
  public:
    FileWriteWatch();
    ~FileWriteWatch();
    FileWriteWatch(const FileWriteWatch&) = delete;
    FileWriteWatch& operator=(const FileWriteWatch&) = delete;

    // Watches the file at `path` (through a symbolic link, the file it
    // names) from now on, its counts from zero. False when its folder cannot
    // be watched; error() says why.
    bool watch(const QString& path);
    // The path given to watch(), empty before.
    const QString& path() const { return path_; }
    QString error() const { return error_; }

    // Whether the folder is watched now. A folder removed or moved away
    // loses its watch; resume() watches the same path again, the counts
    // going on (what was written meanwhile was not seen). A folder that
    // watch() could not watch stays unwatched until watch() is called again.
    bool watching();
    bool resume();

    // Takes in the events that have arrived. The watch does so by itself
    // whenever the event loop runs; the counts below do it first too.
    void read_events();
    // Writes seen and files renamed into place, since watch().
    std::uint64_t writes_seen();
    // Writes closed and files renamed into place, since watch().
    std::uint64_t writes_finished();
    // A write was seen and its writer has not closed the file yet.
    bool being_written();
    // Times the watch may have missed events since watch(): its folder went
    // away or moved, or more events came than the kernel keeps.
    std::uint64_t gaps();

  private:
    void add_watch();
    void drop_watch();

    QString path_;
    QString folder_;
    QByteArray name_;  // the file's name within its folder, as the kernel reports it
    QString error_;
    int fd_ = -1;
    int wd_ = -1;
    bool watched_once_ = false;  // since watch()
    std::unique_ptr<QSocketNotifier> notifier_;
    std::uint64_t writes_seen_ = 0;
    std::uint64_t writes_finished_ = 0;
    std::uint64_t gaps_ = 0;
    bool being_written_ = false;
};

}  // namespace platform
