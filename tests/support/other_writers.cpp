#include "support/other_writers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/event_pump.h"
#include "support/slow_fuse_control.h"

namespace testsupport {

namespace {

// Waits up to `ms` for one byte from `fd`; whether it came.
bool byte_within(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // poll returns 1 for data or a hangup. A helper that ended without writing makes read return
    // 0, so that counts as no byte.
    if (::poll(&p, 1, ms) != 1) return false;
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

void tell(int fd) {
    const char byte = 1;
    if (::write(fd, &byte, 1) != 1) ::_exit(4);
}

bool write_all(int fd, const char* bytes, qsizetype size) {
    for (qsizetype at = 0; at < size;) {
        const ssize_t put = ::write(fd, bytes + at, static_cast<std::size_t>(size - at));
        // A zero or failed write gives false; a short write carries on from where it stopped.
        if (put <= 0) return false;
        at += put;
    }
    return true;
}

void end_process(pid_t& pid) {
    if (pid <= 0) return;
    // Blocks until the child ends and reaps it; pid becomes -1, so a second call does nothing.
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// The ends of two pipes, one each way, between a helper process and this
// one: each side reads what the other writes.
struct Ends {
    int read = -1;
    int write = -1;
};

// Forks a helper process that talks with this one; its pid (0 in the
// helper, -1 when it could not be made). `ends` are the caller's own.
pid_t fork_talking(Ends& ends) {
    int up[2];
    int down[2];
    // The up pipe carries bytes from the helper to this process, and the down pipe carries them
    // back. O_CLOEXEC keeps the ends out of any program exec'd later.
    if (::pipe2(up, O_CLOEXEC) != 0) return -1;
    if (::pipe2(down, O_CLOEXEC) != 0) {
        ::close(up[0]);
        ::close(up[1]);
        return -1;
    }
    const pid_t pid = ::fork();
    const bool helper = pid == 0;
    // Each side keeps one read end and one write end and closes the other two just below.
    ends.read = helper ? down[0] : up[0];
    ends.write = helper ? up[1] : down[1];
    ::close(helper ? up[0] : up[1]);
    ::close(helper ? down[1] : down[0]);
    // When fork failed, the two kept ends are closed too and ends goes back to -1.
    if (pid < 0) {
        ::close(ends.read);
        ::close(ends.write);
        ends = Ends{};
    }
    return pid;
}

// The reads through among the inotify events in `buffer` (`got` bytes):
// bytes taken, then the close of that descriptor (a look that opens and
// closes without reading is none). `bytes_taken` carries over to the next
// buffer.
int reads_through(const char* buffer, ssize_t got, bool& bytes_taken) {
    int reads = 0;
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Each record is the fixed header followed by len name bytes.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_ACCESS) bytes_taken = true;
        // For example, ACCESS, ACCESS, CLOSE_NOWRITE make one read, while OPEN, CLOSE_NOWRITE with
        // no ACCESS make none.
        if ((event->mask & IN_CLOSE_NOWRITE) && bytes_taken) {
            ++reads;
            bytes_taken = false;
        }
    }
    return reads;
}

}  // namespace

WriteLeaseHolder::WriteLeaseHolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    Ends ends;
    pid_ = fork_talking(ends);
    if (pid_ == 0) {
        // Asked to let go, it does not: the kernel takes the lease away
        // only after its lease-break-time.
        ::signal(SIGIO, SIG_IGN);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        // The lease fails where the file is open elsewhere. The helper then exits 1 without a
        // byte, so ok_ stays false.
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) ::_exit(1);
        tell(ends.write);
        // Until told to go: a second byte once the kernel asks it to let go
        // (the lease then shows the type it is to be broken to).
        for (bool asked = false;;) {
            pollfd p{ends.read, POLLIN, 0};
            // Nonzero when the parent writes or closes release_ (a hangup) or on an error;
            // otherwise every 5 ms the lease is looked at again.
            if (::poll(&p, 1, 5) != 0) break;
            // The change is told once: asked stops further looks from sending more bytes.
            if (!asked && ::fcntl(fd, F_GETLEASE) != F_WRLCK) {
                asked = true;
                tell(ends.write);
            }
        }
        ::_exit(0);
    }
    report_ = ends.read;
    release_ = ends.write;
    // The first byte comes only after the lease was taken.
    ok_ = pid_ > 0 && byte_within(report_, kPeerWaitMs);
}

WriteLeaseHolder::~WriteLeaseHolder() {
    // Closed before waiting: the hangup ends the helper's poll loop, which would otherwise keep
    // end_process waiting.
    if (release_ >= 0) ::close(release_);
    if (report_ >= 0) ::close(report_);
    end_process(pid_);
}

bool WriteLeaseHolder::asked_to_let_go(int ms) {
    // Once heard, the answer sticks. This is the second byte, since the constructor already
    // consumed the first.
    if (!asked_ && ok_) asked_ = byte_within(report_, ms);
    return asked_;
}

WriterAfterARead::WriterAfterARead(const QString& path, const QByteArray& first,
                                   const QByteArray& rest) {
    const QByteArray name = QFile::encodeName(path);
    Ends ends;
    pid_ = fork_talking(ends);
    if (pid_ == 0) {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 ||
            ::inotify_add_watch(watch, name.constData(), IN_ACCESS | IN_CLOSE_NOWRITE) < 0)
            ::_exit(1);
        tell(ends.write);  // armed
        alignas(inotify_event) char buffer[4096];
        bool bytes_taken = false;
        // Blocks until inotify shows a whole read and close. bytes_taken carries across reads, so
        // an ACCESS and a CLOSE that arrive in separate reads still count.
        for (int reads = 0; reads == 0;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0) ::_exit(2);
            reads = reads_through(buffer, got, bytes_taken);
        }
        // Without O_TRUNC the file keeps its length, and first is written over its start.
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || !write_all(fd, first.constData(), first.size())) ::_exit(3);
        tell(ends.write);  // the first piece is in
        char byte = 0;
        // Waits for finish()'s byte. If go_ is closed instead, read returns 0 and the helper exits
        // 5 without writing rest.
        if (::read(ends.read, &byte, 1) != 1) ::_exit(5);
        if (!write_all(fd, rest.constData(), rest.size())) ::_exit(3);
        ::close(fd);
        ::_exit(0);
    }
    report_ = ends.read;
    go_ = ends.write;
    armed_ = pid_ > 0 && byte_within(report_, kPeerWaitMs);
}

WriterAfterARead::~WriterAfterARead() {
    if (go_ >= 0) ::close(go_);
    if (report_ >= 0) ::close(report_);
    // SIGKILL is for a helper still blocked in its inotify read, which closing the pipes would not
    // wake. After finish(), pid_ is -1 and this is skipped.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    end_process(pid_);
}

bool WriterAfterARead::wrote_first(int ms) {
    // Sticks once heard, like asked_to_let_go.
    if (!first_ && armed_) first_ = byte_within(report_, ms);
    return first_;
}

bool WriterAfterARead::finish() {
    // The go byte is sent only after the first piece is acknowledged, so rest always follows
    // first.
    if (!wrote_first(kPeerWaitMs)) return false;
    tell(go_);
    int status = 0;
    // Reaped here and pid_ set to -1, so the destructor neither kills nor waits again. Only a
    // clean exit 0 counts as success.
    if (::waitpid(pid_, &status, 0) != pid_) return false;
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FileReads::FileReads(const QString& path) {
    // Nonblocking, so take_events stops when nothing more is queued.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) {
        ::inotify_add_watch(fd_, QFile::encodeName(path).constData(),
                            IN_ACCESS | IN_CLOSE_NOWRITE | IN_OPEN);
    }
}

FileReads::~FileReads() {
    if (fd_ >= 0) ::close(fd_);
}

void FileReads::take_events() {
    alignas(inotify_event) char buffer[4096];
    // Drains everything queued on each query. Counts start from construction, when the watch was
    // added.
    for (ssize_t got; fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
        count_ += reads_through(buffer, got, bytes_taken_);
        // A second pass over the same records counts opens, which reads_through ignores.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) ++opens_;
        }
    }
}

int FileReads::count() {
    take_events();
    return count_;
}

int FileReads::opens() {
    take_events();
    return opens_;
}

namespace {

// Compared with statfs's f_type to tell the FUSE file system at the point from the plain folder
// beneath it.
constexpr std::uint32_t kFuseMagic = 0x65735546;

}  // namespace

FuseMount::FuseMount(const QString& folder, const QString& what)
    : what_(what), mount_point_(QDir(folder).filePath(QStringLiteral("mount"))) {
    // backing() derives from mount_point_, which the initializer list has already set. For
    // example, folder /t gives /t/mount and /t/backing.
    for (const QString& made : {backing(), mount_point_}) {
        if (!QDir().mkpath(made)) {
            // A folder of the test's own: no lack of this machine, so the
            // test fails, whatever it skips.
            ADD_FAILURE() << "cannot make the folder " << made.toStdString();
            error_ = QStringLiteral("cannot make the folder ") + made;
            return;
        }
    }
    // Only error_ is set, so the test skips rather than fails.
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        error_ = QStringLiteral("there is no /dev/fuse");
}

FuseMount::~FuseMount() {
    unmount();
}

QString FuseMount::backing() const {
    return QFileInfo(mount_point_).absolutePath() + QStringLiteral("/backing");
}

std::string FuseMount::skip_reason() const {
    return "no " + what_.toStdString() + " mount can be made here: " + error_.toStdString();
}

pid_t FuseMount::daemon() const {
    // -1 when no daemon is running.
    return daemon_ ? static_cast<pid_t>(daemon_->processId()) : -1;
}

void FuseMount::start_daemon(const QString& program, const QStringList& arguments) {
    daemon_ = std::make_unique<QProcess>();
    daemon_->start(program, arguments);
    if (!daemon_->waitForStarted(kPeerWaitMs)) {
        error_ = what_ + QStringLiteral(" could not be started");
        // Dropping the process makes a later unmount() do nothing.
        daemon_.reset();
        return;
    }
    const QByteArray point = QFile::encodeName(mount_point_);
    // Checks every 20 ms for up to kPeerWaitMs, so at most 3000 passes, each one statfs plus up to
    // 20 ms in waitForFinished.
    for (int waited = 0; waited < kPeerWaitMs; waited += 20) {
        struct statfs about {};
        if (::statfs(point.constData(), &about) == 0 &&
            static_cast<std::uint32_t>(about.f_type) == kFuseMagic)
            return;
        // A daemon that cannot mount ends at once, and says why.
        if (daemon_->waitForFinished(20)) {
            error_ = what_ + QStringLiteral(" could not mount: ") +
                     QString::fromLocal8Bit(daemon_->readAllStandardError()).trimmed();
            daemon_.reset();
            return;
        }
    }
    // The daemon runs, but no FUSE type appeared in time, so it is unmounted and dropped.
    error_ = QStringLiteral("the mount is no FUSE file system");
    unmount();
}

void FuseMount::unmount() {
    if (!daemon_) return;
    const pid_t pid = daemon();
    // A daemon stopped by SIGSTOP is continued first, so it can serve the unmount and end.
    if (pid > 0) ::kill(pid, SIGCONT);
    QString fusermount;
    // fusermount3 is looked for first; the first tool found wins.
    for (const char* tool : {"fusermount3", "fusermount"}) {
        if (fusermount.isEmpty())
            fusermount = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    }
    if (fusermount.isEmpty()) {
        // -l here and -z below detach the mount even while it is busy.
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount_point_});
    } else {
        QProcess::execute(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), mount_point_});
    }
    // The daemon ends once its mount is gone.
    if (!daemon_->waitForFinished(10000)) {
        // Killed if it has not ended within 10 s.
        daemon_->kill();
        daemon_->waitForFinished(10000);
    }
    daemon_.reset();
}

BindMount::BindMount(const QString& folder) : FuseMount(folder, QStringLiteral("bindfs")) {
    // Errors from the base (folders, /dev/fuse) stand, and no daemon is started.
    if (!ok()) return;
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        error_ = QStringLiteral("bindfs is not installed");
        return;
    }
    // Nothing cached: the tests look again at once, not a second later.
    start_daemon(bindfs, {QStringLiteral("-f"), QStringLiteral("-o"),
                          QStringLiteral("attr_timeout=0,entry_timeout=0,negative_timeout=0"),
                          backing(), mount_point()});
}

SlowMount::SlowMount(const QString& folder)
    : FuseMount(folder, QStringLiteral("the slow FUSE file system")) {
    if (!ok()) return;
#ifndef VRQ_SLOW_FUSE_DAEMON
    error_ = QStringLiteral("it was not built (no libfuse-dev)");
#else
    // The control block, shared with the daemon: it lies beside the mount.
    const QString control = QFileInfo(backing()).absolutePath() + QStringLiteral("/control");
    control_fd_ =
        ::open(QFile::encodeName(control).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Makes the file 4096 bytes long, read as zeros, before it is mapped.
    if (control_fd_ < 0 || ::ftruncate(control_fd_, 4096) != 0) {
        error_ = QStringLiteral("cannot make the control file");
        return;
    }
    // MAP_SHARED: the settings written here reach the daemon, which maps the same file, and its
    // counters come back.
    void* shared = ::mmap(nullptr, sizeof(SlowFuseControl), PROT_READ | PROT_WRITE, MAP_SHARED,
                          control_fd_, 0);
    if (shared == MAP_FAILED) {
        error_ = QStringLiteral("cannot map the control file");
        return;
    }
    control_ = static_cast<SlowFuseControl*>(shared);
    // In the foreground, and nothing cached: every stat() reaches it.
    start_daemon(QStringLiteral(VRQ_SLOW_FUSE_DAEMON),
                 {backing(), control, mount_point(), QStringLiteral("-f"), QStringLiteral("-o"),
                  QStringLiteral("attr_timeout=0,entry_timeout=0,negative_timeout=0")});
#endif
}

SlowMount::~SlowMount() {
    if (control_) {
        // Whatever the test left: its calls answer at once, so it can go.
        control_->hang = 0;
        control_->getattr_ms = 0;
        control_->open_ms = 0;
    }
    unmount();
    // Unmapped and closed only after unmount() has ended or killed the daemon.
    if (control_) ::munmap(control_, sizeof(SlowFuseControl));
    if (control_fd_ >= 0) ::close(control_fd_);
}

void SlowMount::set_getattr_ms(int ms) {
    // Each setter does nothing when no control block was mapped.
    if (control_) control_->getattr_ms = ms;
}

void SlowMount::set_open_ms(int ms) {
    if (control_) control_->open_ms = ms;
}

void SlowMount::set_silent(bool silent) {
    if (control_) control_->hang = silent ? 1 : 0;
}

long long SlowMount::getattrs() const {
    // The counters are read atomically; 0 without a control block.
    return control_ ? static_cast<long long>(control_->getattrs.load()) : 0;
}

long long SlowMount::opens() const {
    return control_ ? static_cast<long long>(control_->opens.load()) : 0;
}

// State shared by the destructor and the watchdog thread, guarded by mutex. It lives on the heap,
// and the thread holds a reference to it.
struct StoppedDaemon::Timeout {
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    bool continued = false;
    std::thread thread;
};

StoppedDaemon::StoppedDaemon(const FuseMount& mount, int most_ms)
    : pid_(mount.daemon()), timeout_(std::make_unique<Timeout>()) {
    // Without a running daemon, pid_ is -1: nothing is stopped, no thread starts, and stopped() is
    // false.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    Timeout& t = *timeout_;
    t.thread = std::thread([&t, pid = pid_, most_ms] {
        std::unique_lock<std::mutex> lock(t.mutex);
        // The predicate covers spurious wakeups and a notify that came before the wait. The thread
        // wakes when the cap passes or when the destructor sets over.
        t.ended.wait_for(lock, std::chrono::milliseconds(most_ms), [&t] { return t.over; });
        // Set under the lock, so stopped() turns false as soon as the cap has passed.
        t.continued = true;
        ::kill(pid, SIGCONT);
    });
}

bool StoppedDaemon::stopped() const {
    const std::lock_guard<std::mutex> lock(timeout_->mutex);
    return pid_ > 0 && !timeout_->continued;
}

StoppedDaemon::~StoppedDaemon() {
    // Joinable only when a daemon was stopped and the thread started.
    if (timeout_->thread.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(timeout_->mutex);
            // Set under the lock, so the watchdog cannot miss it between its check and its wait.
            timeout_->over = true;
        }
        timeout_->ended.notify_all();
        timeout_->thread.join();
    }
    // The watchdog has continued the daemon already; a SIGCONT to a running process changes
    // nothing.
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace testsupport
