#pragma once
// The window's geometry: every position and size follows the window's
// current outer size; nothing is cached.

#include <QString>

namespace vrq {

class Form;

// The window is never smaller than this outer size (twips).
constexpr int kMinimumWindowWidth = 1000;
constexpr int kMinimumWindowHeight = 800;

// The window's Resize event. It only lays the window out: the log, the
// baud choice and the option values are left alone (they change with a
// model, not with a size).
void form_resize(Form& f);

// The buffer strip's rectangle for the normal or shrunk window, then its pages.
void layout_buffer_tabs(Form& f);
void layout_buffer_pages(Form& f);

// "DOWN LOAD" places and shows the progress bar, "HIDE" hides it and clears
// the kilobyte count; any other text changes nothing.
void set_progress_mode(Form& f, const QString& mode);

}  // namespace vrq
