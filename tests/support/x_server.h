#pragma once
// Tests on a real X server: a virtual one (Xvfb, where it is installed),
// started once for a suite, and a copy of the test program that runs the
// test at hand with its window on that server's display, while the test
// itself, in the first process, plays the user or the server's own part.

#include <QByteArray>
#include <QProcess>
#include <functional>

namespace testsupport {

// Far beyond what starting an X server or a copy of the program takes on a
// loaded machine; only a hang waits it out.
constexpr int kXStartMs = 60000;

class XServer {
  public:
    // From a suite's SetUpTestSuite: starts the server, unless this process
    // is the copy or there is no Xvfb (running() tells).
    static void start();
    // From its TearDownTestSuite.
    static void stop();
    static bool running() { return !display_.isEmpty(); }
    // ":N"
    static const QByteArray& display() { return display_; }
    // The server's process, in the copy too.
    static qint64 pid();

    // Whether this process is the copy on the server.
    static bool in_copy();
    // Runs the test at hand in a copy of this program on the server's
    // display, handing each line it writes to `line` as it comes; gives all
    // it wrote. The copy must pass, and end within a job's deadline.
    static QByteArray run_copy(const std::function<void(QProcess&, const QByteArray&)>& line = {});

  private:
    static inline QProcess* server_ = nullptr;
    static inline QByteArray display_;
};

// Whether process `pid` is stopped (a signal stopped every thread of it).
bool process_stopped(qint64 pid);

}  // namespace testsupport
