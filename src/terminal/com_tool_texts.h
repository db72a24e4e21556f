#pragma once
// The captions of the COM Tool's four toggle buttons. A toggle's state is
// its caption: the COM Tool compares a button's caption with the idle text
// of its pair (port closed, not sending, window not shrunk) to know it.

#include <QString>

namespace vrq {

class Form;

struct ComToolTexts {
    QString round_send;   // comSpreadAutoSend while round send is idle
    QString stop_round;   // ... while it runs
    QString repeat_send;  // comAutoSend while repeat send is idle
    QString stop_repeat;  // ... while it runs
    QString open_COM;     // comOpenCOM while the terminal port is closed
    QString close_COM;    // ... while it is open
    QString shrink;       // comMastWindow while the window has its full width
    QString resume;       // ... while it is shrunk
};

// Fills the form's ComToolTexts; runs once at start-up, before the captions.
void set_COM_tool_texts(Form& f);

}  // namespace vrq
