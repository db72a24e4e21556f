#include "platform/file_write_watch.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include "platform/system.h"

namespace platform {

namespace {

// statfs's f_type of every FUSE file system.
constexpr std::uint32_t kFuseType = 0x65735546;

}  // namespace

FileWriteWatch::FileWriteWatch() = default;

FileWriteWatch::~FileWriteWatch() {
#ifdef Q_OS_LINUX
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool FileWriteWatch::watch(const QString& path) {
    drop_watch();
    path_ = path;
    // Unique among every watch of the program: counts of one number are
    // counts of one watch, whichever thread's it is.
    static std::atomic<std::uint64_t> numbers{0};
    number_ = ++numbers;
    take_target(resolve(path));
    writes_seen_ = 0;
    writes_finished_ = 0;
    gaps_ = 0;
    left_ = 0;
    write_open_ = false;
    file_device_ = 0;
    file_inode_ = 0;
    error_.clear();
    if (target_.exists()) add_watch();
    return wd_ >= 0;
}

bool FileWriteWatch::follow() {
    if (path_.isEmpty()) return false;
    // What has come so far was written where the path led until now.
    read_events();
    const Target now = resolve(path_);
    error_.clear();
    // Nothing to watch yet: the place watched is kept, the same folder back
    // is no other file.
    if (!now.exists()) return wd_ >= 0;
    const bool other_folder = !now.same_folder(target_);
    const bool other_file = other_folder || now.name != target_.name;
    if (other_file) {
        if (other_folder) drop_watch();
        take_target(now);
        // Whatever the file now named is, its writes were not seen here.
        new_file_in_place();
    }
    if (wd_ >= 0) return true;
    add_watch();
    // Watched again after a while unwatched (a limit reached, a folder that
    // could not be listed): what was written meanwhile was not seen.
    if (wd_ >= 0 && !other_file) ++gaps_;
    return wd_ >= 0;
}

bool FileWriteWatch::follow(std::uint64_t device, std::uint64_t inode) {
    if (inode != 0 && device == file_device_ && inode == file_inode_ && wd_ >= 0) {
        read_events();
        if (wd_ >= 0) return true;
    }
    const bool watched = follow();
    file_device_ = device;
    file_inode_ = inode;
    return watched;
}

bool FileWriteWatch::watching() {
    read_events();
    return wd_ >= 0;
}

std::uint64_t FileWriteWatch::writes_seen() {
    read_events();
    return writes_seen_;
}

std::uint64_t FileWriteWatch::writes_finished() {
    read_events();
    return writes_finished_;
}

std::uint64_t FileWriteWatch::gaps() {
    read_events();
    return gaps_;
}

WriteCounts FileWriteWatch::counts() {
    read_events();
    return counts_now();
}

WriteCounts FileWriteWatch::counts_now() const {
    // While its folder is not watched nothing is counted: a build written
    // then shows no count, and whatever the counts say tells nothing.
    return WriteCounts{wd_ >= 0 ? number_ : 0, writes_seen_, writes_finished_, gaps_, left_};
}

void FileWriteWatch::mark(std::uint64_t mark) {
    const std::lock_guard<std::mutex> lock(arrived_mutex_);
    take_arrived_locked();
    pending_mark_ = PendingMark{mark, arrived_bytes_};
}

FileWriteWatch::Writers FileWriteWatch::writers() {
    follow();
    return ask_kernel();
}

bool FileWriteWatch::being_written() {
    follow();
    return being_written_as_followed();
}

bool FileWriteWatch::being_written_as_followed() {
    switch (ask_kernel()) {
        case Writers::Open:
            return true;
        case Writers::None:
            return false;
        case Writers::Unknown:
            break;
    }
    return write_open_;
}

void FileWriteWatch::take_target(const Target& target) {
    target_ = target;
    const std::int64_t type = file_system_type(target_);
    shared_ = shared_file_system_name(type);
    fuse_ = static_cast<std::uint32_t>(type) == kFuseType;
}

void FileWriteWatch::new_file_in_place() {
    ++writes_seen_;
    ++writes_finished_;
    write_open_ = false;
}

void FileWriteWatch::lose_watch() {
    drop_watch();
    write_open_ = false;
    ++gaps_;
}

FileWriteWatch::Target FileWriteWatch::resolve(const QString& path) {
    // Writes go to the file the links name, and show in that file's folder.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    const QFileInfo file(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    Target target;
    target.folder = file.absolutePath();
    target.name = QFile::encodeName(file.fileName());
#ifdef Q_OS_LINUX
    struct stat folder {};
    if (::stat(QFile::encodeName(target.folder).constData(), &folder) == 0 &&
        S_ISDIR(folder.st_mode)) {
        target.device = folder.st_dev;
        target.inode = folder.st_ino;
    }
#else
    if (QFileInfo(target.folder).isDir()) target.inode = 1;
#endif
    return target;
}

#ifdef Q_OS_LINUX

namespace {

// A read lease held for an instant is broken by any open for writing in that
// instant, and the kernel tells the holder with SIGIO, which by default ends
// the process. The lease is given back at once, so the signal says nothing
// this program needs: ignored, unless someone else handles it already.
void ignore_lease_breaks() {
    static const bool done = [] {
        struct sigaction now {};
        if (::sigaction(SIGIO, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGIO, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

// Why inotify_init1 failed. Its EMFILE means either limit: this process's
// open files, or the user's inotify instances, which the user would look
// for by its name.
QString init_error(int error) {
    if (error == EMFILE) {
        // A descriptor that asks for nothing but a free slot.
        const int spare = ::epoll_create1(EPOLL_CLOEXEC);
        if (spare >= 0) {
            ::close(spare);
            return QStringLiteral("fs.inotify.max_user_instances is reached");
        }
    }
    return system_error_text(error);
}

// Why inotify_add_watch failed: its ENOSPC is the limit on watches, not a
// full disk.
QString add_error(int error) {
    if (error == ENOSPC) return QStringLiteral("fs.inotify.max_user_watches is reached");
    return system_error_text(error);
}

}  // namespace

QString shared_file_system_name(std::int64_t type) {
    struct Kind {
        std::uint32_t type;
        const char* name;
    };
    // statfs's f_type of the file systems whose files other machines write.
    static const Kind kShared[] = {
        {kFuseType, "FUSE"},      {0x6969, "NFS"},          {0x517B, "SMB/CIFS"},
        {0xFF534D42, "SMB/CIFS"}, {0xFE534D42, "SMB/CIFS"}, {0x00C36400, "Ceph"},
        {0x01021997, "9P"},       {0x5346414F, "AFS"},      {0x6B414653, "AFS"},
        {0x73757245, "Coda"},     {0x564C, "NCP"},          {0x7461636F, "OCFS2"},
        {0x01161970, "GFS2"},     {0x20030528, "OrangeFS"}, {0x0BD00BD0, "Lustre"},
        {0x47504653, "GPFS"},     {0x786F4256, "vboxsf"},
    };
    // f_type is a signed word whose width differs between systems.
    const auto wanted = static_cast<std::uint32_t>(type);
    for (const Kind& kind : kShared) {
        if (kind.type == wanted) return QString::fromLatin1(kind.name);
    }
    return QString();
}

std::int64_t FileWriteWatch::file_system_type(const Target& target) {
    struct statfs about {};
    if (::statfs(QFile::encodeName(target.folder).constData(), &about) != 0) return 0;
    return static_cast<std::int64_t>(about.f_type);
}

FileWriteWatch::Writers FileWriteWatch::ask_kernel() {
    if (path_.isEmpty() || !target_.exists()) return Writers::Unknown;
    // A lease on a network file system knows nothing of the other machines'
    // writers, and on NFS and SMB it is refused whenever the server holds
    // back a delegation or an oplock, writer or none: it would hold builds
    // back for good. On FUSE the kernel sees this computer's writers.
    if (!shared_.isEmpty() && !fuse_) return Writers::Unknown;
    // A read lease is refused while the file is open for writing anywhere;
    // it can be asked for on a descriptor opened for reading only, by the
    // file's owner (or a process allowed to take leases).
    ignore_lease_breaks();
    const QByteArray file = QFile::encodeName(target_.folder) + '/' + target_.name;
    const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Opening would have to wait for another holder's write lease.
    if (fd < 0) return errno == EWOULDBLOCK ? Writers::Open : Writers::Unknown;
    // A lease is taken only on a regular file: anything else refuses it
    // (EINVAL), which tells nothing.
    Writers answer = Writers::Unknown;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        answer = Writers::None;
    } else if (errno == EAGAIN) {
        // The kernel's own refusal: the file is open for writing, or a
        // writer's open is breaking another lease. A file system that
        // takes no leases (some FUSE ones) refuses with EINVAL whoever
        // holds the file, so on FUSE too this tells of a writer from the
        // first question on, one that held the file before it was
        // watched as well.
        answer = Writers::Open;
    }
    ::close(fd);
    return answer;
}

void FileWriteWatch::add_watch() {
    if (fd_ < 0) {
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            error_ = init_error(errno);
            return;
        }
        const std::lock_guard<std::mutex> lock(arrived_mutex_);
        fd_ = fd;
    }
    constexpr std::uint32_t kMask = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE |
                                    IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR | IN_EXCL_UNLINK;
    wd_ = ::inotify_add_watch(fd_, QFile::encodeName(target_.folder).constData(), kMask);
    if (wd_ < 0) error_ = add_error(errno);
}

void FileWriteWatch::drop_watch() {
    if (fd_ >= 0 && wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
}

void FileWriteWatch::take_arrived_locked() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;  // EAGAIN: nothing more has arrived
        arrived_.insert(arrived_.end(), buffer, buffer + got);
        arrived_bytes_ += static_cast<std::uint64_t>(got);
    }
}

void FileWriteWatch::read_events() {
    std::vector<char> events;
    std::uint64_t end = 0;
    std::optional<PendingMark> mark;
    {
        const std::lock_guard<std::mutex> lock(arrived_mutex_);
        take_arrived_locked();
        events.swap(arrived_);
        end = arrived_bytes_;
        // It falls within what is taken now: nothing taken later came before it.
        mark = std::exchange(pending_mark_, std::nullopt);
    }
    const std::uint64_t first = end - events.size();
    const auto take_mark = [&](std::uint64_t reached) {
        if (!mark || reached < mark->at) return;
        marked_ = MarkedCounts{mark->mark, counts_now()};
        mark.reset();
    };
    for (std::size_t at = 0; at < events.size();) {
        take_mark(first + at);
        // The kernel hands over whole events; the name follows the header.
        inotify_event event{};
        std::memcpy(&event, events.data() + at, sizeof event);
        const char* name = events.data() + at + sizeof event;
        at += sizeof event + event.len;
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost, a close among them perhaps: a write still
            // open would otherwise hold every later change back. Where
            // the kernel cannot be asked about writers, a slow writer
            // pausing just then is taken as done.
            write_open_ = false;
            ++gaps_;
            continue;
        }
        if (wd_ < 0 || event.wd != wd_) continue;  // a watch given up
        if (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) {
            // The folder is gone, or lives on elsewhere where this path
            // no longer names it. A folder deleted is never back: one
            // made anew at its place is another, whatever its number.
            if (!(event.mask & IN_MOVE_SELF)) target_.inode = 0;
            ++left_;
            lose_watch();
            continue;
        }
        if (event.len == 0 || target_.name != name) continue;
        if (event.mask & IN_MODIFY) {
            write_open_ = true;
            ++writes_seen_;
        }
        if (event.mask & IN_CLOSE_WRITE) {
            // A close after no write that was seen finishes nothing (a
            // program that opens the file for writing but writes nothing).
            if (write_open_) ++writes_finished_;
            write_open_ = false;
        }
        // Renamed into place, or a new file under the name: a hard link
        // to a whole build (ln), or a file created to be written (its
        // writes follow as events of their own).
        if (event.mask & (IN_MOVED_TO | IN_CREATE)) new_file_in_place();
        if (event.mask & (IN_MOVED_FROM | IN_DELETE)) write_open_ = false;
    }
    take_mark(end);
}

#else

QString shared_file_system_name(std::int64_t) {
    return QString();
}
std::int64_t FileWriteWatch::file_system_type(const Target&) {
    return 0;
}
FileWriteWatch::Writers FileWriteWatch::ask_kernel() {
    return Writers::Unknown;
}
void FileWriteWatch::add_watch() {
    error_ = QStringLiteral("not supported on this system");
}
void FileWriteWatch::drop_watch() {}
void FileWriteWatch::take_arrived_locked() {}
void FileWriteWatch::read_events() {
    const std::lock_guard<std::mutex> lock(arrived_mutex_);
    if (pending_mark_) marked_ = MarkedCounts{pending_mark_->mark, counts_now()};
    pending_mark_.reset();
}

#endif

}  // namespace platform
