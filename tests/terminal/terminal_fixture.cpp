/*
 * Implements the TerminalTest fixture that the COM Tool tests share. SetUp installs the simulated
 * target as port 3, builds the form, points the COM Tool's port box at it and disables timers the
 * tests fire by hand. TearDown stops the window's running timers and closes the port. Every wait
 * helper pumps events until a condition holds or a time limit passes.
 */
#include "terminal_fixture.h"

#include <QWidget>

#include "platform/wait.h"

namespace vrq {

// Among siblings, a later child is drawn over an earlier one. So the lamp whose index in its
// parent's child list is higher is the one in front of the other lamp of the same page.
bool lamp_in_front(Form& f, const char* lamp, int index) {
    QWidget* w = f.c(lamp, index).widget();
    const QObjectList& siblings = w->parentWidget()->children();
    const char* other = QByteArray(lamp) == "imgOpen" ? "imgNotOpen" : "imgOpen";
    return siblings.indexOf(w) > siblings.indexOf(f.c(other, index).widget());
}

void TerminalTest::SetUp() {
    ASSERT_TRUE(target_.ok());
    target_.install(h_.settings, kTerminalComm);
    h_.create(true);
    f().timers.Timer12.set_enabled(false);
    // List indexes start at 0, so kTerminalComm 3 selects entry 2, the third port.
    c("com_Debug_COM").set_list_index(kTerminalComm - 1);
    // Start-up arms the deferred save; the tests drive Timer3 themselves.
    f().timers.Timer3.set_enabled(false);
}

void TerminalTest::TearDown() {
    for (platform::Timer* t :
         {&f().timers.TimerDebug, &f().timers.TimerDebugDisplay, &f().timers.TimerDebugAutoSend,
          &f().timers.TimerSpreadAutoSend, &f().timers.Timer1, &f().timers.Timer9}) {
        t->set_enabled(false);
    }
    f().port.close();
}

void TerminalTest::press(const QString& name, int index) {
    testsupport::press(f(), name, index);
}

void TerminalTest::open_terminal() {
    press("comOpenCOM", 0);
    ASSERT_EQ(c("comOpenCOM", 0).caption(), "Close COM")
        << h_.dialogs.messages().join("|").toStdString();
}

void TerminalTest::open_with_a_long_queue() {
    // Index 10 is asserted to be 2400 baud. At that rate, 2000 bytes keep the line busy for more
    // than 8 seconds.
    c("com_Debug_Baud").set_list_index(10);
    ASSERT_EQ(c("com_Debug_Baud").text(), "2400");
    open_terminal();
    c("optHexSend", 0).set_value(-1);  // text
    c("texSend").set_text(QString(2000, 'U'));
    press("comDebugSend");
    ASSERT_EQ(c("labSendCount").caption(), "Send counter:2000");
}

QByteArray TerminalTest::receive_on_device(int count) {
    testsupport::pump_until([&] { return device().received().size() >= count; },
                            testsupport::kPeerWaitMs);
    return device().received();
}

QByteArray TerminalTest::received_before_a_marker() {
    // No byte the window sends in these tests is 0.
    const QByteArray marker(1, '\0');
    const qsizetype from = device().received().size();
    // Written straight through the window's port, so the marker is queued behind every byte sent
    // before it.
    if (!f().port.write(marker)) {
        ADD_FAILURE() << "the window's port takes no marker";
        return {};
    }
    if (!testsupport::pump_until([&] { return device().received().indexOf(marker, from) >= 0; },
                                 testsupport::kPeerWaitMs)) {
        ADD_FAILURE() << "the marker never came";
    }
    return device().received().left(device().received().indexOf(marker, from));
}

void TerminalTest::run_for(int ms) {
    // The condition is never true, so the pump always runs the full `ms`.
    testsupport::pump_until([] { return false; }, ms);
}

void TerminalTest::after(int ms, std::function<void()> action) {
    QTimer::singleShot(ms, &f().window, std::move(action));
}

void TerminalTest::in_the_close(std::function<void()> action) {
    testsupport::when(
        &f().window, [this] { return f().port.closing(); }, std::move(action));
}

bool TerminalTest::box_shows(const QString& text) {
    return testsupport::pump_until([&] { return box() == text; }, testsupport::kPeerWaitMs);
}

}  // namespace vrq
