/*
 * Drives the form's programming port. It builds the settings text with the parity suffix, and
 * opens, reopens or closes the port on the chosen COM number. It also empties the port's buffers
 * before exchanges, shows the port state through two pictures, and writes frames subject to the
 * stop flag. A log line set by tell_with_next_frame is consumed by the next write_frame, whether
 * or not that frame is sent.
 */
#include "link/port_control.h"

#include <QWidget>
#include <utility>

#include "download/link_limits.h"
#include "download/stop.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/log.h"

namespace vrq {

namespace {

// The longest a written frame may take to leave the PC before the caller
// goes on anyway (a frame of a few dozen bytes at the slowest rate).
constexpr int kDrainLimitMs = 500;

}  // namespace

bool setMSCommSettings(Form& f, const QString& baud_text) {
    QString parity = QStringLiteral(",n,8,1");
    if (f.link.serial_parity_on) {
        parity = f.link.serial_even_parity ? QStringLiteral(",e,8,1") : QStringLiteral(",o,8,1");
    }
    return f.port.set_settings(baud_text + parity);
}

QString port_settings_text(const QString& baud, const QString& parity, const QString& data_bits,
                           const QString& stop_bits) {
    // Only the first character of the parity text is kept ("None" becomes "N"), and only the other
    // three texts are trimmed.
    return baud.trimmed() + u',' + parity.left(1) + u',' + data_bits.trimmed() + u',' +
           stop_bits.trimmed();
}

int chosen_comm_port(const Form& f) {
    const platform::Control& combo = f.c(QStringLiteral("combCommPort"));
    const int position = combo.list_index();
    // No selection (position -1) or a position past the list gives 0.
    if (position < 0 || position >= combo.list_count()) return 0;
    return position + 1;
}

bool open_ISP_port(Form& f) {
    // close_ISP_port shows the port closed, so a failed open below leaves the closed picture in
    // front.
    close_ISP_port(f);
    // A last close in case the three attempts in close_ISP_port left the port open.
    if (f.port.is_open()) f.port.close();
    if (!f.port.set_comm_port(chosen_comm_port(f))) return false;
    if (!f.port.open()) return false;
    show_port_open(f);
    return true;
}

int reopen_ISP_port(Form& f) {
    if (f.port.is_open()) f.port.close();
    if (!f.port.set_comm_port(chosen_comm_port(f))) return 8002;  // invalid port number
    // Falls back to -1 when the port reports no positive failure code.
    if (!f.port.open()) return f.port.error_code() > 0 ? f.port.error_code() : -1;
    return f.port.is_open() ? 0 : -1;
}

bool close_ISP_port(Form& f) {
    // The loop ends early once the port reports closed.
    for (int attempt = 0; attempt < 3 && f.port.is_open(); ++attempt) f.port.close();
    const bool still_open = f.port.is_open();
    show_port_closed(f);
    return still_open;
}

void close_port_on_exit(Form& f) {
    for (int attempt = 0; attempt < 2 && f.port.is_open(); ++attempt) f.port.close();
}

void reset_MSComm(Form& f) {
    f.port.discard_input();
    f.port.discard_output();
}

void reset_link(Form& f) {
    f.port.discard_input();
    f.port.discard_output();
    if (f.port.is_open()) {
        f.port.take_input();
    } else if (f.port.open()) {
        f.port.take_input();
        // The rates are compared as texts; a port opened only for emptying is closed again at any
        // other rate.
        if (f.link.current_baud != get_max_baud(f)) f.port.close();
    }
    // Only the count, reply_ready and the first hunt flag are reset here.
    reset_receive_state(f.link);
}

void show_port_open(Form& f) {
    f.c(QStringLiteral("imgOpen_sys")).bring_to_front();
}

void show_port_closed(Form& f) {
    f.c(QStringLiteral("imgNotOpen_sys")).bring_to_front();
}

bool port_shown_open(const Form& f) {
    // A raised widget moves to the end of its parent's child list.
    const QWidget* open = f.c(QStringLiteral("imgOpen_sys")).widget();
    const QWidget* closed = f.c(QStringLiteral("imgNotOpen_sys")).widget();
    const QObject* parent = open->parent();
    // Pictures without a common parent are never reported as open.
    if (!parent || closed->parent() != parent) return false;
    // The picture raised last sits later in the child list, so open is shown when its index is the
    // higher one.
    return parent->children().indexOf(const_cast<QWidget*>(open)) >
           parent->children().indexOf(const_cast<QWidget*>(closed));
}

void imgOpen_sys_click(Form& f) {
    comStop_Download_click(f);
    platform::Control* button = f.controls.find(QStringLiteral("comOpenCOM"), 0);
    // A caption other than the open_COM text is taken to mean that the COM Tool's port is open,
    // and the click closes it.
    if (button && button->caption() != f.terminal.com_tool_texts.open_COM) {
        button->fire(platform::Event::Click);
    }
}

void tell_with_next_frame(Form& f, const QString& line) {
    f.link.line_with_next_frame = line;
}

bool write_frame(Form& f, const Bytes& frame) {
    // Pending input is processed first, so a Stop clicked before this call is seen by the check
    // below.
    platform::take_input_due();
    // The line is taken out before the stop check, so a stopped frame's line is discarded rather
    // than attached to a later frame.
    const QString line = std::exchange(f.link.line_with_next_frame, QString());
    if (f.download.stop_requested) return false;
    if (!line.isEmpty()) append_log(f, line);
    return write_frame_after_stop(f, frame);
}

bool write_frame_after_stop(Form& f, const Bytes& frame) {
    // An empty frame counts as written without touching the port.
    if (frame.empty()) return true;
    if (!f.port.write(to_qbytes(frame))) return false;
    if (f.port.out_buffer_count() > 0) {
        // Waits at most kDrainLimitMs for the output buffer to empty; true is returned even if the
        // limit passes first.
        platform::wait_until([&f] { return f.port.out_buffer_count() <= 0; }, kDrainLimitMs);
    }
    return true;
}

}  // namespace vrq
