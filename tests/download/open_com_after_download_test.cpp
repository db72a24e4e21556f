// "Open COM after ISP-Programming": a Download that ends well hands the port
// to the COM Tool, with the COM Tool's own number and format.
#include "download_fixture.h"
#include "link/port_control.h"
#include "sim/serial_device_sim.h"

namespace vrq {
namespace {

class OpenComAfterDownload : public DownloadTest {
  protected:
    // Selects the terminal's COM in a zero-based list, so COM3 is index 2, and ticks the auto-open
    // box before Download; a failed ASSERT here returns only from this helper, so the caller's
    // checks still run.
    void program_with_auto_open(int terminal_comm) {
        use_chip(kSeries7);
        open_code_file(test_image(1024, 3));
        c("com_Debug_COM").set_list_index(terminal_comm - 1);
        c("che_AutoOpenPort").set_value(1);
        press("comDownload", 0);
        ASSERT_TRUE(logged("Program OK")) << log().toStdString();
    }
};

TEST_F(OpenComAfterDownload, TheTerminalGetsItsOwnPort) {
    sim::SerialDeviceSim terminal;
    ASSERT_TRUE(terminal.ok());
    // The terminal's device is mapped to COM3, which is not the programming port, so the handover
    // must open a second device.
    terminal.install(h_.settings, 3);
    program_with_auto_open(3);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
    EXPECT_TRUE(f().link.debug_receive_mode);
    EXPECT_EQ(f().port.comm_port(), 3);
    EXPECT_EQ(f().port.settings(), "115200,N,8,1");
    EXPECT_FALSE(port_shown_open(f())) << "the programming port is shown closed";
    // The bytes arrive as hex, so "hi" shows as 68 69.
    terminal.send("hi");
    EXPECT_TRUE(testsupport::pump_until([&] { return c("texReceive").text() == "68 69 "; },
                                        testsupport::kPeerWaitMs));
}

TEST_F(OpenComAfterDownload, OnTheProgrammingPortTheTerminalTakesItsFormat) {
    // The same port number as the chip's, reopened with the terminal's 115200,N,8,1 format.
    program_with_auto_open(kComm);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
    EXPECT_TRUE(f().link.debug_receive_mode);
    EXPECT_EQ(f().port.comm_port(), kComm);
    EXPECT_EQ(f().port.settings(), "115200,N,8,1");
    EXPECT_TRUE(port_shown_open(f()));
}

// The auto-open box is left as the fixture set it, so the port ends closed and the terminal idle.
TEST_F(OpenComAfterDownload, UntickedThePortIsClosed) {
    use_chip(kSeries7);
    open_code_file(test_image(1024, 3));
    press("comDownload", 0);
    ASSERT_TRUE(logged("Program OK"));
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
    EXPECT_FALSE(f().link.debug_receive_mode);
}

}  // namespace
}  // namespace vrq
