#pragma once
// A plain serial device behind a pseudo-terminal, for the COM Tool's tests:
// whatever the program writes is recorded; what the test gives it to send
// goes out whole, or in pieces with gaps between them, as a real device's
// bursts do. The test's own event loop drives it (a QSocketNotifier on the
// master side), so it answers while the program waits.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "sim/pty_pair.h"

namespace platform {
class SettingsStore;
}

namespace sim {

class SerialDeviceSim : public QObject {
  public:
    SerialDeviceSim();
    ~SerialDeviceSim() override;

    bool ok() const { return pty_.ok(); }
    const QString& device_path() const { return pty_.slave_path(); }
    // Maps "COMn" to this device in the settings store (section "Ports").
    void install(platform::SettingsStore& store, int comm_port) const;
    // The rate the program set on its side of the line.
    int line_rate() const { return pty_.line_rate(); }

    // Sends at once, or in pieces of `piece` bytes `gap_ms` apart.
    void send(const QByteArray& bytes);
    void send_in_pieces(const QByteArray& bytes, int piece, int gap_ms);

    // Everything received since the start or the last clear.
    const QByteArray& received() const { return received_; }
    void clear_received() { received_.clear(); }

    // The device vanishes (a USB adapter pulled): both sides of the line
    // close, so the program's open port fails under it.
    void unplug();
    // The tty hangs up under the program (see PtyPair::hang_up_tty); the
    // device takes nothing more.
    bool hang_up_tty();

    // Sees every piece as it arrives (after it is recorded).
    void on_received(std::function<void(const QByteArray&)> handler) {
        handler_ = std::move(handler);
    }

  private:
    void on_readable();

    PtyPair pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray received_;
    std::function<void(const QByteArray&)> handler_;
};

}  // namespace sim
