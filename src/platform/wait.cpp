#include "platform/wait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <vector>

namespace platform {

namespace {

int depth = 0;
std::vector<std::function<void()>> after_waits;
TimeoutHook timeout_hook;

void run_deferred() {
    auto actions = std::move(after_waits);
    after_waits.clear();
    for (auto& action : actions) action();
}

}  // namespace

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    if (timeout_ms >= 0 && timeout_hook) timeout_ms = timeout_hook(timeout_ms);
    if (done && done()) return true;
    const bool has_deadline = timeout_ms >= 0;
    QDeadlineTimer deadline(has_deadline ? timeout_ms : 0, Qt::PreciseTimer);
    if (has_deadline && deadline.hasExpired()) return done && done();

    // Our own wake-up at the deadline: the loop below sleeps until an event
    // arrives, and this guarantees one arrives when our time is up.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    if (has_deadline) wake.start(timeout_ms);

    QEventLoop loop;
    ++depth;
    bool result = false;
    for (;;) {
        if (done && done()) {
            result = true;
            break;
        }
        if (has_deadline && deadline.hasExpired()) break;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    --depth;
    if (depth == 0 && !after_waits.empty()) {
        // Let the returning caller finish with its objects first.
        QTimer::singleShot(0, [] {
            if (depth == 0) run_deferred();
        });
    }
    return result;
}

void wait_ms(int ms) {
    if (ms <= 0) return;
    wait_until(nullptr, ms);
}

int wait_depth() {
    return depth;
}

void set_timeout_hook(TimeoutHook hook) {
    timeout_hook = std::move(hook);
}

void when_no_wait(std::function<void()> action) {
    if (depth == 0) {
        action();
        return;
    }
    after_waits.push_back(std::move(action));
}

}  // namespace platform
