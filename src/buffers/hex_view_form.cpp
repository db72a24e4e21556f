// The two hex views: redraw, paging, caret snapping and the in-place edit.

#include <algorithm>

#include "buffers/buffers_form.h"
#include "buffers/buffers_internal.h"
#include "buffers/hex_view.h"
#include "buffers/number_text.h"
#include "options/option_numbers.h"
#include "shell/form.h"
#include "shell/press.h"

namespace vrq {

namespace {

constexpr int kLargeChange = 16;
constexpr int kSmallChange = 1;

bool is_hex_key(int key) {
    return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
}

// The code view shows its field while the code box is ticked, the EEPROM
// view while the EEPROM field is valid.
bool shows_field(Form& f, const FileBuffer& buffer) {
    if (buffer.is_code()) return f.c("cheAuto_Increase").value() == 1;
    return f.buffers.data_auto_increase.valid;
}

// The lines a drawing box holds at 194 twips a line.
int lines_held(const platform::Control& drawing) {
    return static_cast<int>(
        std::max(round_half_even(drawing.height() / double(kHexViewLineTwips)), 0.0));
}

// The address of the last byte a drawing of `lines` lines shows.
std::int64_t last_drawn(const FileBuffer& buffer, const BuffersState::DrawnView& drawn, int lines) {
    const std::int64_t first = std::max<std::int64_t>(drawn.from / 16 * 16, 0);
    return std::min<std::int64_t>({first + 16LL * lines - 1, drawn.to, buffer.last_index()});
}

}  // namespace

void render_hex_view(Form& f, const FileBuffer& buffer, std::int64_t from, std::int64_t to,
                     AutoIncrease& record) {
    const BufferControls& c = controls_of(buffer);
    read_auto_increase_controls(f);
    const std::int64_t anchor = static_cast<std::int64_t>(record.address) - record.byte_count;
    platform::Control& drawing = f.c(c.drawing);
    const int lines = lines_held(drawing);
    const HexViewText view =
        render_hex_text(buffer.data, from, to, lines, anchor, record.byte_count);
    f.buffers.drawn_views[c.view] = {from, to, lines};
    if (view.anchor_drawn) {
        record.sel_start = view.sel_start;
        record.sel_length = view.sel_length;
    }
    // The download's progress display ends with every drawing.
    if (platform::Control* bar = f.controls.find(QStringLiteral("ProgressBar1"))) {
        bar->set_value(bar->minimum());
        bar->set_border_style(0);
    }
    if (platform::Control* label = f.controls.find(QStringLiteral("labKbyte"))) {
        label->set_caption(QString());
    }
    drawing.set_text(view.text);
    drawing.set_selection(0, 0);
    platform::Control& display = f.c(c.display);
    display.set_text(view.text);
    display.set_selection(0, 0);
}

void vscFile_Change(Form& f, int index) {
    if (index != 0 && index != 1) return;
    FileBuffer& buffer = buffer_of_view(f, index);
    AutoIncrease& record = record_of(f, buffer);
    const BufferControls& c = controls_of(buffer);
    platform::Control& bar = f.c("vscFile", index);
    bar.set_enabled(false);
    const HexViewWindow window =
        hex_view_window(bar.value(), buffer.low_address, buffer.high_address);
    record.sel_length = 0;
    render_hex_view(f, buffer, window.from, window.to, record);
    platform::Control& display = f.c(c.display);
    if (record.byte_count > 0) {
        const int length = shows_field(f, buffer) ? record.sel_length : 0;
        f.c(c.drawing).set_selection(record.sel_start, length);
        display.set_selection(record.sel_start, length);
    }
    bar.set_enabled(true);
    display.set_focus();
    if (platform::Control* length = f.controls.find(QStringLiteral("txt_length"))) {
        length->set_text(hex_upper(static_cast<std::int64_t>(buffer.high_address) + 1));
    }
}

void fit_hex_views(Form& f) {
    for (const int index : {0, 1}) {
        const FileBuffer& buffer = buffer_of_view(f, index);
        const BufferControls& c = controls_of(buffer);
        BuffersState::DrawnView& drawn = f.buffers.drawn_views[index];
        platform::Control& drawing = f.c(c.drawing);
        const int lines = lines_held(drawing);
        if (lines <= drawn.lines) continue;
        const std::int64_t drawn_last = last_drawn(buffer, drawn, drawn.lines);
        drawn.lines = lines;
        // A window drawn to its end gains nothing from more lines.
        if (last_drawn(buffer, drawn, lines) == drawn_last) continue;

        // The same window at the new height, from the field as last read: a
        // resize changes no box of the serial numbers, and the lines drawn
        // before keep their places in the text.
        AutoIncrease& record = record_of(f, buffer);
        const std::int64_t anchor = static_cast<std::int64_t>(record.address) - record.byte_count;
        const HexViewText view =
            render_hex_text(buffer.data, drawn.from, drawn.to, lines, anchor, record.byte_count);
        platform::Control& display = f.c(c.display);
        int start = display.sel_start();
        int length = display.sel_length();
        const bool anchor_came_in = view.anchor_drawn && anchor > drawn_last;
        if (view.anchor_drawn) {
            record.sel_start = view.sel_start;
            record.sel_length = view.sel_length;
        }
        // A field that comes into sight shows as a drawing at this height
        // shows it, unless the user has selected a digit meanwhile.
        if (anchor_came_in && length == 0 && record.byte_count > 0) {
            start = record.sel_start;
            length = shows_field(f, buffer) ? record.sel_length : 0;
        }
        drawing.set_text(view.text);
        drawing.set_selection(start, length);
        display.set_text(view.text);
        display.set_selection(start, length);
    }
}

void hex_view_key_down(Form& f, int key_code, int /*shift*/, FileBuffer& buffer) {
    const BufferControls& c = controls_of(buffer);
    platform::Control& bar = f.c("vscFile", c.view);
    platform::Control& display = f.c(c.display);
    const int caret = display.sel_start();
    const int length = static_cast<int>(display.text().size());
    switch (key_code) {
        case 33:  // PageUp; a value out of range is refused and nothing moves
            bar.set_value(bar.value() - kLargeChange);
            break;
        case 34:  // PageDown
            bar.set_value(bar.value() + kLargeChange);
            break;
        case 38:  // Up, on the two empty top lines
            if (caret <= 2) {
                const int kept = display.sel_start();
                bar.set_value(bar.value() - kSmallChange);
                display.set_sel_start(kept);
            }
            break;
        case 40:  // Down, on the last line
            if (caret > length - 10) {
                const int kept = display.sel_start();
                bar.set_value(bar.value() + kSmallChange);
                display.set_sel_start(kept);
            }
            break;
        default:
            break;
    }
}

void hex_view_snap_caret(Form& f, FileBuffer& buffer) {
    platform::Control& display = f.c(controls_of(buffer).display);
    const TextSelection s = snap_caret(display.text(), display.sel_start());
    display.set_selection(s.start, s.length);
}

void hex_edit_key_press(Form& f, int& key_ascii, FileBuffer& buffer) {
    const int key = key_ascii;
    // Control keys (Ctrl+C, Ctrl+A, Enter ...) edit nothing: the view handles them.
    if (key < 32) return;
    key_ascii = 0;  // the view is locked: only the edit below changes its text
    platform::Control& display = f.c(controls_of(buffer).display);
    QString view_text = display.text();
    const TextSelection s{display.sel_start(), display.sel_length()};
    const bool hex = is_hex_key(key);
    // The buffer is a job's, or a load's, until it ends.
    if (hex && change_refused(f, QStringLiteral("the buffer is not changed."))) return;

    if (!f.buffers.buffer_edit_confirmed && hex && s.length == 1) {
        if (f.dialogs.question(QStringLiteral("Update the buffer ?"), platform::Answer::No) !=
            platform::Answer::Yes) {
            return;
        }
        if (!f.buffers.file_loaded) {
            f.dialogs.message(QStringLiteral(" Please open code file."));
            return;
        }
        f.buffers.buffer_edit_confirmed = true;
    }
    if (s.length != 1 || !hex || view_text[s.start] == QLatin1Char(' ')) return;
    // Only a digit of a byte is edited: a selection the user stretched over
    // an address or a line end names no byte of the buffer.
    const std::optional<DigitPlace> place = digit_place(view_text, s.start);
    if (!place) return;

    const QString typed = QString(QChar(key)).toUpper();
    display.set_sel_text(typed);
    view_text[s.start] = typed[0];
    const auto value =
        static_cast<std::uint8_t>(view_text.mid(place->pair_start, 2).toUInt(nullptr, 16));
    if (place->address >= 0 && place->address <= buffer.last_index()) {
        std::uint8_t& byte = buffer.data[static_cast<std::size_t>(place->address)];
        // The check sum follows the edit, so the box shows what the buffer holds.
        buffer.check_sum = buffer.check_sum - byte + value;
        byte = value;
        f.c(controls_of(buffer).check_sum_box)
            .set_text(check_sum_text(buffer.check_sum, check_sum_suffix_of(f, buffer)));
    }
    f.timers.Timer11.arm();
    const TextSelection next = snap_caret(view_text, s.start + 1);
    display.set_selection(next.start, next.length);
}

void Timer11_Timer(Form& f) {
    f.buffers.buffer_edit_confirmed = false;
}

}  // namespace vrq
