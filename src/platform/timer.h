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
// every interval an expiry fired by hand stood for, or, once held, moved by
// those alone. Copies read one clock, from any thread, for as long as any
// copy lives.
class TimerClock {
  public:
    std::int64_t now_ms() const;

  private:
    friend class Timer;
    struct State {
        std::atomic<std::int64_t> ahead_ms{0};
        std::atomic<bool> held{false};
        std::atomic<std::int64_t> held_at_ms{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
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
    // way): its clock moves on by the interval.
    void fire();
    // The same, as if `ms` had passed: a tick that comes sooner.
    void fire_after(int ms);
    // Lets `ms` pass on its clock, with no expiry.
    void pass(int ms);
    // From now on its clock moves by fire() and pass() alone, not with the
    // system's: tests that time to the millisecond what a tick sees.
    void hold_clock();
    // What code that times itself by this timer's ticks reads the time from.
    const TimerClock& clock() const { return clock_; }

  private:
    void expire();

    QString name_;
    int interval_;
    Mode mode_;
    QTimer timer_;
    std::function<void()> handler_;
    TimerClock clock_;
};

}  // namespace platform
