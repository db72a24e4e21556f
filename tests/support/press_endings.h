#pragma once
// What the press tests need to end a press inside one of its waits before
// its first frame: a port close that waits, and the two ways the user ends
// a press (its page's Stop, or closing the window).

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "sim/serial_device_sim.h"
#include "support/event_pump.h"
#include "support/user_input.h"

namespace platform {
class SettingsStore;
}
namespace vrq {
class Form;
}

namespace testsupport {

// The COM Tool holding a port of its own (a plain device on COM `comm`),
// with 2000 bytes sent at 2400 baud, over 8 s on the line: the press that
// takes the port from it waits in the close for the close's limit.
class QueuedTerminal {
  public:
    QueuedTerminal(vrq::Form& form, platform::SettingsStore& settings, int comm);
    // The terminal holds the port and the bytes are on their way.
    ::testing::AssertionResult ready() const;
    const sim::SerialDeviceSim& device() const { return device_; }

  private:
    vrq::Form& form_;
    sim::SerialDeviceSim device_;
};

enum class Ending { Stop, Close };

inline const char* ending_name(Ending ending) {
    return ending == Ending::Stop ? "Stop" : "Close";
}

inline void PrintTo(Ending ending, std::ostream* out) {
    *out << ending_name(ending);
}

// The name of a case of a table of presses and waits (rows with a label),
// each ended both ways: "ProgramInTheTerminalsClose_Stop".
template <class Row>
std::string press_case_name(const ::testing::TestParamInfo<std::tuple<Row, Ending>>& info) {
    return std::string(std::get<0>(info.param).label) + "_" + ending_name(std::get<1>(info.param));
}

// Ends a press as the user does, at the moment the test chooses (inside one
// of the press's waits): a click on `stop_button` (through a port close's
// gate, as a real click goes), or the window closed. Then tells whether the
// press ended as it should: after a Stop, "Operation stopped. " as the log's
// last line and its one beep; after a close, nothing more in the log, no
// beep, the press back at once and the window unloaded.
class PressEnd {
  public:
    PressEnd(vrq::Form& form, Ending ending, QString stop_button);
    void operator()();
    bool came() const { return came_; }
    // Right after the press has returned.
    ::testing::AssertionResult ended_as_asked();

  private:
    vrq::Form& form_;
    Ending ending_;
    QString stop_button_;
    bool came_ = false;
    bool unloaded_ = false;
    QString log_at_end_;
    int beeps_at_end_ = 0;
    OwnTime since_end_;
};

// Where a click made while the program did not run waits when the program
// runs again.
enum class ClickWaits {
    // Handed on to the toolkit's queue already.
    InTheToolkit,
    // Still with the window system (WindowSystemStandIn), until the program
    // asks for it.
    InTheWindowSystem,
};

// A Stop the user clicked while the program did not run (a stall on a busy
// machine), which comes in with the peer's answer to a frame: `stop_button`
// is clicked as the program takes the first arrival after which `answered`
// holds. The click waits where `where` says: in the toolkit's queue behind
// that arrival, as a window system hands on a click it held while the
// port's data was read (the round of events that reads the answer ends the
// wait for it, and the click comes with the next round), or still in the
// window system. `at_click` runs then (to note what the peer has heard).
class StopWithAnswer {
  public:
    StopWithAnswer(vrq::Form& form, const QString& stop_button, std::function<bool()> answered,
                   std::function<void()> at_click = {},
                   ClickWaits where = ClickWaits::InTheToolkit);
    // The port's receive event goes back to the window's own.
    ~StopWithAnswer();
    StopWithAnswer(const StopWithAnswer&) = delete;
    StopWithAnswer& operator=(const StopWithAnswer&) = delete;

    bool clicked() const { return clicked_; }

  private:
    vrq::Form& form_;
    bool clicked_ = false;
    std::unique_ptr<WindowSystemStandIn> window_system_;
};

// Gives the program a while to send whatever it still would after a press
// returned (a short wait that asserts that nothing comes), then hands what
// reached each pty to its peer: what a test reads of a peer then is all the
// program wrote, however late the peer's own notice would come.
void let_frames_arrive();

}  // namespace testsupport
