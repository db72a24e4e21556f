/*
 * Wires the option panel's buttons and the settings controls beside it to handlers that keep
 * dependent widgets enabled in step with the choices and arm the deferred settings save.
 * wire_option_panel_events runs once and attaches lambdas that capture the Form by reference, so
 * the Form must outlive its controls. The pin-widget handlers also run from the save itself, so
 * they arm a save only when the shown choice differs from the store.
 */
#include "options/option_handlers.h"

#include "chipdb/chipdb_form.h"
#include "options/rc_pin_controls.h"
#include "project/settings.h"
#include "shell/form.h"
#include "shell/ui_state.h"

namespace vrq {

namespace {

using platform::Control;
using platform::Event;

// Any nonzero value counts as selected, so set_value(-1) elsewhere selects a button.
bool selected(Form& f, const char* name, int index) {
    return f.c(name, index).value() != 0;
}

// True when an option button pair shows another choice than the store holds
// under `key` (as the save writes it: button (0) as "True" or "False").
bool differs_from_store(Form& f, const char* key, const char* button_array) {
    // A key the store lacks reads as empty, which matches neither "True" nor "False", so it always
    // counts as differing and arms a save.
    const QString shown =
        selected(f, button_array, 0) ? QStringLiteral("True") : QStringLiteral("False");
    return f.settings.get(QStringLiteral("Settings"), QString::fromLatin1(key), QString()) != shown;
}

// Controls the window lacks are skipped silently, so one wiring pass serves every window layout.
void on(Form& f, const char* name, int index, Event event, std::function<void()> handler) {
    if (Control* c = f.controls.find(QString::fromLatin1(name), index)) {
        c->on(event, std::move(handler));
    }
}

}  // namespace

// Only selecting button (0) acts; clicks on button (1) and series below 7 or in 11..13 leave
// Option1 untouched.
void Option0_click(Form& f, int index) {
    if (f.chipdb.selected_model.series < 7 || is_series_11_to_13(f) || index != 0) return;
    if (selected(f, "Option0", 0)) f.c("Option1", 1).set_value(-1);
}

void Option1_click(Form& f, int index) {
    if (f.chipdb.selected_model.series < 7 || is_series_11_to_13(f) || index != 0) return;
    if (selected(f, "Option1", 0)) f.c("Option0", 1).set_value(-1);
}

void option_rows_9_to_13_click(Form& f) {
    // Below series 3 the watchdog rows do not drive the enabling pass.
    if (f.chipdb.selected_model.series >= 3) enable_option_controls(f);
}

void opt_485_pin_click(Form& f) {
    // The pin widgets are enabled exactly when button (0) is not selected.
    const bool pin_chosen = !selected(f, "opt_485_pin", 0);
    f.c("comb_485_pin").set_enabled(pin_chosen);
    f.c("Lab__485_logic").set_enabled(pin_chosen);
    f.c("opt_485_logic", 0).set_enabled(pin_chosen);
    f.c("opt_485_logic", 1).set_enabled(pin_chosen);
    // Arming only on a difference keeps the save, which calls this handler, from arming the next
    // save.
    if (differs_from_store(f, "pin_for_485", "opt_485_pin")) arm_deferred_save(f);
}

void opt_External_WDT_click(Form& f) {
    f.c("comb_External_WDT").set_enabled(!selected(f, "opt_External_WDT", 0));
    if (differs_from_store(f, "pin_External_WDT", "opt_External_WDT")) arm_deferred_save(f);
}

void opt_ISP_DEMO_WDT_click(Form& f) {
    // Unlike the two handlers above, this arms no save.
    f.c("comb_WDT").set_enabled(selected(f, "opt_ISP_DEMO_WDT", 1));
}

void wire_option_panel_events(Form& f) {
    // The RC lists are filled before any handler can fire on those boxes.
    fill_RC_frequency_lists(f);
    auto arm = [&f] { arm_deferred_save(f); };

    for (int i = 0; i <= 1; ++i) {
        on(f, "Option0", i, Event::Click, [&f, i] { Option0_click(f, i); });
        on(f, "Option1", i, Event::Click, [&f, i] { Option1_click(f, i); });
    }
    for (const char* name : {"Option9", "Option10", "Option11", "Option12", "Option13"}) {
        for (int i = 0; i <= 2; ++i) {
            on(f, name, i, Event::Click, [&f] { option_rows_9_to_13_click(f); });
        }
    }

    for (int i = 0; i <= 1; ++i) {
        on(f, "opt_485_pin", i, Event::Click, [&f] { opt_485_pin_click(f); });
        on(f, "opt_485_logic", i, Event::Click, arm);
        on(f, "opt_External_WDT", i, Event::Click, [&f] { opt_External_WDT_click(f); });
        on(f, "opt_ISP_DEMO_WDT", i, Event::Click, [&f] { opt_ISP_DEMO_WDT_click(f); });
    }
    // Both pin boxes are stored, so a change of either is saved; each change
    // is checked against the other box (at start-up once both are loaded).
    for (const char* pins : {"comb_485_pin", "comb_External_WDT"}) {
        for (Event e : {Event::Change, Event::Click}) {
            on(f, pins, -1, e, [&f] {
                // Before start-up finishes, the other pin box may not be loaded yet, so the clash
                // check waits; the save is armed regardless.
                if (f.shell.loaded) check_485_WDT_pin_clash(f);
                arm_deferred_save(f);
            });
        }
    }

    // The RC boxes: leaving any of them checks and saves; a choice from a
    // list or a typed text is saved too, even when the focus stays.
    for (int i = 0; i <= 5; ++i) {
        on(f, "com_RC_frequency", i, Event::LostFocus,
           [&f, i] { com_RC_frequency_lost_focus(f, i); });
        on(f, "com_RC_frequency", i, Event::Click, arm);
        on(f, "com_RC_frequency", i, Event::Change, arm);
    }
    on(f, "txt_RC_frequency", -1, Event::Change, arm);
    on(f, "comWDT_Prescalar", 0, Event::Click, arm);

    on(f, "optBeepYes", -1, Event::Click, arm);
    on(f, "optBeepYes", -1, Event::LostFocus, arm);
    on(f, "optBeepNo", -1, Event::Click, arm);

    for (int i = 0; i <= 3; ++i) {
        if (Control* button = f.controls.find(QStringLiteral("optFillbyte"), i)) {
            // The button selects itself on mouse release and then arms the save.
            button->on_mouse(platform::MouseEvent::Up, [&f, button](int, int, int) {
                button->set_value(-1);
                arm_deferred_save(f);
            });
        }
    }
    // Any of the four events arms the save, including focus changes with no edit.
    for (Event e : {Event::Change, Event::Click, Event::GotFocus, Event::LostFocus}) {
        on(f, "txt_DEMO_UserCode", -1, e, arm);
    }
}

}  // namespace vrq
