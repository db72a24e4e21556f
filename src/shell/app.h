#pragma once

class QApplication;

namespace vrq {

// Creates the window with the user's settings store and real dialogs, shows
// it and runs until it has unloaded. Returns the exit code.
int run_application(QApplication& app);

}  // namespace vrq
