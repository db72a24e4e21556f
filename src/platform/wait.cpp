#include "platform/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

namespace platform {

namespace {

int depth = 0;
std::vector<std::function<void()>> after_waits;
TimeoutHook timeout_hook;

const char* const kInputPasses = "input_passes_waits";

bool user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Installed on the application for as long as a wait takes no input. It
// looks at the widget an event is meant for: the window-level event that
// comes first is passed on, and its widget's copy is judged here.
class InputGate : public QObject {
  public:
    InputGate() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~InputGate() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!user_input(event->type())) return false;
        if (!watched->isWidgetType()) return event->type() == QEvent::Shortcut;
        for (const QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->property(kInputPasses).toBool()) return false;
        }
        return true;
    }
};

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

bool wait_without_input(const std::function<bool()>& done, int timeout_ms) {
    const InputGate gate;
    return wait_until(done, timeout_ms);
}

void let_input_through(QWidget* widget) {
    if (widget) widget->setProperty(kInputPasses, true);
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
