/*
 * Runs the two baud-change exchanges over the Form's open port. test_new_baud sends 8Fh at the
 * starting rate, moves the port with move_port, waits and then restores the saved settings, while
 * set_new_baud sends 8Eh and leaves the port at the new rate. Both clear f.link.reply_ready before
 * sending and return its value after a bounded wait that Stop cuts short.
 */
#include "link/baud_negotiation.h"

#include "link/baud.h"
#include "link/port_control.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/waits.h"

namespace vrq {

namespace {

constexpr int kBaudTestWaitMs = 950;
constexpr int kBaudSetWaitMs = 1200;

// Removes spaces so that a rate written with blanks inside still parses as a number in toInt.
QString without_blanks(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    return digits;
}

// Moves the open port to `rate_text` with the model's parity, when it is
// not already there. The receive state is emptied after the move, so what
// arrived at the old rate is gone. Returns whether the port was moved, and
// in `ok` whether every step worked.
bool move_port(Form& f, const QString& rate_text, bool& ok) {
    ok = true;
    const int rate = rate_text.toInt();
    // If the port is already at this rate, nothing is reopened and the receive state is kept; text
    // that does not parse (rate 0) always leads to a move.
    if (rate > 0 && rate == f.port.baud_rate()) return false;
    f.port.close();
    f.link.serial_parity_on = f.chipdb.selected_model.use_parity;
    ok = setMSCommSettings(f, rate_text);
    // The port is opened even when applying the settings failed, and a failed open also clears ok.
    ok = f.port.open() && ok;
    f.port.discard_input();
    reset_receive_state(f.link);
    return true;
}

bool replied_or_stopped(const Form& f) {
    return f.link.reply_ready || f.download.stop_requested;
}

}  // namespace

bool test_new_baud(Form& f, const QString& new_baud, int newBaud_H, int newBaud_L) {
    const ModelRecord& model = f.chipdb.selected_model;
    // The halved clock is used for both the range code and the delay byte of the test frame.
    const double clock = f.link.chip_double_speed ? f.link.MCU_clock / 2 : f.link.MCU_clock;
    reset_link(f);
    const int range_code = clock_range_code(model.series, clock);
    if (!f.port.is_open()) f.port.open();
    f.link.reply_count = 0;
    f.link.reply_ready = false;
    delay_ms(5);
    f.link.ISP_receive_enabled = true;
    // The flag is cleared again once receiving is enabled, so nothing that completed during the 5
    // ms pause counts as a reply.
    f.link.reply_ready = false;

    const int delay_byte =
        baud_delay_byte(f.link.current_baud, model.series, BaudFrame::Test, clock);
    write_frame(
        f, build_baud_test_frame(newBaud_H, newBaud_L, delay_byte, range_code, model.checksum16));
    delay_ms(baud_pause_ms(f.link.current_baud, model.series, BaudFrame::Test));

    // The settings are saved before the move so the starting rate can be restored.
    const QString saved_settings = f.port.settings();
    bool moved_ok = true;
    const bool moved = move_port(f, without_blanks(new_baud), moved_ok);
    // A failed move skips the wait entirely.
    if (moved_ok) {
        platform::wait_until([&f] { return replied_or_stopped(f); }, kBaudTestWaitMs);
    }
    // The restore happens only when the port actually moved; reply_ready is read after the
    // restore.
    if (moved) {
        // Back to the starting rate, whatever came.
        f.port.close();
        f.port.set_settings(saved_settings);
        f.port.open();
    }
    return f.link.reply_ready;
}

bool set_new_baud(Form& f, const QString& new_baud, int newBaud_H, int newBaud_L) {
    const ModelRecord& model = f.chipdb.selected_model;
    f.link.reply_count = 0;
    f.link.reply_ready = false;
    const int delay_byte =
        baud_delay_byte(f.link.current_baud, model.series, BaudFrame::Set, f.link.MCU_clock);
    write_frame(f, build_baud_set_frame(newBaud_H, newBaud_L, delay_byte, model.checksum16));
    delay_ms(baud_pause_ms(f.link.current_baud, model.series, BaudFrame::Set));
    bool moved_ok = true;
    // Unlike the test, this waits even when the move failed.
    move_port(f, without_blanks(new_baud), moved_ok);
    platform::wait_until([&f] { return replied_or_stopped(f); }, kBaudSetWaitMs);
    return f.link.reply_ready;
}

void set_other_speed_reload(Form& f) {
    LinkState& l = f.link;
    vrq::set_other_speed_reload(l.new_baud_TH, l.new_baud_TL, l.other_speed_TH, l.other_speed_TL,
                                l.chip_double_speed);
}

bool send_extern_WDT_address(Form&) {
    return true;
}

}  // namespace vrq
