#pragma once
// A pseudo-terminal pair for the simulated peers. The program under test opens
// the slave side by its path, exactly as it opens a real serial device; the
// peer reads and writes the master side. The peer keeps a slave descriptor of
// its own open, so the master never sees a hang-up while the program closes
// and reopens its port, and it can read the line settings the program chose
// (a pseudo-terminal carries no real bit rate, only the termios setting).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform {
class SettingsStore;
}

namespace sim {

enum class Parity { None, Even, Odd };

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int master_fd() const { return master_; }
    const QString& slave_path() const { return slave_path_; }
    // Maps "COMn" to the slave side in the settings store (section "Ports"),
    // so the program opens this pair as that port.
    void install(platform::SettingsStore& store, int comm_port) const;

    // The bit rate the program set on its side, or 0 when it cannot be read.
    int line_rate() const;
    // The parity as the pty keeps it. Linux ptys drop the parity bit (and
    // some kernels refuse even parity on a pty outright), so this says little.
    Parity line_parity() const;
    // 1 or 2 stop bits as the program set them (a pty keeps this one; it
    // forces 8 data bits whatever was asked).
    int line_stop_bits() const;

    // The device vanishes, as a USB adapter pulled from its socket: both
    // sides are closed, so the program's open port fails on its next read
    // or write. Nothing can be read or written afterwards.
    void hang_up();
    // The tty hangs up (TIOCVHANGUP on the slave side), as a USB serial
    // driver does when its adapter is pulled: every descriptor open on the
    // slave side, the program's included, fails from now on, while the
    // master stays open. False when the kernel refuses it (the caller lacks
    // CAP_SYS_ADMIN).
    bool hang_up_tty();

    // Non-blocking reads and writes on the master side.
    QByteArray read_all();
    bool write(const QByteArray& bytes);
    bool write(const std::vector<std::uint8_t>& bytes);

  private:
    int master_ = -1;
    int slave_ = -1;
    QString slave_path_;
};

// The output rate of a terminal, including rates outside the classic set;
// 0 when it cannot be read.
int terminal_output_rate(int fd);

}  // namespace sim
