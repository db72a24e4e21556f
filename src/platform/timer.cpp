/*
 * Implements the timer on a precise QTimer and runs one handler per expiry, whether Qt or fire()
 * brings it. The clock shares an offset that fire, fire_after and pass add to. hold_clock fixes
 * the clock's base at the system time of that moment, and after that only those calls move it.
 */
#include "platform/timer.h"

#include <QDeadlineTimer>

namespace platform {

namespace {

std::int64_t system_ms() {
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

}  // namespace

std::int64_t TimerClock::now_ms() const {
    // Held at 5000 ms, then pass(200): now_ms reads 5200.
    const std::int64_t base = state_->held ? state_->held_at_ms.load() : system_ms();
    return base + state_->ahead_ms;
}

Timer::Timer(const QString& name, int interval_ms, Mode mode, bool enabled)
    : name_(name), interval_(interval_ms), mode_(mode) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(mode == OneShot);
    // Negative intervals run as 0, while interval() keeps the value given.
    timer_.setInterval(std::max(0, interval_ms));
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { expire(); });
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
    fire_after(interval_);
}

void Timer::fire_after(int ms) {
    pass(ms);
    expire();
}

void Timer::pass(int ms) {
    clock_.state_->ahead_ms += ms;
}

void Timer::hold_clock() {
    TimerClock::State& state = *clock_.state_;
    if (state.held) return;
    state.held_at_ms = system_ms();
    state.held = true;
}

void Timer::expire() {
    if (mode_ == OneShot) timer_.stop();
    if (handler_) {
        // A copy runs, so a handler that replaces itself through on_timer keeps running.
        const std::function<void()> handler = handler_;
        handler();
    }
}

}  // namespace platform
