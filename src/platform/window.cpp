#include "platform/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "platform/control.h"

namespace platform {

namespace {

// Twips to pixels in 64 bits, so no value of an int can overflow; the
// result is kept to what a widget can take.
int px_nearest(int twips) {
    const qint64 half = kTwipsPerPixel / 2;
    const qint64 t = twips;
    const qint64 pixels = t >= 0 ? (t + half) / kTwipsPerPixel : -((-t + half) / kTwipsPerPixel);
    return static_cast<int>(std::clamp<qint64>(pixels, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// A size in whole pixels, rounded up: a minimum in twips is never missed.
int px_size(int twips) {
    const qint64 pixels = (std::max<qint64>(twips, 0) + kTwipsPerPixel - 1) / kTwipsPerPixel;
    return static_cast<int>(std::clamp<qint64>(pixels, 1, QWIDGETSIZE_MAX));
}

}  // namespace

Window::Window() : QWidget(nullptr) {}

QSize Window::frame_extra() const {
    // Before the window manager has framed the window both sizes agree.
    return frameGeometry().size() - geometry().size();
}

int Window::outer_left() const {
    return frameGeometry().x() * kTwipsPerPixel;
}
int Window::outer_top() const {
    return frameGeometry().y() * kTwipsPerPixel;
}
int Window::outer_width() const {
    return frameGeometry().width() * kTwipsPerPixel;
}
int Window::outer_height() const {
    return frameGeometry().height() * kTwipsPerPixel;
}

void Window::set_outer_left(int twips) {
    move(px_nearest(twips), frameGeometry().y());
}

void Window::set_outer_top(int twips) {
    move(frameGeometry().x(), px_nearest(twips));
}

void Window::set_outer_width(int twips) {
    const int outer = px_size(twips);
    if (!shown_) outer_before_shown_.setWidth(outer);
    resize(std::max(1, outer - frame_extra().width()), height());
}

void Window::set_outer_height(int twips) {
    const int outer = px_size(twips);
    if (!shown_) outer_before_shown_.setHeight(outer);
    resize(width(), std::max(1, outer - frame_extra().height()));
}

QRect Window::available_screen(int left, int top) const {
    QScreen* screen = QGuiApplication::screenAt(QPoint(px_nearest(left), px_nearest(top)));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect area = screen->availableGeometry();
    return {area.x() * kTwipsPerPixel, area.y() * kTwipsPerPixel, area.width() * kTwipsPerPixel,
            area.height() * kTwipsPerPixel};
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resize_handler_) resize_handler_();
}

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The frame is known now: the size asked for before stays the outer one.
    const QSize extra = frame_extra();
    const QSize outer = outer_before_shown_;
    if (extra.isNull() || (outer.width() < 0 && outer.height() < 0)) return;
    resize(outer.width() < 0 ? width() : std::max(1, outer.width() - extra.width()),
           outer.height() < 0 ? height() : std::max(1, outer.height() - extra.height()));
}

void Window::closeEvent(QCloseEvent* event) {
    if (close_handler_ && close_handler_()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace platform
