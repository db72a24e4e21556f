/*
 * Converts between hex text the user typed and numbers, and formats the numbers the buffers show.
 * Both readers take each character's value from hex_digit, where a negative value marks a non-hex
 * character: leading_hex_value stops reading there, and fixed_width_hex returns -1.
 */
#include "buffers/number_text.h"

#include "platform/hex_digit.h"

namespace vrq {

namespace {

int hex_digit(QChar c) {
    return platform::hex_digit_value(c.unicode());
}

}  // namespace

std::int64_t leading_hex_value(const QString& text) {
    const QString t = text.trimmed();
    std::int64_t value = 0;
    for (const QChar c : t) {
        const int d = hex_digit(c);
        if (d < 0) break;
        value = value * 16 + d;
        // Stops at the first value past 32 bits, so a long run of digits cannot overflow:
        // "1FFFFFFFF" returns 0xFFFFFFFF.
        if (value > 0xFFFFFFFFLL) return 0xFFFFFFFFLL;
    }
    return value;
}

QString trim_blanks(const QString& text) {
    int first = 0;
    int last = static_cast<int>(text.size());
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

QString without_white_space(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace()) out.append(c);
    return out;
}

std::int32_t fixed_width_hex(const QString& text, int width) {
    // Padding first lets short texts read as if zero-filled: "12345" with width 4 becomes
    // "000012345", the last four characters are "2345", and the result is 0x2345. A text of two
    // digits, "7F", gives 0x007F.
    const QString padded = QString(width, QLatin1Char('0')) + text.trimmed();
    const QString field = padded.right(width);
    std::int32_t value = 0;
    for (const QChar c : field) {
        const int d = hex_digit(c);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

QString hex_upper(std::int64_t value) {
    return QString::number(value, 16).toUpper();
}

QString check_sum_text(std::uint32_t check_sum, const QString& suffix) {
    // Only seven hex digits fit the box: 0x1234ABCD keeps 0x234ABCD and shows "234ABCD" plus the
    // suffix.
    const std::uint32_t low = check_sum & 0x0FFFFFFFu;
    return QStringLiteral("%1").arg(low, 7, 16, QLatin1Char('0')).toUpper() + suffix;
}

}  // namespace vrq
