#pragma once
// Input as the user gives it: mouse events delivered through the
// application (QApplication::notify and its event filters), the way the
// window system's own clicks reach a widget, not a button's click() slot.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/window_system.h"

class QString;

namespace testsupport {

// A left-button press and release in the middle of `widget`.
void click_as_user(QWidget* widget);

// The same, queued as a click the window system held while the program did
// not run: it passes the window system's queue and then the window's, so it
// reaches the widget two rounds of events from now, after what the port
// has to do in the next one (a frame written meanwhile leaves first).
void post_click(QWidget* widget);

// A stand-in for the window system's connection, with its own reader, for
// as long as it lives: a click made here while the program did not run (a
// stall) is held "in the window system". It reaches the program ahead of the
// next mark the program sends (platform::catch_up_with_window_system), or
// when the toolkit's reader passes it on by itself, `reader_lag_ms` later,
// as a reader the busy machine has not run yet does: whatever the program
// does before that does not see it. The default lag outlasts the waits
// between two frames of a job, so the click comes before the next frame only
// if the program asks for it. A mark comes back `round_trip_ms` after it was
// sent (in the next round of events for 0).
class WindowSystemStandIn : public platform::WindowSystemLink {
  public:
    explicit WindowSystemStandIn(int reader_lag_ms = 10000, int round_trip_ms = 0);
    // The real window system back; a click still held is dropped.
    ~WindowSystemStandIn() override;
    WindowSystemStandIn(const WindowSystemStandIn&) = delete;
    WindowSystemStandIn& operator=(const WindowSystemStandIn&) = delete;

    // A left-button click in the middle of `widget`, held as bytes on the
    // connection that the toolkit has not read.
    void click(QWidget* widget);
    // The same, held where nothing shows it to the program (with the window
    // system itself, or read but not handed on): only a mark sent after it
    // brings it in.
    void click_unseen(QWidget* widget);
    // A silent window system keeps the marks it is sent; once it answers
    // again, they come back a round trip from then, late.
    void set_silent(bool silent);
    // The round trip of the marks sent from now on (and of those kept).
    void set_round_trip(int ms) { round_trip_ms_ = ms; }
    // How many held clicks the program's marks took.
    int asked_for() const { return asked_for_; }
    // How many marks the program sent.
    int marks() const { return marks_; }
    // Of the marks sent so far, how many up to the latest one that came
    // back (0 for none).
    int answered_up_to() const { return answered_up_to_; }
    // When the program sent its latest mark (platform::tick_ms).
    qint64 last_mark_ms() const { return last_mark_ms_; }

    void send_mark(quint32 number) override;
    // A click held as bytes on the connection stays unread until it is
    // handed on, also while it travels ahead of a mark.
    bool holds_unread() const override { return unread_ > 0; }

  private:
    struct Click {
        QPointer<QWidget> widget;
        bool seen;
    };

    void hold(QWidget* widget, bool seen);
    void hand_on(const std::vector<Click>& clicks);
    // Mark `number`, the `order`th sent, comes back a round trip from now.
    void hand_back(quint32 number, int order, std::vector<Click> ahead = {});

    int reader_lag_ms_;
    int round_trip_ms_;
    std::vector<Click> held_;
    int unread_ = 0;
    bool silent_ = false;
    struct Kept {
        quint32 number;
        int order;
    };
    std::vector<Kept> kept_;
    int asked_for_ = 0;
    int marks_ = 0;
    int answered_up_to_ = 0;
    qint64 last_mark_ms_ = 0;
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
