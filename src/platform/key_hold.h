#pragma once
// Keys while the window runs a job: the user may type on the keyboard while
// waiting for the chip, and a key must not change a setting the user never
// looked at.

#include <functional>

class QWidget;

namespace platform {

// While `active` holds, no key moves the focus within `window` (Tab,
// Shift+Tab) or works a shortcut of it (a mnemonic), and none reaches one
// of its buttons, check boxes or option buttons (Space would press or tick
// it), the widgets let through (let_input_through) excepted. So a key
// reaches only the text the focus rests in: where the job put it, or the
// box the user clicked into. A box opened meanwhile is a window of its own
// and takes every key. Lives as long as `window`.
void hold_keys_while(QWidget* window, std::function<bool()> active);

}  // namespace platform
