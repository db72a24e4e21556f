#pragma once
// The COM Tool's sending side: the send box with Send and Repeat Send, the
// 25 preset strings with their own buttons and Round Send, keys typed into
// the receive box, the send counter and the two Clear buttons.
//
// Nothing is written unless the terminal holds the port, and the send
// counter counts the bytes actually written. An automatic send whose tick
// comes while a job holds the port ends there, without a byte on the wire.

#include <QString>

#include "terminal/hex_send_text.h"

namespace vrq {

class Form;

// The preset strings of the Send Strings pane.
constexpr int kPresetStrings = 25;
// The longest interval the two automatic sends take, in milliseconds.
constexpr int kMaxSendInterval = 65535;

// "Please input HEX format data: ..." : the message for a refused hex text.
extern const char* const kHexFormatMessage;

// Opens the terminal port if needed, then writes the text's characters
// (hex false, UTF-8, line breaks as CR LF) or the bytes a hex text spells.
void send_terminal_string(Form& f, const QString& text, bool hex);

// Adds `bytes` to the send counter and shows it.
void count_sent(Form& f, int bytes);

// Ends the automatic sends (a send runs while its button does not show its
// idle text): the button back to that text, the timer off.
void stop_repeat_send(Form& f);
void stop_round_send(Form& f);
void stop_automatic_sends(Form& f);

// Event handlers.
void comDebugSend_click(Form& f);
void comAutoSend_click(Form& f);
void TimerDebugAutoSend_timer(Form& f);
void texSendCycle_change(Form& f);
void comSpreadSendCom_click(Form& f, int index);
void comSpreadAutoSend_click(Form& f);
void TimerSpreadAutoSend_timer(Form& f);
void texSpreadSendCycle_change(Form& f);
// A key typed into the receive box: sent (the box itself never changes).
void texReceive_key_press(Form& f, int& key_ascii);
void comClearCount_click(Form& f);
void comClearSend_click(Form& f);

}  // namespace vrq
