#include "buffers/given_numbers.h"

#include <QByteArrayView>

#include "buffers/auto_increase.h"
#include "platform/ini_text.h"

namespace vrq {

namespace {

const QString kNextValue = QStringLiteral("next_value");
const QString kDirection = QStringLiteral("direction");
const QByteArray kCheck = "check=";

// A sum of the record's text, so that a record a crash cut short, or left
// half written, is not taken for one.
QByteArray check_of(QByteArrayView body) {
    return QByteArray::number(qChecksum(body), 16);
}

}  // namespace

QByteArray given_numbers_text(const GivenNumbers& given) {
    platform::IniText text;
    platform::IniText::Changes changes;
    for (const auto& [section, field] : given.fields) {
        changes[{section, kNextValue}] = field.next_value;
        changes[{section, kDirection}] = QString::number(field.direction);
    }
    text.set(changes);
    return kCheck + check_of(text.bytes()) + '\n' + text.bytes();
}

GivenNumbers read_given_numbers(const QByteArray& text) {
    GivenNumbers given;
    if (text.isEmpty()) return given;
    const qsizetype end = text.indexOf('\n');
    const QByteArrayView body = end < 0 ? QByteArrayView() : QByteArrayView(text).sliced(end + 1);
    if (end < 0 || text.left(end) != kCheck + check_of(body)) {
        given.damaged = true;
        return given;
    }
    const platform::IniText ini(body.toByteArray());
    for (const auto& [name, value] : ini.values()) {
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) continue;
        GivenNumbers::Field& field = given.fields[name.left(slash)];
        if (name.mid(slash + 1) == kNextValue) field.next_value = value;
        if (name.mid(slash + 1) == kDirection) field.direction = value.toInt();
    }
    return given;
}

int compare_next_values(const QString& a, const QString& b) {
    // Sign and digits without the zeros in front.
    const auto parts = [](const QString& text) {
        QString digits = read_next_value(text);
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative) digits.remove(0, 1);
        qsizetype zeros = 0;
        while (zeros < digits.size() && digits[zeros] == QLatin1Char('0')) ++zeros;
        digits.remove(0, zeros);
        return std::make_pair(negative && !digits.isEmpty(), digits);
    };
    const auto [a_negative, a_digits] = parts(a);
    const auto [b_negative, b_digits] = parts(b);
    if (a_negative != b_negative) return a_negative ? -1 : 1;
    int order = 0;
    if (a_digits.size() != b_digits.size()) {
        order = a_digits.size() < b_digits.size() ? -1 : 1;
    } else {
        order = a_digits.compare(b_digits);
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    return a_negative ? -order : order;
}

bool next_value_behind(const QString& stored, const QString& last, int direction) {
    const int order = compare_next_values(stored, last);
    if (direction > 0) return order < 0;
    if (direction < 0) return order > 0;
    return order != 0;
}

}  // namespace vrq
