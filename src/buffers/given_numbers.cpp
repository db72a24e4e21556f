#include "buffers/given_numbers.h"

#include <QByteArrayView>
#include <algorithm>
#include <vector>

#include "buffers/auto_increase.h"
#include "options/option_numbers.h"
#include "platform/ini_text.h"

namespace vrq {

namespace {

const QString kNextValue = QStringLiteral("next_value");
const QString kDirection = QStringLiteral("direction");
const QString kDamaged = QStringLiteral("damaged");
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
        if (field.damaged) changes[{section, kDamaged}] = QStringLiteral("1");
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
        if (name.mid(slash + 1) == kDamaged) field.damaged = value == QStringLiteral("1");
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

bool next_value_left_by_a_copy(const QString& stored) {
    QString digits = read_next_value(stored);
    if (digits.startsWith(QLatin1Char('-'))) digits.remove(0, 1);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

int stored_increment_direction(const std::optional<QString>& stored) {
    if (!stored) return 0;
    const BoxInteger step =
        read_box_integer(*stored, -kLargestAutoIncreaseStep, kLargestAutoIncreaseStep);
    if (step.reading != BoxReading::Number) return 0;
    return step.value > 0 ? 1 : step.value < 0 ? -1 : 0;
}

NextValueVerdict judge_next_value(const NextValueFacts& facts) {
    using Kind = NextValueVerdict::Kind;
    const auto verdict = [](Kind kind) {
        NextValueVerdict v;
        v.kind = kind;
        return v;
    };
    if (!facts.file_unread.isEmpty()) return verdict(Kind::FileUnread);
    if (!facts.record_unread.isEmpty()) return verdict(Kind::RecordUnread);
    // Set in its box, it would not be written either: the line comes first.
    if (!facts.file && facts.hidden_by_line > 0) return verdict(Kind::Hidden);
    if (facts.set_by_user) return verdict(Kind::GoOn);
    if (facts.record_damaged || (facts.recorded && facts.recorded->damaged))
        return verdict(Kind::Damaged);

    const GivenNumbers::Field* recorded = facts.recorded ? &*facts.recorded : nullptr;
    const bool a_number = facts.file && next_value_left_by_a_copy(*facts.file);
    // The way the numbers given out count, and where they stand: as the
    // record has them, else as the file holds Next Value and its Inc. (a
    // copy stores the two together). A file that has lost Next Value tells
    // no way: the value lost is what is asked about then.
    const int given_direction = recorded   ? recorded->direction
                                : a_number ? facts.file_direction
                                           : 0;
    const QString given_value = recorded ? recorded->next_value : facts.file.value_or(QString());
    // Counted the other way from where they stand (their way, or the way
    // this copy counted when it stored the value it knows), the numbers
    // would run back over the ones given out: asked, whatever the value.
    const auto against = [&facts](int given) {
        return facts.direction != 0 && given != 0 && given != facts.direction;
    };
    if (against(given_direction) || (facts.own_stored_here && against(facts.own_direction))) {
        NextValueVerdict v = verdict(Kind::AgainstDirection);
        v.given_direction = against(given_direction) ? given_direction : facts.own_direction;
        v.value = against(given_direction) ? given_value : facts.own.value_or(QString());
        // Where this copy's own numbers stopped its way, which the numbers
        // given out since no longer show.
        if (facts.own_stored_here && facts.own_direction == facts.direction && facts.own &&
            next_value_left_by_a_copy(*facts.own))
            v.own_counted_to = *facts.own;
        return v;
    }

    // Every value from which on, in its direction, numbers may be in chips.
    struct Bound {
        QString value;
        int direction;
    };
    std::vector<Bound> bounds;
    if (recorded && next_value_left_by_a_copy(recorded->next_value))
        bounds.push_back({recorded->next_value, given_direction});
    if (facts.own && next_value_left_by_a_copy(*facts.own)) {
        // Seen in the file, it counts the way the numbers given out do.
        const int way = facts.own_stored_here  ? facts.own_direction
                        : given_direction != 0 ? given_direction
                                               : facts.direction;
        bounds.push_back({*facts.own, way});
    }
    if (!a_number) return verdict(bounds.empty() ? Kind::GoOn : Kind::Lost);
    for (const Bound& bound : bounds) {
        if (next_value_behind(*facts.file, bound.value, bound.direction))
            return verdict(Kind::SetBack);
    }
    const bool moved = *facts.file != facts.own.value_or(QStringLiteral("0000"));
    if (!moved && !facts.box_set_while_held_elsewhere) return verdict(Kind::GoOn);
    NextValueVerdict v = verdict(Kind::TakenOver);
    v.value = *facts.file;
    // Refused while another copy held them, this copy knows who left them.
    v.by_another_copy =
        !moved || (recorded && compare_next_values(recorded->next_value, *facts.file) == 0);
    return v;
}

}  // namespace vrq
