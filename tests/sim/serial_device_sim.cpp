#include "sim/serial_device_sim.h"

#include <QTimer>

namespace sim {

SerialDeviceSim::SerialDeviceSim() {
    if (!pty_.ok()) return;
    notifier_ = std::make_unique<QSocketNotifier>(pty_.master_fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { on_readable(); });
}

SerialDeviceSim::~SerialDeviceSim() = default;

void SerialDeviceSim::install(platform::SettingsStore& store, int comm_port) const {
    pty_.install(store, comm_port);
}

void SerialDeviceSim::send(const QByteArray& bytes) {
    pty_.write(bytes);
}

void SerialDeviceSim::send_in_pieces(const QByteArray& bytes, int piece, int gap_ms) {
    if (piece <= 0) piece = 1;
    for (int start = 0, n = 0; start < bytes.size(); start += piece, ++n) {
        const QByteArray part = bytes.mid(start, piece);
        if (n == 0) {
            send(part);
        } else {
            QTimer::singleShot(gap_ms * n, this, [this, part] { send(part); });
        }
    }
}

void SerialDeviceSim::on_readable() {
    const QByteArray bytes = pty_.read_all();
    if (bytes.isEmpty()) return;
    received_ += bytes;
    if (handler_) handler_(bytes);
}

}  // namespace sim
