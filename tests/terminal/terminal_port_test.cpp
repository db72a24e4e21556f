// The COM Tool's port: its number and format, the lamps and captions, the
// receiver's mode, and how it yields the port to a programming job.
#include <QSerialPort>

#include "link/port_control.h"
#include "shell/press.h"
#include "shell/ui_state.h"
#include "sim/pty_pair.h"
#include "terminal/com_tool_port.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

TEST_F(TerminalTest, OpenAndCloseFollowTheCombosAndSwitchTheReceiver) {
    open_terminal();
    EXPECT_EQ(f().port.settings(), "115200,N,8,1") << "the format chosen with nothing stored";
    EXPECT_EQ(device().line_rate(), 115200);
    for (int k = 0; k <= 2; ++k) {
        EXPECT_EQ(c("comOpenCOM", k).caption(), "Close COM") << k;
        EXPECT_TRUE(lamp_in_front(f(), "imgOpen", k)) << k;
    }
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::Terminal);

    // A click on the grey lamp while open changes nothing.
    c("imgNotOpen", 0).fire(platform::Event::Click);
    EXPECT_TRUE(f().port.is_open());

    press("comOpenCOM", 0);
    for (int k = 0; k <= 2; ++k) {
        EXPECT_EQ(c("comOpenCOM", k).caption(), "Open COM") << k;
        EXPECT_TRUE(lamp_in_front(f(), "imgNotOpen", k)) << k;
    }
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
}

TEST_F(TerminalTest, TheProgrammingPortsLampsFollowWhenBothNameOnePort) {
    c("combCommPort").set_list_index(kTerminalComm - 1);
    open_terminal();
    EXPECT_TRUE(port_shown_open(f()));
    press("comOpenCOM", 0);
    EXPECT_FALSE(port_shown_open(f()));

    c("combCommPort").set_list_index(0);
    show_port_closed(f());
    open_terminal();
    EXPECT_FALSE(port_shown_open(f())) << "another port: its lamps are not touched";
}

// Open COM with both boxes on one port, then one of them (the parameter)
// moved: the boxes differ at Close COM, but the program holds no port
// after it, so the Step-3 lamp goes grey as well.
class TerminalLampAfterAMovedBox : public TerminalTest,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalLampAfterAMovedBox, CloseCOMGreysTheStep3Lamp) {
    c("combCommPort").set_list_index(kTerminalComm - 1);
    open_terminal();
    c(GetParam()).set_list_index(0);
    ASSERT_TRUE(port_shown_open(f()));
    press("comOpenCOM", 0);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
}

INSTANTIATE_TEST_SUITE_P(Boxes, TerminalLampAfterAMovedBox,
                         ::testing::Values("combCommPort", "com_Debug_COM"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST_F(TerminalTest, BaudChangeReachesAnOpenPortAndIsStored) {
    c("com_Debug_Baud").set_list_index(8);  // 9600, port closed
    EXPECT_TRUE(f().timers.Timer3.enabled());
    EXPECT_FALSE(f().port.is_open());

    open_terminal();
    EXPECT_EQ(device().line_rate(), 9600);
    c("texSendCycle").set_text("1000");
    press("comAutoSend");
    c("com_Debug_Baud").set_list_index(3);  // 57600
    EXPECT_EQ(device().line_rate(), 57600);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
    EXPECT_EQ(c("comAutoSend").caption(), "Stop Repeat") << "the repeat send goes on";

    // Data bits, parity, stop bits wait for the next open.
    c("com_Debug_ParityCheck").set_list_index(0);
    EXPECT_EQ(f().port.settings(), "57600,N,8,1");
}

TEST_F(TerminalTest, CloseButtonEndsTheAutomaticSendsTheGreenLampDoesNot) {
    open_terminal();
    c("texSpreadSend", 0).set_text("x");
    press("comAutoSend");
    press("comSpreadAutoSend");
    c("imgOpen", 0).fire(platform::Event::Click);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("comAutoSend").caption(), "Stop Repeat");
    EXPECT_EQ(c("comSpreadAutoSend").caption(), "Stop Round");
    // Its next send opens the port again.
    f().timers.TimerSpreadAutoSend.fire();
    EXPECT_EQ(receive_on_device(1), QByteArray("x"));

    press("comOpenCOM", 0);
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
    EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
    EXPECT_FALSE(f().timers.TimerSpreadAutoSend.enabled());
}

TEST_F(TerminalTest, APortThatWillNotOpenGivesItsReasonOnceAndStopsTheSends) {
    c("texSpreadSend", 0).set_text("x");
    press("comAutoSend");
    press("comSpreadAutoSend");
    h_.settings.put("Ports", "COM9", "/nonexistent/tty");
    c("com_Debug_COM").set_list_index(8);
    press("comOpenCOM", 0);
    EXPECT_EQ(h_.dialogs.messages().size(), 1);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_EQ(c("comSpreadAutoSend").caption(), "Round Send");
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);

    // Data bits the port cannot take: refused the same way.
    h_.dialogs.clear();
    c("com_Debug_COM").set_list_index(kTerminalComm - 1);
    c("com_Debug_DataBits").set_list_index(4);  // "4"
    press("comOpenCOM", 0);
    EXPECT_EQ(h_.dialogs.messages().size(), 1);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
}

// Another copy of the program holds the COM Tool's device: the message
// sends the user to that program, not to the device's access rights; once
// it lets go, the port opens.
TEST_F(TerminalTest, ADeviceAnotherCopyHoldsIsReportedInUse) {
    QSerialPort other_copy;
    other_copy.setPortName(device().device_path());
    ASSERT_TRUE(other_copy.open(QIODevice::ReadWrite)) << other_copy.errorString().toStdString();
    press("comOpenCOM", 0);
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{QStringLiteral("COM%1 (%2): The device is in use by another program")
                              .arg(kTerminalComm)
                              .arg(device().device_path())});
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    other_copy.close();
    open_terminal();
}

// A programming job on another port while the terminal repeats a text: the
// job takes the port, the repeat send ends, and nothing of the terminal's
// reaches either line while the job runs, whatever the user clicks.
TEST_F(TerminalTest, AJobTakesThePortFromARepeatSendingTerminal) {
    sim::SerialDeviceSim chip;  // never answers
    ASSERT_TRUE(chip.ok());
    chip.install(h_.settings, 6);
    c("combCommPort").set_list_index(5);

    open_terminal();
    c("texSend").set_text("55");
    c("texSendCycle").set_text("20");
    press("comAutoSend");
    receive_on_device(1);

    bool job_ran = false;
    // What the terminal had sent as the job began: those bytes may still be
    // on their way, the only ones the device may get.
    QString sent_before_the_job;
    testsupport::when(
        &f().window, [this] { return operation_blocked(f()); },
        [&] {
            job_ran = operation_blocked(f());
            sent_before_the_job = c("labSendCount").caption();
            f().timers.TimerDebugAutoSend.fire();
            c("imgNotOpen", 0).fire(platform::Event::Click);
            c("comDebugContinue", 1).fire(platform::Event::Click);
            // Once the job's own bytes have reached its line: a byte the
            // clicks sent through the port would be there before the Stop's
            // close ends.
            testsupport::when(
                &f().window, [&chip] { return !chip.received().isEmpty(); },
                [this] { press("comStop_Download"); });
        });
    press("comReadChipLock");
    ASSERT_TRUE(job_ran);
    // The job's close let every byte written to its port leave.
    sim::PtyPair::hand_over_written();
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_EQ(c("labSendCount").caption(), sent_before_the_job);
    EXPECT_FALSE(chip.received().contains('\x55')) << "the job's port saw no terminal byte";
    // Opened again, the terminal's marker comes after all the line got.
    open_terminal();
    const QByteArray before_the_marker = received_before_a_marker();
    EXPECT_EQ(QStringLiteral("Send counter:%1").arg(before_the_marker.size()), sent_before_the_job);
    EXPECT_EQ(before_the_marker.count('\x55'), before_the_marker.size());
}

// A job that closes the terminal through the lamp alone: the repeat send's
// next tick ends it instead of sending.
TEST_F(TerminalTest, ATickWhileAJobHoldsThePortEndsItsSend) {
    open_terminal();
    c("texSend").set_text("55");
    press("comAutoSend");
    {
        const Press job(f(), c("comDownload", 0), PressJob::ProgramsAChip);
        c("imgOpen", 0).fire(platform::Event::Click);
        f().timers.TimerDebugAutoSend.fire();
        EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
        EXPECT_FALSE(f().port.is_open());
    }
    // Opened again, the terminal's marker is the first byte the line gets.
    open_terminal();
    EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send");
    EXPECT_TRUE(received_before_a_marker().isEmpty());
}

// Every command that starts a job takes the port from the terminal before
// anything else, even when it then refuses for want of a code file: the
// sends end and the receiver leaves terminal mode.
TEST_F(TerminalTest, EveryJobButtonEndsTheSendsAndTakesThePort) {
    const std::pair<const char*, int> buttons[] = {
        {"comDownload", 0},        {"comDownload", 1}, {"comReadChipLock", -1},
        {"com_Demo_DownLoad", -1}, {"comTJXZ", -1},    {"comSendUserCode", -1}};
    for (const auto& [name, index] : buttons) {
        open_terminal();
        c("texSend").set_text("55");
        press("comAutoSend");
        ASSERT_TRUE(f().timers.TimerDebugAutoSend.enabled()) << name;
        // A job that goes on waits for a chip that never answers: Stop ends
        // it. One refused at once leaves no Stop behind for the next button.
        QObject this_press;
        testsupport::when(
            &this_press, [this] { return job_running(f()); },
            [this] { press("comStop_Download"); });
        press(name, index);
        EXPECT_EQ(c("comAutoSend").caption(), "Repeat Send") << name;
        EXPECT_FALSE(f().timers.TimerDebugAutoSend.enabled()) << name;
        EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM") << name;
        EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader) << name;
    }
}

}  // namespace
}  // namespace vrq
