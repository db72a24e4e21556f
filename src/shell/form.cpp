/*
 * Builds the main window in a fixed order: its font, the named controls, a fixed-pitch font for
 * some of them, then the shell's and buffers' event handlers.
 */
#include "shell/form.h"

#include "buffers/buffers_form.h"
#include "shell/lifecycle.h"
#include "shell/main_window_controls.h"
#include "shell/press.h"  // the waiting press the state holds

namespace vrq {

Form::Form(platform::SettingsStore& settings_store, platform::Dialogs& dialog_service)
    : settings(settings_store), dialogs(dialog_service), port(settings_store) {
    window.setFont(main_window_font());
    controls.build(&window, main_window_controls());
    set_fixed_pitch_fonts(controls);
    wire_shell_events(*this);
    wire_buffers_events(*this);
}

Form::~Form() = default;

}  // namespace vrq
