#include "options/option_numbers.h"

#include <cmath>

namespace vrq {

std::optional<double> leading_number(const QString& text) {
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
    if (!any_digit) return std::nullopt;
    bool ok = false;
    const double value = digits.toDouble(&ok);  // QString::toDouble is locale-free
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> box_number(const QString& text) {
    return leading_number(text.trimmed());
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

}  // namespace vrq
