#include "shell/press.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "download/stop.h"
#include "platform/control.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/ui_state.h"

namespace vrq {

namespace {

void enable_stop_buttons(Form& f, bool enabled) {
    f.c(QStringLiteral("comStop_Download")).set_enabled(enabled);
    f.c(QStringLiteral("com_Demo_Stop")).set_enabled(enabled);
}

// Both Stop buttons as the UI state has them once no press runs.
void restore_stop_buttons(Form& f) {
    enable_stop_buttons(f, in_busy_state(f));
}

const QString kLoading = QStringLiteral("A file is still loading: ");

QString loading_line(const platform::Control& button, const char* what) {
    return kLoading + button.caption() + QLatin1String(what);
}

// The buttons refused since the press began: each is told again where the
// press's job cleared the log that refused it (a job that never began, or
// was stopped in the load, left that line standing).
void tell_refused_presses(Form& f) {
    const std::vector<platform::Control*> refused = std::exchange(f.shell.refused_presses, {});
    if (f.shell.window_closing) return;
    const QStringList log = f.c(QStringLiteral("textMsg")).text().split(QStringLiteral("\r\n"));
    for (const platform::Control* button : refused) {
        if (log.contains(loading_line(*button, " is not started."))) continue;
        append_log(
            f, button->caption() + QStringLiteral(" was not started: a file was still loading."));
    }
}

// The end of a press that waited for a load, however it ends: the Stop
// buttons as the UI state has them and, unless the window is closing, the
// focus given back (the press gave its button the focus, and a Stop clicked,
// or the loaded file's view, took it). A press `dropped` does not run, and
// the presses refused while it waited go with it: no job of its clears the
// lines that refused them. The press, for its Click to run again.
std::unique_ptr<WaitingPress> end_wait(Form& f, bool dropped) {
    std::unique_ptr<WaitingPress> waiting = std::move(f.shell.press_after_load);
    if (!waiting) return nullptr;
    if (dropped) f.shell.refused_presses.clear();
    restore_stop_buttons(f);
    if (!f.shell.window_closing) waiting->focus.give_back();
    return waiting;
}

// A widget on which a key starts something (Space presses a button, ticks
// a box, picks an option).
bool takes_a_key_press(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

}  // namespace

// The last widget the user gave the focus to, by a click or a shortcut,
// since the press came.
class FocusReturn::UserFocus : public QObject {
  public:
    UserFocus() { qApp->installEventFilter(this); }
    ~UserFocus() override { qApp->removeEventFilter(this); }

    QWidget* widget() const { return widget_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)
                widget_ = static_cast<QWidget*>(watched);
        }
        // A click into the widget that has the focus already (the log, where
        // the job put it) gives it no new focus, but is the user's choice all
        // the same.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            QWidget* focus = QApplication::focusWidget();
            const auto* pressed = static_cast<QWidget*>(watched);
            if (focus && (pressed == focus || focus->isAncestorOf(pressed))) widget_ = focus;
        }
        return false;
    }

  private:
    QPointer<QWidget> widget_;
};

FocusReturn::FocusReturn(QWidget* window)
    : window_(window),
      focus_(window ? window->focusWidget() : nullptr),
      user_focus_(std::make_unique<UserFocus>()) {}

FocusReturn::~FocusReturn() = default;

void FocusReturn::give_back() const {
    if (!window_) return;
    QWidget* now = window_->focusWidget();
    if (now == focus_) return;
    if (now && now == user_focus_->widget() && !takes_a_key_press(now)) return;
    if (focus_ && focus_->isEnabled() && focus_->isVisible()) {
        focus_->setFocus(Qt::OtherFocusReason);
    } else if (now && takes_a_key_press(now)) {
        now->clearFocus();
    }
}

WaitingPress::WaitingPress(platform::Control& pressed, platform::Dialogs& dialogs,
                           std::shared_ptr<BuildClaim> claimed)
    : button(pressed),
      focus(pressed.widget()->window()),
      no_box_meanwhile(std::make_shared<platform::Dialogs::Hold>(dialogs)),
      claim(std::move(claimed)) {}

Press::Press(Form& f, platform::Control& button, PressJob job) : f_(f) {
    if (!press_may_run(f, button)) return;
    // Taken before the window greys, which moves it off the button.
    focus_ = std::make_unique<FocusReturn>(button.widget()->window());
    claim_ = f.download.press_builds.claimant();
    f.shell.operation_running = true;
    f.download.stop_requested = false;
    // The user programs a chip with the code buffer: the build a Stop held is the
    // watcher's again. A press refused in an earlier job says nothing about
    // this one; those refused while this press waited for its load are its
    // own.
    if (job == PressJob::ProgramsAChip) f.download.stop_hold.end();
    if (std::exchange(f.shell.resumed_press, nullptr) != &button) f.shell.refused_presses.clear();
    busy_ = std::make_unique<BusyWindow>(f);
    enable_stop_buttons(f, true);
}

Press::~Press() {
    if (!runs()) return;
    f_.shell.operation_running = false;
    // A build it claimed and did not deal with is the watcher's again.
    claim_.reset();
    // A press that ended before its job (or a job that left its ending to
    // the press) holds the window no longer.
    busy_.reset();
    restore_stop_buttons(f_);
    tell_refused_presses(f_);
    if (!f_.shell.window_closing) focus_->give_back();
}

bool press_may_run(Form& f, platform::Control& button, BufferUse use) {
    if (press_waits_for_load(f, button, use)) return false;
    const WindowActivities now = window_activity(f);
    if (!now.blocks_operations()) return true;
    // A job's ending gives the window back (its buttons enabled) while the
    // job still unwinds through its waits: a click then is the user's, and
    // is told. A disabled button is the job's or the window's going.
    if (now.job() && !now.has(WindowActivity::Closing) && button.enabled())
        append_log(f, QStringLiteral("A job is still ending: ") + button.caption() +
                          QStringLiteral(" is not started."));
    return false;
}

bool change_refused(Form& f, const QString& refusal) {
    const WindowActivities now = window_activity(f);
    if (now.has(WindowActivity::Loading)) {
        append_log(f, kLoading + refusal);
        return true;
    }
    if (!now.has(WindowActivity::Job)) return false;
    append_log(f, QStringLiteral("A job is running: ") + refusal);
    return true;
}

bool press_waits_for_load(Form& f, platform::Control& button, BufferUse use) {
    const WindowActivities now = window_activity(f);
    // An open waits too while another press waits for that read: the read
    // is that press's.
    const bool watcher_reads = now.has(WindowActivity::WatcherReads) &&
                               (use == BufferUse::Reads || now.has(WindowActivity::PressWaiting));
    if (!now.has(WindowActivity::Loading) && !watcher_reads) return false;
    if (now.has(WindowActivity::Closing)) return true;
    std::unique_ptr<WaitingPress>& waiting = f.shell.press_after_load;
    if (waiting && &waiting->button == &button) return true;
    // A press that loads the file itself goes on with it; so does the press
    // already waiting.
    if (waiting || now.job()) {
        append_log(f, loading_line(button, " is not started."));
        std::vector<platform::Control*>& refused = f.shell.refused_presses;
        if (std::find(refused.begin(), refused.end(), &button) == refused.end())
            refused.push_back(&button);
        return true;
    }
    waiting = std::make_unique<WaitingPress>(button, f.dialogs, f.download.press_builds.claimant());
    enable_stop_buttons(f, true);
    append_log(f, loading_line(button, " starts once it has loaded."));
    return true;
}

bool end_waiting_press(Form& f) {
    if (!end_wait(f, true)) return false;
    if (!f.shell.window_closing) check_stopped(f);
    return true;
}

RunningLoad::RunningLoad(Form& f) : f_(f), no_box_meanwhile_(f.dialogs) {
    f_.buffers.load_running = true;
}

namespace {

// A press that waited runs again, once the caller has returned, as the
// user's click comes; what waits for no box waits until then too, and the
// claim on a build the watcher loaded for it is held until then (the press
// its click runs holds it on). Whatever the click runs (a job, or a button
// with no job such as Save File), or where it does not run, the claim ends
// with it: only a chip job keeps the build from the watcher.
void click_again(Form& f, const WaitingPress& waiting) {
    QTimer::singleShot(
        0, &f.window,
        [&f, &button = waiting.button, hold = waiting.no_box_meanwhile, claim = waiting.claim] {
            if (f.shell.window_closing || !button.enabled()) return;
            f.shell.resumed_press = &button;
            button.fire(platform::Event::Click);
            f.shell.resumed_press = nullptr;
        });
}

// A press that waited for a load that did not come is dropped.
void tell_not_loaded(Form& f, const platform::Control& button) {
    append_log(f, QStringLiteral("The file did not load: ") + button.caption() +
                      QStringLiteral(" is not started."));
}

}  // namespace

RunningLoad::~RunningLoad() {
    f_.buffers.load_running = false;
    const std::unique_ptr<WaitingPress> waiting = end_wait(f_, !loaded_);
    if (!waiting || f_.shell.window_closing) return;
    if (!loaded_) {
        tell_not_loaded(f_, waiting->button);
        return;
    }
    click_again(f_, *waiting);
}

void watcher_read_ended(Form& f, bool buffer_is_file) {
    const WindowActivities now = window_activity(f);
    if (now.has(WindowActivity::Loading) || now.has(WindowActivity::WatcherReads)) return;
    const std::unique_ptr<WaitingPress> waiting = end_wait(f, !buffer_is_file);
    if (!waiting || f.shell.window_closing) return;
    if (!buffer_is_file) {
        tell_not_loaded(f, waiting->button);
        return;
    }
    click_again(f, *waiting);
}

void let_window_run_if_due(QElapsedTimer& since) {
    // Short enough that clicks and Stop feel served at once.
    constexpr qint64 kLongestAwayMs = 20;
    if (since.elapsed() < kLongestAwayMs) return;
    QCoreApplication::processEvents();
    since.restart();
}

bool window_closed_during_read(Form& f, QElapsedTimer& read) {
    let_window_run_if_due(read);
    return f.shell.window_closing;
}

}  // namespace vrq
