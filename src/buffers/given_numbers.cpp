#include "buffers/given_numbers.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>

#include "buffers/auto_increase.h"
#include "platform/ini_text.h"

namespace vrq {

const char* const kGivenOutKey = "given_out";

namespace {

const QString kRecordedNextValue = QStringLiteral("next_value");
const QString kRecordedDirection = QStringLiteral("direction");
const QString kRecordDamaged = QStringLiteral("damaged");
const QByteArray kCheck = "check=";

// A sum of the record's text, so that a record a crash cut short, or left
// half written, is not taken for one.
QByteArray check_of(QByteArrayView body) {
    return QByteArray::number(qChecksum(body), 16);
}

bool one_run(const NumberRun& run) {
    return run.first == run.last;
}

}  // namespace

NumberRanges::NumberRanges(std::vector<NumberRun> runs) : runs_(std::move(runs)) {
    normalise();
}

bool NumberRanges::contains(std::int64_t n) const {
    return std::any_of(runs_.begin(), runs_.end(), [n](const NumberRun& r) { return r.holds(n); });
}

bool NumberRanges::add(std::int64_t n, std::int64_t step) {
    if (contains(n)) return false;
    for (NumberRun& run : runs_) {
        if (run.step != step && !one_run(run)) continue;
        if (n == run.last + step || n == run.first - step) {
            run = {std::min(run.first, n), std::max(run.last, n), step};
            normalise();
            return true;
        }
    }
    runs_.push_back({n, n, 1});
    normalise();
    return true;
}

void NumberRanges::add(const NumberRun& run) {
    runs_.push_back(run);
    normalise();
}

void NumberRanges::remove(std::int64_t n) {
    std::vector<NumberRun> kept;
    for (const NumberRun& run : runs_) {
        if (!run.holds(n)) {
            kept.push_back(run);
            continue;
        }
        if (n > run.first) kept.push_back({run.first, n - run.step, run.step});
        if (n < run.last) kept.push_back({n + run.step, run.last, run.step});
    }
    runs_ = std::move(kept);
    normalise();
}

void NumberRanges::join(const NumberRanges& other) {
    runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
    normalise();
}

NumberRanges NumberRanges::holding(std::int64_t n) const {
    std::vector<NumberRun> runs;
    for (const NumberRun& run : runs_)
        if (run.holds(n)) runs.push_back(run);
    return NumberRanges(std::move(runs));
}

std::optional<std::int64_t> NumberRanges::past_all(int direction) const {
    if (runs_.empty() || direction == 0) return std::nullopt;
    std::int64_t lowest = runs_.front().first;
    std::int64_t highest = runs_.front().last;
    for (const NumberRun& run : runs_) {
        lowest = std::min(lowest, run.first);
        highest = std::max(highest, run.last);
    }
    const std::int64_t past = direction > 0 ? highest + 1 : lowest - 1;
    if (past < 0 || past > kLargestNextValue) return std::nullopt;
    return past;
}

void NumberRanges::normalise() {
    for (NumberRun& run : runs_)
        if (one_run(run)) run.step = 1;
    // Runs of one step and one remainder that overlap or meet become one.
    std::sort(runs_.begin(), runs_.end(), [](const NumberRun& a, const NumberRun& b) {
        return std::make_tuple(a.step, a.first % a.step, a.first, a.last) <
               std::make_tuple(b.step, b.first % b.step, b.first, b.last);
    });
    std::vector<NumberRun> merged;
    for (const NumberRun& run : runs_) {
        if (!merged.empty()) {
            NumberRun& last = merged.back();
            if (last.step == run.step && last.first % last.step == run.first % run.step &&
                run.first <= last.last + last.step) {
                last.last = std::max(last.last, run.last);
                continue;
            }
        }
        merged.push_back(run);
    }
    // A run wholly inside a run of step 1 adds nothing.
    std::vector<NumberRun> kept;
    for (const NumberRun& run : merged) {
        const bool inside = std::any_of(merged.begin(), merged.end(), [&run](const NumberRun& r) {
            return r.step == 1 && !(r == run) && r.first <= run.first && run.last <= r.last;
        });
        if (!inside) kept.push_back(run);
    }
    std::sort(kept.begin(), kept.end(), [](const NumberRun& a, const NumberRun& b) {
        return std::make_tuple(a.first, a.last, a.step) < std::make_tuple(b.first, b.last, b.step);
    });
    runs_ = std::move(kept);
}

QString NumberRanges::text() const {
    QStringList parts;
    for (const NumberRun& run : runs_) {
        QString part = QString::number(run.first);
        if (run.last != run.first) part += QLatin1Char('-') + QString::number(run.last);
        if (run.step != 1) part += QLatin1Char('/') + QString::number(run.step);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<NumberRanges> NumberRanges::from_text(const QString& text) {
    static const QRegularExpression kRun(
        QStringLiteral("^(\\d{1,10})(?:-(\\d{1,10})(?:/(\\d{1,10}))?)?$"));
    std::vector<NumberRun> runs;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = kRun.match(part);
        if (!match.hasMatch()) return std::nullopt;
        NumberRun run;
        run.first = match.captured(1).toLongLong();
        run.last = match.captured(2).isEmpty() ? run.first : match.captured(2).toLongLong();
        run.step = match.captured(3).isEmpty() ? 1 : match.captured(3).toLongLong();
        if (run.last < run.first || run.last > kLargestNextValue || run.step < 1 ||
            (run.last - run.first) % run.step != 0)
            return std::nullopt;
        runs.push_back(run);
    }
    return NumberRanges(std::move(runs));
}

QByteArray given_numbers_text(const GivenNumbers& given) {
    platform::IniText text;
    platform::IniText::Changes changes;
    for (const auto& [section, field] : given.fields) {
        if (field.damaged) {
            changes[{section, kRecordDamaged}] = QStringLiteral("1");
        } else {
            changes[{section, QString::fromLatin1(kGivenOutKey)}] = field.ranges.text();
        }
    }
    text.set(changes);
    return kCheck + check_of(text.bytes()) + '\n' + text.bytes();
}

namespace {

// A field as an earlier build recorded it: the Next Value stored last and
// the way its Inc. counted. Every number before it, that way, may be in a
// chip.
GivenNumbers::Field field_of_earlier_build(const QString& next_value, int direction) {
    GivenNumbers::Field field;
    QString digits = read_next_value(next_value);
    const bool below_zero = digits.startsWith(QLatin1Char('-'));
    if (below_zero) digits.remove(0, 1);
    const bool digits_alone =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (!digits_alone || direction == 0) {
        field.damaged = true;
        return field;
    }
    // A count that stopped past either end holds every number that way.
    const std::optional<std::int64_t> value =
        below_zero ? std::optional<std::int64_t>(-1) : next_value_number(digits);
    const std::int64_t v = value.value_or(kLargestNextValue + 1);
    if (direction > 0 && v > 0) field.ranges.add({0, std::min(v - 1, kLargestNextValue), 1});
    if (direction < 0 && v < kLargestNextValue)
        field.ranges.add({std::max<std::int64_t>(v + 1, 0), kLargestNextValue, 1});
    return field;
}

}  // namespace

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
    std::map<QString, std::map<QString, QString>> sections;
    for (const auto& [name, value] : ini.values()) {
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) sections[name.left(slash)][name.mid(slash + 1)] = value;
    }
    for (const auto& [section, keys] : sections) {
        GivenNumbers::Field& field = given.fields[section];
        const auto value = [&keys](const QString& key) -> std::optional<QString> {
            const auto at = keys.find(key);
            return at == keys.end() ? std::nullopt : std::optional<QString>(at->second);
        };
        if (value(kRecordDamaged) == QStringLiteral("1")) {
            field.damaged = true;
        } else if (const auto ranges = value(QString::fromLatin1(kGivenOutKey))) {
            const std::optional<NumberRanges> read = NumberRanges::from_text(*ranges);
            field.damaged = !read;
            if (read) field.ranges = *read;
        } else if (const auto next = value(kRecordedNextValue)) {
            field = field_of_earlier_build(*next, value(kRecordedDirection).value_or("0").toInt());
        } else {
            field.damaged = true;
        }
    }
    return given;
}

FieldGiven join_given(const GivenNumbers& lock, const QString& section,
                      const std::optional<QString>& settings, bool settings_next_value,
                      const std::optional<NumberRanges>& own) {
    FieldGiven out;
    bool recorded = false;
    const auto take = [&out, &recorded](const NumberRanges& ranges) {
        out.ranges.join(ranges);
        recorded = true;
    };
    if (lock.damaged) {
        out.lock_damaged = true;
    } else if (const auto field = lock.fields.find(section); field != lock.fields.end()) {
        if (field->second.damaged) {
            out.lock_damaged = true;
        } else {
            take(field->second.ranges);
        }
    }
    if (settings) {
        const std::optional<NumberRanges> read = NumberRanges::from_text(*settings);
        out.settings_damaged = !read;
        if (read) take(*read);
    }
    if (own) take(*own);
    out.known = recorded || !(settings_next_value || out.lock_damaged || out.settings_damaged);
    return out;
}

NumberCheck check_numbers(const FieldGiven& given, const NumberRun& numbers,
                          const GivenAgain& again) {
    NumberCheck check;
    if (!given.known && !again.not_known) {
        check.kind = NumberCheck::Kind::NotKnown;
        check.number = numbers.first;
        return check;
    }
    for (std::int64_t n = numbers.first; n <= numbers.last; n += numbers.step) {
        if (given.ranges.contains(n) && !again.ranges.contains(n)) {
            check.kind = NumberCheck::Kind::GivenOut;
            check.number = n;
            check.holding = given.ranges.holding(n);
            return check;
        }
    }
    return check;
}

NextValueVerdict judge_next_value(const NextValueFacts& facts) {
    using Kind = NextValueVerdict::Kind;
    NextValueVerdict verdict;
    if (!facts.file_unread.isEmpty()) {
        verdict.kind = Kind::FileUnread;
    } else if (!facts.record_unread.isEmpty()) {
        verdict.kind = Kind::RecordUnread;
    } else if (facts.hidden_by_line > 0) {
        verdict.kind = Kind::Hidden;
    } else if (facts.file && facts.file != facts.own && !facts.box_set) {
        // The box as the copy left it: a value moved on since, to a number
        // no chip holds, is the one to go on from.
        const std::optional<std::int64_t> file = next_value_number(read_next_value(*facts.file));
        const std::optional<std::int64_t> box = next_value_number(read_next_value(facts.box));
        if (file && box && (*file - *box) * facts.direction > 0 &&
            !facts.given.ranges.contains(*file)) {
            verdict.kind = Kind::TakenOver;
            verdict.value = *facts.file;
        }
    }
    return verdict;
}

}  // namespace vrq
