#pragma once
// The real window, headless, with the COM Tool's port on a pseudo-terminal
// whose other end is a simulated serial device or a debug target.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <functional>

#include "platform/serial_port.h"
#include "shell/form.h"
#include "sim/debug_target_sim.h"
#include "sim/serial_device_sim.h"
#include "support/event_pump.h"
#include "support/form_fixture.h"

namespace vrq {

// The box the COM Tool opens when its receive display is full.
inline const QString kFullMessage =
    "The display text is too long, please click the Clear Receive button.";

// Whether the COM Tool's lamp `lamp` ("imgOpen" or "imgNotOpen") of page
// `index` is the one in front.
bool lamp_in_front(Form& f, const char* lamp, int index);

class TerminalTest : public ::testing::Test {
  protected:
    static constexpr int kTerminalComm = 3;

    void SetUp() override;
    void TearDown() override;

    Form& f() { return *h_.form; }
    platform::Control& c(const QString& name, int index = -1) { return f().c(name, index); }
    sim::SerialDeviceSim& device() { return target_.line(); }
    sim::DebugTargetSim& target() { return target_; }

    // Presses a button as the user does (a disabled one ignores it).
    void press(const QString& name, int index = -1);
    // "Open COM" on the COM Tool page; expects the port open.
    void open_terminal();
    // The port at 2400 baud (11 bytes a second short of 240) with 2000
    // bytes sent: over 8 s on the line, so a close would wait its full limit.
    void open_with_a_long_queue();
    // Lets the window run until the device has received `count` bytes.
    QByteArray receive_on_device(int count);
    // What the device had received before a marker byte, written through
    // the window's own open port after everything else, came in behind it:
    // all the window wrote until now is there then, however loaded the
    // machine. The marker stays in the device's record.
    QByteArray received_before_a_marker();
    // Lets the window run for `ms` milliseconds.
    void run_for(int ms);
    // Runs `action` `ms` from now, inside whatever wait is running then.
    void after(int ms, std::function<void()> action);
    // Runs `action` inside the port's close, once it has begun (however
    // late a busy machine gets there).
    void in_the_close(std::function<void()> action);
    // Lets the window run until the receive box shows `text`.
    bool box_shows(const QString& text);
    QString box() { return c("texReceive").text(); }

    sim::DebugTargetSim target_;
    testsupport::FormHarness h_;
};

}  // namespace vrq
