#include "support/user_input.h"

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/window_system.h"

namespace testsupport {

namespace {

// A left click at the widget's middle, into the toolkit's queue.
void post_press_and_release(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace

void click_as_user(QWidget* widget) {
    if (!widget) return;
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void post_click(QWidget* widget) {
    if (!widget) return;
    QMetaObject::invokeMethod(
        widget,
        [widget] { post_press_and_release(widget); },
        Qt::QueuedConnection);
}

WindowSystemStandIn::WindowSystemStandIn(int reader_lag_ms) : reader_lag_ms_(reader_lag_ms) {
    reader_.setSingleShot(true);
    QObject::connect(&reader_, &QTimer::timeout, [this] { hand_on(); });
    platform::set_window_system_hook([this] {
        if (!held_.empty()) ++asked_for_;
        hand_on();
    });
}

WindowSystemStandIn::~WindowSystemStandIn() {
    platform::set_window_system_hook({});
}

void WindowSystemStandIn::click(QWidget* widget) {
    held_.emplace_back(widget);
    if (!reader_.isActive()) reader_.start(reader_lag_ms_);
}

// Into the toolkit's queue: the next round of events delivers the clicks.
void WindowSystemStandIn::hand_on() {
    reader_.stop();
    const auto held = std::move(held_);
    held_.clear();
    for (const QPointer<QWidget>& widget : held) {
        if (widget) post_press_and_release(widget);
    }
}

void click_through_window(QWidget* widget) {
    if (widget) click_through_window(widget, widget->rect().center());
}

void click_through_window(QWidget* widget, QPoint at) {
    if (!widget) return;
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window) return;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

void type_through_window(QWidget* widget, const QString& keys) {
    if (!widget || !widget->window()->windowHandle()) return;
    QWindow* window = widget->window()->windowHandle();
    for (const QChar key : keys) QTest::keyClick(window, key.toLatin1());
}

}  // namespace testsupport
