/*
 * Lays bytes out as hex-dump text, sixteen to a line, and maps caret positions in that text back
 * to bytes. A line is a space, a six-digit address, three spaces, then each byte as two digits and
 * a space, ending in CRLF; the text begins with two CRLFs. hex_view_window picks the address range
 * to show and render_hex_text writes it, marking where the anchor byte's selection falls.
 * snap_caret and digit_place read positions in the rendered text, so both depend on that exact
 * layout.
 */
#include "buffers/hex_view.h"

#include <algorithm>

namespace vrq {

namespace {

bool is_hex_digit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

const char kDigits[] = "0123456789ABCDEF";

// Writes digits from the most significant down; bits above `digits` * 4 are dropped, so 0x1234
// with 2 digits gives "34".
void append_hex(QString& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += QLatin1Char(kDigits[(value >> shift) & 0xF]);
    }
}

// VB's integer division: truncates toward zero.
std::int64_t div16(std::int64_t v) {
    return v / 16;
}

}  // namespace

// The window starts on a 16-byte line, `value` lines past the one holding `low` but never before
// that line. It spans at most kHexViewMaxBytes and stops at `high`; for example, low 40 and value
// 2 give a start of (2 + 2) * 16 = 64.
HexViewWindow hex_view_window(int value, std::int32_t low, std::int32_t high) {
    HexViewWindow w;
    w.from = (value + div16(low)) * 16;
    if (w.from < low) w.from = div16(low) * 16;
    w.to = w.from + kHexViewMaxBytes - 1;
    if (w.to > high) w.to = high;
    return w;
}

HexViewText render_hex_text(const std::vector<std::uint8_t>& data, std::int64_t from,
                            std::int64_t to, int lines, std::int64_t anchor, int byte_count) {
    HexViewText out;
    out.text = QStringLiteral("\r\n\r\n");
    // Starts at the line holding `from`. The last byte is the least of `lines` full lines, `to`
    // and the data's end, so empty data writes no lines.
    std::int64_t a = std::max<std::int64_t>(div16(from) * 16, 0);
    std::int64_t last = a + 16LL * lines - 1;
    if (last > to) last = to;
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(data.size()) - 1);
    // Each full line is 60 characters: 1 + 6 + 3 + 16 * 3 + 2.
    out.text.reserve(static_cast<int>(4 + (last - a + 16) / 16 * 60));
    QString line;
    for (; a <= last; a += 16) {
        line.clear();
        line += QLatin1Char(' ');
        append_hex(line, static_cast<std::uint32_t>(a), 6);
        line += QLatin1String("   ");
        const std::int64_t line_last = std::min(a + 15, last);
        for (std::int64_t b = a; b <= line_last; ++b) {
            append_hex(line, data[static_cast<std::size_t>(b)], 2);
            line += QLatin1Char(' ');
            if (b == anchor) {
                out.anchor_drawn = true;
                out.sel_start = static_cast<int>(out.text.size() + line.size());
                // Each byte takes two digits and a space, less the final space.
                out.sel_length = 3 * byte_count - 1;
                if ((anchor % 16) + byte_count > 15) out.sel_length += 12;
            }
        }
        out.text += line;
        out.text += QLatin1String("\r\n");
    }
    return out;
}

TextSelection snap_caret(const QString& text, int pos) {
    const int n = static_cast<int>(text.size());
    // Positions outside the text read as QChar(0), which is neither blank nor filled.
    auto at = [&](int i) { return i >= 0 && i < n ? text[i] : QChar(0); };
    auto blank = [](QChar c) { return c == QLatin1Char(' '); };
    auto filled = [](QChar c) { return c != QLatin1Char(' ') && c != QChar(0); };
    pos = std::clamp(pos, 0, n);
    // Scans forward for the first character that is either digit of a two-character token between
    // spaces, that is, a byte's digit. Addresses are six characters wide and never match; with no
    // match, the caret goes to the end with nothing selected.
    while (pos < n) {
        const QChar c1 = at(pos - 2), c2 = at(pos - 1), c3 = at(pos), c4 = at(pos + 1),
                    c5 = at(pos + 2);
        const bool first_digit = blank(c2) && filled(c3) && filled(c4) && blank(c5);
        const bool second_digit = blank(c1) && filled(c2) && filled(c3) && blank(c4);
        if ((first_digit || second_digit) && c3.unicode() >= 15 && c4.unicode() >= 15) {
            return {pos, 1};
        }
        ++pos;
    }
    return {n, 0};
}

std::optional<DigitPlace> digit_place(const QString& text, int pos) {
    if (pos < 0 || pos >= text.size() || !is_hex_digit(text[pos])) return std::nullopt;
    const int line_start =
        pos == 0 ? 0 : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), pos - 1)) + 1;
    // The digit's place among the line's bytes, three characters each.
    const int column = pos - line_start - kHexViewFirstByteColumn;
    // A column where column % 3 is 2 is the space after a byte, and a column / 3 above 15 is past
    // the sixteenth byte.
    if (column < 0 || column % 3 == 2 || column / 3 > 15) return std::nullopt;
    // Checks that the line has render_hex_text's layout: a space, six hex digits, three spaces.
    if (text[line_start] != QLatin1Char(' ')) return std::nullopt;
    for (int i = 1; i <= 6; ++i) {
        if (!is_hex_digit(text[line_start + i])) return std::nullopt;
    }
    if (text.mid(line_start + 7, 3) != QLatin1String("   ")) return std::nullopt;
    // The byte's first digit: for example, column 7 is byte 2, whose digits sit at columns 6 and
    // 7.
    const int high = line_start + kHexViewFirstByteColumn + column / 3 * 3;
    if (!is_hex_digit(text[high]) || high + 1 >= text.size() || !is_hex_digit(text[high + 1])) {
        return std::nullopt;
    }
    // The address field's last five digits name the line; the column names the byte.
    bool ok = false;
    const std::int32_t line_address = text.mid(line_start + 2, 5).toInt(&ok, 16);
    if (!ok) return std::nullopt;
    return DigitPlace{line_address + column / 3, high};
}

}  // namespace vrq
