#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "platform/wait.h"
#include "sim/pty_pair.h"
#include "support/device_link.h"
#include "support/event_pump.h"
#include "support/held_device.h"
#include "support/no_access.h"
#include "support/qt_printers.h"
#include "support/user_input.h"

using platform::SerialPort;
using platform::SettingsStore;
using testsupport::elapsed_ms;
using testsupport::runs_event_loop;

namespace {

// What the peer side has received once `expected` bytes are in.
QByteArray read_peer(sim::PtyPair& pty, int expected) {
    QByteArray got;
    platform::wait_until(
        [&] {
            got += pty.read_all();
            return got.size() >= expected;
        },
        testsupport::kPeerWaitMs);
    return got;
}

}  // namespace

TEST(PortSettings, ParsesTheSettingsText) {
    platform::PortSettings s;
    ASSERT_TRUE(platform::parse_port_settings("9600,e,8,1", s));
    EXPECT_EQ(s.baud, 9600);
    EXPECT_EQ(s.parity, QSerialPort::EvenParity);
    ASSERT_TRUE(platform::parse_port_settings("115200,n,8,1", s));
    EXPECT_EQ(s.parity, QSerialPort::NoParity);
    ASSERT_TRUE(platform::parse_port_settings("2400,o,7,2", s));
    EXPECT_EQ(s.parity, QSerialPort::OddParity);
    EXPECT_EQ(s.data_bits, QSerialPort::Data7);
    EXPECT_EQ(s.stop_bits, QSerialPort::TwoStop);
    for (const char* bad : {"", "9600", "9600,x,8,1", "abc,n,8,1", "9600,n,9,1", "9600,n,8,3",
                            "9600,n,8,1.5", " 0,n,8,1"}) {
        EXPECT_FALSE(platform::parse_port_settings(bad, s)) << bad;
    }
}

TEST(SerialPortDevices, MapPortNumbersAndHonourTheOverride) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    SerialPort port(store);
    EXPECT_EQ(port.device_for(1), "/dev/ttyUSB0");
    EXPECT_EQ(port.device_for(8), "/dev/ttyUSB7");
    EXPECT_EQ(port.device_for(9), "/dev/ttyACM0");
    EXPECT_EQ(port.device_for(12), "/dev/ttyACM3");
    EXPECT_EQ(port.device_for(13), "/dev/ttyS0");
    EXPECT_EQ(port.device_for(16), "/dev/ttyS3");
    EXPECT_EQ(port.device_for(17), "");
    store.put("Ports", "COM5", "/dev/pts/77");
    EXPECT_EQ(port.device_for(5), "/dev/pts/77");
}

TEST(SerialPortDevices, OpeningAMissingDeviceFailsWithACode) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Ports", "COM2", dir.path() + "/no-such-tty");
    SerialPort port(store);
    ASSERT_TRUE(port.set_comm_port(2));
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.is_open());
    EXPECT_GT(port.error_code(), 0);
}

// The user maps a port to another device by editing the settings file while
// the program runs: the next open takes the file as it is then, and a value
// the program has put but not yet written survives the re-reading, to be
// written with the next settings the program writes.
TEST(SerialPortDevices, APortsEntryEditedInTheFileCountsAtTheNextOpen) {
    sim::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Ports", "COM2", dir.path() + "/no-such-tty");
    store.sync();
    SerialPort port(store);
    ASSERT_TRUE(port.set_comm_port(2));
    ASSERT_FALSE(port.open());

    store.put("Settings", "Frame24_Width", "2500");  // not yet written
    QFile file(store.file_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Ports]\nCOM2=" + pty.slave_path().toUtf8() + "\n");
    file.close();

    ASSERT_TRUE(port.open()) << port.error_text().toStdString();
    EXPECT_EQ(port.device(), pty.slave_path());
    EXPECT_EQ(store.get("Settings", "Frame24_Width", ""), "2500");
    ASSERT_TRUE(store.sync()) << store.error().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("COM2=" + pty.slave_path().toUtf8())) << written.toStdString();
    EXPECT_TRUE(written.contains("Frame24_Width=2500")) << written.toStdString();
}

// A port that will not open says which port, which device and why; a
// refused access also says what the user needs.
TEST(SerialPortDevices, AFailedOpenNamesThePortTheDeviceAndTheReason) {
    sim::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QString missing = dir.path() + "/no-such-tty";
    store.put("Ports", "COM2", missing);
    store.put("Ports", "COM4", pty.slave_path());
    store.sync();
    SerialPort port(store);

    ASSERT_TRUE(port.set_comm_port(2));
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.open_failure(), "COM2 (" + missing + "): No such file or directory");

    ASSERT_TRUE(port.set_comm_port(4));
    EXPECT_TRUE(port.open_failure().isEmpty()) << "no stale reason";
    {
        const testsupport::NoAccess refused(pty.slave_path(), store.file_path());
        EXPECT_FALSE(port.open());
    }
    EXPECT_EQ(port.open_failure(), "COM4 (" + pty.slave_path() +
                                       "): Permission denied. The user needs access to the "
                                       "device (on Debian: the dialout group).");

    ASSERT_TRUE(port.open()) << port.error_text().toStdString();
    EXPECT_TRUE(port.open_failure().isEmpty());
}

// Another program holds the device: another copy of this one (its lock
// file; here a second port in this process), or a program that has the
// device to itself (EBUSY). Neither is a matter of access rights, and once
// the device is free the port opens.
TEST(SerialPortDevices, ADeviceAnotherProgramHoldsIsInUse) {
    sim::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Ports", "COM4", pty.slave_path());
    store.sync();
    SerialPort port(store);
    ASSERT_TRUE(port.set_comm_port(4));
    const QString reason = "The device is in use by another program";
    const QString failure = "COM4 (" + pty.slave_path() + "): " + reason;
    {
        QSerialPort other_copy;
        other_copy.setPortName(pty.slave_path());
        ASSERT_TRUE(other_copy.open(QIODevice::ReadWrite))
            << other_copy.errorString().toStdString();
        EXPECT_FALSE(port.open());
        EXPECT_EQ(port.open_failure(), failure);
        EXPECT_EQ(port.error_text(), reason);
    }
    ASSERT_TRUE(port.open()) << port.open_failure().toStdString();
    port.close();
    {
        const testsupport::HeldExclusively held(pty.slave_path());
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(port.open());
        EXPECT_EQ(port.open_failure(), failure);
    }
    ASSERT_TRUE(port.open()) << port.open_failure().toStdString();
}

// Bytes cross the real serial port both ways, before and after a change of
// baud rate and parity made while the port is open. (A pseudo-terminal
// keeps no parity bit, so the parity is checked as the port's setting.)
TEST(SerialPortPty, RoundTripAcrossABaudAndParityChange) {
    sim::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Ports", "COM3", pty.slave_path());
    SerialPort port(store);
    int events = 0;
    QByteArray received;
    port.on_receive([&] {
        ++events;
        received += port.take_input();
    });

    ASSERT_TRUE(port.set_comm_port(3));
    ASSERT_TRUE(port.set_settings("2400,e,8,1"));
    ASSERT_TRUE(port.open()) << port.error_text().toStdString();
    EXPECT_FALSE(port.set_comm_port(4)) << "the port number is fixed while open";
    EXPECT_EQ(pty.line_rate(), 2400);
    EXPECT_EQ(port.settings(), "2400,e,8,1");

    const QByteArray out("\x46\xB9\x6A\x00\x07\x50\x00\x16", 8);
    ASSERT_TRUE(port.write(out));
    port.flush_output();
    EXPECT_EQ(read_peer(pty, out.size()), out);

    pty.write(QByteArray("\x46\xB9\x68\x00", 4));
    EXPECT_TRUE(
        platform::wait_until([&] { return received.size() >= 4; }, testsupport::kPeerWaitMs));
    EXPECT_GE(events, 1);

    ASSERT_TRUE(port.set_settings("115200,o,8,1"));
    EXPECT_EQ(port.settings(), "115200,o,8,1");
    EXPECT_EQ(pty.line_rate(), 115200);
    EXPECT_EQ(port.baud_rate(), 115200);
    ASSERT_TRUE(port.write(QByteArray(300, '\x55')));
    port.flush_output();
    EXPECT_EQ(read_peer(pty, 300), QByteArray(300, '\x55'));

    received.clear();
    pty.write(QByteArray(1000, '\xAA'));
    EXPECT_TRUE(
        platform::wait_until([&] { return received.size() >= 1000; }, testsupport::kPeerWaitMs));
    EXPECT_EQ(received, QByteArray(1000, '\xAA'));

    EXPECT_FALSE(port.set_settings("9600,q,8,1"));
    EXPECT_EQ(port.settings(), "115200,o,8,1") << "a refused text keeps the old settings";

    port.close();
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(port.write("x"));
    EXPECT_TRUE(port.set_comm_port(4));
}

TEST(SerialPortPty, DiscardDropsWhatWasReceived) {
    sim::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Ports", "COM1", pty.slave_path());
    SerialPort port(store);
    ASSERT_TRUE(port.open());
    pty.write("stale");
    ASSERT_TRUE(platform::wait_until([&] { return port.in_buffer_count() >= 5; },
                                     testsupport::kPeerWaitMs));
    port.discard_input();
    EXPECT_EQ(port.in_buffer_count(), 0);
    EXPECT_TRUE(port.take_input().isEmpty());
}

// A pty reached by another name (what socat's pty,link=... makes) is still
// a pty: a parity the kernel refuses there stays a setting, at the open and
// when set while open, and bytes cross as before.
TEST(SerialPortPty, APtyReachedThroughALinkTakesAParity) {
    sim::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    testsupport::DeviceLink node(pty.slave_path(), "ttyV0");
    ASSERT_TRUE(node.ok());
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    node.install(store, 5);
    SerialPort port(store);
    ASSERT_TRUE(port.set_comm_port(5));
    ASSERT_TRUE(port.set_settings("2400,e,8,1"));
    ASSERT_TRUE(port.open()) << port.open_failure().toStdString();
    EXPECT_EQ(port.device(), node.path());
    EXPECT_EQ(pty.line_rate(), 2400);
    ASSERT_TRUE(port.set_settings("57600,o,8,1")) << port.error_text().toStdString();
    EXPECT_EQ(pty.line_rate(), 57600);
    ASSERT_TRUE(port.write("\x55\xAA"));
    port.flush_output();
    EXPECT_EQ(read_peer(pty, 2), QByteArray("\x55\xAA"));
}

// A pseudo-terminal whose slave side a SerialPort opens as COM1.
class SerialPortDrain : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok());
        store_.put("Ports", "COM1", pty_.slave_path());
    }

    sim::PtyPair pty_;
    QTemporaryDir dir_;
    SettingsStore store_{dir_.path()};
    SerialPort port_{store_};
};

// Closing right after a write would cut the bytes still on their way: the
// close waits until they have left, at least their time on the line (at
// 2400 baud with 8 data bits, no parity and 2 stop bits, 11 bits a byte),
// while the window runs on.
TEST_F(SerialPortDrain, ACloseLetsTheWrittenBytesLeaveFirst) {
    ASSERT_TRUE(port_.set_settings("2400,n,8,2"));
    ASSERT_TRUE(port_.open());
    const QByteArray frames("\x5A\xA5\x00\x08\xB1\x01\xB8\x16\x5A\xA5\x00\x08\xB1\x01\xB8\x16", 16);
    bool window_ran = false;
    QTimer::singleShot(0, [&] { window_ran = true; });
    const testsupport::OwnTime own;
    const qint64 took = elapsed_ms([&] {
        ASSERT_TRUE(port_.write(frames));
        port_.close();
    });
    EXPECT_FALSE(port_.is_open());
    EXPECT_GE(took, 16 * 11 * 1000 / 2400) << "16 bytes at 2400 baud";
    EXPECT_LT(own.ms(), 1000);
    EXPECT_TRUE(window_ran) << "the wait runs the event loop";
    EXPECT_EQ(pty_.read_all(), frames);
}

// A close with nothing to wait for does not wait at all: no event runs in
// it, however busy the machine.
TEST_F(SerialPortDrain, NothingOnItsWayMeansNoWait) {
    ASSERT_TRUE(port_.set_settings("2400,n,8,1"));
    ASSERT_TRUE(port_.open());
    EXPECT_FALSE(runs_event_loop([&] { port_.close(); })) << "nothing written";

    // Written long ago: the line has carried it already (4 bytes at 2400
    // baud are 17 ms on the line).
    ASSERT_TRUE(port_.open());
    ASSERT_TRUE(port_.write(QByteArray(4, '\x55')));
    ASSERT_TRUE(platform::wait_until([&] { return port_.out_buffer_count() == 0; },
                                     testsupport::kPeerWaitMs));
    platform::wait_ms(50);  // more than their time on the line
    EXPECT_FALSE(runs_event_loop([&] { port_.close(); })) << "already out";

    // Emptied on purpose (Stop): what was dropped (833 ms on the line) is not
    // waited for.
    ASSERT_TRUE(port_.open());
    ASSERT_TRUE(port_.write(QByteArray(200, '\x55')));
    port_.discard_output();
    EXPECT_FALSE(runs_event_loop([&] { port_.close(); })) << "discarded";
}

// Output the device never takes (the peer reads nothing and its buffer is
// full) does not hold the caller past the drain's limit.
TEST_F(SerialPortDrain, TheWaitHasADeadline) {
    ASSERT_TRUE(port_.set_settings("115200,n,8,1"));
    ASSERT_TRUE(port_.open());
    ASSERT_TRUE(port_.write(QByteArray(1 << 20, '\x55')));
    const testsupport::OwnTime own;
    const qint64 took = elapsed_ms([&] { port_.drain_output(100); });
    EXPECT_GE(took, 95);
    EXPECT_LT(own.ms(), 1000);
    EXPECT_GT(port_.out_buffer_count(), 0) << "the peer took nothing";
}

// A device that takes nothing more, or a line far slower than what was
// queued, holds a close for 3000 ms at most: 30000 bytes at 600 baud would
// need 500 s on the line. No wait the close asks for reaches past its 3000
// ms, which pins the limit however busy the machine; the time it took has
// only a far upper bound.
TEST_F(SerialPortDrain, ACloseWaitsAtMost3000Ms) {
    ASSERT_TRUE(port_.set_settings("600,n,8,1"));
    ASSERT_TRUE(port_.open());
    ASSERT_TRUE(port_.write(QByteArray(30000, '\x55')));
    std::vector<int> asked;
    platform::set_timeout_hook([&asked](int ms) {
        asked.push_back(ms);
        return ms;
    });
    const qint64 took = elapsed_ms([&] { port_.close(); });
    platform::set_timeout_hook(nullptr);
    EXPECT_FALSE(port_.is_open());
    EXPECT_GE(took, 3000);
    ASSERT_FALSE(asked.empty());
    EXPECT_LE(*std::max_element(asked.begin(), asked.end()), 3000)
        << ::testing::PrintToString(asked);
    EXPECT_LT(took, 10 * 3000);
}

// While a close waits, no click reaches the window, so nothing can start
// inside it, and nothing new is written; a widget let through (Stop) still
// takes its click, and its discard ends the close at once. Afterwards the
// window takes input again.
TEST_F(SerialPortDrain, ACloseTakesNoInputButStop) {
    QWidget window;
    auto* other = new QPushButton("Download", &window);
    auto* stop = new QPushButton("Stop", &window);
    stop->move(0, 40);
    platform::let_input_through(stop);
    window.show();
    int others = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++others; });
    QObject::connect(stop, &QPushButton::clicked, [&] {
        port_.discard_output();
        port_.close();
    });

    ASSERT_TRUE(port_.set_settings("2400,n,8,1"));
    ASSERT_TRUE(port_.open());
    ASSERT_TRUE(port_.write(QByteArray(2000, '\x55')));  // over 8 s on the line
    bool closing = false;
    bool wrote = true;
    QObject context;
    testsupport::when(
        &context, [&] { return port_.closing(); },
        [&] {
            closing = port_.closing();
            testsupport::click_as_user(other);
            wrote = port_.write("x");
            testsupport::click_as_user(stop);
        });
    const qint64 took = testsupport::own_ms([&] { port_.close(); });

    EXPECT_TRUE(closing);
    EXPECT_EQ(others, 0) << "a click inside the close";
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(port_.is_open());
    EXPECT_FALSE(port_.closing());
    EXPECT_LT(took, 2000) << "Stop ends the wait; the limit would be 3000 ms";
    testsupport::click_as_user(other);
    EXPECT_EQ(others, 1);
}
