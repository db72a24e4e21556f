#include "platform/window.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "platform/control.h"

namespace platform {

namespace {
int px(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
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
    move(px(twips), frameGeometry().y());
}

void Window::set_outer_top(int twips) {
    move(frameGeometry().x(), px(twips));
}

void Window::set_outer_width(int twips) {
    resize(std::max(1, px(twips) - frame_extra().width()), height());
}

void Window::set_outer_height(int twips) {
    resize(width(), std::max(1, px(twips) - frame_extra().height()));
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resize_handler_) resize_handler_();
}

void Window::closeEvent(QCloseEvent* event) {
    if (close_handler_ && close_handler_()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace platform
