#pragma once
// A headless main window on a settings store of its own, with scripted
// dialogs: the starting point of every test that drives the window.

#include <QTemporaryDir>
#include <memory>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"

namespace testsupport {

struct FormHarness {
    QTemporaryDir settings_dir;
    platform::SettingsStore settings{settings_dir.path()};
    platform::ScriptedDialogs dialogs;
    // Real message boxes instead (modal, each in its own event loop), for a
    // test that answers one with real input; set before create().
    bool real_boxes = false;
    platform::QtDialogs real_dialogs;
    std::unique_ptr<vrq::Form> form;

    // Creates the window; `load` runs its start-up as the program does.
    void create(bool load = true);
};

// Presses a button of the window as the user does (a disabled one ignores it).
void press(vrq::Form& form, const QString& name, int index = -1);

}  // namespace testsupport
