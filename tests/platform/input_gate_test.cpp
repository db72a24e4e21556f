// The input gate of a wait that takes no input (a close letting the queue
// leave): what still takes a click inside it, and the pointer it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "platform/dialogs.h"
#include "platform/wait.h"
#include "support/event_pump.h"

namespace {

// The pointer the program shows now; Qt::ArrowCursor when it sets none.
Qt::CursorShape pointer_shape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

QMessageBox* open_message_box() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// A message box that a handler opens inside the wait (a real QMessageBox,
// with its own event loop on top of the wait's) takes a real mouse click,
// so the wait can go on; a modal window that was already open, and the
// window under both, take none. The wait cursor shows in the wait, the
// usual pointer over the new box, and neither once the wait is over.
TEST(InputGate, AMessageBoxOpenedInsideTheWaitTakesAClick) {
    QWidget window;
    auto* download = new QPushButton("Download", &window);
    window.show();
    int downloads = 0;
    QObject::connect(download, &QPushButton::clicked, [&] { ++downloads; });
    QDialog earlier(&window);
    auto* earlier_ok = new QPushButton("OK", &earlier);
    int earlier_clicks = 0;
    QObject::connect(earlier_ok, &QPushButton::clicked, [&] { ++earlier_clicks; });
    earlier.setModal(true);
    earlier.show();

    platform::QtDialogs dialogs(&window);
    std::optional<platform::Answer> answer;
    Qt::CursorShape in_the_wait = Qt::BlankCursor;
    Qt::CursorShape over_the_box = Qt::BlankCursor;
    QTimer::singleShot(50, &window, [&] {
        in_the_wait = pointer_shape();
        QTest::mouseClick(download, Qt::LeftButton);
        QTest::mouseClick(earlier_ok, Qt::LeftButton);
        answer = dialogs.question("Go on?", platform::Answer::No);
    });
    testsupport::when(
        &window, [] { return open_message_box() != nullptr; },
        [&] {
            over_the_box = pointer_shape();
            if (QMessageBox* box = open_message_box())
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
    // A click the gate drops leaves the box open: it is closed without
    // input after a while, so the test fails instead of hanging.
    bool rescued = false;
    QTimer::singleShot(testsupport::kPeerWaitMs, &window, [&] {
        if (QMessageBox* box = open_message_box()) {
            rescued = true;
            box->reject();
        }
    });

    const bool answered = [&] {
        const platform::InputGate gate;
        return platform::wait_until([&] { return answer.has_value(); },
                                    2 * testsupport::kPeerWaitMs);
    }();

    ASSERT_TRUE(answered);
    EXPECT_FALSE(rescued) << "the click on the box was dropped";
    EXPECT_EQ(answer, platform::Answer::Yes);
    EXPECT_EQ(downloads, 0) << "a click on the window inside the wait";
    EXPECT_EQ(earlier_clicks, 0) << "a click on a modal window opened before the wait";
    EXPECT_EQ(in_the_wait, Qt::WaitCursor);
    EXPECT_EQ(over_the_box, Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor stays after the wait";
    QTest::mouseClick(earlier_ok, Qt::LeftButton);
    EXPECT_EQ(earlier_clicks, 1);
}

// Counts the paint events that reach a widget.
class Paints : public QObject {
  public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// The gate holds the user's input only: a window behind it is still drawn.
TEST(InputGate, TheWindowBehindItIsStillDrawn) {
    QWidget window;
    auto* label = new QLabel("0", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Paints paints(label);
    const platform::InputGate gate;
    label->setText("1");
    EXPECT_TRUE(platform::wait_until([&] { return paints.count > 0; }, testsupport::kPeerWaitMs));
}

}  // namespace
