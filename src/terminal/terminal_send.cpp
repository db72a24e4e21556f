#include "terminal/terminal_send.h"

#include "buffers/number_text.h"
#include "link/bytes.h"
#include "options/option_numbers.h"
#include "platform/control.h"
#include "platform/timer.h"
#include "platform/wait.h"
#include "project/settings.h"
#include "shell/form.h"
#include "shell/ui_state.h"
#include "terminal/com_tool_port.h"

namespace vrq {

const char* const kHexFormatMessage =
    "Please input HEX format data: 0-9, A-F, a-f, a space between each two charaters.";

namespace {

// One of the two automatic sends: its toggle button, interval box and timer.
struct AutoSender {
    platform::Control& button;
    const platform::Control& cycle_box;
    platform::Timer& timer;
    const QString& idle_caption;
    const QString& running_caption;
    const char* too_small;
};

AutoSender repeat_sender(Form& f) {
    const ComToolTexts& t = f.terminal.com_tool_texts;
    return {f.c("comAutoSend"), f.c("texSendCycle"), f.timers.TimerDebugAutoSend,
            t.repeat_send,      t.stop_repeat,       "The interval is too small."};
}

AutoSender round_sender(Form& f) {
    const ComToolTexts& t = f.terminal.com_tool_texts;
    return {f.c("comSpreadAutoSend"),
            f.c("texSpreadSendCycle"),
            f.timers.TimerSpreadAutoSend,
            t.round_send,
            t.stop_round,
            "The interval too short"};
}

void stop(const AutoSender& s) {
    s.button.set_caption(s.idle_caption);
    s.timer.set_enabled(false);
}

// The number the box's text begins with, every white-space character
// ignored as the chip count ignores it: "1 000" and "1<tab>000" are 1000,
// not 1.
double cycle_value(const AutoSender& s) {
    return leading_number(without_white_space(s.cycle_box.text())).value_or(0);
}

bool running(const AutoSender& s) {
    return s.button.caption() != s.idle_caption;
}

void toggle(Form& f, const AutoSender& s) {
    if (running(s)) {
        stop(s);
        return;
    }
    const double value = cycle_value(s);
    if (value < 1) {
        s.timer.set_enabled(false);
        f.dialogs.message(QString::fromLatin1(s.too_small));
        return;
    }
    if (value > kMaxSendInterval) {
        s.timer.set_enabled(false);
        f.dialogs.message(QStringLiteral("The interval is too large, at most 65535 mS."));
        return;
    }
    s.timer.set_interval(static_cast<int>(round_half_even(value)));
    s.timer.set_enabled(true);
    s.button.set_caption(s.running_caption);
}

// A new interval reaches a running send at once; one the timer cannot take
// ends the send, so the button never reads "Stop ..." over a silent timer.
void cycle_changed(Form& f, const AutoSender& s) {
    const double value = cycle_value(s);
    if (value >= 1 && value <= kMaxSendInterval) {
        s.timer.set_interval(static_cast<int>(round_half_even(value)));
    } else if (running(s)) {
        stop(s);
    }
    arm_deferred_save(f);
}

// A tick that comes while a job holds the port (or once the window is
// closing) ends its send instead; one inside a close's wait is skipped (the
// send goes on, as the green lamp leaves it).
bool tick_allowed(Form& f, const AutoSender& s) {
    const WindowActivities now = window_activity(f);
    if (now.has(WindowActivity::PortClosing)) return false;
    if (!now.blocks_operations()) return true;
    stop(s);
    return false;
}

// A tick overdue after a stall comes before the user's clicks made during
// it: the input taken first (what the window system still holds too), a
// click on Stop Repeat or Stop Round counts from when it was made, and what
// the input started meanwhile is asked about again.
bool tick_still_wanted(Form& f, const AutoSender& s) {
    if (!tick_allowed(f, s)) return false;
    platform::take_input_due();
    return running(s) && tick_allowed(f, s);
}

// Inside an open box's loop a tick sends only what needs no box of its own:
// a text the port the terminal holds takes as it is. Anything else (a port
// to open, a hex text to refuse) waits for a tick after the box.
bool sends_without_a_box(Form& f, const QString& text, bool hex) {
    if (!window_activity(f).has(WindowActivity::BoxOpen)) return true;
    if (!terminal_port_open(f)) return false;
    if (!hex) return true;
    const HexSendText::Status status = parse_hex_send_text(text).status;
    return status == HexSendText::Ok || status == HexSendText::Empty;
}

int write_to_terminal(Form& f, const QByteArray& bytes) {
    if (bytes.isEmpty() || !terminal_port_open(f)) return 0;
    return f.port.write(bytes) ? static_cast<int>(bytes.size()) : 0;
}

bool preset_blank(Form& f, int index) {
    return trim_blanks(f.c("texSpreadSend", index).text()).isEmpty();
}

}  // namespace

HexSendText parse_hex_send_text(const QString& text) {
    return read_hex_send_text(QStringView(text));
}

void send_terminal_string(Form& f, const QString& text, bool hex) {
    imgNotOpen_click(f);
    if (!hex) {
        count_sent(f, write_to_terminal(f, text.toUtf8()));
        return;
    }
    const HexSendText parsed = parse_hex_send_text(text);
    if (parsed.status == HexSendText::Empty) return;
    if (parsed.status != HexSendText::Ok) {
        stop_automatic_sends(f);
        f.dialogs.message(QString::fromLatin1(kHexFormatMessage));
        return;
    }
    count_sent(f, write_to_terminal(f, to_qbytes(parsed.bytes)));
}

void count_sent(Form& f, int bytes) {
    qint64& count = f.link.terminal_ring.sent_count;
    count += bytes;
    f.c("labSendCount").set_caption(QStringLiteral("Send counter:") + QString::number(count));
}

void stop_repeat_send(Form& f) {
    stop(repeat_sender(f));
}

void stop_round_send(Form& f) {
    stop(round_sender(f));
}

void stop_automatic_sends(Form& f) {
    stop_round_send(f);
    stop_repeat_send(f);
}

void comDebugSend_click(Form& f) {
    send_terminal_string(f, f.c("texSend").text(), f.c("optHexSend", 1).value() != 0);
}

void comAutoSend_click(Form& f) {
    toggle(f, repeat_sender(f));
}

void TimerDebugAutoSend_timer(Form& f) {
    if (!tick_still_wanted(f, repeat_sender(f))) return;
    if (!sends_without_a_box(f, f.c("texSend").text(), f.c("optHexSend", 1).value() != 0)) return;
    comDebugSend_click(f);
}

void texSendCycle_change(Form& f) {
    cycle_changed(f, repeat_sender(f));
}

void comSpreadSendCom_click(Form& f, int index) {
    if (index < 0 || index >= kPresetStrings) return;
    send_terminal_string(f, f.c("texSpreadSend", index).text(),
                         f.c("cheSpreadHex", index).value() == 1);
    f.terminal.round_send_index = (index + 1) % kPresetStrings;
}

void comSpreadAutoSend_click(Form& f) {
    toggle(f, round_sender(f));
}

void TimerSpreadAutoSend_timer(Form& f) {
    if (!tick_still_wanted(f, round_sender(f))) return;
    int& next = f.terminal.round_send_index;
    if (next < 0 || next >= kPresetStrings) next = 0;
    // Each tick sends the first preset that is not blank from `next` on,
    // wrapping once past the last one.
    for (int step = 0; step < kPresetStrings; ++step) {
        const int index = (next + step) % kPresetStrings;
        if (!preset_blank(f, index)) {
            if (sends_without_a_box(f, f.c("texSpreadSend", index).text(),
                                    f.c("cheSpreadHex", index).value() == 1)) {
                comSpreadSendCom_click(f, index);
            }
            return;
        }
    }
    stop_round_send(f);
}

void texSpreadSendCycle_change(Form& f) {
    cycle_changed(f, round_sender(f));
}

void texReceive_key_press(Form& f, int& key_ascii) {
    const QString typed = platform::key_character(key_ascii);
    key_ascii = 0;  // the receive box only shows what arrives
    if (!terminal_port_open(f)) return;
    count_sent(f, write_to_terminal(f, typed.toUtf8()));
}

void comClearCount_click(Form& f) {
    f.link.terminal_ring.sent_count = 0;
    f.link.terminal_ring.received_count = 0;
    f.c("labSendCount").set_caption(QStringLiteral("Send counter: 0"));
    f.c("labReceiveCount").set_caption(QStringLiteral("Receive counter:0"));
}

void comClearSend_click(Form& f) {
    f.c("texSend").set_text(QString());
}

}  // namespace vrq
