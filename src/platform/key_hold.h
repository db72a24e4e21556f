#pragma once
// Keys while the window runs a job: the user may type on the keyboard while
// waiting for the chip, and a key must not change a setting the user never
// looked at.

#include <functional>

class QWidget;

namespace platform {

// While `active` holds, no key moves the focus within `window` (Tab,
// Shift+Tab, which X delivers as Backtab) or works a shortcut of it (a
// mnemonic), none reaches one of its buttons, check boxes or option buttons
// (Space would press or tick it), and none reaches a box whose text or
// choice a key could change (a text box that is not read-only, a combo box),
// the widgets let through (let_input_through) and the boxes that stay open
// in a job (let_keys_through) excepted. So a key reaches only what it cannot
// change (the log, where the focus rests; a view that refuses a digit with
// its own message) and the boxes that stay open. Nor can the mouse change
// such a box: no paste (the middle button, the context menu), drop or wheel
// reaches it, nor a click that would open a combo box's list, nor a move
// with a button held (which would drag its selected text out, moving it);
// a left click into a text box still puts the caret there. A box opened
// meanwhile is a window of its own and takes every key. Lives as long as
// `window`.
void hold_keys_while(QWidget* window, std::function<bool()> active);

// A box that stays open while a job runs, read when it is used: keys reach
// it (and what it holds) as at any other time, but for Tab and Shift+Tab,
// which still move no focus.
void let_keys_through(QWidget* box);

}  // namespace platform
