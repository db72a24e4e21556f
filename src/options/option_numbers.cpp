#include "options/option_numbers.h"

#include <cmath>

namespace vrq {

namespace {

// The characters of the number at the start of `text` (leading blanks
// skipped): an optional sign, digits with an optional "." and fraction;
// empty when it starts with no digit.
QString leading_number_text(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
    QString digits;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        digits += text.at(i);
        ++i;
    }
    bool any_digit = false;
    bool point_seen = false;
    for (; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            any_digit = true;
            digits += ch;
        } else if (ch == QLatin1Char('.') && !point_seen) {
            point_seen = true;
            digits += ch;
        } else {
            break;
        }
    }
    return any_digit ? digits : QString();
}

// `digits` (0 to 9 alone) one more, or one less when `down` (then they are
// above 0); no zeros in front.
QString stepped_digits(QString digits, bool down) {
    const QChar stop = down ? QLatin1Char('0') : QLatin1Char('9');
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits.at(i) == stop; --i)
        digits[i] = down ? QLatin1Char('9') : QLatin1Char('0');
    if (i < 0) {
        digits.prepend(
            QLatin1Char('1'));  // only upwards: a number above 0 has a digit to take from
    } else {
        digits[i] = QChar(digits.at(i).unicode() + (down ? -1 : 1));
    }
    while (digits.size() > 1 && digits.at(0) == QLatin1Char('0')) digits.remove(0, 1);
    return digits;
}

}  // namespace

std::optional<double> leading_number(const QString& text) {
    const QString digits = leading_number_text(text);
    if (digits.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = digits.toDouble(&ok);  // QString::toDouble is locale-free
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

BoxNumber read_box_number(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {BoxReading::Empty, 0};
    const QString digits = leading_number_text(trimmed);
    if (digits.isEmpty()) return {BoxReading::NotANumber, 0};
    // QString::toDouble is locale-free; past the largest double it fails
    // with an infinite value, which is the side the number lies on.
    const double value = digits.toDouble();
    if (std::isinf(value)) return {BoxReading::BeyondRange, value};
    return {BoxReading::Number, value};
}

BoxInteger read_box_integer(const QString& text, std::int64_t lowest, std::int64_t highest) {
    const BoxNumber number = read_box_number(text);
    if (number.reading != BoxReading::Number && number.reading != BoxReading::BeyondRange)
        return {number.reading, 0};
    // Exact for every whole number a double holds exactly, so for any bounds
    // of 53 bits and less.
    const double whole = round_half_even(number.value);
    if (whole < static_cast<double>(lowest)) return {BoxReading::BeyondRange, lowest};
    if (whole > static_cast<double>(highest)) return {BoxReading::BeyondRange, highest};
    return {BoxReading::Number, static_cast<std::int64_t>(whole)};
}

double round_half_even(double x) {
    double r = std::floor(x);
    const double diff = x - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

QString number_text(double value) {
    // QString::number ignores the system locale, so the point stays ".".
    QString text = QString::number(std::fabs(value), 'g', 15);
    if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
    const bool negative = value < 0 && text != QLatin1String("0");
    return negative ? QLatin1String("-") + text : text;
}

QString report_number_text(double value) {
    const QString text = number_text(value);
    return text.startsWith(QLatin1Char('-')) ? text : QLatin1String(" ") + text;
}

QString counted_on(const QString& count_text) {
    QString number = leading_number_text(count_text.trimmed());
    const bool negative = number.startsWith(QLatin1Char('-'));
    if (negative || number.startsWith(QLatin1Char('+'))) number.remove(0, 1);
    const int point = static_cast<int>(number.indexOf(QLatin1Char('.')));
    QString whole = point < 0 ? number : number.left(point);
    QString fraction = point < 0 ? QString() : number.mid(point + 1);
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    const bool below_one = whole.count(QLatin1Char('0')) == whole.size();
    // No number counts as 0; -0 gives 1.
    if (number.isEmpty() || (negative && below_one && fraction.isEmpty()))
        return QStringLiteral(" 1");
    // Between -1 and 0 the sign changes: 1 - .f is the complement of the
    // fraction's digits (the last one to 10, the others to 9).
    if (negative && below_one) {
        QString rest = fraction;
        const int last = static_cast<int>(rest.size()) - 1;
        for (int i = 0; i <= last; ++i)
            rest[i] = QChar('0' + (i == last ? 10 : 9) - (rest.at(i).unicode() - '0'));
        return QStringLiteral(" .") + rest;
    }
    whole = stepped_digits(whole, negative);
    const QString tail = fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction;
    if (!negative) return QLatin1Char(' ') + whole + tail;
    if (whole == QLatin1String("0"))
        return tail.isEmpty() ? QStringLiteral(" 0") : QLatin1Char('-') + tail;
    return QLatin1Char('-') + whole + tail;
}

}  // namespace vrq
