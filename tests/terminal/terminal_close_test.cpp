// A close of the COM Tool's port that waits for its queue: nothing modal
// opens inside it, the pointer shows the wait, and the green lamps end it.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "link/port_control.h"
#include "link/receiver.h"
#include "support/qt_printers.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

const QString kFullMessage = "The display text is too long, please click the Clear Receive button.";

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
    f().window.show();
    c("texReceive").set_text(QString(QString(98, 'a') + "\r\n").repeated(2300).left(230000));
    open_with_a_long_queue();
    bool sent_while_closing = false;
    after(200, [&] {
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
        },
        15000);
    // A click that does not reach the box leaves it open: it is closed
    // without input after a while, so the test fails instead of hanging.
    bool rescued = false;
    QTimer::singleShot(12000, &f().window, [&] {
        if (QMessageBox* open = open_message_box()) {
            rescued = true;
            open->reject();
        }
    });

    press("comOpenCOM", 0);
    ASSERT_TRUE(testsupport::pump_until([&] { return seen && !open_message_box(); }, 20000))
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
    after(200, [&] {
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
    f().window.show();
    open_with_a_long_queue();
    bool closing = false;
    bool open_after_click = true;
    after(200, [&] {
        closing = f().port.closing();
        QTest::mouseClick(c("imgOpen", lamp).widget(), Qt::LeftButton);
        open_after_click = f().port.is_open();
    });
    const qint64 took = testsupport::elapsed_ms([&] { press("comOpenCOM", 0); });
    EXPECT_TRUE(closing);
    EXPECT_FALSE(open_after_click);
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(f().port.is_open());
    for (int k = 0; k <= 2; ++k) EXPECT_EQ(c("comOpenCOM", k).caption(), "Open COM") << k;
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lamps, TerminalCloseLamp, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace vrq
