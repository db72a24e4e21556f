#pragma once
// A pseudo-terminal pair for the simulated peers. The program under test opens
// the slave side by its path, exactly as it opens a real serial device; the
// peer reads and writes the master side. That path is a link of the pair's
// own (in a folder of its own), not /dev/pts/N: once a pair is gone the
// kernel hands its number to the next pty opened, in any test program
// running beside this one, and a port reopened by the number would reach
// that program's peer, or hold the lock its own open then meets. No other
// program ever names the link, and it goes with the pair. The peer keeps a slave descriptor of
// its own open, so the master never sees a hang-up while the program closes
// and reopens its port, and it can read the line settings the program chose
// (a pseudo-terminal carries no real bit rate, only the termios setting).
//
// A peer judges a byte by the settings it was sent under, not by those in
// force when the peer gets round to reading it: the program may have moved
// its port to another rate, or closed it (which restores the rate it found),
// meanwhile. The kernel gives no sign of a settings change in order with the
// data (packet mode reports it ahead of bytes still unread), so the change
// itself is watched: this test process's tcsetattr and the termios ioctls
// first take what has arrived on a pair's slave, under the settings until
// then, and hand it to the pair's owner through its event loop. So does a
// flush of the program's output (a Stop's discard): a pty carries the bytes
// at no pace, so what the program wrote before the flush had left its port,
// however late the peer would have got round to reading it.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class SettingsStore;
}

namespace sim {

enum class Parity { None, Even, Odd };

// The line settings the program set on its side.
struct LineSettings {
    int rate = 0;  // 0 when it cannot be read
    int stop_bits = 1;
    // As the pty keeps it: Linux ptys drop the parity bit, so this says little.
    Parity parity = Parity::None;
};

// Bytes off the line, with the settings they were sent under.
struct LineChunk {
    QByteArray bytes;
    LineSettings line;
};

class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    int master_fd() const { return master_; }
    // The name the program opens the slave side by.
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
    // or write, and its name goes. Nothing can be read or written afterwards.
    void hang_up();
    // The tty hangs up (TIOCVHANGUP on the slave side), as a USB serial
    // driver does when its adapter is pulled: every descriptor open on the
    // slave side, the program's included, fails from now on, while the
    // master stays open. False when the kernel refuses it (the caller lacks
    // CAP_SYS_ADMIN).
    bool hang_up_tty();

    LineSettings line_settings() const;

    // `taken` runs from `owner`'s event loop once bytes were taken off the
    // line ahead of a settings change (the master shows them no more): the
    // owner reads them with read_chunks() as it reads the master's.
    void on_taken_ahead(QObject* owner, std::function<void()> taken);
    // Everything that arrived, in order, each piece with its settings.
    std::vector<LineChunk> read_chunks();

    // Non-blocking reads and writes on the master side.
    QByteArray read_all();
    bool write(const QByteArray& bytes);
    bool write(const std::vector<std::uint8_t>& bytes);

    // The program is about to change the settings of the terminal `fd`, or
    // to drop the output still queued on it.
    static void before_settings_change(int fd);
    // Every peer of this thread takes what the program wrote to it so far,
    // now, as its notice would have had it do: what a test reads of a peer
    // after a press is all the press sent, however late the loaded machine
    // would have run that notice. Called between a test's steps, where the
    // event loop would run the peers too.
    static void hand_over_written();

  private:
    void take_ahead();

    int master_ = -1;
    int slave_ = -1;
    QTemporaryDir link_dir_;
    QString slave_path_;
    unsigned long slave_device_ = 0;  // st_rdev of the slave side
    QPointer<QObject> owner_;
    std::function<void()> taken_;
    std::vector<LineChunk> taken_ahead_;
};

// The output rate of a terminal, including rates outside the classic set;
// 0 when it cannot be read.
int terminal_output_rate(int fd);

}  // namespace sim
