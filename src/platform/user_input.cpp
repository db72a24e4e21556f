/*
 * Sorts an event type into a kind of user input with one switch; any type it does not list counts
 * as None.
 */
#include "platform/user_input.h"

namespace platform {

UserInput user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Shortcuts, their overrides and input-method text count as keys, so a hold that drops key
        // presses drops them too.
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
            return UserInput::Key;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return UserInput::Button;
        case QEvent::MouseMove:
            return UserInput::Move;
        case QEvent::Wheel:
            return UserInput::Wheel;
        case QEvent::ContextMenu:
            return UserInput::ContextMenu;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return UserInput::Drag;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        // Tablet events share Touch with the touch screen's.
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return UserInput::Touch;
        default:
            return UserInput::None;
    }
}

}  // namespace platform
