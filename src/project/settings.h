#pragma once
// The user's choices kept from one run to the next, in section "Settings"
// of the settings store. Nothing is saved at shutdown: an edit of a stored
// control arms Timer3, and its event saves everything at once.

#include <QString>

namespace vrq {

class Form;

// A number as the store holds it: a finite decimal that fits an int, brought
// to the nearest whole number (halves to even). Anything else ("abc", "nan",
// "inf", too large) is no number, and the key's default applies.
bool parse_number(const QString& text, int& out);

void load_settings(Form& f);
void save_settings(Form& f);
void set_default_min_baud(Form& f);

void load_user_code_settings(Form& f);
void save_user_code_settings(Form& f);
void load_ISP_demo_settings(Form& f);
void save_ISP_demo_settings(Form& f);
void load_COM_tool_settings(Form& f);
void save_COM_tool_settings(Form& f);

// Timer3's event: the deferred save.
void deferred_save(Form& f);
// Arms the deferred save (a burst of edits gives one save).
void arm_deferred_save(Form& f);

// Writes what was put into the settings file, at once. A file that cannot
// be written (read-only, a full disk) is told once in the log, until a
// write succeeds again: the settings changed meanwhile hold only until the
// program ends.
bool write_settings(Form& f);

// A settings file that could not be read at the start: a box and a line
// in the log say that the window shows the default settings and that this
// run writes none of them into the file.
void tell_unread_settings(Form& f);

// The success counter's Clear button.
void comClear_OK_Count_click(Form& f);
// Stores the success counter at once.
void store_success_counter(Form& f);

// Connects Timer3 and the controls whose edits only arm the deferred save.
void wire_settings_events(Form& f);

}  // namespace vrq
