#pragma once
// A pseudo-terminal pair for serial tests: the program under test opens the
// slave device through its serial port; the test (or a simulated peer)
// reads and writes the master side.

#include <QByteArray>
#include <QString>

namespace testsupport {

class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0; }
    int master_fd() const { return master_; }
    const QString& slave_path() const { return slave_path_; }

    void write(const QByteArray& bytes);
    // Reads what has arrived within `timeout_ms`, stopping early once
    // `expected` bytes are in (0: whatever the first read brings).
    QByteArray read(int timeout_ms, int expected = 0);

    // The baud rate the slave side was set to by the PC's port.
    int slave_baud() const;

  private:
    int master_ = -1;
    int slave_ = -1;  // kept open so the pair survives the port's close
    QString slave_path_;
};

}  // namespace testsupport
