#pragma once
// Input as the user gives it: mouse events delivered through the
// application (QApplication::notify and its event filters), the way the
// window system's own clicks reach a widget, not a button's click() slot.

class QString;
class QWidget;

namespace testsupport {

// A left-button press and release in the middle of `widget`.
void click_as_user(QWidget* widget);

// The same, queued as a click the window system held while the program did
// not run: it passes the window system's queue and then the window's, so it
// reaches the widget two rounds of events from now, after what the port
// has to do in the next one (a frame written meanwhile leaves first).
void post_click(QWidget* widget);

// The same as the window system gives it: to `widget`'s top-level window,
// which passes it on to the widget under the pointer, giving that widget
// the focus first (before any event filter sees the widget's copy).
void click_through_window(QWidget* widget);

// Keys as the window system gives them: to the top-level window of
// `widget`, which passes them on to its focus widget.
void type_through_window(QWidget* widget, const QString& keys);

}  // namespace testsupport
