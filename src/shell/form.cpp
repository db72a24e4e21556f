#include "shell/form.h"

#include "shell/captions.h"
#include "shell/main_window_controls.h"
#include "terminal/com_tool_texts.h"

namespace vrq {

Form::Form(platform::SettingsStore& settings_store, platform::Dialogs& dialog_service)
    : settings(settings_store), dialogs(dialog_service), port(settings_store) {
    window.setWindowTitle(QStringLiteral("VRQ-ISP"));
    window.setFont(main_window_font());
    controls.build(&window, main_window_controls());
    // Until the start-up sequence owns these two steps, the window shows its
    // texts from its creation on.
    set_COM_tool_texts(*this);
    apply_english_captions(*this);
}

Form::~Form() = default;

}  // namespace vrq
