/*
 * Builds the form around a settings store and Qt dialogs, loads and shows it, and runs Qt's event
 * loop until the form unloads.
 */
#include "shell/app.h"

#include <QApplication>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"
#include "shell/lifecycle.h"

namespace vrq {

int run_application(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("VRQ_ISP"));
    platform::SettingsStore settings;
    platform::QtDialogs dialogs;
    Form form(settings, dialogs);
    // Gives dialogs the window as parent once the form exists.
    dialogs.set_parent(&form.window);
    // Quitting ends app.exec(), so run_application returns.
    form.on_unloaded = [] { QCoreApplication::quit(); };
    form_load(form);
    form.window.show();
    return app.exec();
}

}  // namespace vrq
