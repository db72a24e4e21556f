#include "platform/wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSinglePointEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/system.h"
#include "platform/user_input.h"
#include "platform/window_system.h"

namespace platform {

namespace {

int depth = 0;
std::vector<std::function<void()>> after_waits;
TimeoutHook timeout_hook;

const char* const kInputPasses = "input_passes_waits";

void run_deferred() {
    auto actions = std::move(after_waits);
    after_waits.clear();
    for (auto& action : actions) action();
}

// A run of events of the program's own on the stack, counted by
// wait_depth(): what its events start (a close above all) is deferred until
// the outermost one has returned.
class OnTheStack {
  public:
    OnTheStack() { ++depth; }
    ~OnTheStack() {
        --depth;
        if (depth == 0 && !after_waits.empty()) {
            // Let the returning caller finish with its objects first.
            QTimer::singleShot(0, [] {
                if (depth == 0) run_deferred();
            });
        }
    }
    OnTheStack(const OnTheStack&) = delete;
    OnTheStack& operator=(const OnTheStack&) = delete;
};

// The widget a press or a wheel turn that reached top-level `window` is
// over; nullptr for a window of no widget.
QWidget* widget_under(QObject* window, QEvent* event) {
    const auto* handle = qobject_cast<QWindow*>(window);
    if (!handle) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != handle) continue;
        const QPoint at = static_cast<QSinglePointEvent*>(event)->position().toPoint();
        QWidget* child = top->childAt(at);
        return child ? child : top;
    }
    return nullptr;
}

// Whether input may move the focus: Qt gives the focus to the widget under
// a press (or a wheel turn) as the window passes the event on, before any
// filter sees the widget's copy.
bool moves_focus(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::Wheel;
}

// The time is up, but the program itself may not have run for much of it
// (a busy machine): an answer that arrived meanwhile is still unread, and
// reading it takes a few rounds of events (the port's notice, its read, the
// receiver). What is in by now counts; nothing more is waited for.
bool read_what_came_in_time(QEventLoop& loop, const std::function<bool()>& done) {
    constexpr int kRounds = 10;  // a bound, in case events keep coming
    for (int round = 0; round < kRounds; ++round) {
        if (!loop.processEvents(QEventLoop::AllEvents)) return false;
        if (done()) return true;
    }
    return false;
}

}  // namespace

// Installed on the application for as long as the gate lives. It looks at
// the widget an event is meant for: the window-level event that comes first
// is passed on, and its widget's copy is judged here; but a press or a wheel
// turn is judged at the window already, by the widget under the pointer, so
// one that is dropped does not move the focus either (a box that took it
// would look as if it took the keys that follow, which are dropped too).
class InputGate::Filter : public QObject {
  public:
    Filter() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~Filter() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        // A box still open (none, as the stack unwinds) gives its pointer
        // back before the gate's own wait cursor goes.
        boxes_.clear();
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Only the program's own showing and hiding: a window the window
        // manager merely restores was there before the gate.
        if ((type == QEvent::Show || type == QEvent::Hide) && !event->spontaneous()) {
            note_box(watched, type == QEvent::Show);
            return false;
        }
        if (user_input(type) == UserInput::None) return false;
        if (!watched->isWidgetType()) {
            if (moves_focus(type)) {
                const QWidget* under = widget_under(watched, event);
                return under && !takes_input(under);
            }
            return type == QEvent::Shortcut;
        }
        return !takes_input(static_cast<QWidget*>(watched));
    }

  private:
    // A modal window the gate saw open, and the usual pointer over it.
    struct Box {
        QPointer<QWidget> window;
        std::unique_ptr<PointerOverride> pointer;
    };

    void note_box(QObject* watched, bool shown) {
        if (!watched->isWidgetType()) return;
        QWidget* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return;
        if (!shown) {
            // Every box pushed the same pointer, so which entry goes does
            // not matter to the pointer shown.
            boxes_.erase(std::remove_if(boxes_.begin(), boxes_.end(),
                                        [widget](const Box& box) {
                                            return !box.window || box.window == widget;
                                        }),
                         boxes_.end());
        } else if (widget->isModal() && !opened_here(widget)) {
            boxes_.push_back({widget, std::make_unique<PointerOverride>(Qt::ArrowCursor)});
        }
    }

    bool takes_input(const QWidget* widget) const {
        return opened_here(widget->window()) || lets_input_through(widget);
    }

    bool opened_here(const QWidget* window) const {
        for (const Box& box : boxes_) {
            if (box.window == window) return true;
        }
        return false;
    }

    // Declared before the boxes, so it goes after them: their pointers come
    // off the top of the pointer stack first.
    PointerOverride wait_pointer_{Qt::WaitCursor};
    std::vector<Box> boxes_;
};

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
    const OnTheStack on_the_stack;
    for (;;) {
        if (done && done()) return true;
        if (has_deadline && deadline.hasExpired())
            return done && read_what_came_in_time(loop, done);
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void take_input_due() {
    // Input is handed on in rounds (a window's press, then the widget's),
    // and a round may post what the next one delivers; a bound, in case
    // events keep coming.
    constexpr int kRounds = 10;
    QEventLoop loop;
    const OnTheStack on_the_stack;
    const auto run_rounds = [&loop] {
        for (int round = 0; round < kRounds; ++round) loop.processEvents(QEventLoop::AllEvents);
    };
    // What the toolkit holds first: the window system's answers to earlier
    // marks among it, which may spare the wait for a new one.
    run_rounds();
    if (catch_up_with_window_system()) run_rounds();
}

InputGate::InputGate() : filter_(std::make_unique<Filter>()) {}

InputGate::~InputGate() = default;

void let_input_through(QWidget* widget) {
    if (widget) widget->setProperty(kInputPasses, true);
}

bool lets_input_through(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kInputPasses).toBool()) return true;
    }
    return false;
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
