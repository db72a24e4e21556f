#include "support/press_endings.h"

#include <QAbstractButton>

#include "link/receive_event.h"
#include "platform/control.h"
#include "platform/system.h"
#include "shell/form.h"
#include "sim/pty_pair.h"
#include "support/event_pump.h"
#include "support/user_input.h"

namespace testsupport {

namespace {

// Below the close's own limit (3 s), which a press that waited the close out
// takes; far above the few milliseconds a press needs to return once it is
// ended (a held box's 300 ms among them), a sanitized build's too. Counted
// in the window thread's own time (OwnTime): a busy machine does not
// lengthen it.
constexpr int kPromptlyMs = 2500;

void choose(vrq::Form& form, const char* combo, const QString& item) {
    platform::Control& box = form.c(combo);
    for (int i = 0; i < box.list_count(); ++i) {
        if (box.list_item(i) == item) box.set_list_index(i);
    }
}

}  // namespace

QueuedTerminal::QueuedTerminal(vrq::Form& form, platform::SettingsStore& settings, int comm)
    : form_(form) {
    device_.install(settings, comm);
    form.c("com_Debug_COM").set_list_index(comm - 1);
    choose(form, "com_Debug_Baud", "2400");
    form.c("comOpenCOM", 0).fire(platform::Event::Click);
    form.c("optHexSend", 0).set_value(-1);  // text
    form.c("texSend").set_text(QString(2000, 'U'));
    form.c("comDebugSend").fire(platform::Event::Click);
}

::testing::AssertionResult QueuedTerminal::ready() const {
    if (!device_.ok()) return ::testing::AssertionFailure() << "no pty";
    if (form_.c("comOpenCOM", 0).caption() != "Close COM")
        return ::testing::AssertionFailure() << "the COM Tool holds no port";
    if (form_.c("labSendCount").caption() != "Send counter:2000")
        return ::testing::AssertionFailure() << form_.c("labSendCount").caption().toStdString();
    return ::testing::AssertionSuccess();
}

PressEnd::PressEnd(vrq::Form& form, Ending ending, QString stop_button)
    : form_(form), ending_(ending), stop_button_(std::move(stop_button)) {}

void PressEnd::operator()() {
    came_ = true;
    log_at_end_ = form_.c("textMsg").text();
    beeps_at_end_ = platform::beep_count();
    since_end_.restart();
    if (ending_ == Ending::Stop) {
        click_as_user(form_.c(stop_button_).widget());
        return;
    }
    form_.on_unloaded = [this] { unloaded_ = true; };
    form_.window.close();
}

::testing::AssertionResult PressEnd::ended_as_asked() {
    if (!came_) return ::testing::AssertionFailure() << "the press was never ended";
    const qint64 took = since_end_.ms();
    if (took > kPromptlyMs)
        return ::testing::AssertionFailure() << "the press returned " << took << " ms after";
    const QString log = form_.c("textMsg").text();
    const int beeps = platform::beep_count() - beeps_at_end_;
    if (ending_ == Ending::Stop) {
        if (!log.endsWith("\r\nOperation stopped. ") && log != "Operation stopped. ")
            return ::testing::AssertionFailure() << "log: " << log.toStdString();
        if (beeps != 1) return ::testing::AssertionFailure() << beeps << " beeps";
        return ::testing::AssertionSuccess();
    }
    if (log != log_at_end_) return ::testing::AssertionFailure() << "log: " << log.toStdString();
    if (beeps != 0) return ::testing::AssertionFailure() << beeps << " beeps";
    if (!form_.shell.window_closing || form_.window.isVisible())
        return ::testing::AssertionFailure() << "the window did not close";
    if (!pump_until([this] { return unloaded_; }, kPeerWaitMs))
        return ::testing::AssertionFailure() << "the window never unloaded";
    return ::testing::AssertionSuccess();
}

StopWithAnswer::StopWithAnswer(vrq::Form& form, const QString& stop_button,
                               std::function<bool()> answered, std::function<void()> at_click,
                               ClickWaits where)
    : form_(form) {
    if (where == ClickWaits::InTheWindowSystem)
        window_system_ = std::make_unique<WindowSystemStandIn>();
    QWidget* button = form.c(stop_button).widget();
    form.port.on_receive(
        [this, button, answered = std::move(answered), at_click = std::move(at_click)] {
            vrq::MSComm1_OnComm(form_);
            if (clicked_ || !answered()) return;
            clicked_ = true;
            if (at_click) at_click();
            if (window_system_) {
                window_system_->click(button);
            } else {
                post_click(button);
            }
        });
}

StopWithAnswer::~StopWithAnswer() {
    form_.port.on_receive([&f = form_] { vrq::MSComm1_OnComm(f); });
}

void let_frames_arrive() {
    pump_until([] { return false; }, 200);
    // Whatever reached a pty by now is its peer's, however late the peer's
    // own notice would come on a loaded machine.
    sim::PtyPair::hand_over_written();
}

}  // namespace testsupport
