#include "platform/timer.h"

#include <QDeadlineTimer>

namespace platform {

std::int64_t TimerClock::now_ms() const {
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline() + ahead_ms_->load();
}

Timer::Timer(const QString& name, int interval_ms, Mode mode, bool enabled)
    : name_(name), interval_(interval_ms), mode_(mode) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(mode == OneShot);
    timer_.setInterval(std::max(0, interval_ms));
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { expire(); });
    began_ms_ = clock_.now_ms();
    if (enabled) start();
}

void Timer::set_interval(int interval_ms) {
    interval_ = interval_ms;
    timer_.setInterval(std::max(0, interval_ms));
    if (timer_.isActive()) start();
}

void Timer::set_enabled(bool enabled) {
    if (enabled) {
        start();
    } else {
        timer_.stop();
    }
}

void Timer::arm(int interval_ms) {
    timer_.stop();
    set_interval(interval_ms);
    start();
}

void Timer::fire() {
    const std::int64_t due = began_ms_ + interval_;
    const std::int64_t now = clock_.now_ms();
    if (now < due) clock_.ahead_ms_->fetch_add(due - now);
    expire();
}

void Timer::pass(int ms) {
    clock_.ahead_ms_->fetch_add(ms);
}

void Timer::start() {
    began_ms_ = clock_.now_ms();
    timer_.start();
}

void Timer::expire() {
    began_ms_ = clock_.now_ms();
    if (mode_ == OneShot) timer_.stop();
    if (handler_) {
        const std::function<void()> handler = handler_;
        handler();
    }
}

}  // namespace platform
