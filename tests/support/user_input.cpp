/*
 * Delivers mouse and key input the way the window system does, either straight through
 * QApplication or queued. It also stands in for the window-system connection, so a test can hold
 * clicks and decide when they arrive. WindowSystemStandIn keeps held clicks until the program
 * sends a mark or its single-shot reader fires. A mark hands the held clicks to the toolkit's
 * queue and then, queued behind them, reports itself back through platform::mark_came_back. Silent
 * mode parks marks in kept_ until it is lifted.
 */
#include "support/user_input.h"

#include <QApplication>
#include <QMouseEvent>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/system.h"
#include "platform/window_system.h"

namespace testsupport {

namespace {

// A left click at the widget's middle, into the toolkit's queue.
void post_press_and_release(QWidget* widget) {
    // rect() is in widget coordinates, so its center is the middle; the global point is what a
    // real event would carry.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QApplication::postEvent(widget,
                            new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                            Qt::LeftButton, Qt::NoModifier));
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
    // sendEvent delivers at once through notify and the event filters, press before release,
    // before this returns.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void post_click(QWidget* widget) {
    if (!widget) return;
    // Queued, so posting the events waits one round of events; the posted events are then
    // delivered in the round after.
    QMetaObject::invokeMethod(
        widget, [widget] { post_press_and_release(widget); }, Qt::QueuedConnection);
}

WindowSystemStandIn::WindowSystemStandIn(int reader_lag_ms, int round_trip_ms)
    : reader_lag_ms_(reader_lag_ms), round_trip_ms_(round_trip_ms) {
    reader_.setSingleShot(true);
    // Fires reader_lag_ms_ after the first held click and hands on every click held by then.
    QObject::connect(&reader_, &QTimer::timeout, [this] {
        hand_on(held_);
        held_.clear();
    });
    platform::set_window_system_link(this);
}

WindowSystemStandIn::~WindowSystemStandIn() {
    platform::set_window_system_link(nullptr);
}

void WindowSystemStandIn::click(QWidget* widget) {
    hold(widget, true);
}

void WindowSystemStandIn::click_unseen(QWidget* widget) {
    hold(widget, false);
}

void WindowSystemStandIn::hold(QWidget* widget, bool seen) {
    held_.push_back({widget, seen});
    if (seen) ++unread_;
    // The timer is not restarted while it runs, so the lag counts from the earliest held click:
    // with a 10000 ms lag, clicks at 0 and 3000 ms both go on at 10000 ms.
    if (!reader_.isActive()) reader_.start(reader_lag_ms_);
}

void WindowSystemStandIn::set_silent(bool silent) {
    silent_ = silent;
    if (silent) return;
    // Kept marks come back in the order they were sent, with no clicks ahead of them.
    const auto kept = std::move(kept_);
    kept_.clear();
    for (const Kept& mark : kept) hand_back(mark.number, mark.order);
}

// What is held now goes ahead of the mark: both reach the toolkit's queue
// in that order, a round trip later.
void WindowSystemStandIn::send_mark(quint32 number) {
    ++marks_;
    last_mark_ms_ = platform::tick_ms();
    if (silent_) {
        kept_.push_back({number, marks_});
        return;
    }
    // The held clicks ride with this mark, and the reader is stopped so they are not handed on
    // twice.
    asked_for_ += static_cast<int>(held_.size());
    auto ahead = std::move(held_);
    held_.clear();
    reader_.stop();
    hand_back(number, marks_, std::move(ahead));
}

void WindowSystemStandIn::hand_back(quint32 number, int order, std::vector<Click> ahead) {
    // The clicks are posted first and the mark's answer is queued after them, so the program sees
    // its mark return only once those clicks have been delivered. std::max keeps answered_up_to_
    // from falling when an older mark returns after a newer one.
    const auto come_back = [this, ahead = std::move(ahead), number, order] {
        hand_on(ahead);
        QMetaObject::invokeMethod(
            &reader_,
            [this, number, order] {
                answered_up_to_ = std::max(answered_up_to_, order);
                platform::mark_came_back(number);
            },
            Qt::QueuedConnection);
    };
    if (round_trip_ms_ > 0) {
        QTimer::singleShot(round_trip_ms_, &reader_, come_back);
    } else {
        come_back();
    }
}

// Into the toolkit's queue: the next round of events delivers the clicks.
void WindowSystemStandIn::hand_on(const std::vector<Click>& clicks) {
    for (const Click& click : clicks) {
        // A widget destroyed meanwhile leaves a null QPointer: its click is dropped, but it still
        // stops counting as unread.
        if (click.seen) --unread_;
        if (click.widget) post_press_and_release(click.widget);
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
    // The point is mapped to the top-level window's coordinates, since the event goes to the
    // window and is routed on from there; a widget whose window has no handle gets nothing.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

void type_through_window(QWidget* widget, const QString& keys) {
    if (!widget || !widget->window()->windowHandle()) return;
    QWindow* window = widget->window()->windowHandle();
    // Each character is sent as its Latin-1 key.
    for (const QChar key : keys) QTest::keyClick(window, key.toLatin1());
}

}  // namespace testsupport
