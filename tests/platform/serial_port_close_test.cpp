// How a close ends what it could not send. A real UART driver holds the
// system's close until its own buffer is on the line; a pseudo-terminal
// never does, so these tests watch the order of what the port does, from
// the device's side: in packet mode the pty's master hears of every flush
// of the output, which the port can only do while it is open.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "sim/pty_pair.h"
#include "support/event_pump.h"

using testsupport::elapsed_ms;

namespace {

class SerialPortClose : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok());
        pty_.install(store_, 1);
        int on = 1;
        ASSERT_EQ(::ioctl(pty_.master_fd(), TIOCPKT, &on), 0);
    }

    // Reads what the device side holds; true when it was told the output
    // was flushed since the last look. Data is left unread: a device that
    // takes nothing keeps the queue full.
    bool output_flushed() {
        char packet[1];
        bool flushed = false;
        for (;;) {
            // A status packet is one byte; a data packet starts with 0, and
            // its data stays behind for the next read as long as this reads
            // one byte at a time only while the status is set.
            const ssize_t n = ::read(pty_.master_fd(), packet, sizeof packet);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || packet[0] == TIOCPKT_DATA) break;
            flushed = flushed || (packet[0] & TIOCPKT_FLUSHWRITE) != 0;
        }
        return flushed;
    }

    // Opens the port and forgets the flush that the open itself does.
    void open(const QString& settings) {
        ASSERT_TRUE(port_.set_settings(settings));
        ASSERT_TRUE(port_.open());
        output_flushed();
    }

    sim::PtyPair pty_;
    QTemporaryDir dir_;
    platform::SettingsStore store_{dir_.path()};
    platform::SerialPort port_{store_};
};

// The device takes nothing: after the close's 3000 ms what is left is
// dropped before the port closes, not before the limit, and not after.
TEST_F(SerialPortClose, WhatTheLimitLeftIsDiscardedBeforeThePortCloses) {
    open("600,n,8,1");
    ASSERT_TRUE(port_.write(QByteArray(30000, '\x55')));  // 500 s at 600 baud
    // Looked at all through the close's wait, until it has run out the limit.
    int looks = 0;
    bool flushed_early = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!port_.closing()) return;
        ++looks;
        flushed_early = flushed_early || output_flushed();
    });
    look.start(5);
    const qint64 took = elapsed_ms([&] { port_.close(); });
    look.stop();
    EXPECT_FALSE(port_.is_open());
    EXPECT_GE(took, 3000);
    ASSERT_GT(looks, 0) << "the close waited";
    EXPECT_FALSE(flushed_early) << "dropped before the limit ran out";
    EXPECT_TRUE(output_flushed()) << "closed with the rest still queued";
}

// Whether a close drops what is left, by how it ends: a queue that leaves
// in time loses nothing; a close called inside the close's wait (Stop, the
// green lamp) ends it at once and drops the rest.
struct CloseEnd {
    const char* name;
    bool nested_close;
    int bytes;
    bool dropped;
};

void PrintTo(const CloseEnd& row, std::ostream* os) {
    *os << row.name;
}

class SerialPortCloseEnds : public SerialPortClose,
                            public ::testing::WithParamInterface<CloseEnd> {};

TEST_P(SerialPortCloseEnds, DropWhatIsLeftOnlyWhenCutShort) {
    const CloseEnd& row = GetParam();
    open("2400,n,8,1");
    ASSERT_TRUE(port_.write(QByteArray(row.bytes, '\x55')));
    bool closed_at_once = false;
    QObject context;
    if (row.nested_close) {
        testsupport::when(
            &context, [&] { return port_.closing(); },
            [&] {
                port_.close();
                closed_at_once = !port_.is_open();
            });
    }
    port_.close();
    EXPECT_FALSE(port_.is_open());
    if (row.nested_close) {
        EXPECT_TRUE(closed_at_once);
    }
    EXPECT_EQ(output_flushed(), row.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SerialPortCloseEnds,
    ::testing::Values(CloseEnd{"QueueLeavesInTime", false, 16, false},
                      CloseEnd{"CloseInsideTheWait", true, 2000, true}),  // 8 s on the line
    [](const ::testing::TestParamInfo<CloseEnd>& info) { return info.param.name; });

// The program quits inside a close's wait: the wait ends at once with the
// queue dropped, and whatever is still on the stack opens the port no more.
TEST_F(SerialPortClose, AShutDownEndsAWaitingCloseAndNoOpenFollows) {
    open("2400,n,8,1");
    ASSERT_TRUE(port_.write(QByteArray(2000, '\x55')));  // 8 s on the line
    bool inside = false;
    QObject context;
    testsupport::when(
        &context, [&] { return port_.closing(); },
        [&] {
            inside = port_.closing();
            port_.shut_down();
        });
    const qint64 took = testsupport::own_ms([&] { port_.close(); });
    ASSERT_TRUE(inside);
    EXPECT_LT(took, 1500) << "the close's own limit is 3000 ms";
    EXPECT_TRUE(output_flushed());
    EXPECT_FALSE(port_.open());
    EXPECT_FALSE(port_.is_open());
    EXPECT_FALSE(port_.write(QByteArray(1, '\x7F')));
}

}  // namespace
