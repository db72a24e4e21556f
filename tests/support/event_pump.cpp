/*
 * Helpers for tests that drive the Qt event loop and time what it does. pump_until and when check
 * a condition on 5 ms timers, and runs_event_loop tells whether an action entered any event loop
 * by using a timer that only fires inside one. OwnTime takes a monotonic clock and subtracts the
 * time the thread spent queued in the scheduler, read from /proc. LongestEventGap keeps the
 * largest OwnTime between two runs of a 20 ms timer.
 */
#include "support/event_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <fstream>

namespace testsupport {

bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    QTimer wake;
    // Never connected: it only wakes the wait below at least every 5 ms (sooner for a shorter
    // timeout), so done() is checked even when no event arrives.
    wake.start(std::min(timeout_ms, 5));
    while (!done()) {
        // done() is asked once more, so a condition met during the last wait still counts.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void when(QObject* context, std::function<bool()> ready, std::function<void()> action,
          int give_up_ms) {
    auto* poll = new QTimer(context);  // owned by the context, deleted when done
    const QDeadlineTimer deadline(give_up_ms);
    QObject::connect(poll, &QTimer::timeout, context,
                     [poll, deadline, ready = std::move(ready), action = std::move(action)] {
                         if (!ready() && !deadline.hasExpired()) return;
                         poll->stop();
                         poll->deleteLater();
                         action();
                     });
    poll->start(5);
}

bool runs_event_loop(const std::function<void()>& action) {
    QObject context;
    bool event_ran = false;
    // A zero-delay shot fires only when an event loop runs. Its context dies on return, so a later
    // loop cannot set the flag.
    QTimer::singleShot(0, &context, [&] { event_ran = true; });
    action();
    return event_ran;
}

bool runs_event_loop(const std::function<void()>& action,
                     const std::function<void()>& end_the_wait) {
    bool event_ran = false;
    // Due whenever the loop runs, in every wait, for as long as `action` does.
    QTimer inside;
    inside.setInterval(0);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        event_ran = true;
        end_the_wait();
    });
    inside.start();
    action();
    return event_ran;
}

qint64 elapsed_ms(const std::function<void()>& action) {
    QElapsedTimer clock;
    clock.start();
    action();
    return clock.elapsed();
}

namespace {

qint64 wall_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// How long the calling thread has waited in the scheduler's queue, ready to
// run, over its life (the second field of its schedstat); 0 where the
// system does not tell.
qint64 queued_ns() {
    std::ifstream stats("/proc/thread-self/schedstat");
    long long ran = 0;
    long long queued = 0;
    return stats >> ran >> queued ? queued : 0;
}

}  // namespace

void OwnTime::restart() {
    wall_ns_ = wall_ns();
    queued_ns_ = queued_ns();
}

qint64 OwnTime::ms() const {
    // Clamped at 0. For example, 30 ms passed with 12 ms queued gives 18 ms; where schedstat
    // cannot be read, both queued reads are 0 and only the time passed is left.
    return std::max<qint64>(wall_ns() - wall_ns_ - (queued_ns() - queued_ns_), 0) / 1000000;
}

qint64 own_ms(const std::function<void()>& action) {
    const OwnTime clock;
    action();
    return clock.ms();
}

LongestEventGap::LongestEventGap() {
    QObject::connect(&meter_, &QTimer::timeout, [this] {
        longest_ = std::max(longest_, since_last_.ms());
        since_last_.restart();
    });
    meter_.start(20);
}

}  // namespace testsupport
