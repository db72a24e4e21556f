// A device that goes away while the COM Tool holds its port and sends
// nothing: only the read path can notice it.
#include <ostream>

#include "link/port_control.h"
#include "support/device_link.h"
#include "support/qt_printers.h"
#include "terminal/com_tool_port.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

enum class Loss {
    OtherEndCloses,  // the pty's master side closes under the program
    TtyHangsUp,      // TIOCVHANGUP, as a USB serial driver does on unplug
};

// The port box that names another port after Open COM.
enum class Moved { Neither, ComToolBox, Step3Box };

struct LossCase {
    const char* label;
    Loss loss;
    Moved moved;
};

// Test names and failure lines show a case by its label.
void PrintTo(const LossCase& loss_case, std::ostream* out) {
    *out << loss_case.label;
}

class IdlePortLost : public TerminalTest, public ::testing::WithParamInterface<LossCase> {
  protected:
    QStringList log_lines() { return c("textMsg").text().split("\r\n"); }
};

// Step 3 and the COM Tool on one port, Open COM, nothing sent; the device
// goes and udev removes its node. The log says so once, and the port is
// shown closed everywhere: the COM Tool's captions and lamps, and the
// Step-3 lamp, also when either port box names another port by then (the
// COM Tool's counts only at the next open, and the program holds no port
// after the loss).
TEST_P(IdlePortLost, OneLineAndThePortShownClosed) {
    const LossCase& k = GetParam();
    testsupport::DeviceLink node(device().device_path());
    ASSERT_TRUE(node.ok());
    node.install(h_.settings, kTerminalComm);
    c("combCommPort").set_list_index(kTerminalComm - 1);
    open_terminal();
    ASSERT_TRUE(port_shown_open(f()));
    if (k.moved == Moved::ComToolBox) c("com_Debug_COM").set_list_index(0);
    if (k.moved == Moved::Step3Box) c("combCommPort").set_list_index(0);
    ASSERT_TRUE(port_shown_open(f())) << "the Step-3 lamp is green until the loss";
    device().send("idle");
    ASSERT_TRUE(box_shows("69 64 6C 65 ")) << box().toStdString();  // "idle", in hex

    if (k.loss == Loss::TtyHangsUp) {
        if (!device().hang_up_tty()) GTEST_SKIP() << "TIOCVHANGUP needs CAP_SYS_ADMIN";
    } else {
        device().unplug();
    }
    ASSERT_TRUE(node.remove());
    ASSERT_TRUE(testsupport::pump_until([&] { return c("comOpenCOM", 0).caption() == "Open COM"; },
                                        testsupport::kPeerWaitMs))
        << c("textMsg").text().toStdString();
    // No second report comes once the port is closed (checked below): the
    // port reports a loss by closing itself, a closed port reports nothing,
    // and nothing here opens it again (no send, no job, no click).

    const QString lost = "The serial port " + node.path() + " was lost.";
    EXPECT_EQ(log_lines().count(lost), 1) << c("textMsg").text().toStdString();
    EXPECT_FALSE(f().port.is_open());
    for (int page = 0; page <= 2; ++page) {
        EXPECT_EQ(c("comOpenCOM", page).caption(), "Open COM") << page;
        EXPECT_TRUE(lamp_in_front(f(), "imgNotOpen", page)) << page;
    }
    EXPECT_FALSE(port_shown_open(f())) << "the Step-3 lamp";
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    EXPECT_TRUE(device().received().isEmpty()) << "the COM Tool sent nothing";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    TerminalPortLost, IdlePortLost,
    ::testing::Values(
        LossCase{"OtherEndCloses", Loss::OtherEndCloses, Moved::Neither},
        LossCase{"TtyHangsUp", Loss::TtyHangsUp, Moved::Neither},
        LossCase{"OtherEndClosesAfterThePortBoxMoved", Loss::OtherEndCloses, Moved::ComToolBox},
        LossCase{"TtyHangsUpAfterThePortBoxMoved", Loss::TtyHangsUp, Moved::ComToolBox},
        LossCase{"OtherEndClosesAfterStep3sPortBoxMoved", Loss::OtherEndCloses, Moved::Step3Box},
        LossCase{"TtyHangsUpAfterStep3sPortBoxMoved", Loss::TtyHangsUp, Moved::Step3Box}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vrq
