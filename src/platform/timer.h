#pragma once
// A window timer: Interval and Enabled, and one handler run on every expiry.
// Enabling (also re-enabling an enabled timer) starts a fresh interval. A
// one-shot timer disables itself before its handler runs, so a wait can watch
// its Enabled state.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// The time as a timer's expiries tell it: the monotonic clock, ahead by
// every interval an expiry fired by hand stood for. Copies read one clock,
// from any thread, for as long as any copy lives.
class TimerClock {
  public:
    std::int64_t now_ms() const;

  private:
    friend class Timer;
    std::shared_ptr<std::atomic<std::int64_t>> ahead_ms_ =
        std::make_shared<std::atomic<std::int64_t>>(0);
};

class Timer : public QObject {
  public:
    enum Mode { Repeating, OneShot };

    Timer(const QString& name, int interval_ms, Mode mode, bool enabled = false);

    const QString& name() const { return name_; }
    int interval() const { return interval_; }
    void set_interval(int interval_ms);  // restarts an enabled timer, as VB does
    bool enabled() const { return timer_.isActive(); }
    void set_enabled(bool enabled);
    // Disable, set the interval, enable: a fresh full interval.
    void arm(int interval_ms);
    void arm() { arm(interval_); }

    void on_timer(std::function<void()> handler) { handler_ = std::move(handler); }
    // One expiry, as if the interval had passed (tests drive long timers this
    // way): its clock moves on to a whole interval after the last expiry or
    // start, where it stands before that.
    void fire();
    // Lets `ms` pass on its clock, with no expiry (tests).
    void pass(int ms);
    // What code that times itself by this timer's ticks reads the time from.
    const TimerClock& clock() const { return clock_; }

  private:
    void start();
    void expire();

    QString name_;
    int interval_;
    Mode mode_;
    QTimer timer_;
    std::function<void()> handler_;
    TimerClock clock_;
    // When the interval running now began, on clock_.
    std::int64_t began_ms_ = 0;
};

}  // namespace platform
