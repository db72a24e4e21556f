#pragma once
// The log of Step 5, the multi-line box `textMsg`: every step appends its
// line after a line break ("\r\n") and the caret moves to the end, so the
// newest line is always in view.

#include <QString>

namespace vrq {

class Form;

// Appends a line break and `line`, and moves the caret to the end.
void append_log(Form& f, const QString& line);

// Appends `text` to the last line (no line break), and moves the caret to
// the end.
void append_log_text(Form& f, const QString& text);

// Puts the caret after the log's last character.
void move_log_caret_to_end(Form& f);

// A failure line with the time of day: `text` followed by "hh:mm:ss" and ")",
// for texts such as "Connection failed. (End: ".
QString end_time_line(const QString& text);

}  // namespace vrq
