#pragma once
// A hex text as the send routine reads it. Blanks at both ends are dropped;
// only blanks, 0-9 and A-F (either case) may remain. Items are cut two
// characters at a time from the left, the blanks at both ends of the rest
// dropped after each cut, so "123" gives 12h 03h and "1 2" gives 01h 02h.

#include <QChar>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/hex_digit.h"

namespace vrq {

// The most bytes one hex send takes.
constexpr int kHexSendBufferSize = 4097;

struct HexSendText {
    enum Status { Empty, Bad, TooLong, Ok } status = Empty;
    std::vector<std::uint8_t> bytes;
};
HexSendText parse_hex_send_text(const QString& text);

// The reading itself, in one pass: the rest after a cut is never copied or
// trimmed again, so a text of megabytes of blanks is read in milliseconds.
// The text is looked at through size() and at(i) alone and never copied
// out, so that a test can hand in a text that counts the looks: a few a
// character at most.
template <typename Text>
HexSendText read_hex_send_text(const Text& text) {
    HexSendText result;
    const auto blank = [&text](int i) { return text.at(i) == u' '; };
    int first = 0;
    int end = static_cast<int>(text.size());
    while (first < end && blank(first)) ++first;
    while (end > first && blank(end - 1)) --end;
    if (first == end) return result;
    // Checked as typed: upper case first would make "FF" of the ligature "ﬀ".
    for (int i = first; i < end; ++i) {
        const QChar ch = text.at(i);
        if (ch != u' ' && platform::hex_digit_value(ch.unicode()) < 0) {
            result.status = HexSendText::Bad;
            return result;
        }
    }
    for (int i = first; i < end;) {
        if (static_cast<int>(result.bytes.size()) == kHexSendBufferSize) {
            result.status = HexSendText::TooLong;
            result.bytes.clear();
            return result;
        }
        // An item is the next two characters, a blank among them ignored;
        // the blanks after it are skipped.
        int value = 0;
        for (const int item_end = std::min(i + 2, end); i < item_end; ++i) {
            const QChar ch = text.at(i);
            if (ch != u' ') value = value * 16 + platform::hex_digit_value(ch.unicode());
        }
        result.bytes.push_back(static_cast<std::uint8_t>(value));
        while (i < end && blank(i)) ++i;
    }
    result.status = HexSendText::Ok;
    return result;
}

}  // namespace vrq
