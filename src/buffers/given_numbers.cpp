#include "buffers/given_numbers.h"

#include <QByteArrayView>
#include <algorithm>
#include <set>
#include <tuple>

#include "buffers/auto_increase.h"
#include "options/option_numbers.h"
#include "platform/ini_text.h"

namespace vrq {

const char* const kGivenOutKey = "given_out";

namespace {

const QString kRecordedNextValue = QStringLiteral("next_value");
const QString kRecordedDirection = QStringLiteral("direction");
const QString kRecordDamaged = QStringLiteral("damaged");
const QString kNotKnownWord = QStringLiteral("unknown");
const QByteArray kCheck = "check=";

// A sum of the record's text, so that a record a crash cut short, or left
// half written, is not taken for one.
QByteArray check_of(QByteArrayView body) {
    return QByteArray::number(qChecksum(body), 16);
}

bool one_run(const NumberRun& run) {
    return run.first == run.last;
}

std::int64_t remainder_of(std::int64_t n, std::int64_t step) {
    return ((n % step) + step) % step;
}

bool by_first(const NumberRun& a, const NumberRun& b) {
    return std::make_tuple(a.first, a.last, a.step) < std::make_tuple(b.first, b.last, b.step);
}

// Up to 10 decimal digits, nothing else; nothing for another text.
std::optional<std::int64_t> digits_number(QStringView text) {
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// "100", "100-102" or "100-110/5".
std::optional<NumberRun> run_of_text(QStringView token) {
    const qsizetype dash = token.indexOf(QLatin1Char('-'));
    const qsizetype slash = token.indexOf(QLatin1Char('/'));
    if (slash >= 0 && (dash < 0 || slash < dash)) return std::nullopt;
    NumberRun run;
    const auto first = digits_number(dash < 0 ? token : token.left(dash));
    if (!first) return std::nullopt;
    run.first = run.last = *first;
    if (dash >= 0) {
        const qsizetype end = slash < 0 ? token.size() : slash;
        const auto last = digits_number(token.mid(dash + 1, end - dash - 1));
        if (!last) return std::nullopt;
        run.last = *last;
        if (slash >= 0) {
            const auto step = digits_number(token.mid(slash + 1));
            if (!step) return std::nullopt;
            run.step = *step;
        }
    }
    if (run.last < run.first || run.last > kLargestNextValue || run.step < 1 ||
        (run.last - run.first) % run.step != 0)
        return std::nullopt;
    return run;
}

// Calls `take` with each text between blanks, in order, until it returns
// false; false then.
template <typename Take>
bool for_each_word(QStringView text, const Take& take) {
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i] != QLatin1Char(' ')) ++i;
        if (i > start && !take(text.mid(start, i - start))) return false;
    }
    return true;
}

}  // namespace

// ---- Runs ----

NumberRanges::NumberRanges(std::vector<NumberRun> runs) : runs_(std::move(runs)) {
    normalise();
}

const NumberRun* NumberRanges::run_holding(std::int64_t n, std::size_t begin,
                                           std::size_t end) const {
    // Runs of a class never meet: the one that could hold `n` is the last
    // that starts at it or before.
    const auto first = by_class_.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = by_class_.begin() + static_cast<std::ptrdiff_t>(end);
    const auto after = std::upper_bound(
        first, last, n, [this](std::int64_t v, std::uint32_t r) { return v < runs_[r].first; });
    if (after == first) return nullptr;
    const NumberRun& run = runs_[*std::prev(after)];
    return run.last >= n ? &run : nullptr;
}

bool NumberRanges::contains(std::int64_t n) const {
    for (const Class& c : classes_) {
        if (remainder_of(n, c.step) == c.remainder && run_holding(n, c.begin, c.end)) return true;
    }
    return false;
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
    if (!contains(n)) return;
    std::vector<NumberRun> kept;
    kept.reserve(runs_.size() + 1);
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
    if (other.empty() || other == *this) return;
    if (empty()) {
        *this = other;
        return;
    }
    runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
    normalise();
}

NumberRanges NumberRanges::holding(std::int64_t n) const {
    std::vector<NumberRun> runs;
    for (const Class& c : classes_) {
        if (remainder_of(n, c.step) != c.remainder) continue;
        if (const NumberRun* run = run_holding(n, c.begin, c.end)) runs.push_back(*run);
    }
    return NumberRanges(std::move(runs));
}

std::optional<std::int64_t> NumberRanges::lowest() const {
    if (runs_.empty()) return std::nullopt;
    return runs_.front().first;
}

std::optional<std::int64_t> NumberRanges::highest() const {
    if (runs_.empty()) return std::nullopt;
    std::int64_t highest = runs_.front().last;
    for (const NumberRun& run : runs_) highest = std::max(highest, run.last);
    return highest;
}

void NumberRanges::normalise() {
    for (NumberRun& run : runs_)
        if (one_run(run)) run.step = 1;
    // By step, remainder and first number (most records: step 1 alone, in
    // order already).
    const auto by_class = [](const NumberRun& a, const NumberRun& b) {
        if (a.step != b.step) return a.step < b.step;
        if (a.step != 1) {
            const std::int64_t ra = remainder_of(a.first, a.step);
            const std::int64_t rb = remainder_of(b.first, b.step);
            if (ra != rb) return ra < rb;
        }
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    };
    if (!std::is_sorted(runs_.begin(), runs_.end(), by_class))
        std::sort(runs_.begin(), runs_.end(), by_class);
    // Runs of one step and one remainder that overlap or meet become one;
    // series of one step that never meet (1000 by 5, 1001 by 5) stay apart.
    std::vector<NumberRun> merged;
    merged.reserve(runs_.size());
    for (const NumberRun& run : runs_) {
        if (!merged.empty()) {
            NumberRun& last = merged.back();
            if (last.step == run.step &&
                remainder_of(last.first, last.step) == remainder_of(run.first, run.step) &&
                run.first <= last.last + last.step) {
                last.last = std::max(last.last, run.last);
                continue;
            }
        }
        merged.push_back(run);
    }
    // A run wholly inside a run of step 1 adds nothing. The runs of step 1
    // come first and never meet: the one that could hold a run is the last
    // that starts at its first number or before.
    const auto ones_end =
        std::find_if(merged.begin(), merged.end(), [](const NumberRun& r) { return r.step != 1; });
    runs_.assign(merged.begin(), ones_end);
    for (auto run = ones_end; run != merged.end(); ++run) {
        const auto after =
            std::upper_bound(merged.begin(), ones_end, run->first,
                             [](std::int64_t v, const NumberRun& r) { return v < r.first; });
        if (after != merged.begin() && std::prev(after)->last >= run->last) continue;
        runs_.push_back(*run);
    }
    // `runs_` is by class now: each class's span, then the runs by first
    // with the places of each class's runs.
    classes_.clear();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const NumberRun& run = runs_[i];
        const std::int64_t remainder = remainder_of(run.first, run.step);
        if (classes_.empty() || classes_.back().step != run.step ||
            classes_.back().remainder != remainder) {
            classes_.push_back({run.step, remainder, i, i});
        }
        classes_.back().end = i + 1;
    }
    by_class_.resize(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) by_class_[i] = static_cast<std::uint32_t>(i);
    if (classes_.size() > 1) {
        // Places by first number; `by_class_` keeps each class's runs
        // together, pointing at their places.
        std::vector<std::uint32_t> order(by_class_);
        std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            return by_first(runs_[a], runs_[b]);
        });
        std::vector<NumberRun> sorted(runs_.size());
        std::vector<std::uint32_t> place(runs_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            sorted[i] = runs_[order[i]];
            place[order[i]] = static_cast<std::uint32_t>(i);
        }
        runs_ = std::move(sorted);
        by_class_ = std::move(place);
    }
}

QString NumberRanges::text() const {
    QString text;
    text.reserve(static_cast<qsizetype>(runs_.size()) * 12);
    for (const NumberRun& run : runs_) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QString::number(run.first);
        if (run.last != run.first) text += QLatin1Char('-') + QString::number(run.last);
        if (run.step != 1) text += QLatin1Char('/') + QString::number(run.step);
    }
    return text;
}

std::optional<NumberRanges> NumberRanges::from_text(QStringView text) {
    std::vector<NumberRun> runs;
    runs.reserve(static_cast<std::size_t>(text.size() / 8));
    const bool read = for_each_word(text, [&runs](QStringView word) {
        const std::optional<NumberRun> run = run_of_text(word);
        if (run) runs.push_back(*run);
        return run.has_value();
    });
    if (!read) return std::nullopt;
    return NumberRanges(std::move(runs));
}

// ---- What a chip holds ----

Encoding field_encoding(int format, int byte_count) {
    switch (format) {
        case Encoding::Hex:
            return {Encoding::Hex, 0};
        case Encoding::Ascii:
            return {Encoding::Ascii, byte_count};
        default:
            return {Encoding::Decimal, 0};
    }
}

bool ChipBytes::operator==(const ChipBytes& other) const {
    return size == other.size &&
           std::equal(bytes.begin(), bytes.begin() + size, other.bytes.begin());
}

bool ChipBytes::operator<(const ChipBytes& other) const {
    if (size != other.size) return size < other.size;
    return std::lexicographical_compare(bytes.begin(), bytes.begin() + size, other.bytes.begin(),
                                        other.bytes.begin() + other.size);
}

std::optional<ChipBytes> chip_bytes(Encoding encoding, std::int64_t n) {
    if (n < 0 || n > kLargestNextValue) return std::nullopt;
    ChipBytes out;
    // Least significant first, turned round at the end.
    std::array<std::uint8_t, 10> backwards{};
    int size = 0;
    switch (encoding.kind) {
        case Encoding::Hex:
            for (std::int64_t v = n; v > 0; v >>= 8)
                backwards[static_cast<std::size_t>(size++)] = static_cast<std::uint8_t>(v & 0xFF);
            break;
        case Encoding::Decimal:
            for (std::int64_t v = n; v > 0; v /= 100) {
                const int two = static_cast<int>(v % 100);
                backwards[static_cast<std::size_t>(size++)] =
                    static_cast<std::uint8_t>((two / 10) << 4 | two % 10);
            }
            break;
        case Encoding::Ascii: {
            if (encoding.digits < 1 || encoding.digits > 10) return std::nullopt;
            std::int64_t v = n;
            for (; size < encoding.digits; ++size, v /= 10)
                backwards[static_cast<std::size_t>(size)] = static_cast<std::uint8_t>('0' + v % 10);
            if (v > 0) return std::nullopt;  // more digits than the field
            break;
        }
    }
    out.size = size;
    for (int i = 0; i < size; ++i)
        out.bytes[static_cast<std::size_t>(i)] = backwards[static_cast<std::size_t>(size - 1 - i)];
    return out;
}

std::optional<std::int64_t> number_of_bytes(Encoding encoding, const ChipBytes& chip) {
    std::int64_t value = 0;
    switch (encoding.kind) {
        case Encoding::Hex:
            if (chip.size > 4) return std::nullopt;
            for (int i = 0; i < chip.size; ++i) value = value << 8 | chip.bytes[i];
            break;
        case Encoding::Decimal:
            if (chip.size > 5) return std::nullopt;
            for (int i = 0; i < chip.size; ++i) {
                const int high = chip.bytes[i] >> 4;
                const int low = chip.bytes[i] & 15;
                if (high > 9 || low > 9) return std::nullopt;
                value = value * 100 + high * 10 + low;
            }
            break;
        case Encoding::Ascii:
            if (chip.size != encoding.digits) return std::nullopt;
            for (int i = 0; i < chip.size; ++i) {
                if (chip.bytes[i] < '0' || chip.bytes[i] > '9') return std::nullopt;
                value = value * 10 + (chip.bytes[i] - '0');
            }
            break;
    }
    if (value > kLargestNextValue) return std::nullopt;
    return value;
}

// ---- The numbers given out, by encoding ----

namespace {

QString encoding_name(Encoding encoding) {
    switch (encoding.kind) {
        case Encoding::Hex:
            return QStringLiteral("hex");
        case Encoding::Ascii:
            return QStringLiteral("ascii") + QString::number(encoding.digits);
        default:
            return QStringLiteral("decimal");
    }
}

std::optional<Encoding> encoding_of_name(QStringView name) {
    if (name == QLatin1String("hex")) return Encoding{Encoding::Hex, 0};
    if (name == QLatin1String("decimal")) return Encoding{Encoding::Decimal, 0};
    if (name.startsWith(QLatin1String("ascii"))) {
        const auto digits = digits_number(name.mid(5));
        if (digits && *digits >= 1 && *digits <= 10)
            return Encoding{Encoding::Ascii, static_cast<int>(*digits)};
    }
    return std::nullopt;
}

// The number `of` holds where a chip holds the bytes `encoding` writes for
// `n`.
std::optional<std::int64_t> same_bytes(Encoding encoding, std::int64_t n,
                                       const std::optional<ChipBytes>& bytes, Encoding of) {
    if (of == encoding) return n;
    if (!bytes) return std::nullopt;
    return number_of_bytes(of, *bytes);
}

}  // namespace

std::size_t GivenRanges::size() const {
    std::size_t runs = 0;
    for (const auto& [encoding, ranges] : ranges_) runs += ranges.size();
    return runs;
}

bool GivenRanges::contains(Encoding encoding, std::int64_t n) const {
    const std::optional<ChipBytes> bytes = chip_bytes(encoding, n);
    for (const auto& [of, ranges] : ranges_) {
        const std::optional<std::int64_t> m = same_bytes(encoding, n, bytes, of);
        if (m && ranges.contains(*m)) return true;
    }
    return false;
}

GivenRanges GivenRanges::holding(Encoding encoding, std::int64_t n) const {
    GivenRanges out;
    const std::optional<ChipBytes> bytes = chip_bytes(encoding, n);
    for (const auto& [of, ranges] : ranges_) {
        const std::optional<std::int64_t> m = same_bytes(encoding, n, bytes, of);
        if (!m) continue;
        NumberRanges held = ranges.holding(*m);
        if (!held.empty()) out.ranges_[of] = std::move(held);
    }
    return out;
}

bool GivenRanges::add(Encoding encoding, std::int64_t n, std::int64_t step) {
    return ranges_[encoding].add(n, step);
}

void GivenRanges::add(Encoding encoding, const NumberRun& run) {
    ranges_[encoding].add(run);
}

void GivenRanges::remove(Encoding encoding, std::int64_t n) {
    const auto ranges = ranges_.find(encoding);
    if (ranges == ranges_.end()) return;
    ranges->second.remove(n);
    if (ranges->second.empty()) ranges_.erase(ranges);
}

void GivenRanges::join(const GivenRanges& other) {
    for (const auto& [encoding, ranges] : other.ranges_) {
        if (!ranges.empty()) ranges_[encoding].join(ranges);
    }
}

std::optional<std::int64_t> GivenRanges::past_all(Encoding encoding, int direction) const {
    if (ranges_.empty() || direction == 0) return std::nullopt;
    // The highest (or lowest) bytes a chip holds, whatever wrote them.
    std::optional<ChipBytes> bound;
    for (const auto& [of, ranges] : ranges_) {
        const std::optional<std::int64_t> end = direction > 0 ? ranges.highest() : ranges.lowest();
        const std::optional<ChipBytes> bytes = chip_bytes(of, *end);
        if (!bytes) return std::nullopt;  // no field writes it: no bound known
        if (!bound || (direction > 0 ? *bound < *bytes : *bytes < *bound)) bound = bytes;
    }
    // Every encoding writes a larger number as larger bytes: the first
    // number past them is found by halving.
    std::int64_t top = kLargestNextValue;
    if (encoding.kind == Encoding::Ascii) {
        if (encoding.digits < 1 || encoding.digits > 10) return std::nullopt;
        std::int64_t limit = 1;
        for (int i = 0; i < encoding.digits; ++i) limit *= 10;
        top = std::min(top, limit - 1);
    }
    const auto past = [&](std::int64_t n) {
        const std::optional<ChipBytes> bytes = chip_bytes(encoding, n);
        return bytes && (direction > 0 ? *bound < *bytes : *bytes < *bound);
    };
    if (direction > 0) {
        if (!past(top)) return std::nullopt;
        std::int64_t low = 0;  // the first that is past lies in low..top
        while (low < top) {
            const std::int64_t middle = low + (top - low) / 2;
            if (past(middle)) {
                top = middle;
            } else {
                low = middle + 1;
            }
        }
        return top;
    }
    if (!past(0)) return std::nullopt;
    std::int64_t low = 0;  // the last that is past lies in low..top
    while (low < top) {
        const std::int64_t middle = low + (top - low + 1) / 2;
        if (past(middle)) {
            low = middle;
        } else {
            top = middle - 1;
        }
    }
    return low;
}

QString GivenRanges::text() const {
    QString text;
    for (const auto& [encoding, ranges] : ranges_) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += encoding_name(encoding) + QLatin1Char(' ') + ranges.text();
    }
    return text;
}

std::optional<GivenRanges> GivenRanges::from_text(QStringView text, Encoding untagged) {
    std::map<Encoding, std::vector<NumberRun>> runs;
    Encoding encoding = untagged;
    std::vector<NumberRun>* into = nullptr;
    const bool read = for_each_word(text, [&](QStringView word) {
        if (word.front().isLetter()) {
            const std::optional<Encoding> named = encoding_of_name(word);
            if (named) {
                encoding = *named;
                into = nullptr;
            }
            return named.has_value();
        }
        const std::optional<NumberRun> run = run_of_text(word);
        if (!run) return false;
        if (!into) {
            into = &runs[encoding];
            into->reserve(static_cast<std::size_t>(text.size() / 8));
        }
        into->push_back(*run);
        return true;
    });
    if (!read) return std::nullopt;
    GivenRanges out;
    for (auto& [of, list] : runs) out.ranges_[of] = NumberRanges(std::move(list));
    return out;
}

QString FieldRecord::text() const {
    const QString runs = ranges.text();
    if (known) return runs;
    return runs.isEmpty() ? kNotKnownWord : kNotKnownWord + QLatin1Char(' ') + runs;
}

std::optional<FieldRecord> FieldRecord::from_text(QStringView text, Encoding untagged) {
    FieldRecord record;
    const QStringView trimmed = text.trimmed();
    QStringView runs = trimmed;
    if (trimmed == kNotKnownWord || trimmed.startsWith(kNotKnownWord + QLatin1Char(' '))) {
        record.known = false;
        runs = trimmed.mid(kNotKnownWord.size());
    }
    const std::optional<GivenRanges> ranges = GivenRanges::from_text(runs, untagged);
    if (!ranges) return std::nullopt;
    record.ranges = *ranges;
    return record;
}

// ---- The lock file's record ----

QByteArray given_numbers_text(const GivenNumbers& given) {
    platform::IniText text;
    platform::IniText::Changes changes;
    for (const auto& [section, field] : given.fields) {
        FieldRecord record = field.record;
        if (field.damaged) record.known = false;
        changes[{section, QString::fromLatin1(kGivenOutKey)}] = record.text();
    }
    text.set(changes);
    return kCheck + check_of(text.bytes()) + '\n' + text.bytes();
}

namespace {

// A field as an earlier build recorded it: the Next Value stored last and
// the way its Inc. counted. Every number before it, that way, may be in a
// chip. Nothing where the value is no number or the way is not known.
std::optional<FieldRecord> earlier_build_record(const QString& next_value, int direction,
                                                Encoding encoding) {
    QString digits = read_next_value(next_value);
    const bool below_zero = digits.startsWith(QLatin1Char('-'));
    if (below_zero) digits.remove(0, 1);
    const bool digits_alone =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (!digits_alone || direction == 0) return std::nullopt;
    // A count that stopped past either end holds every number that way.
    const std::optional<std::int64_t> value =
        below_zero ? std::optional<std::int64_t>(-1) : next_value_number(digits);
    const std::int64_t v = value.value_or(kLargestNextValue + 1);
    FieldRecord record;
    if (direction > 0 && v > 0)
        record.ranges.add(encoding, {0, std::min(v - 1, kLargestNextValue), 1});
    if (direction < 0 && v < kLargestNextValue)
        record.ranges.add(encoding, {std::max<std::int64_t>(v + 1, 0), kLargestNextValue, 1});
    return record;
}

// The way an Inc. text counts: 1 up, -1 down, 0 not a number or 0.
int direction_of_increment(const std::optional<QString>& increment) {
    if (!increment) return 0;
    const BoxInteger step =
        read_box_integer(*increment, -kLargestAutoIncreaseStep, kLargestAutoIncreaseStep);
    if (step.reading != BoxReading::Number) return 0;
    return step.value > 0 ? 1 : step.value < 0 ? -1 : 0;
}

// The record of the field's lines (each a copy of it, joined), or nothing
// where one of them is no record.
std::optional<FieldRecord> record_of_lines(const std::vector<QString>& lines, Encoding untagged,
                                           bool& lines_differ) {
    std::optional<FieldRecord> joined;
    lines_differ = false;
    for (const QString& line : lines) {
        const std::optional<FieldRecord> record = FieldRecord::from_text(line, untagged);
        if (!record) return std::nullopt;
        if (!joined) {
            joined = record;
            continue;
        }
        lines_differ = lines_differ || !(*record == *joined);
        joined->ranges.join(record->ranges);
        joined->known = joined->known && record->known;
    }
    return joined;
}

}  // namespace

GivenNumbers read_given_numbers(const QByteArray& text,
                                const std::map<QString, Encoding>& untagged) {
    GivenNumbers given;
    if (text.isEmpty()) return given;
    const qsizetype end = text.indexOf('\n');
    const QByteArrayView body = end < 0 ? QByteArrayView() : QByteArrayView(text).sliced(end + 1);
    if (end < 0 || text.left(end) != kCheck + check_of(body)) {
        given.damaged = true;
        return given;
    }
    const platform::IniText ini(body.toByteArray());
    std::set<QString> sections;
    for (const auto& [name, value] : ini.values()) {
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) sections.insert(name.left(slash));
    }
    for (const QString& section : sections) {
        GivenNumbers::Field& field = given.fields[section];
        const auto encoding = untagged.find(section);
        const Encoding of = encoding == untagged.end() ? Encoding{} : encoding->second;
        const std::vector<QString> given_out =
            ini.values_of(section, QString::fromLatin1(kGivenOutKey));
        const std::vector<QString> next = ini.values_of(section, kRecordedNextValue);
        bool lines_differ = false;
        if (!given_out.empty()) {
            const std::optional<FieldRecord> record = record_of_lines(given_out, of, lines_differ);
            field.damaged = !record;
            if (record) field.record = *record;
        } else if (!next.empty()) {
            const std::vector<QString> way = ini.values_of(section, kRecordedDirection);
            const std::optional<FieldRecord> record =
                earlier_build_record(next.back(), way.empty() ? 0 : way.back().toInt(), of);
            field.damaged = !record;
            if (record) field.record = *record;
        } else if (ini.values_of(section, kRecordDamaged).empty()) {
            field.damaged = true;
        }
        // Written anew, by an earlier build, after the record was found
        // damaged with no other copy to stand in: not known.
        if (!ini.values_of(section, kRecordDamaged).empty()) field.record.known = false;
    }
    return given;
}

// ---- Every copy joined ----

FieldGiven join_given(const GivenNumbers& lock, const QString& section,
                      const SettingsCopy& settings, const std::optional<FieldRecord>& own,
                      bool own_whole) {
    FieldGiven out;
    std::optional<FieldRecord> lock_copy;
    if (lock.damaged) {
        out.lock_damaged = true;
    } else if (const auto field = lock.fields.find(section); field != lock.fields.end()) {
        if (field->second.damaged) {
            out.lock_damaged = true;
        } else {
            lock_copy = field->second.record;
        }
    }
    std::optional<FieldRecord> settings_copy;
    bool settings_whole = false;  // as this program writes it: one record, in every line
    if (!settings.given_out.empty()) {
        bool lines_differ = false;
        settings_copy = record_of_lines(settings.given_out, settings.encoding, lines_differ);
        out.settings_damaged = !settings_copy;
        // Runs that name no encoding (an earlier build's) are written anew
        // with theirs, before anything could change the field's format.
        const QStringView first = QStringView(settings.given_out.front()).trimmed();
        settings_whole =
            settings_copy && !lines_differ && (first.isEmpty() || first.front().isLetter());
    } else if (settings.next_value && !lock_copy) {
        // Where the lock file holds no record of the field to stand in.
        settings_copy = earlier_build_record(
            *settings.next_value, direction_of_increment(settings.increment), settings.encoding);
        out.no_way = !settings_copy;
    }
    bool any = false;
    const std::array<const std::optional<FieldRecord>*, 3> copies{&lock_copy, &settings_copy, &own};
    for (const std::optional<FieldRecord>* copy : copies) {
        if (!*copy) continue;
        any = any || copy != &own || own_whole;
        out.ranges.join((*copy)->ranges);
        if (!(*copy)->known) {
            out.known = false;
            out.marked_not_known = true;
        }
    }
    if (!any) out.known = !(out.lock_damaged || out.settings_damaged || out.no_way);
    // A copy lacks the record where it is damaged, is not the record, or is
    // gone while the record holds anything.
    const bool nothing = out.known && out.ranges.empty();
    out.lock_lacks =
        out.lock_damaged ||
        (lock_copy ? !(lock_copy->known == out.known && lock_copy->ranges == out.ranges)
                   : !nothing);
    out.settings_lacks =
        out.settings_damaged ||
        (!settings.given_out.empty() ? !settings_whole || !(settings_copy->known == out.known &&
                                                            settings_copy->ranges == out.ranges)
                                     : !nothing);
    return out;
}

NumberCheck check_numbers(const FieldGiven& given, Encoding encoding, const NumberRun& numbers,
                          const GivenAgain& again) {
    NumberCheck check;
    const std::int64_t step = std::max<std::int64_t>(numbers.step, 1);
    for (std::int64_t n = numbers.first; n <= numbers.last; n += step) {
        if (given.ranges.contains(encoding, n) && !again.ranges.contains(encoding, n)) {
            check.kind = NumberCheck::Kind::GivenOut;
            check.number = n;
            check.holding = given.ranges.holding(encoding, n);
            return check;
        }
        if (!given.known && !again.not_known.contains(encoding, n)) {
            check.kind = NumberCheck::Kind::NotKnown;
            check.number = n;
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
            !facts.given.ranges.contains(facts.encoding, *file)) {
            verdict.kind = Kind::TakenOver;
            verdict.value = *facts.file;
        }
    }
    return verdict;
}

}  // namespace vrq
