#pragma once
// A window timer: Interval and Enabled, and one handler run on every expiry.
// Enabling (also re-enabling an enabled timer) starts a fresh interval. A
// one-shot timer disables itself before its handler runs, so a wait can watch
// its Enabled state.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace platform {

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
    // One expiry, as if the interval had passed (tests drive long timers this way).
    void fire();

  private:
    QString name_;
    int interval_;
    Mode mode_;
    QTimer timer_;
    std::function<void()> handler_;
};

}  // namespace platform
