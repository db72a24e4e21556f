/*
 * Fills the form's ComToolTexts with the eight toggle captions, idle and running; the COM Tool
 * compares button captions against these to read each toggle's state.
 */
#include "terminal/com_tool_texts.h"

#include "shell/form.h"

namespace vrq {

void set_COM_tool_texts(Form& f) {
    ComToolTexts& t = f.terminal.com_tool_texts;
    t.round_send = QStringLiteral("Round Send");
    t.stop_round = QStringLiteral("Stop Round");
    t.repeat_send = QStringLiteral("Repeat Send");
    t.stop_repeat = QStringLiteral("Stop Repeat");
    t.open_COM = QStringLiteral("Open COM");
    t.close_COM = QStringLiteral("Close COM");
    t.shrink = QStringLiteral("Shrink");
    t.resume = QStringLiteral("Resume");
}

}  // namespace vrq
