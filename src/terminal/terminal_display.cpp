#include "terminal/terminal_display.h"

#include "download/stop.h"
#include "shell/form.h"
#include "terminal/com_tool_port.h"
#include "terminal/debug_monitor.h"
#include "terminal/terminal_send.h"

namespace vrq {

namespace {

// The window's font has no glyph for a control character; each one shows
// as this hollow box instead, so no received byte goes unseen.
constexpr char16_t kPlaceholder = 0x25AF;

void append_visible(QString& out, QChar ch) {
    const char16_t code = ch.unicode();
    const bool control = (code < 0x20 && code != u'\t') || code == 0x7F;
    out += control ? QChar(kPlaceholder) : ch;
}

// The box is full: nothing more is shown until it is cleared.
void stop_too_long(Form& f) {
    if (terminal_port_open(f)) {
        comStop_Download_click(f);
        stop_repeat_send(f);
        close_terminal_port(f);
    } else {
        // A job holds the port: only the terminal's own sending ends.
        stop_repeat_send(f);
    }
    f.timers.TimerDebugDisplay.set_enabled(false);
    f.dialogs.message(
        QStringLiteral("The display text is too long, please click the Clear Receive button."));
}

}  // namespace

Bytes take_pending_bytes(TerminalRing& ring) {
    if (ring.read_position < 0 || ring.read_position >= kRingPositions || ring.write_position < 0 ||
        ring.write_position >= kRingPositions) {
        ring.read_position = ring.write_position = 0;
        return {};
    }
    const int pending =
        (ring.write_position - ring.read_position + kRingPositions) % kRingPositions;
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(pending));
    for (int i = 0; i < pending; ++i) {
        bytes.push_back(ring.data[static_cast<std::size_t>(ring.read_position)]);
        if (++ring.read_position >= kRingPositions) ring.read_position = 0;
    }
    return bytes;
}

QString hex_display_text(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<int>(bytes.size()) * 3);
    for (const std::uint8_t b : bytes) {
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString text_display(TerminalState& state, const Bytes& bytes) {
    QString decoded = state.receive_decoder.decode(
        QByteArrayView(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (state.receive_cr_pending) decoded.prepend(QLatin1Char('\r'));
    state.receive_cr_pending = false;
    QString out;
    out.reserve(decoded.size());
    for (int i = 0; i < decoded.size(); ++i) {
        const QChar ch = decoded.at(i);
        if (ch == QLatin1Char('\r')) {
            if (i + 1 == decoded.size()) {
                state.receive_cr_pending = true;  // an LF may follow in the next step
            } else {
                if (decoded.at(i + 1) == QLatin1Char('\n')) ++i;
                out += QLatin1String("\r\n");
            }
        } else if (ch == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            append_visible(out, ch);
        }
    }
    return out;
}

void show_terminal_received(Form& f) {
    const bool hex = f.c("optReceiveHex", 1).value() != 0;
    // Only what is pending now: bytes that arrive meanwhile wait for the
    // next step, however fast they come.
    const Bytes bytes = take_pending_bytes(f.link.terminal_ring);
    if (!hex && bytes.empty()) {
        f.timers.TimerDebugDisplay.set_enabled(false);
        return;
    }
    QString text = hex ? hex_display_text(bytes) : text_display(f.terminal, bytes);
    if (!text.isEmpty()) {
        platform::Control& box = f.c("texReceive");
        const int length = static_cast<int>(box.text().size());
        const int room = kReceiveBoxLimit - length;
        const bool too_long = text.size() > room;
        if (too_long) {
            text.truncate(std::max(room, 0));
            // Half a CR LF would show as a whole line break, one character more.
            if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
        }
        // Always at the end: a caret the user moved (or the help text left
        // at the start) must not put new data amid the old or over a selection.
        box.set_sel_start(length);
        if (!text.isEmpty()) box.set_sel_text(text);
        if (too_long) stop_too_long(f);
    }
    f.c("labReceiveCount")
        .set_caption(QStringLiteral("Receive counter:") +
                     QString::number(f.link.terminal_ring.received_count));
    f.timers.TimerDebugDisplay.set_enabled(false);
}

void reset_terminal_ring(Form& f) {
    f.link.terminal_ring.read_position = 0;
    f.link.terminal_ring.write_position = 0;
    f.terminal.receive_decoder.resetState();
    f.terminal.receive_cr_pending = false;
}

void reset_compare_ring(Form& f) {
    f.link.compare_ring.start_position = 0;
    f.link.compare_ring.write_position = 0;
}

void comDebugClear_click(Form& f, int index) {
    if (index == 0) {
        f.c("texReceive").set_text(QString());
    } else {
        fill_SFR_list(f);
        fill_RAM_address_list(f);
        fill_XRAM_address_list(f);
        int base = 0;
        fill_EEPROM_address_list(f, base);
    }
    reset_terminal_ring(f);
    reset_compare_ring(f);
}

}  // namespace vrq
