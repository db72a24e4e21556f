/*
 * Changes what the kernel lets this process do around a watched folder. It can drop CAP_LEASE or
 * switch the file-system uid, both on this thread and, through RunOnThread, on the watcher's
 * thread, since both settings are per-thread. It can also flood a folder with more events than the
 * kernel keeps.
 */
#include "support/watched_folder.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <utility>

#include "support/capability.h"
#include "support/event_pump.h"

namespace testsupport {

ForeignFiles::ForeignFiles(RunOnThread watcher) : watcher_(std::move(watcher)) {
    if (::geteuid() != 0) return;
    bool had = false;
    // This thread is changed first; ok_ is set only if the change also worked on the watcher's
    // thread, when there is one.
    if (!set_capability(CAP_LEASE, false, &had)) return;
    lease_dropped_ = had;
    if (watcher_) {
        bool dropped = false;
        if (!watcher_([&] { dropped = set_capability(CAP_LEASE, false, &had); }) || !dropped)
            return;
        watcher_lease_dropped_ = had;
    }
    ok_ = true;
}

ForeignFiles::~ForeignFiles() {
    if (lease_dropped_) set_capability(CAP_LEASE, true);
    if (watcher_lease_dropped_) watcher_([] { set_capability(CAP_LEASE, true); });
}

AsNobody::AsNobody(RunOnThread watcher) : watcher_(std::move(watcher)) {
    if (::geteuid() != 0) return;
    switched_ = true;
    ::setfsuid(kNobody);
    // setfsuid acts on the calling thread only, so the watcher's thread is switched through
    // watcher_ as well.
    watcher_([] { ::setfsuid(kNobody); });
}

AsNobody::~AsNobody() {
    if (!switched_) return;
    ::setfsuid(0);
    watcher_([] { ::setfsuid(0); });
}

bool ForeignFiles::give(const QString& path) const {
    return ok_ && ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

void flood_events(const QString& folder) {
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    long queued = 16384;
    // 16384 is used when the limit cannot be read.
    if (limit.open(QIODevice::ReadOnly)) queued = limit.readAll().trimmed().toLong();
    const QDir dir(folder);
    int fds[2];
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("flood%1.o").arg(i);
        fds[i] = ::open(QFile::encodeName(dir.filePath(name)).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    // Makes queued + 16 one-byte writes, alternating between the two files so no two events in a
    // row are alike and merged; a failed write stops the loop early.
    for (long n = 0; n < queued + 16; ++n) {
        const int fd = fds[n % 2];
        if (fd >= 0 && ::write(fd, "x", 1) != 1) break;
    }
    for (const int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace testsupport
