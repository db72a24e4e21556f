#include "sim/pty_pair.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/settings_store.h"

namespace sim {

namespace {

// The pairs a settings change may concern; the program may set a terminal
// from any thread.
std::mutex& pairs_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<PtyPair*>& pairs() {
    static std::vector<PtyPair*> all;
    return all;
}

}  // namespace

PtyPair::PtyPair() : link_dir_(QDir::tempPath() + QStringLiteral("/vrq-pty-XXXXXX")) {
    char name[256] = {};
    if (!link_dir_.isValid() || openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    // Open to every user, so that a test refusing the device to its user
    // meets the device's own refusal, not the folder's.
    QFile::setPermissions(link_dir_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
    slave_path_ = link_dir_.filePath(QStringLiteral("tty"));
    if (!QFile::link(QString::fromLocal8Bit(name), slave_path_)) {
        ::close(master_);
        ::close(slave_);
        master_ = slave_ = -1;
        return;
    }
    // Raw on the line from the start: no echo, no translation of any byte,
    // also while the program has its port closed.
    termios raw{};
    if (tcgetattr(slave_, &raw) == 0) {
        cfmakeraw(&raw);
        cfsetspeed(&raw, B9600);
        tcsetattr(slave_, TCSANOW, &raw);
    }
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    struct stat slave {};
    if (::fstat(slave_, &slave) == 0) slave_device_ = slave.st_rdev;
    const std::lock_guard<std::mutex> lock(pairs_mutex());
    pairs().push_back(this);
}

PtyPair::~PtyPair() {
    hang_up();
}

void PtyPair::hang_up() {
    {
        const std::lock_guard<std::mutex> lock(pairs_mutex());
        auto& all = pairs();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    if (!slave_path_.isEmpty()) QFile::remove(slave_path_);
}

bool PtyPair::hang_up_tty() {
    return slave_ >= 0 && ::ioctl(slave_, TIOCVHANGUP) == 0;
}

int PtyPair::line_rate() const {
    return slave_ >= 0 ? terminal_output_rate(slave_) : 0;
}

Parity PtyPair::line_parity() const {
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) return Parity::None;
    if ((settings.c_cflag & PARENB) == 0) return Parity::None;
    return (settings.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
}

int PtyPair::line_stop_bits() const {
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) return 1;
    return (settings.c_cflag & CSTOPB) ? 2 : 1;
}

LineSettings PtyPair::line_settings() const {
    return LineSettings{line_rate(), line_stop_bits(), line_parity()};
}

void PtyPair::on_taken_ahead(QObject* owner, std::function<void()> taken) {
    owner_ = owner;
    taken_ = std::move(taken);
}

std::vector<LineChunk> PtyPair::read_chunks() {
    std::vector<LineChunk> chunks;
    chunks.swap(taken_ahead_);
    QByteArray bytes = read_all();
    if (!bytes.isEmpty()) chunks.push_back(LineChunk{std::move(bytes), line_settings()});
    return chunks;
}

void PtyPair::before_settings_change(int fd) {
    struct stat terminal {};
    if (fd < 0 || ::fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode)) return;
    const std::lock_guard<std::mutex> lock(pairs_mutex());
    for (PtyPair* pair : pairs())
        if (pair->slave_device_ == terminal.st_rdev) pair->take_ahead();
}

void PtyPair::hand_over_written() {
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> owners;
    {
        const std::lock_guard<std::mutex> lock(pairs_mutex());
        for (PtyPair* pair : pairs()) {
            if (pair->owner_ && pair->owner_->thread() == QThread::currentThread())
                owners.emplace_back(pair->owner_, pair->taken_);
        }
    }
    // Outside the lock: a peer's reading may make or end a pair.
    for (const auto& [owner, taken] : owners) {
        if (owner) taken();
    }
}

void PtyPair::take_ahead() {
    // The owner reads in its own thread only; a change from another thread
    // leaves the bytes to its next read.
    if (!owner_ || owner_->thread() != QThread::currentThread()) return;
    QByteArray bytes = read_all();
    if (bytes.isEmpty()) return;
    taken_ahead_.push_back(LineChunk{std::move(bytes), line_settings()});
    QMetaObject::invokeMethod(owner_.data(), taken_, Qt::QueuedConnection);
}

void PtyPair::install(platform::SettingsStore& store, int comm_port) const {
    store.put(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(comm_port), slave_path_);
}

QByteArray PtyPair::read_all() {
    QByteArray bytes;
    if (master_ < 0) return bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: nothing more waiting
    }
    return bytes;
}

bool PtyPair::write(const QByteArray& bytes) {
    if (master_ < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool PtyPair::write(const std::vector<std::uint8_t>& bytes) {
    return write(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<qsizetype>(bytes.size())));
}

}  // namespace sim

// Every settings change of this process passes here first (the test programs
// define tcsetattr, so the program's serial port calls this one).
extern "C" int tcsetattr(int fd, int actions, const struct termios* settings) noexcept {
    using Real = int (*)(int, int, const struct termios*);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    sim::PtyPair::before_settings_change(fd);
    return real(fd, actions, settings);
}

// Every flush passes here too (QSerialPort's clear): the output dropped is
// what is still queued, never what the peer had yet to read.
extern "C" int tcflush(int fd, int queue) noexcept {
    using Real = int (*)(int, int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcflush"));
    if (queue == TCOFLUSH || queue == TCIOFLUSH) sim::PtyPair::before_settings_change(fd);
    return real(fd, queue);
}
