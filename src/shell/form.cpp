#include "shell/form.h"

#include "shell/main_window_controls.h"

namespace vrq {

Form::Form(platform::SettingsStore& settings_store, platform::Dialogs& dialog_service)
    : settings(settings_store), dialogs(dialog_service), port(settings_store) {
    window.setWindowTitle(QStringLiteral("VRQ-ISP"));
    controls.build(&window, main_window_controls());
}

Form::~Form() = default;

}  // namespace vrq
