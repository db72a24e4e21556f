#pragma once
// Tells when the writers of one file have let go of it. On Linux the folder
// of the file that the path names is watched through inotify: a write seen
// under the file's name (IN_MODIFY) opens a change, a close after writing
// (IN_CLOSE_WRITE), a file renamed into place (IN_MOVED_TO) or made anew
// under the name (IN_CREATE: a hard link, a new file) finishes it. Whether
// any process still holds the file open for writing is asked of the kernel
// itself where it can tell. On a file system shared with other machines
// (network and FUSE file systems) it cannot tell about their writers, and
// their writes show no events here: writers count as unknown there.
// Elsewhere, and where the folder cannot be watched, nothing is counted: the
// caller then has only the file's time and size to go by.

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

    // Watches the file at `path` (through symbolic links, the file they name)
    // from now on, its counts from zero. False when its folder cannot be
    // watched; error() says why.
    bool watch(const QString& path);
    // The path given to watch(), empty before.
    const QString& path() const { return path_; }
    // Why the folder cannot be watched now; empty while it is, or while it
    // does not exist.
    QString error() const { return error_; }

    // Looks again at what the path names, links and folders followed anew.
    // When that is another file or another folder than the one watched (a
    // link retargeted or replaced, a folder swapped, removed and made again)
    // the new folder is watched from now on, and the file counts as one
    // renamed into place: a write seen and finished. A folder that went
    // away and came back as itself is watched again, the counts going on
    // (what was written meanwhile was not seen). Writes to a place the path
    // no longer names count for nothing. True while a folder is watched.
    bool follow();
    // Whether the folder is watched now. A folder moved away, or deleted as
    // the kernel tells (once nothing holds it open any more), loses its
    // watch until follow() finds it, or another, again.
    bool watching();

    // Takes in the events that have arrived. The watch does so by itself
    // whenever the event loop runs; the counts below do it first too.
    void read_events();
    // Writes seen and files renamed into place, since watch().
    std::uint64_t writes_seen();
    // Writes closed and files renamed into place, since watch().
    std::uint64_t writes_finished();
    // Times the watch may have missed events since watch(): its folder went
    // away or moved, or more events came than the kernel keeps.
    std::uint64_t gaps();

    // Whether the kernel can tell that some process holds the file open for
    // writing (Open), that none does (None), or cannot be asked (Unknown: a
    // file of another user, a file system without leases or shared with
    // other machines, no such file, not Linux). Asking never waits: a file
    // that cannot be opened at once (another process holds a write lease
    // on it and does not let go) is Open. The kernel is asked only when
    // this is called: ask only when the answer is needed, since a file
    // server's lease on the file is broken by every question.
    enum class Writers { None, Open, Unknown };
    Writers writers();
    // The kind of the file system the file lies on when it is shared with
    // other machines, whose writers this kernel cannot see ("NFS",
    // "SMB/CIFS", "FUSE" ...); empty for a local one.
    const QString& shared_file_system() const { return shared_; }
    // The file is still being written: some process holds it open for
    // writing, where the kernel can tell; elsewhere a write was seen and no
    // close after writing (by any writer) has followed it yet.
    bool being_written();

  private:
    // Where the path leads: the file's folder, as the folder it is (device
    // and inode, zero when it does not exist), and the file's name in it.
    struct Target {
        QString folder;
        QByteArray name;  // as the kernel reports it
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool exists() const { return inode != 0; }
        bool same_folder(const Target& other) const {
            return device == other.device && inode == other.inode;
        }
    };
    static Target resolve(const QString& path);
    // The name of the target's file system when it is shared with other
    // machines (shared_file_system_name), else empty.
    static QString file_system_of(const Target& target);
    // Counts a file that came to stand under the watched name as a whole
    // new one: a write seen and finished, none open.
    void new_file_in_place();
    void add_watch();
    void drop_watch();
    void lose_watch();

    QString path_;
    Target target_;
    QString shared_;
    QString error_;
    int fd_ = -1;
    int wd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::uint64_t writes_seen_ = 0;
    std::uint64_t writes_finished_ = 0;
    std::uint64_t gaps_ = 0;
    // A write was seen and no close after writing has followed it.
    bool write_open_ = false;
};

// The name of a file system of the kind `statfs` reports as `type` when
// other machines may write its files (so this kernel sees neither their
// writers nor their writes); empty for a local file system.
QString shared_file_system_name(std::int64_t type);

}  // namespace platform
