#pragma once
// Input as the user gives it: mouse events delivered through the
// application (QApplication::notify and its event filters), the way the
// window system's own clicks reach a widget, not a button's click() slot.

class QWidget;

namespace testsupport {

// A left-button press and release in the middle of `widget`.
void click_as_user(QWidget* widget);

}  // namespace testsupport
