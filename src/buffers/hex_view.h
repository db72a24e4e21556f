#pragma once
// The text of a hex view and the positions in it: which window of the
// buffer a scroll position shows, the lines drawn for it, where the
// serial-number field stands, where the caret snaps to and which byte a
// digit belongs to. Pure: positions count in the view's text, whose lines
// end in CR LF, as the text boxes count them.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vrq {

// One text line of a view, in twips.
constexpr int kHexViewLineTwips = 194;
// A line's first byte starts after a blank, six address digits and three
// blanks.
constexpr int kHexViewFirstByteColumn = 10;
// A redraw never covers more than this many bytes.
constexpr int kHexViewMaxBytes = 990;

struct HexViewWindow {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// The first and last address shown at scroll value `value` of a buffer
// holding `low` to `high`.
HexViewWindow hex_view_window(int value, std::int32_t low, std::int32_t high);

struct HexViewText {
    QString text;
    // Set when the field's anchor byte (the byte just before its first one)
    // was drawn: the field's selection in the text.
    bool anchor_drawn = false;
    int sel_start = 0;
    int sel_length = 0;
};

// The text of the window from `from` to `to`, at most `lines` lines of 16
// bytes, beginning with two empty lines. Bytes outside `data` are not drawn.
HexViewText render_hex_text(const std::vector<std::uint8_t>& data, std::int64_t from,
                            std::int64_t to, int lines, std::int64_t anchor, int byte_count);

struct TextSelection {
    int start = 0;
    int length = 0;
};

// From the caret at `pos`, the next hex digit of a byte, selected; the end
// of the text without a selection when there is none.
TextSelection snap_caret(const QString& text, int pos);

struct DigitPlace {
    std::int32_t address = 0;  // the buffer address of the digit's byte
    int pair_start = 0;        // text position of the byte's high digit
};

// The byte whose digit stands at `pos`, read from the line's address field
// and the digit's column; nothing when `pos` is not on a byte's digit.
std::optional<DigitPlace> digit_place(const QString& text, int pos);

}  // namespace vrq
