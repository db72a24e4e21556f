#pragma once
// Input as the user gives it: mouse events delivered through the
// application (QApplication::notify and its event filters), the way the
// window system's own clicks reach a widget, not a button's click() slot.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

class QString;

namespace testsupport {

// A left-button press and release in the middle of `widget`.
void click_as_user(QWidget* widget);

// The same, queued as a click the window system held while the program did
// not run: it passes the window system's queue and then the window's, so it
// reaches the widget two rounds of events from now, after what the port
// has to do in the next one (a frame written meanwhile leaves first).
void post_click(QWidget* widget);

// A stand-in for the window system's queue, with its own reader, for as
// long as it lives: a click made here while the program did not run (a
// stall) is held "in the window system". It reaches the program when the
// program asks the window system for what it holds (platform::
// ask_window_system, a round trip), or when the toolkit's reader passes it
// on by itself, `reader_lag_ms` later, as a reader the busy machine has not
// run yet does: whatever the program does before that does not see it. The
// default lag outlasts the waits between two frames of a job, so the click
// comes before the next frame only if the program asks for it.
class WindowSystemStandIn {
  public:
    explicit WindowSystemStandIn(int reader_lag_ms = 10000);
    // The real window system back; a click still held is dropped.
    ~WindowSystemStandIn();
    WindowSystemStandIn(const WindowSystemStandIn&) = delete;
    WindowSystemStandIn& operator=(const WindowSystemStandIn&) = delete;

    // A left-button click in the middle of `widget`, held.
    void click(QWidget* widget);
    // How many held clicks the program's round trips took.
    int asked_for() const { return asked_for_; }

  private:
    void hand_on();

    int reader_lag_ms_;
    std::vector<QPointer<QWidget>> held_;
    int asked_for_ = 0;
    QTimer reader_;
};

// The same as the window system gives it: to `widget`'s top-level window,
// which passes it on to the widget under the pointer, giving that widget
// the focus first (before any event filter sees the widget's copy). At the
// widget's middle, or at `at` in the widget.
void click_through_window(QWidget* widget);
void click_through_window(QWidget* widget, QPoint at);

// Keys as the window system gives them: to the top-level window of
// `widget`, which passes them on to its focus widget.
void type_through_window(QWidget* widget, const QString& keys);

}  // namespace testsupport
