#pragma once
// What the user's input is, by the type of its event: one list that every
// hold on input reads (the input gate of a wait, the key hold of a job), so
// no kind of input reaches one and not the other.

#include <QEvent>

namespace platform {

enum class UserInput {
    None,    // no input of the user's: painting, a timer, the pointer entering
    Key,     // a key, a shortcut, an input method's text
    Button,  // a mouse button pressed, released or double-clicked
    Move,    // the mouse moved: with a button held it selects or drags
    Wheel,
    ContextMenu,
    Drag,   // something dragged into a widget, over it or dropped on it
    Touch,  // a touch screen's or a tablet's
};

UserInput user_input(QEvent::Type type);

}  // namespace platform
