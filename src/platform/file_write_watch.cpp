#include "platform/file_write_watch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace platform {

FileWriteWatch::FileWriteWatch() = default;

FileWriteWatch::~FileWriteWatch() {
    notifier_.reset();
#ifdef Q_OS_LINUX
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool FileWriteWatch::watch(const QString& path) {
    drop_watch();
    path_ = path;
    // Writes go to the file a link names, and show in that file's folder.
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    const QFileInfo file(target.isEmpty() ? info.absoluteFilePath() : target);
    folder_ = file.absolutePath();
    name_ = QFile::encodeName(file.fileName());
    writes_seen_ = 0;
    writes_finished_ = 0;
    gaps_ = 0;
    being_written_ = false;
    error_.clear();
    add_watch();
    watched_once_ = wd_ >= 0;
    return watched_once_;
}

bool FileWriteWatch::watching() {
    read_events();
    return wd_ >= 0;
}

bool FileWriteWatch::resume() {
    read_events();
    if (wd_ < 0 && watched_once_) add_watch();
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

bool FileWriteWatch::being_written() {
    read_events();
    return being_written_;
}

std::uint64_t FileWriteWatch::gaps() {
    read_events();
    return gaps_;
}

#ifdef Q_OS_LINUX

void FileWriteWatch::add_watch() {
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { read_events(); });
    }
    constexpr std::uint32_t kMask = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                    IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                    IN_EXCL_UNLINK;
    wd_ = ::inotify_add_watch(fd_, QFile::encodeName(folder_).constData(), kMask);
    if (wd_ < 0) error_ = QString::fromLocal8Bit(std::strerror(errno));
}

void FileWriteWatch::drop_watch() {
    if (fd_ >= 0 && wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
}

void FileWriteWatch::read_events() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;  // EAGAIN: nothing more has arrived
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost, a close among them perhaps: a write still
                // open would otherwise hold every later change back.
                being_written_ = false;
                ++gaps_;
                continue;
            }
            if (wd_ < 0 || event->wd != wd_) continue;  // a watch given up
            if (event->mask & (IN_MOVE_SELF | IN_IGNORED)) {
                // The folder is gone, or lives on elsewhere where this path
                // no longer names it.
                if (event->mask & IN_MOVE_SELF) ::inotify_rm_watch(fd_, wd_);
                wd_ = -1;
                being_written_ = false;
                ++gaps_;
                continue;
            }
            if (event->len == 0 || name_ != event->name) continue;
            if (event->mask & IN_MODIFY) {
                being_written_ = true;
                ++writes_seen_;
            }
            if (event->mask & IN_CLOSE_WRITE) {
                // A close after no write that was seen finishes nothing (a
                // program that opens the file for writing but writes nothing).
                if (being_written_) ++writes_finished_;
                being_written_ = false;
            }
            if (event->mask & IN_MOVED_TO) {
                ++writes_seen_;
                ++writes_finished_;
                being_written_ = false;
            }
            if (event->mask & (IN_MOVED_FROM | IN_DELETE)) being_written_ = false;
        }
    }
}

#else

void FileWriteWatch::add_watch() {
    error_ = QStringLiteral("not supported on this system");
}
void FileWriteWatch::drop_watch() {}
void FileWriteWatch::read_events() {}

#endif

}  // namespace platform
