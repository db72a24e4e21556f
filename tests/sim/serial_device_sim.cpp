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
    send(bytes.left(piece));
    if (bytes.size() <= piece) return;
    // Each piece schedules the next: timers set all at once for a long
    // stream may be coarse (Qt rounds intervals of 2 s and more) and fire
    // out of order.
    const QByteArray rest = bytes.mid(piece);
    QTimer::singleShot(gap_ms, Qt::PreciseTimer, this,
                       [this, rest, piece, gap_ms] { send_in_pieces(rest, piece, gap_ms); });
}

void SerialDeviceSim::unplug() {
    notifier_.reset();
    pty_.hang_up();
}

bool SerialDeviceSim::hang_up_tty() {
    notifier_.reset();
    return pty_.hang_up_tty();
}

void SerialDeviceSim::on_readable() {
    const QByteArray bytes = pty_.read_all();
    if (bytes.isEmpty()) return;
    received_ += bytes;
    if (handler_) handler_(bytes);
}

}  // namespace sim
