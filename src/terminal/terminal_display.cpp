#include "terminal/terminal_display.h"

#include <algorithm>

#include "download/stop.h"
#include "platform/long_line_edit.h"
#include "shell/form.h"
#include "shell/ui_state.h"
#include "terminal/com_tool_port.h"
#include "terminal/debug_monitor.h"
#include "terminal/terminal_send.h"

namespace vrq {

namespace {

// The window's font has no glyph for a control character; each one shows
// as this hollow box instead, so no received byte goes unseen. The Unicode
// line separator, and the characters the box's text document takes for the
// end of a block, would become line breaks of the box and show so too.
constexpr char16_t kPlaceholder = 0x25AF;
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

void append_visible(QString& out, char32_t code) {
    const bool hidden = (code < 0x20 && code != u'\t') || code == 0x7F || code == 0x2028 ||
                        platform::LongLineEdit::ends_block(code);
    if (hidden) {
        out += QChar(kPlaceholder);
    } else {
        const char32_t one[] = {code};
        out += QString::fromUcs4(one, 1);
    }
}

// The bytes of the UTF-8 character that `lead` begins, or 0 when no
// character begins with it; and whether `next` may follow `lead` as the
// character's second byte (the rules that shut out overlong forms,
// surrogates and code points past U+10FFFF).
int sequence_length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool second_byte_fits(std::uint8_t lead, std::uint8_t next) {
    const std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return next >= low && next <= high;
}

// Result of reading one character at `at`.
enum class Read { Character, Invalid, Unfinished };

Read read_character(const Bytes& in, std::size_t at, char32_t& code, int& length) {
    const std::uint8_t lead = in[at];
    length = sequence_length(lead);
    if (length == 0) return Read::Invalid;
    code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (at + k >= in.size()) return Read::Unfinished;
        const std::uint8_t next = in[at + k];
        const bool fits = k == 1 ? second_byte_fits(lead, next) : (next & 0xC0) == 0x80;
        if (!fits) return Read::Invalid;
        code = (code << 6) | (next & 0x3F);
    }
    return Read::Character;
}

// Cuts `text` to `room` characters, never between a CR and its LF (half a
// CR LF would still show as a whole line break) or inside a surrogate pair.
void cut_to(QString& text, int room) {
    text.truncate(std::max(room, 0));
    if (text.endsWith(QLatin1Char('\r')) || (!text.isEmpty() && text.back().isHighSurrogate()))
        text.chop(1);
}

// The box is full: nothing more is shown until it is cleared.
void stop_too_long(Form& f) {
    // Both automatic sends end before the box opens: a tick while it is
    // open would take the port again, and the next reply open another box.
    stop_automatic_sends(f);
    f.timers.TimerDebugDisplay.set_enabled(false);
    f.terminal.receive_held.clear();
    // A port the terminal no longer holds (the step waited for its close,
    // say) leaves nothing to stop.
    if (terminal_port_open(f)) {
        // What holds the window busy with the terminal's port open (a
        // project being applied) is not the terminal's to stop: only its
        // port closes.
        if (!job_running(f)) comStop_Download_click(f);
        close_terminal_port(f);
    }
    // Once the window is free: a box open already (this tick runs in its
    // loop), a load, a job or a press waiting for a load goes on first, so
    // no session with a chip waits on this box.
    f.dialogs.when_no_box(&f.window, [&f] {
        if (f.shell.window_closing) return;
        f.dialogs.message(
            QStringLiteral("The display text is too long, please click the Clear Receive button."));
    });
}

bool holds_line_break(const TerminalState& state) {
    return state.receive_held == Bytes{kCR};
}

// What `state` held back, then `bytes`; nothing is held any more.
Bytes after_held(TerminalState& state, const Bytes& bytes) {
    Bytes all = std::move(state.receive_held);
    state.receive_held.clear();
    all.insert(all.end(), bytes.begin(), bytes.end());
    return all;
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

QString hex_display(TerminalState& state, const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    if (!bytes.empty()) state.shown_lone_CR = false;
    const Bytes all = after_held(state, bytes);
    QString text;
    text.reserve(static_cast<int>(all.size()) * 3);
    for (const std::uint8_t b : all) {
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString text_display(TerminalState& state, const Bytes& bytes) {
    const Bytes in = after_held(state, bytes);
    QString out;
    out.reserve(static_cast<int>(in.size()));
    std::size_t i = 0;
    if (state.shown_lone_CR && !in.empty()) {
        state.shown_lone_CR = false;
        if (in[0] == kLF) i = 1;
    }
    for (; i < in.size();) {
        const std::uint8_t b = in[i];
        if (b == kCR || b == kLF) {
            if (b == kCR && i + 1 == in.size()) {
                state.receive_held = {kCR};  // its LF may come with the next bytes
                break;
            }
            out += QLatin1String("\r\n");
            i += (b == kCR && in[i + 1] == kLF) ? 2 : 1;
        } else if (b < 0x80) {
            append_visible(out, b);
            ++i;
        } else {
            char32_t code = 0;
            int length = 0;
            const Read read = read_character(in, i, code, length);
            if (read == Read::Unfinished) {
                state.receive_held.assign(in.begin() + static_cast<std::ptrdiff_t>(i), in.end());
                break;
            }
            if (read == Read::Invalid) {
                out += QChar(kReplacement);
                ++i;  // the next byte may begin a character of its own
            } else {
                append_visible(out, code);
                i += static_cast<std::size_t>(length);
            }
        }
    }
    return out;
}

QString release_held_line_break(TerminalState& state) {
    if (!holds_line_break(state)) return QString();
    state.receive_held.clear();
    state.shown_lone_CR = true;
    return QStringLiteral("\r\n");
}

void show_terminal_received(Form& f) {
    // The full box's message must not open inside a close's wait, which
    // takes no input: while the port closes the step comes back every tick,
    // and runs once the port is closed.
    if (window_activity(f).has(WindowActivity::PortClosing)) {
        f.timers.TimerDebugDisplay.set_enabled(true);
        return;
    }
    const bool hex = f.c("optReceiveHex", 1).value() != 0;
    TerminalState& state = f.terminal;
    // Only what is pending now: bytes that arrive meanwhile wait for the
    // next step, however fast they come.
    const Bytes bytes = take_pending_bytes(f.link.terminal_ring);
    QString text;
    if (hex) {
        text = hex_display(state, bytes);
    } else if (!bytes.empty()) {
        text = text_display(state, bytes);
    } else if (holds_line_break(state)) {
        text = release_held_line_break(state);
    } else {
        f.timers.TimerDebugDisplay.set_enabled(false);
        return;
    }
    if (!text.isEmpty()) {
        platform::Control& box = f.c("texReceive");
        const int length = box.text_length();
        const bool too_long = text.size() > kReceiveBoxLimit - length;
        if (too_long) cut_to(text, kReceiveBoxLimit - length);
        // Always at the end: a caret the user moved (or the help text left
        // at the start) must not put new data amid the old or over a selection.
        box.set_sel_start(length);
        if (!text.isEmpty()) box.set_sel_text(text);
        if (too_long) stop_too_long(f);
    }
    f.c("labReceiveCount")
        .set_caption(QStringLiteral("Receive counter:") +
                     QString::number(f.link.terminal_ring.received_count));
    // A CR held back shows at the next step even if nothing follows it.
    f.timers.TimerDebugDisplay.set_enabled(holds_line_break(state));
}

void receive_format_click(Form& f) {
    if (!f.terminal.receive_held.empty() && !f.timers.TimerDebugDisplay.enabled())
        f.timers.TimerDebugDisplay.set_enabled(true);
}

void reset_terminal_ring(Form& f) {
    f.link.terminal_ring.read_position = 0;
    f.link.terminal_ring.write_position = 0;
    f.terminal.receive_held.clear();
    f.terminal.shown_lone_CR = false;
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
