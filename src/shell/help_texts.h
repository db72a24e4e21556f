#pragma once
// The guides behind the window's help buttons. The texts are pure functions
// so they can be checked without a window; the handlers only show them.
// Every guide is a sequence of lines joined by "\r\n"; a guide that needs
// several message boxes comes as one text per box, in showing order.

#include <QString>
#include <QStringList>

namespace vrq {

class Form;

// Off-line programmer board: four boxes (set-up, loading the board and
// programming chips, the LED display while programming, the fault display).
QStringList offline_board_help();
// How a running user program starts a download by the self-defined command.
QString self_defined_download_help();
// Cold start, ISP and IAP explained (ends with a line break).
QString isp_explained_help();
// The COM Tool guide, written into the COM Tool's receive box.
QString com_tool_help();
// The one line shown by the Help buttons of the register-monitor pages.
QString monitor_page_help();
// Project files: two boxes (items 1 to 5, then items 6 and 7).
QStringList project_file_help();

// Handlers of the help buttons.
void com_TJXZ_help_click(Form& f);
void comHelp_click(Form& f, int index);
void comDebugHelp_click(Form& f, int index);
void Command1_click(Form& f);

// Called by the option panel's layout: empties the log.
void show_P10_P11_help(Form& f);

// Connects the help buttons' Click events to the handlers above; a button
// the window does not have is left out.
void wire_help_events(Form& f);

}  // namespace vrq
