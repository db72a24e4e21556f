/*
 * Appends by rewriting the log's whole text with the addition, then puts the caret at the new
 * length.
 */
#include "shell/log.h"

#include "platform/system.h"
#include "shell/form.h"

namespace vrq {

void append_log_text(Form& f, const QString& text) {
    platform::Control& log = f.c(QStringLiteral("textMsg"));
    const QString all = log.text() + text;
    log.set_text(all);
    log.set_sel_start(static_cast<int>(all.size()));
}

void append_log(Form& f, const QString& line) {
    // The break goes before the line, so the log never ends on an empty line.
    append_log_text(f, QStringLiteral("\r\n") + line);
}

void move_log_caret_to_end(Form& f) {
    platform::Control& log = f.c(QStringLiteral("textMsg"));
    log.set_sel_start(static_cast<int>(log.text().size()));
}

QString end_time_line(const QString& text) {
    return text + platform::time_of_day() + QStringLiteral(")");
}

}  // namespace vrq
