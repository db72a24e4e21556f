#pragma once
// Tells when the writers of one file have let go of it. On Linux the folder
// of the file that the path names is watched through inotify: a write seen
// under the file's name (IN_MODIFY) opens a change, a close after writing
// (IN_CLOSE_WRITE), a file renamed into place (IN_MOVED_TO) or made anew
// under the name (IN_CREATE: a hard link, a new file) finishes it. Whether
// any process of this computer still holds the file open for writing is
// asked of the kernel itself where it can tell: on a local file system, and
// on a FUSE one that takes leases (some take none).
// Writers on other machines (network file systems, and FUSE ones that
// share a server's files) cannot be seen, and their writes show no events
// here; on a network file system the kernel is not asked at all: writers
// count as unknown there. Elsewhere, and where the folder cannot be
// watched, nothing is counted: the caller then has only the file's time and
// size to go by.
//
// The watch is not bound to a thread, but every call of one watch must come
// from one thread at a time (mark() aside): the events are counted when a
// count is asked for, never behind the caller's back. A file system that
// stops answering holds up the calls that look at the path (watch, follow,
// writers and being_written); the counts never wait.

#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// What one watch has counted at one moment: writes seen, writes finished,
// gaps and departures of the folder (see FileWriteWatch), with the number of
// the watch they belong to (0: no watch of the file, or its folder not
// watched then: nothing counted).
struct WriteCounts {
    std::uint64_t watch = 0;
    std::uint64_t seen = 0;
    std::uint64_t finished = 0;
    std::uint64_t gaps = 0;
    std::uint64_t left = 0;

    bool operator==(const WriteCounts& other) const {
        return watch == other.watch && seen == other.seen && finished == other.finished &&
               gaps == other.gaps && left == other.left;
    }
    bool operator!=(const WriteCounts& other) const { return !(*this == other); }
};

// The counts of a watch as they stood at a moment marked (see
// FileWriteWatch::mark).
struct MarkedCounts {
    std::uint64_t mark = 0;
    WriteCounts counts;
};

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
    // A number that changes with every watch() of any FileWriteWatch: counts
    // of one number are counts of one watch, from zero at its start.
    std::uint64_t number() const { return number_; }
    // Why the folder cannot be watched now; empty while it is, or while it
    // does not exist.
    QString error() const { return error_; }

    // Looks again at what the path names, links and folders followed anew.
    // When that is another file or another folder than the one watched (a
    // link retargeted or replaced, a folder swapped, removed and made again)
    // the new folder is watched from now on, and the file counts as one
    // renamed into place: a write seen and finished. A folder that went
    // away and came back as itself, or that could not be watched and now
    // can, is watched again, the counts going on with a gap (what was
    // written meanwhile was not seen). Writes to a place the path no longer
    // names count for nothing. True while a folder is watched.
    bool follow();
    // The same for a caller that has just looked at the path itself and
    // found the file (`device`, `inode`) there: where that is the file the
    // path named at the last follow and the folder is still watched, the
    // path cannot name another file, and is not looked up again (each
    // look-up costs its time on a slow file system).
    bool follow(std::uint64_t device, std::uint64_t inode);
    // Whether the folder is watched now. A folder moved away, or deleted as
    // the kernel tells (once nothing holds it open any more), loses its
    // watch until follow() finds it, or another, again.
    bool watching();

    // Takes in the events that have arrived; the counts below do it first.
    // The kernel keeps only so many (fs.inotify.max_queued_events) until
    // then: more, and the gap is counted.
    void read_events();
    // Writes seen and files renamed into place, since watch().
    std::uint64_t writes_seen();
    // Writes closed and files renamed into place, since watch().
    std::uint64_t writes_finished();
    // Times the watch may have missed events since watch(): its folder went
    // away or moved, could not be watched for a while, or more events came
    // than the kernel keeps.
    std::uint64_t gaps();
    // All of them at once, with number() (0 while the folder is not watched).
    WriteCounts counts();

    // Marks this moment: the one call any thread may make at any time, also
    // while the watch's own thread waits on a file system that does not
    // answer (the events are only taken from the kernel here, never
    // counted). The counts as they stand with every event that had arrived
    // by then, and none that came later, are kept under `mark` once the
    // watch's own thread next takes in events (marked()). A later mark
    // replaces one not yet taken in.
    void mark(std::uint64_t mark);
    // The counts at the last mark taken in, for the watch's own thread.
    const std::optional<MarkedCounts>& marked() const { return marked_; }

    // Whether the kernel can tell that some process of this computer holds
    // the file open for writing (Open), that none does (None), or cannot be
    // asked (Unknown: a file of another user, a network file system, a FUSE
    // one that takes no leases, no such file, not Linux). The path is
    // followed first (follow()), so the answer is about the very file whose
    // folder is watched. Asking never waits on another process: a file that
    // cannot be opened at once (another process holds a write lease on it
    // and does not let go) is Open. The kernel is asked only when this is
    // called: ask only when the answer is needed.
    enum class Writers { None, Open, Unknown };
    Writers writers();
    // The kind of the file system the file lies on when other machines, or
    // programs past this computer's mount, may write its files unseen
    // ("NFS", "SMB/CIFS", "FUSE" ...); empty for a local one.
    const QString& shared_file_system() const { return shared_; }
    // The file is still being written: some process holds it open for
    // writing, where the kernel can tell; elsewhere a write was seen and no
    // close after writing (by any writer) has followed it yet. The path is
    // followed first.
    bool being_written();
    // The same for a caller that has just followed the path: one look up of
    // it the fewer on a slow file system.
    bool being_written_as_followed();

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
    // The type statfs reports for the target's file system (0 when it
    // cannot be asked).
    static std::int64_t file_system_type(const Target& target);
    // Counts a file that came to stand under the watched name as a whole
    // new one: a write seen and finished, none open. Where the kernel cannot
    // be asked about writers, a writer still busy with that file (a link
    // pointed at a build being written) is not seen: a pause of it over a
    // tick lets the build through half-written.
    void new_file_in_place();
    // Takes the target the path names now as the one watched, and learns
    // what its file system tells.
    void take_target(const Target& target);
    // The question of writers(), about the target as it stands.
    Writers ask_kernel();
    void add_watch();
    void drop_watch();
    void lose_watch();
    // The counts as they stand, no event taken in.
    WriteCounts counts_now() const;
    // Takes every event the kernel holds into `arrived_`; arrived_mutex_ held.
    void take_arrived_locked();

    QString path_;
    std::uint64_t number_ = 0;
    Target target_;
    QString shared_;
    // The target lies on FUSE: the kernel sees this computer's writers
    // there, where the file system takes leases at all.
    bool fuse_ = false;
    QString error_;
    // Set and read under arrived_mutex_ wherever mark() may read it too.
    int fd_ = -1;
    int wd_ = -1;
    // The events taken from the kernel and not yet counted, how many bytes
    // of events were taken from it in all, and the mark not yet taken in
    // (where in those bytes it falls): the one state mark() touches.
    struct PendingMark {
        std::uint64_t mark = 0;
        std::uint64_t at = 0;
    };
    std::mutex arrived_mutex_;
    std::vector<char> arrived_;
    std::uint64_t arrived_bytes_ = 0;
    std::optional<PendingMark> pending_mark_;
    std::optional<MarkedCounts> marked_;
    // The file the path named at the last follow (0: not known).
    std::uint64_t file_device_ = 0;
    std::uint64_t file_inode_ = 0;
    std::uint64_t writes_seen_ = 0;
    std::uint64_t writes_finished_ = 0;
    std::uint64_t gaps_ = 0;
    // Times the watched folder itself moved away or was deleted, as its own
    // event told when it came (each is a gap too): whatever the path names
    // after it, in another folder, came to stand there after that moment.
    std::uint64_t left_ = 0;
    // A write was seen and no close after writing has followed it.
    bool write_open_ = false;
};

// The name of a file system of the kind `statfs` reports as `type` when
// other machines, or programs past this computer's mount, may write its
// files (so this kernel sees neither those writers nor their writes); empty
// for a local file system.
QString shared_file_system_name(std::int64_t type);

}  // namespace platform
