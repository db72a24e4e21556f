/*
 * Prepares the window system before QApplication is built, then returns run_application's result
 * as the exit code.
 */
#include <QApplication>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "platform/window_system.h"
#include "shell/app.h"

int main(int argc, char* argv[]) {
    platform::prepare_window_system();
    QApplication app(argc, argv);
    return vrq::run_application(app);
}
