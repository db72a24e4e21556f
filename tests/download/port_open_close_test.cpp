// The programming port as the user meets it: a device named in the settings
// file while the program runs, a pty reached through a link, a port that
// will not open, and a COM Tool close that still lets its bytes leave when
// Download is pressed.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSerialPort>

#include "download/download_command.h"
#include "download_fixture.h"
#include "link/port_control.h"
#include "support/device_link.h"
#include "support/held_device.h"
#include "support/no_access.h"
#include "support/qt_printers.h"
#include "support/user_input.h"

namespace vrq {
namespace {

const QString kOpenFailed = "Open COM port failed!";
const QString kOpenHint =
    "The COM port is opened by another Program or the COM port does not exist.";

class PortOpenClose : public DownloadTest {
  protected:
    // The settings file as a text editor leaves it, `from` replaced by `to`.
    void edit_settings_file(const QString& from, const QString& to) {
        QFile file(h_.settings.file_path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        ASSERT_TRUE(text.contains(from)) << text.toStdString();
        text.replace(from, to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
};

// [Ports] names a device that is gone; the user corrects the file while the
// program runs, and the next Download programs the chip on that device.
TEST_F(PortOpenClose, APortsEntryEditedOnDiskCountsForTheNextDownload) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> image = test_image(1024, 5);
    open_code_file(image);
    const QString gone = files_.filePath("ttyGone");
    h_.settings.put("Ports", "COM6", gone);
    h_.settings.sync();

    press("comDownload", 0);
    EXPECT_TRUE(log_lines().contains("COM6 (" + gone + "): No such file or directory"))
        << log().toStdString();
    EXPECT_EQ(chip().sync_bytes(), 0);

    edit_settings_file(gone, chip().device_path());
    c("textMsg").set_text("");
    press("comDownload", 0);
    EXPECT_TRUE(flash_holds(image)) << log().toStdString();
    EXPECT_TRUE(logged("Program OK"));
}

enum class Refusal {
    Missing,         // the mapped device is not there
    NoAccess,        // the user may not open it
    OtherCopy,       // another copy of the program holds it (its lock file)
    HeldExclusively  // another program has it to itself (EBUSY)
};

// A pty reached through a link (what socat's pty,link=... makes, to reach a
// serial server on the network) serves a chip that talks with even parity
// as /dev/pts/N itself does: the download programs it.
TEST_F(PortOpenClose, AnEvenParityChipThroughALinkedPtyIsProgrammed) {
    use_chip(kSeries7);
    testsupport::DeviceLink node(chip().device_path(), "ttyNet0");
    ASSERT_TRUE(node.ok());
    node.install(h_.settings, kComm);
    const std::vector<std::uint8_t> image = test_image(1024, 8);
    open_code_file(image);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_TRUE(flash_holds(image)) << log().toStdString();
    EXPECT_EQ(f().port.device(), node.path());
    EXPECT_TRUE(f().port.settings().endsWith(",e,8,1")) << f().port.settings().toStdString();
}

struct OpenFailureCase {
    const char* label;
    Refusal refusal;
    const char* reason;
};

// Test names and failure lines show a case by its label.
void PrintTo(const OpenFailureCase& failure_case, std::ostream* out) {
    *out << failure_case.label;
}

class OpenFailures : public PortOpenClose, public ::testing::WithParamInterface<OpenFailureCase> {};

// After the two lines it always wrote, a Download whose port will not open
// names the port, the device and the system's reason.
TEST_P(OpenFailures, NameThePortTheDeviceAndTheReason) {
    const OpenFailureCase& k = GetParam();
    use_chip(kSeries7);
    open_code_file(test_image(1024, 6));
    QString device = chip().device_path();
    if (k.refusal == Refusal::Missing) {
        device = files_.filePath("ttyMissing");
        h_.settings.put("Ports", "COM6", device);
    }
    h_.settings.sync();
    {
        std::unique_ptr<testsupport::NoAccess> refused;
        QSerialPort other_copy;
        std::unique_ptr<testsupport::HeldExclusively> held;
        switch (k.refusal) {
            case Refusal::Missing:
                break;
            case Refusal::NoAccess:
                refused = std::make_unique<testsupport::NoAccess>(device, h_.settings.file_path());
                break;
            case Refusal::OtherCopy:
                other_copy.setPortName(device);
                ASSERT_TRUE(other_copy.open(QIODevice::ReadWrite))
                    << other_copy.errorString().toStdString();
                break;
            case Refusal::HeldExclusively:
                held = std::make_unique<testsupport::HeldExclusively>(device);
                ASSERT_TRUE(held->ok());
                break;
        }
        press("comDownload", 0);
    }
    const QStringList lines = log_lines();
    const int at = static_cast<int>(lines.indexOf(kOpenFailed));
    ASSERT_GE(at, 0) << log().toStdString();
    ASSERT_LT(at + 2, lines.size()) << log().toStdString();
    EXPECT_EQ(lines.at(at + 1), kOpenHint);
    EXPECT_EQ(lines.at(at + 2), "COM6 (" + device + "): " + k.reason);
    EXPECT_EQ(chip().sync_bytes(), 0);
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    PortOpenClose, OpenFailures,
    ::testing::Values(
        OpenFailureCase{"MissingDevice", Refusal::Missing, "No such file or directory"},
        OpenFailureCase{"NoPermission", Refusal::NoAccess,
                        "Permission denied. The user needs access to the device (on Debian: "
                        "the dialout group)."},
        OpenFailureCase{"HeldByAnotherCopy", Refusal::OtherCopy,
                        "The device is in use by another program"},
        OpenFailureCase{"HeldExclusivelyByAnotherProgram", Refusal::HeldExclusively,
                        "The device is in use by another program"}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
        return std::string(info.param.label);
    });

// The COM Tool on the programming port at 2400 baud with 2000 bytes queued,
// "Open COM after ISP-Programming" ticked. Close COM waits for the queue
// (up to its limit); a click on Download 200 ms into that wait, and the same
// command started by a timer, start nothing inside it. Afterwards the COM
// Tool shows the port as it is, and Download runs, handing the port back.
TEST_F(PortOpenClose, NothingStartsInsideACloseOfTheComTool) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> image = test_image(1024, 7);
    open_code_file(image);
    c("com_Debug_COM").set_list_index(kComm - 1);
    set_combo(c("com_Debug_Baud"), "2400");
    c("che_AutoOpenPort").set_value(1);
    testsupport::show_painted(f());
    press("comOpenCOM", 0);
    ASSERT_EQ(c("comOpenCOM", 0).caption(), "Close COM")
        << h_.dialogs.messages().join("|").toStdString();
    c("optHexSend", 0).set_value(-1);  // text
    c("texSend").set_text(QString(2000, 'U'));
    press("comDebugSend");
    ASSERT_EQ(c("labSendCount").caption(), "Send counter:2000");

    bool closing = false;
    QString log_inside;
    testsupport::when(
        &f().window, [this] { return f().port.closing(); },
        [&] {
            closing = f().port.closing();
            const QString before = log();
            testsupport::click_as_user(c("comDownload", 0).widget());
            comDownload_click(f(), 0);  // as the file watcher would start it
            if (log() != before) log_inside = log();
        });
    within_deadline([this] { press("comOpenCOM", 0); });

    EXPECT_TRUE(closing);
    EXPECT_EQ(log_inside, "") << "a download ran inside the close";
    EXPECT_EQ(chip().sync_bytes(), 0);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_FALSE(f().link.debug_receive_mode);
    EXPECT_FALSE(port_shown_open(f()));

    within_deadline([this] { testsupport::click_as_user(c("comDownload", 0).widget()); });
    EXPECT_TRUE(flash_holds(image)) << log().toStdString();
    EXPECT_TRUE(f().port.is_open());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
    EXPECT_TRUE(f().link.debug_receive_mode);
}

// ISP Programming takes the programming port from the COM Tool, whose close
// waits for 240 queued bytes at 2400 baud (a second): that wait takes no
// input, and looks so. The pointer is the wait cursor; a click into the RC
// target box, as the window system gives it, leaves the focus where it was
// (a box that took it would seem to take the keys typed next, which are
// dropped), and the keys typed change nothing. The chip is then trimmed
// to the target the box shows.
TEST_F(PortOpenClose, TheReleaseOfThePortTakesNoInputAndLooksSo) {
    use_chip(kSeries15);
    c("Option1", 1).set_value(-1);  // 12 MHz download clock
    platform::Control& target = c("com_RC_frequency", 5);
    target.set_text("30");
    open_code_file(test_image(1000, 7));
    c("com_Debug_COM").set_list_index(kComm - 1);
    set_combo(c("com_Debug_Baud"), "2400");
    show_active_window();
    press("comOpenCOM", 0);
    ASSERT_EQ(c("comOpenCOM", 0).caption(), "Close COM")
        << h_.dialogs.messages().join("|").toStdString();
    c("optHexSend", 0).set_value(-1);  // text
    c("texSend").set_text(QString(240, 'U'));
    press("comDebugSend");
    chip().power_off();  // the queue is not the chip's to hear

    Qt::CursorShape pointer = Qt::ArrowCursor;
    QWidget* focus_before = nullptr;
    QWidget* focus_after = nullptr;
    testsupport::when(
        &f().window, [this] { return f().port.closing(); },
        [&] {
            if (const QCursor* cursor = QGuiApplication::overrideCursor())
                pointer = cursor->shape();
            focus_before = QApplication::focusWidget();
            testsupport::click_through_window(target.widget());
            testsupport::type_through_window(target.widget(), "24");
            focus_after = QApplication::focusWidget();
            chip().power_on();
        });
    within_deadline([this] { testsupport::click_through_window(c("comDownload", 0).widget()); });

    ASSERT_NE(focus_before, nullptr);
    ASSERT_FALSE(target.widget()->isAncestorOf(focus_before) || focus_before == target.widget())
        << "the focus was in the box already";
    EXPECT_EQ(pointer, Qt::WaitCursor);
    EXPECT_EQ(focus_after, focus_before)
        << "the focus went to " << focus_after->objectName().toStdString();
    EXPECT_EQ(target.text(), "30");
    const std::vector<sim::OptionWrite>& writes = chip().option_commands().writes;
    ASSERT_EQ(writes.size(), 1u) << log().toStdString();
    EXPECT_NEAR(chip().option_commands().oscillator(writes[0].bytes[3], writes[0].bytes[4]), 30e6,
                30e6 * 0.0026);
    expect_idle();
}

}  // namespace
}  // namespace vrq
