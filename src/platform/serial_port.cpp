#include "platform/serial_port.h"

#include <QStringList>

#include "platform/settings_store.h"

namespace platform {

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
    const QString stop = parts[3].trimmed();
    if (stop == "1") {
        s.stop_bits = QSerialPort::OneStop;
    } else if (stop == "1.5") {
        s.stop_bits = QSerialPort::OneAndHalfStop;
    } else if (stop == "2") {
        s.stop_bits = QSerialPort::TwoStop;
    } else {
        return false;
    }
    out = s;
    return true;
}

SerialPort::SerialPort(const SettingsStore& settings) : store_(settings) {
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
    if (device_.startsWith(QLatin1String("/dev/pts/"))) {
        port_.clearError();
        return true;
    }
    return false;
}

bool SerialPort::set_settings(const QString& text) {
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

bool SerialPort::open() {
    if (port_.isOpen()) return true;
    const QString device = device_for(comm_port_);
    error_code_ = 0;
    error_text_.clear();
    if (device.isEmpty()) {
        error_code_ = 8002;  // the port control's "invalid port number"
        error_text_ = QStringLiteral("No device for COM%1").arg(comm_port_);
        return false;
    }
    device_ = device;
    port_.setPortName(device);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        error_code_ = port_.error() == QSerialPort::PermissionError ? 8005 : 8002;
        error_text_ = port_.errorString();
        port_.clearError();
        return false;
    }
    if (!apply(settings_)) {
        error_code_ = 8002;
        error_text_ = port_.errorString();
        port_.close();
        return false;
    }
    port_.clear(QSerialPort::AllDirections);
    return true;
}

void SerialPort::close() {
    if (!port_.isOpen()) return;
    port_.close();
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
    if (port_.isOpen()) port_.clear(QSerialPort::Output);
}

QByteArray SerialPort::take_input() {
    return port_.isOpen() ? port_.readAll() : QByteArray();
}

bool SerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen()) return false;
    return port_.write(bytes) == bytes.size();
}

void SerialPort::flush_output(int timeout_ms) {
    if (port_.isOpen() && port_.bytesToWrite() > 0) port_.waitForBytesWritten(timeout_ms);
}

}  // namespace platform
