// A close of the COM Tool's port that waits for its queue: nothing modal
// opens inside it, the pointer shows the wait, and the green lamps end it.
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <optional>
#include <ostream>

#include "link/port_control.h"
#include "link/receiver.h"
#include "shell/model_selection.h"
#include "support/qt_printers.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

QMessageBox* open_message_box() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// The window with real message boxes: each is modal and runs its own event
// loop, and only real input answers it.
class TerminalCloseRealBoxes : public TerminalTest {
  protected:
    void SetUp() override {
        h_.real_boxes = true;
        TerminalTest::SetUp();
    }
};

// The receive box is full and Close COM waits for 2000 queued bytes when
// the device sends a byte: the full box's message is due inside the close.
// It opens once the close is over, and a real click (through the
// application's event filters, as the window system's would come) answers
// it, so the window goes on.
TEST_F(TerminalCloseRealBoxes, AFullBoxsMessageDueInACloseOpensAfterItAndTakesAClick) {
    testsupport::show_painted(f());
    c("texReceive").set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000));
    open_with_a_long_queue();
    bool sent_while_closing = false;
    in_the_close([&] {
        sent_while_closing = f().port.closing();
        device().send("x");
    });

    bool seen = false;
    QString text;
    bool opened_in_the_close = true;
    QString caption_then;
    testsupport::when(
        &f().window, [] { return open_message_box() != nullptr; },
        [&] {
            QMessageBox* box = open_message_box();
            if (!box) return;
            seen = true;
            text = box->text();
            opened_in_the_close = f().port.closing();
            caption_then = c("comOpenCOM", 0).caption();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    // A click that does not reach the box leaves it open: it is closed
    // without input after a while, so the test fails instead of hanging.
    bool rescued = false;
    QTimer::singleShot(testsupport::kPeerWaitMs, &f().window, [&] {
        if (QMessageBox* open = open_message_box()) {
            rescued = true;
            open->reject();
        }
    });

    press("comOpenCOM", 0);
    ASSERT_TRUE(testsupport::pump_until([&] { return seen && !open_message_box(); },
                                        2 * testsupport::kPeerWaitMs))
        << "no box, or it stayed open";

    EXPECT_TRUE(sent_while_closing);
    EXPECT_EQ(text, kFullMessage);
    EXPECT_FALSE(opened_in_the_close) << "the box opened inside the close's wait";
    EXPECT_EQ(caption_then, "Open COM");
    EXPECT_FALSE(rescued) << "the click on the box was dropped";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(c("texReceive").text_length(), 230000);
    EXPECT_EQ(c("labReceiveCount").caption(), "Receive counter:1");
}

using TerminalClose = TerminalTest;

// The pointer is the wait cursor while a close waits, and is given back
// when the close is over.
TEST_F(TerminalClose, TheWaitCursorShowsWhileACloseWaits) {
    open_with_a_long_queue();
    bool closing = false;
    Qt::CursorShape shown = Qt::ArrowCursor;
    in_the_close([&] {
        closing = f().port.closing();
        if (const QCursor* cursor = QGuiApplication::overrideCursor()) shown = cursor->shape();
    });
    press("comOpenCOM", 0);
    EXPECT_TRUE(closing);
    EXPECT_EQ(shown, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
}

// Each of the COM Tool's own green lamps (on its page and on the two
// monitor pages) ends a close that waits for the queue at once, as the
// Step 3 lamp does: the port is closed when the click returns, and the
// close does not wait out its 3000 ms.
class TerminalCloseLamp : public TerminalTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalCloseLamp, EndsACloseThatWaitsForTheQueue) {
    const int lamp = GetParam();
    testsupport::show_painted(f());
    open_with_a_long_queue();
    bool closing = false;
    bool open_after_click = true;
    in_the_close([&] {
        closing = f().port.closing();
        QTest::mouseClick(c("imgOpen", lamp).widget(), Qt::LeftButton);
        open_after_click = f().port.is_open();
    });
    const qint64 took = testsupport::own_ms([&] { press("comOpenCOM", 0); });
    EXPECT_TRUE(closing);
    EXPECT_FALSE(open_after_click);
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(f().port.is_open());
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(c("comOpenCOM", k).caption(), "Open COM") << k;
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lamps, TerminalCloseLamp, ::testing::Values(0, 1, 2));

const QString kBelowRCFloor = "RC 振荡器频率必须大于等于 4.5MHz";

// A series-15 model shows the RC target box in Step 4, beside the COM
// Tool's page; "3" typed there is below its 4.5 MHz floor, so leaving the
// box brings a message. Each box stays open in a loop of its own for a
// while, as a real one does, and a watch inside that loop notes whether a
// close still waited when it opened.
class TerminalCloseRCBox : public TerminalTest {
  protected:
    void SetUp() override {
        TerminalTest::SetUp();
        ASSERT_TRUE(apply_model(f(), "VRQ48N474"));  // series 15
        testsupport::show_painted(f());
        platform::Control& strip = c("TabStrip2");
        strip.tab_bar()->setCurrentIndex(strip.tab_index("Debug_COM"));
        activate(&f().window);
        ASSERT_TRUE(rc_box().visible());
        ASSERT_TRUE(c("imgOpen", 0).visible());
        h_.dialogs.hold_messages_open(300);
        testsupport::when(
            &f().window, [this] { return !h_.dialogs.messages().isEmpty(); },
            [this] {
                if (!h_.dialogs.messages().isEmpty()) box_in_a_close_ = f().port.closing();
            });
    }

    platform::Control& rc_box() { return c("com_RC_frequency", 5); }

    // The focus in the RC box, and "3" typed there.
    void type_3() {
        rc_box().set_focus();
        ASSERT_TRUE(testsupport::pump_until([this] { return rc_box().widget()->hasFocus(); },
                                            testsupport::kPeerWaitMs));
        rc_box().set_text("3");
    }

    // "3" typed, then a close of 2000 queued bytes at 2400 baud begun with
    // the COM Tool's green lamp (which takes no focus); `during` runs
    // inside its wait. Returns once what `during` made the close hold back
    // has run: a marker held back behind it has.
    void close_after_typing_3(const std::function<void()>& during) {
        open_with_a_long_queue();
        type_3();
        in_the_close([this, during] {
            closing_then_ = f().port.closing();
            during();
            f().port.when_not_closing([this] { held_back_ran_ = true; });
        });
        QTest::mouseClick(c("imgOpen", 0).widget(), Qt::LeftButton);
        ASSERT_FALSE(f().port.is_open());
        EXPECT_TRUE(closing_then_) << "the close was over before the focus went";
        ASSERT_TRUE(
            testsupport::pump_until([this] { return held_back_ran_; }, testsupport::kPeerWaitMs))
            << "what the close held back never ran";
    }

    // The one message has been answered and its box set the frequency
    // right: a second one, opened while the first was open, is shown by
    // then, and a check after it finds nothing to tell.
    bool message_answered() {
        return testsupport::pump_until([this] { return rc_box().text() == "4.5000"; },
                                       testsupport::kPeerWaitMs);
    }

    static void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(testsupport::pump_until(
            [window] { return QApplication::activeWindow() == window; }, testsupport::kPeerWaitMs));
    }

    // Spontaneous, straight to the widget: Qt moves the focus before any
    // event filter sees the click. (The window system's own click reaches
    // the window first, where a close's gate drops it whole; this is the
    // focus moved inside a close some other way.)
    void click_into(const char* name) { QTest::mouseClick(c(name).widget(), Qt::LeftButton); }

    bool closing_then_ = false;
    bool held_back_ran_ = false;
    std::optional<bool> box_in_a_close_;
};

// The focus moved into another box inside the close's wait (the click
// itself is dropped): the RC box's message opens once the close is over,
// not inside it, and only once.
TEST_F(TerminalCloseRCBox, AClickAwayInACloseOpensItsMessageAfterTheClose) {
    close_after_typing_3([this] { click_into("txtAP_FileStart"); });
    ASSERT_TRUE(testsupport::pump_until([this] { return box_in_a_close_.has_value(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_FALSE(*box_in_a_close_) << "the box opened inside the close's wait";
    ASSERT_TRUE(message_answered());
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kBelowRCFloor});
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Open COM");
}

// A click away inside a close, then the main window closed in the same
// close: the check it held back is not run during the quit.
TEST_F(TerminalCloseRCBox, ACheckHeldBackByACloseIsDroppedByTheQuit) {
    close_after_typing_3([this] {
        click_into("txtAP_FileStart");
        f().window.close();
    });
    EXPECT_TRUE(f().shell.window_closing);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(rc_box().text(), "3");
}

// The focus goes with the window, inside a close or with the port idle:
// another window becomes active, the main window is closed (hidden as the
// quit begins), or the box's own list drops down to pick from. The RC box
// keeps the focus, so no message opens; back in the window, a Tab to the
// next control still brings it.
enum class WindowEvent { AnotherWindowActive, MainWindowCloses, OwnListOpens };

struct FocusWithTheWindow {
    const char* name;
    WindowEvent event;
    bool in_a_close;
};

void PrintTo(const FocusWithTheWindow& row, std::ostream* os) {
    *os << row.name;
}

class TerminalCloseRCBoxWindow : public TerminalCloseRCBox,
                                 public ::testing::WithParamInterface<FocusWithTheWindow> {};

TEST_P(TerminalCloseRCBoxWindow, OpensNoMessage) {
    const FocusWithTheWindow& row = GetParam();
    QWidget other;
    other.resize(200, 100);
    auto* list = qobject_cast<QComboBox*>(rc_box().widget());
    ASSERT_NE(list, nullptr);
    const auto leave = [&] {
        if (row.event == WindowEvent::AnotherWindowActive) {
            other.show();
            activate(&other);
        } else if (row.event == WindowEvent::OwnListOpens) {
            list->showPopup();
        } else {
            f().window.close();
        }
    };
    // A check the focus's going started has run once `leave` is over with
    // the port idle, or once the close has run what it held back.
    if (row.in_a_close) {
        close_after_typing_3(leave);
    } else {
        type_3();
        leave();
    }
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(rc_box().text(), "3");
    if (row.event == WindowEvent::MainWindowCloses) {
        EXPECT_TRUE(f().shell.window_closing);
        return;
    }
    if (row.event == WindowEvent::OwnListOpens) {
        list->hidePopup();
    } else {
        other.hide();
    }
    activate(&f().window);
    EXPECT_TRUE(rc_box().widget()->hasFocus()) << "the focus came back to the box";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    QTest::keyClick(rc_box().widget(), Qt::Key_Tab);
    ASSERT_FALSE(rc_box().widget()->hasFocus()) << "Tab moved on";
    ASSERT_TRUE(message_answered());
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kBelowRCFloor});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalCloseRCBoxWindow,
    ::testing::Values(
        FocusWithTheWindow{"AnotherWindowActiveInAClose", WindowEvent::AnotherWindowActive, true},
        FocusWithTheWindow{"AnotherWindowActiveIdle", WindowEvent::AnotherWindowActive, false},
        FocusWithTheWindow{"MainWindowClosesInAClose", WindowEvent::MainWindowCloses, true},
        FocusWithTheWindow{"MainWindowClosesIdle", WindowEvent::MainWindowCloses, false},
        FocusWithTheWindow{"OwnListOpensIdle", WindowEvent::OwnListOpens, false}),
    [](const ::testing::TestParamInfo<FocusWithTheWindow>& info) { return info.param.name; });

}  // namespace
}  // namespace vrq
