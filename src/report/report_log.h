#pragma once
// The chip report's writes to the log box `textMsg`.
//
// The shell has no shared log helper yet; these two are the report's own and
// can give way to a common one without changing what the log shows.

#include <QString>

namespace vrq {

class Form;

// Appends a line: the log's text becomes its old text, CR LF and `line`.
void append_report_line(Form& f, const QString& line);

// Puts the log's caret after its last character.
void move_log_caret_to_end(Form& f);

}  // namespace vrq
