#include "sim/pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/settings_store.h"

namespace sim {

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slave_path_ = QString::fromLocal8Bit(name);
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
}

PtyPair::~PtyPair() {
    hang_up();
}

void PtyPair::hang_up() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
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
