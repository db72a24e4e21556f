/*
 * Both helpers work on the `textMsg` box. An append replaces the box's whole text, and the caret
 * helper sets the selection start to the text's length.
 */
#include "report/report_log.h"

#include "shell/form.h"

namespace vrq {

void append_report_line(Form& f, const QString& line) {
    platform::Control& log = f.c(QStringLiteral("textMsg"));
    // Even on an empty log the line is preceded by CR LF.
    log.set_text(log.text() + QStringLiteral("\r\n") + line);
}

void move_log_caret_to_end(Form& f) {
    platform::Control& log = f.c(QStringLiteral("textMsg"));
    log.set_sel_start(static_cast<int>(log.text().size()));
}

}  // namespace vrq
