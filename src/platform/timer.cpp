#include "platform/timer.h"

namespace platform {

Timer::Timer(const QString& name, int interval_ms, Mode mode, bool enabled)
    : name_(name), interval_(interval_ms), mode_(mode) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(mode == OneShot);
    timer_.setInterval(std::max(0, interval_ms));
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
    if (enabled) timer_.start();
}

void Timer::set_interval(int interval_ms) {
    interval_ = interval_ms;
    timer_.setInterval(std::max(0, interval_ms));
    if (timer_.isActive()) timer_.start();
}

void Timer::set_enabled(bool enabled) {
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void Timer::arm(int interval_ms) {
    timer_.stop();
    set_interval(interval_ms);
    timer_.start();
}

void Timer::fire() {
    if (mode_ == OneShot) timer_.stop();
    if (handler_) {
        const std::function<void()> handler = handler_;
        handler();
    }
}

}  // namespace platform
