#include "platform/serial_port.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/settings_store.h"
#include "platform/wait.h"

namespace platform {

namespace {

// Beyond its computed line time a byte may start late: the driver and a USB
// adapter pass it on within a few milliseconds.
constexpr double kLineSlackMs = 5;

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A Unix98 pseudo-terminal (majors 136 to 143), told by the opened
// descriptor: a link (socat's pty,link=..., a udev-style name) reaches one
// under any path.
bool is_pseudo_terminal(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned int number = major(st.st_rdev);
    return number >= 136 && number <= 143;
}

// Another program holds the device: its lock file is taken (another copy
// of this program), or it has the device to itself (EBUSY). Qt reports
// both as permission errors, which would send the user to the device's
// access rights instead.
bool held_by_another_program(const QString& reason) {
    return reason == QSerialPort::tr("Permission error while locking the device") ||
           reason == qt_error_string(EBUSY);
}

}  // namespace

bool parse_port_settings(const QString& text, PortSettings& out) {
    const QStringList parts = text.split(',');
    if (parts.size() != 4) return false;
    bool ok = false;
    PortSettings s;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0) return false;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == "n") {
        s.parity = QSerialPort::NoParity;
    } else if (parity == "e") {
        s.parity = QSerialPort::EvenParity;
    } else if (parity == "o") {
        s.parity = QSerialPort::OddParity;
    } else if (parity == "m") {
        s.parity = QSerialPort::MarkParity;
    } else if (parity == "s") {
        s.parity = QSerialPort::SpaceParity;
    } else {
        return false;
    }
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8) return false;
    s.data_bits = static_cast<QSerialPort::DataBits>(bits);
    // No 1.5: the port cannot send it, and would quietly send 1 instead.
    const QString stop = parts[3].trimmed();
    if (stop == "1") {
        s.stop_bits = QSerialPort::OneStop;
    } else if (stop == "2") {
        s.stop_bits = QSerialPort::TwoStop;
    } else {
        return false;
    }
    out = s;
    return true;
}

SerialPort::SerialPort(SettingsStore& settings) : store_(settings) {
    QObject::connect(&port_, &QSerialPort::readyRead, this, [this] {
        if (receive_handler_) receive_handler_();
    });
    // A device that fails while open is gone: it would fail every read from
    // now on, so the port is closed at once and its user told.
    QObject::connect(
        &port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            const bool lost = error == QSerialPort::ResourceError ||
                              error == QSerialPort::ReadError || error == QSerialPort::WriteError;
            if (!lost || !port_.isOpen()) return;
            error_text_ = port_.errorString();
            port_.close();
            if (lost_handler_) lost_handler_();
        });
}

SerialPort::~SerialPort() {
    if (port_.isOpen()) port_.close();
}

QString SerialPort::device_for(int comm_port) const {
    const QString mapped =
        store_.get("Ports", QStringLiteral("COM%1").arg(comm_port), QString()).trimmed();
    if (!mapped.isEmpty()) return mapped;
    if (comm_port >= 1 && comm_port <= 8) return QStringLiteral("/dev/ttyUSB%1").arg(comm_port - 1);
    if (comm_port >= 9 && comm_port <= 12)
        return QStringLiteral("/dev/ttyACM%1").arg(comm_port - 9);
    if (comm_port >= 13 && comm_port <= 16)
        return QStringLiteral("/dev/ttyS%1").arg(comm_port - 13);
    return {};
}

bool SerialPort::set_comm_port(int comm_port) {
    open_failure_.clear();
    if (port_.isOpen() || comm_port < 1) return false;
    comm_port_ = comm_port;
    return true;
}

bool SerialPort::apply(const PortSettings& s) {
    if (!port_.setBaudRate(s.baud) || !port_.setDataBits(s.data_bits) ||
        !port_.setStopBits(s.stop_bits)) {
        return false;
    }
    if (port_.setParity(s.parity)) return true;
    // A pseudo-terminal carries no parity bit (the kernel clears it), so
    // there the parity stays a setting only; the tests' simulated peers
    // talk through one.
    if (is_pseudo_terminal(port_.handle())) {
        port_.clearError();
        return true;
    }
    return false;
}

bool SerialPort::set_settings(const QString& text) {
    open_failure_.clear();
    PortSettings parsed;
    if (!parse_port_settings(text, parsed)) return false;
    if (port_.isOpen() && !apply(parsed)) {
        apply(settings_);  // the port keeps what it had
        error_text_ = port_.errorString();
        return false;
    }
    settings_ = parsed;
    settings_text_ = text;
    return true;
}

void SerialPort::note_open_failure(const QString& device, const QString& reason,
                                   bool access_refused) {
    open_failure_ = QStringLiteral("COM%1 (%2): %3").arg(comm_port_).arg(device, reason);
    if (access_refused) {
        open_failure_ +=
            QStringLiteral(". The user needs access to the device (on Debian: the dialout group).");
    }
}

bool SerialPort::open() {
    if (port_.isOpen()) return true;
    open_failure_.clear();
    if (shut_down_) {
        error_code_ = 8002;
        error_text_ = QStringLiteral("The program is quitting");
        return false;
    }
    // The [Ports] section as the file holds it now: the user may have
    // edited it since the start. Values put here and not yet written keep
    // their value until the program writes the settings.
    store_.reload();
    const QString device = device_for(comm_port_);
    error_code_ = 0;
    error_text_.clear();
    if (device.isEmpty()) {
        error_code_ = 8002;  // the port control's "invalid port number"
        error_text_ = QStringLiteral("No device for COM%1").arg(comm_port_);
        open_failure_ = QStringLiteral("COM%1: no device is known for this port").arg(comm_port_);
        return false;
    }
    device_ = device;
    port_.setPortName(device);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        error_code_ = port_.error() == QSerialPort::PermissionError ? 8005 : 8002;
        error_text_ = port_.errorString();
        if (held_by_another_program(error_text_)) {
            error_text_ = QStringLiteral("The device is in use by another program");
        }
        // Qt words the system's EACCES with this text of its own.
        note_open_failure(device, error_text_, error_text_ == qt_error_string(EACCES));
        port_.clearError();
        return false;
    }
    if (!apply(settings_)) {
        error_code_ = 8002;
        error_text_ = port_.errorString();
        note_open_failure(device, error_text_, false);
        port_.close();
        return false;
    }
    port_.clear(QSerialPort::AllDirections);
    line_free_at_ms_ = 0;
    ++opened_count_;
    return true;
}

void SerialPort::close() {
    if (!port_.isOpen()) return;
    if (closing_) {
        // A close inside a close's wait (Stop, the green lamp, a lost
        // device's ending) cuts it short: what is left is dropped, or a
        // real UART's close(2) would wait for it all the same.
        discard_output();
        port_.close();
        return;
    }
    const int opened = opened_count_;
    closing_ = true;
    const bool drained = drain(kDrainLimitMs, false);
    closing_ = false;
    if (!after_close_.empty()) QTimer::singleShot(0, this, [this] { run_after_close(); });
    // Closed (or closed and opened again) by whoever ran meanwhile.
    if (!port_.isOpen() || opened != opened_count_) return;
    // The limit ran out: a UART driver would hold close(2) until its own
    // buffer is on the line (up to its closing_wait, 30 s on Debian's
    // 8250), with the window frozen. What is left is dropped instead.
    if (!drained) discard_output();
    port_.close();
}

void SerialPort::shut_down() {
    shut_down_ = true;
    discard_input();
    discard_output();
    close();
}

void SerialPort::when_not_closing(std::function<void()> action) {
    if (closing_) {
        after_close_.push_back(std::move(action));
    } else {
        action();
    }
}

void SerialPort::run_after_close() {
    auto actions = std::move(after_close_);
    after_close_.clear();
    // Each in turn: a box one of them opens is answered before the next
    // looks; a close begun meanwhile holds the rest back again.
    for (auto& action : actions) when_not_closing(std::move(action));
}

double SerialPort::byte_time_ms() const {
    const int stop_bits = settings_.stop_bits == QSerialPort::OneStop ? 1 : 2;
    const int parity_bits = settings_.parity == QSerialPort::NoParity ? 0 : 1;
    const int bits = 1 + settings_.data_bits + parity_bits + stop_bits;
    return bits * 1000.0 / std::max(settings_.baud, 1);
}

double SerialPort::output_left_ms() const {
    qint64 queued = port_.bytesToWrite();
    int in_driver = 0;
    if (::ioctl(port_.handle(), TIOCOUTQ, &in_driver) == 0) queued += in_driver;
    const double on_line = line_free_at_ms_ + kLineSlackMs - now_ms();
    return std::max({on_line, queued * byte_time_ms(), 0.0});
}

void SerialPort::drain_output(int limit_ms) {
    drain(limit_ms, true);
}

bool SerialPort::drain(int limit_ms, bool take_input) {
    const int opened = opened_count_;
    const QDeadlineTimer limit(limit_ms);
    // One gate for the whole wait, put up only when there is something to
    // wait for.
    std::optional<InputGate> gate;
    for (;;) {
        if (!port_.isOpen() || opened != opened_count_) return true;
        const double left = output_left_ms();
        if (left <= 0) return true;
        if (limit.hasExpired()) return false;
        const int step =
            static_cast<int>(std::min(std::ceil(left), static_cast<double>(limit.remainingTime())));
        // While Qt still holds bytes, each piece it hands to the driver
        // wakes the wait, and the time left is reckoned anew.
        const bool held = port_.bytesToWrite() > 0;
        const auto moved = [this, held] {
            return !port_.isOpen() || (held && port_.bytesToWrite() == 0);
        };
        if (!take_input && !gate) gate.emplace();
        wait_until(moved, step);
    }
}

int SerialPort::in_buffer_count() const {
    return port_.isOpen() ? static_cast<int>(port_.bytesAvailable()) : 0;
}

int SerialPort::out_buffer_count() const {
    return port_.isOpen() ? static_cast<int>(port_.bytesToWrite()) : 0;
}

void SerialPort::discard_input() {
    if (!port_.isOpen()) return;
    port_.clear(QSerialPort::Input);
    port_.readAll();
}

void SerialPort::discard_output() {
    if (!port_.isOpen()) return;
    port_.clear(QSerialPort::Output);
    line_free_at_ms_ = 0;  // dropped: nothing left to wait for
}

QByteArray SerialPort::take_input() {
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

void SerialPort::read_arrived() {
    // A wait of no time: the device is polled once, and what it holds is
    // read and announced as its notice would.
    if (port_.isOpen()) port_.waitForReadyRead(0);
}

bool SerialPort::write(const QByteArray& bytes) {
    // Nothing new goes out on a port that is being closed.
    if (!port_.isOpen() || closing_) return false;
    const qint64 taken = port_.write(bytes);
    // The line starts on them no earlier than now, after what it carries.
    if (taken > 0) line_free_at_ms_ = std::max(line_free_at_ms_, now_ms()) + taken * byte_time_ms();
    return taken == bytes.size();
}

void SerialPort::flush_output(int timeout_ms) {
    if (port_.isOpen() && port_.bytesToWrite() > 0) port_.waitForBytesWritten(timeout_ms);
}

}  // namespace platform
