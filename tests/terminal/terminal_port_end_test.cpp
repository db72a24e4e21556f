// How the COM Tool's port ends: a device that goes away under it, a close
// with bytes still queued, and quitting the program.
#include "link/port_control.h"
#include "support/device_link.h"
#include "support/qt_printers.h"
#include "support/user_input.h"
#include "terminal/com_tool_port.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

class TerminalPortEnd : public TerminalTest {
  protected:
    QStringList log_lines() { return c("textMsg").text().split("\r\n"); }
};

// The device goes away while the COM Tool holds it with both automatic
// sends running: the page shows the port closed as Close COM leaves it, the
// log says so once, and a send afterwards reports the port that will not
// open.
TEST_F(TerminalPortEnd, ALostDeviceClosesThePortAsCloseComDoes) {
    testsupport::DeviceLink node(device().device_path());
    ASSERT_TRUE(node.ok());
    node.install(h_.settings, kTerminalComm);
    const QString path = node.path();
    c("combCommPort").set_list_index(kTerminalComm - 1);  // the Step 3 lamp follows too
    open_terminal();
    c("texSend").set_text("55");
    c("texSendCycle").set_text("50");
    press("comAutoSend");
    c("texSpreadSend", 0).set_text("x");
    c("texSpreadSendCycle").set_text("70");
    press("comSpreadAutoSend");
    receive_on_device(2);

    device().unplug();
    ASSERT_TRUE(node.remove());
    ASSERT_TRUE(testsupport::pump_until(
        [&] {
            return c("comOpenCOM", 0).caption() == "Open COM" &&
                   c("comAutoSend").caption() == "Repeat Send" &&
                   c("comSpreadAutoSend").caption() == "Round Send";
        },
        testsupport::kPeerWaitMs));
    // Nothing more comes once the port is closed and both sends have
    // ended (checked below): the port reports a loss by closing itself, a
    // closed port reports nothing, and only a send or a click opens it again.

    const QString lost = "The serial port " + path + " was lost.";
    EXPECT_EQ(log_lines().count(lost), 1) << c("textMsg").text().toStdString();
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(c("comOpenCOM", k).caption(), "Open COM") << k;
    EXPECT_FALSE(port_shown_open(f()));
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
    EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
    EXPECT_FALSE(f().timers.TimerSpreadAutoSend.enabled());
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();

    press("comDebugSend");
    EXPECT_EQ(h_.dialogs.messages(), QStringList{"COM3 (" + path + "): No such file or directory"});
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_EQ(log_lines().count(lost), 1);
}

// Stop (here the green Step 3 lamp, which runs it) still ends a close's
// wait at once; without it the wait would last its full 3000 ms.
TEST_F(TerminalPortEnd, StopEndsACloseThatWaitsForTheQueue) {
    c("combCommPort").set_list_index(kTerminalComm - 1);
    testsupport::show_painted(f());
    open_with_a_long_queue();
    ASSERT_TRUE(port_shown_open(f()));
    bool closing = false;
    in_the_close([&] {
        closing = f().port.closing();
        testsupport::click_as_user(c("imgOpen_sys").widget());
    });
    const qint64 took = testsupport::own_ms([&] { press("comOpenCOM", 0); });
    EXPECT_TRUE(closing);
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_FALSE(port_shown_open(f()));
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
}

// A repeat send's tick inside a close (the green lamp leaves the send
// running) sends nothing into the closing port and does not end the send;
// its next tick after the close opens the port again.
TEST_F(TerminalPortEnd, ATickInsideACloseIsSkipped) {
    open_with_a_long_queue();
    c("texSend").set_text("55");
    c("texSendCycle").set_text("5000");
    press("comAutoSend");
    const QString sent = c("labSendCount").caption();
    bool closing = false;
    in_the_close([&] {
        closing = f().port.closing();
        f().timers.TimerDebugAutoSend.fire();
    });
    c("imgOpen", 0).fire(platform::Event::Click);
    EXPECT_TRUE(closing);
    EXPECT_EQ(c("labSendCount").caption(), sent);
    EXPECT_EQ(c("comAutoSend").caption(), "Stop Repeat");
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    f().timers.TimerDebugAutoSend.fire();
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
}

// Quitting with 2000 bytes queued at 2400 baud: the close request drops the
// queue and the window goes at once, not after the close's 3000 ms.
TEST_F(TerminalPortEnd, QuittingDoesNotWaitForTheQueue) {
    testsupport::show_painted(f());
    open_with_a_long_queue();
    bool closed = true;
    const qint64 took = testsupport::own_ms([&] { closed = f().window.close(); });
    EXPECT_FALSE(closed) << "the first request keeps the window loaded for its unload";
    EXPECT_LT(took, 1500);
    EXPECT_TRUE(f().window.isHidden());
    EXPECT_TRUE(f().shell.window_closing);
    EXPECT_FALSE(f().port.is_open());
    f().timers.TimerUnload.set_enabled(false);
}

// A new rate picked with 2000 bytes still queued: the port's close waits
// for them, and the window is closed meanwhile. The quit ends that wait, and
// the port is not opened again at the new rate: no box says it will not
// open, and the window unloads.
TEST_F(TerminalPortEnd, QuittingInANewRatesCloseOpensNothingAfter) {
    testsupport::show_painted(f());
    open_with_a_long_queue();
    bool unloaded = false;
    f().on_unloaded = [&] { unloaded = true; };
    bool closing = false;
    in_the_close([&] {
        closing = f().port.closing();
        f().window.close();
    });
    c("com_Debug_Baud").set_list_index(8);  // 9600
    EXPECT_TRUE(closing);
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

}  // namespace
}  // namespace vrq
