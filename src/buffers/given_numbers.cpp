#include "buffers/given_numbers.h"

#include <QByteArrayView>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <utility>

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

// The order runs are kept in: by first number, a run of step 1 before
// others of the same first number.
bool by_first(const NumberRun& a, const NumberRun& b) {
    return std::make_tuple(a.first, a.step != 1, a.last, a.step) <
           std::make_tuple(b.first, b.step != 1, b.last, b.step);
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

namespace {

// x with a x ≡ 1 (mod m), for a and m that share no factor (m ≥ 1).
std::int64_t inverse_mod(std::int64_t a, std::int64_t m) {
    std::int64_t r0 = m, r1 = remainder_of(a, m), t0 = 0, t1 = 1;
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        r0 = std::exchange(r1, r0 - q * r1);
        t0 = std::exchange(t1, t0 - q * t1);
    }
    return remainder_of(t0, m);
}

// The lowest number at `from` or after that both runs hold; nothing for
// none. Steps and numbers stay below 2^31, so every product below stays
// below 2^62.
std::optional<std::int64_t> first_shared(const NumberRun& a, const NumberRun& b,
                                         std::int64_t from) {
    const std::int64_t g = std::gcd(a.step, b.step);
    const std::int64_t apart = b.first - a.first;
    if (apart % g != 0) return std::nullopt;
    // x = a.first + a.step k, with a.step k ≡ apart (mod b.step).
    const std::int64_t modulus = b.step / g;
    const std::int64_t k =
        remainder_of(apart / g, modulus) * inverse_mod(a.step / g, modulus) % modulus;
    const std::int64_t shared_step = a.step / g * b.step;
    std::int64_t x = a.first + a.step * k;
    const std::int64_t low = std::max({from, a.first, b.first});
    if (x < low) x += (low - x + shared_step - 1) / shared_step * shared_step;
    if (x > std::min(a.last, b.last)) return std::nullopt;
    return x;
}

// The first number of `numbers` at `n` or after.
std::int64_t at_or_after(const NumberRun& numbers, std::int64_t n) {
    if (n <= numbers.first) return numbers.first;
    return numbers.first + (n - numbers.first + numbers.step - 1) / numbers.step * numbers.step;
}

// For each step and remainder (a class of runs), the place of the last
// run kept of it: open addressing in one array, as a record may hold
// 100 000 classes and is tidied at every change. Steps, remainders and
// places stay below 2^32.
class LastOfClass {
  public:
    // For `runs` runs of steps other than 1.
    explicit LastOfClass(std::size_t runs) {
        std::size_t size = 16;
        while (size < runs + runs / 2) size *= 2;
        slots_.resize(size);
    }
    // The place kept for the class of `run`, or nothing, with `place` kept
    // for it from now on, when it has none.
    std::uint32_t* find_or_keep(const NumberRun& run, std::size_t place) {
        const auto step = static_cast<std::uint32_t>(run.step);
        const auto remainder = static_cast<std::uint32_t>(remainder_of(run.first, run.step));
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (std::size_t{step} * 2654435761u + remainder * 40503u) & mask;
        for (;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.step == 0) {
                slot = {step, remainder, static_cast<std::uint32_t>(place)};
                return nullptr;
            }
            if (slot.step == step && slot.remainder == remainder) return &slot.place;
        }
    }

  private:
    struct Slot {
        std::uint32_t step = 0;  // 0: empty
        std::uint32_t remainder = 0;
        std::uint32_t place = 0;
    };
    std::vector<Slot> slots_;
};

}  // namespace

NumberRanges::NumberRanges(std::vector<NumberRun> runs) : runs_(std::move(runs)) {
    normalise();
}

template <typename Visit>
void NumberRanges::walk(std::size_t begin, std::size_t end, std::int64_t from, std::int64_t& to,
                        const Visit& visit) const {
    if (begin >= end) return;
    const std::size_t middle = begin + (end - begin) / 2;
    if (reach_[middle] < from) return;  // no run here reaches `from`
    walk(begin, middle, from, to, visit);
    // This run and those after it start past `to`.
    if (runs_[middle].first > to) return;
    if (runs_[middle].last >= from) visit(runs_[middle]);
    walk(middle + 1, end, from, to, visit);
}

template <typename Visit>
void NumberRanges::for_each_holding(std::int64_t n, const Visit& visit) const {
    std::int64_t to = n;
    walk(0, runs_.size(), n, to, [&](const NumberRun& run) {
        if (run.holds(n)) visit(run);
    });
}

bool NumberRanges::contains(std::int64_t n) const {
    bool held = false;
    for_each_holding(n, [&held](const NumberRun&) { held = true; });
    return held;
}

bool NumberRanges::add(std::int64_t n, std::int64_t step) {
    if (contains(n)) return false;
    // A run of that step (or a single number) that ends `step` before `n`,
    // else one that starts `step` after it, takes it.
    std::optional<std::size_t> next_to;
    const auto find = [&](std::int64_t end, bool ends_there) {
        for_each_holding(end, [&](const NumberRun& run) {
            if ((run.step == step || one_run(run)) && (ends_there ? run.last : run.first) == end)
                next_to = static_cast<std::size_t>(&run - runs_.data());
        });
    };
    if (n - step >= 0) find(n - step, true);
    if (!next_to) find(n + step, false);
    NumberRun run{n, n, 1};
    if (next_to) {
        const NumberRun& old = runs_[*next_to];
        run = {std::min(old.first, n), std::max(old.last, n), step};
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(*next_to));
    }
    runs_.insert(std::upper_bound(runs_.begin(), runs_.end(), run, by_first), run);
    normalise();
    return true;
}

void NumberRanges::add(const NumberRun& run) {
    runs_.insert(std::upper_bound(runs_.begin(), runs_.end(), run, by_first), run);
    normalise();
}

void NumberRanges::remove(std::int64_t n) {
    if (!contains(n)) return;
    std::vector<NumberRun> kept;
    kept.reserve(runs_.size() + 1);
    std::vector<NumberRun> after;  // the parts past `n`, in order of first numbers
    for (const NumberRun& run : runs_) {
        if (!run.holds(n)) {
            kept.push_back(run);
            continue;
        }
        if (n > run.first) kept.push_back({run.first, n - run.step, run.step});
        if (n < run.last) after.push_back({n + run.step, run.last, run.step});
    }
    std::sort(after.begin(), after.end(), by_first);
    runs_.clear();
    std::merge(kept.begin(), kept.end(), after.begin(), after.end(), std::back_inserter(runs_),
               by_first);
    normalise();
}

void NumberRanges::join(const NumberRanges& other) {
    if (other.empty() || other == *this) return;
    if (empty()) {
        *this = other;
        return;
    }
    std::vector<NumberRun> both;
    both.reserve(runs_.size() + other.runs_.size());
    std::merge(runs_.begin(), runs_.end(), other.runs_.begin(), other.runs_.end(),
               std::back_inserter(both), by_first);
    runs_ = std::move(both);
    normalise();
}

NumberRanges NumberRanges::holding(std::int64_t n) const {
    std::vector<NumberRun> runs;
    for_each_holding(n, [&runs](const NumberRun& run) { runs.push_back(run); });
    return NumberRanges(std::move(runs));
}

std::optional<std::int64_t> NumberRanges::first_held(const NumberRun& numbers,
                                                     const Counts& counts) const {
    const NumberRun asked{numbers.first, numbers.last, std::max<std::int64_t>(numbers.step, 1)};
    std::optional<std::int64_t> lowest;
    std::int64_t to = asked.last;
    walk(0, runs_.size(), asked.first, to, [&](const NumberRun& run) {
        const std::int64_t shared_step = run.step / std::gcd(run.step, asked.step) * asked.step;
        std::optional<std::int64_t> x = first_shared(asked, run, asked.first);
        while (x && *x <= to) {
            const std::int64_t next = counts(*x, shared_step);
            if (next == *x) {
                lowest = x;
                to = *x - 1;  // only a lower one could come before it
                return;
            }
            x = first_shared(asked, run, std::max(next, *x + 1));
        }
    });
    return lowest;
}

std::optional<std::int64_t> NumberRanges::held_on_to(std::int64_t n, std::int64_t step) const {
    std::optional<std::int64_t> last;
    for_each_holding(n, [&](const NumberRun& run) {
        if (step % run.step == 0 && (!last || run.last > *last)) last = run.last;
    });
    return last;
}

std::optional<std::int64_t> NumberRanges::lowest() const {
    if (runs_.empty()) return std::nullopt;
    return runs_.front().first;
}

std::optional<std::int64_t> NumberRanges::highest() const {
    if (runs_.empty()) return std::nullopt;
    return reach_[runs_.size() / 2];  // the tree's root
}

void NumberRanges::normalise() {
    for (NumberRun& run : runs_)
        if (one_run(run)) run.step = 1;
    // Most changes keep the order: a number added or given back, two
    // copies joined, a text this program wrote.
    if (!std::is_sorted(runs_.begin(), runs_.end(), by_first))
        std::sort(runs_.begin(), runs_.end(), by_first);
    // Runs of one step and one remainder that overlap or meet become one;
    // series of one step that never meet (1000 by 5, 1001 by 5) stay apart.
    // In order of first numbers, each run meets only the last one kept of
    // its step and remainder.
    std::size_t kept = 0;
    std::optional<std::uint32_t> last_one;  // of step 1
    LastOfClass last_of_class(static_cast<std::size_t>(std::count_if(
        runs_.begin(), runs_.end(), [](const NumberRun& run) { return run.step != 1; })));
    for (const NumberRun& run : runs_) {
        std::uint32_t* last = nullptr;
        if (run.step != 1) {
            last = last_of_class.find_or_keep(run, kept);
        } else if (last_one) {
            last = &*last_one;
        } else {
            last_one = static_cast<std::uint32_t>(kept);
        }
        if (last) {
            NumberRun& into = runs_[*last];
            if (run.first <= into.last + into.step) {
                into.last = std::max(into.last, run.last);
                continue;
            }
            *last = static_cast<std::uint32_t>(kept);
        }
        runs_[kept++] = run;
    }
    runs_.resize(kept);
    // A run wholly inside a run of step 1 adds nothing; one that goes on
    // past it stays whole. The runs of step 1 never meet now, and come
    // first among runs of one first number: the one that could hold a run
    // is the last of them seen.
    kept = 0;
    std::int64_t covered_to = -1;
    for (const NumberRun& run : runs_) {
        if (run.step == 1) {
            covered_to = run.last;
        } else if (run.last <= covered_to) {
            continue;
        }
        runs_[kept++] = run;
    }
    runs_.resize(kept);
    // A run lengthened above may now end past one that starts with it.
    if (!std::is_sorted(runs_.begin(), runs_.end(), by_first))
        std::sort(runs_.begin(), runs_.end(), by_first);
    reach_.assign(runs_.size(), 0);
    build_reach(0, runs_.size());
}

std::int64_t NumberRanges::build_reach(std::size_t begin, std::size_t end) {
    if (begin >= end) return -1;
    const std::size_t middle = begin + (end - begin) / 2;
    reach_[middle] =
        std::max({runs_[middle].last, build_reach(begin, middle), build_reach(middle + 1, end)});
    return reach_[middle];
}

QString NumberRanges::text() const {
    // Written digit by digit: a record of 100 000 runs is written at every
    // chip.
    std::string text;
    text.reserve(runs_.size() * 16);
    const auto put = [&text](std::int64_t n) {
        if (n < 0) {
            text += '-';
            n = -n;
        }
        char digits[20];
        int size = 0;
        do {
            digits[size++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (size > 0) text += digits[--size];
    };
    for (const NumberRun& run : runs_) {
        if (!text.empty()) text += ' ';
        put(run.first);
        if (run.last != run.first) {
            text += '-';
            put(run.last);
        }
        if (run.step != 1) {
            text += '/';
            put(run.step);
        }
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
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

bool same_kind(Encoding a, Encoding b) {
    return a.kind == b.kind;
}

// What a chip holds for `n` written in `encoding`, as formats are told
// apart: its bytes without the zero bytes in front, and for ASCII also its
// digits without the zero digits in front (the field pads with them), the
// narrowest first. None where the encoding cannot write `n`.
struct SerialBytes {
    std::array<ChipBytes, 2> bytes;
    int size = 0;
    const ChipBytes& narrowest() const { return bytes[0]; }
    const ChipBytes& widest() const { return bytes[static_cast<std::size_t>(size - 1)]; }
};

SerialBytes serial_bytes(Encoding encoding, std::int64_t n) {
    SerialBytes out;
    const std::optional<ChipBytes> written = chip_bytes(encoding, n);
    if (!written) return out;
    if (encoding.kind == Encoding::Ascii) {
        int zeros = 0;
        while (zeros < written->size && written->bytes[static_cast<std::size_t>(zeros)] == '0')
            ++zeros;
        if (zeros > 0) {
            ChipBytes digits;
            digits.size = written->size - zeros;
            std::copy(written->bytes.begin() + zeros, written->bytes.begin() + written->size,
                      digits.bytes.begin());
            out.bytes[static_cast<std::size_t>(out.size++)] = digits;
        }
    }
    out.bytes[static_cast<std::size_t>(out.size++)] = *written;
    return out;
}

// The number of `of` that a chip holds as `bytes` (as serial_bytes gives
// them); nothing for none.
std::optional<std::int64_t> number_as(Encoding of, const ChipBytes& bytes) {
    if (of.kind != Encoding::Ascii) return number_of_bytes(of, bytes);
    // Its digits as written, or without the zero digits in front.
    if (bytes.size > of.digits ||
        (bytes.size < of.digits && bytes.size > 0 && bytes.bytes[0] == '0'))
        return std::nullopt;
    std::int64_t value = 0;
    for (int i = 0; i < bytes.size; ++i) {
        const std::uint8_t digit = bytes.bytes[static_cast<std::size_t>(i)];
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
}

// Calls `visit(m)` with each number that `of` writes as the same serial
// number as `encoding` writes `n`: `n` itself, as the firmware reads it,
// and for another kind of encoding those it writes as the same bytes.
template <typename Visit>
void for_each_same_number(Encoding encoding, std::int64_t n, Encoding of, const Visit& visit) {
    visit(n);
    if (same_kind(encoding, of)) return;  // the same bytes are the same number
    const SerialBytes bytes = serial_bytes(encoding, n);
    std::int64_t visited = n;
    for (int i = 0; i < bytes.size; ++i) {
        const std::optional<std::int64_t> m =
            number_as(of, bytes.bytes[static_cast<std::size_t>(i)]);
        if (m && *m != n && *m != visited) visit(visited = *m);
    }
}

// Whether `ranges`, written in `of`, make `n`, written in `encoding`, given
// out by its bytes (the number itself aside).
bool holds_bytes_of(const NumberRanges& ranges, Encoding of, Encoding encoding, std::int64_t n) {
    bool held = false;
    for_each_same_number(encoding, n, of,
                         [&](std::int64_t m) { held = held || (m != n && ranges.contains(m)); });
    return held;
}

}  // namespace

std::size_t GivenRanges::size() const {
    std::size_t runs = 0;
    for (const auto& [encoding, ranges] : ranges_) runs += ranges.size();
    return runs;
}

bool GivenRanges::contains(Encoding encoding, std::int64_t n) const {
    for (const auto& [of, ranges] : ranges_) {
        bool held = false;
        for_each_same_number(encoding, n, of,
                             [&](std::int64_t m) { held = held || ranges.contains(m); });
        if (held) return true;
    }
    return false;
}

GivenRanges GivenRanges::holding(Encoding encoding, std::int64_t n) const {
    GivenRanges out;
    for (const auto& [of, ranges] : ranges_) {
        NumberRanges held;
        for_each_same_number(encoding, n, of,
                             [&](std::int64_t m) { held.join(ranges.holding(m)); });
        if (!held.empty()) out.ranges_[of] = std::move(held);
    }
    return out;
}

bool GivenRanges::recorded(Encoding encoding, std::int64_t n) const {
    const auto ranges = ranges_.find(encoding);
    return ranges != ranges_.end() && ranges->second.contains(n);
}

std::int64_t GivenRanges::next_not_held(Encoding encoding, std::int64_t n,
                                        std::int64_t step) const {
    if (!contains(encoding, n)) return n;
    // A run that holds `n` as a number, and every number after it counted
    // by `step`, up to its last: none of those is free.
    std::int64_t through = n;
    for (const auto& [of, ranges] : ranges_)
        through = std::max(through, ranges.held_on_to(n, step).value_or(n));
    return through + 1;
}

std::optional<std::int64_t> GivenRanges::first_given(Encoding encoding, const NumberRun& numbers,
                                                     const GivenRanges& except) const {
    const NumberRun asked{numbers.first, numbers.last, std::max<std::int64_t>(numbers.step, 1)};
    const auto counts = [&](std::int64_t x, std::int64_t step) {
        return except.next_not_held(encoding, x, step);
    };
    std::optional<std::int64_t> first;
    // The numbers themselves: by the runs that meet them.
    for (const auto& [of, ranges] : ranges_) {
        const NumberRun below{asked.first, first ? *first - 1 : asked.last, asked.step};
        if (below.last < below.first) break;
        if (const std::optional<std::int64_t> x = ranges.first_held(below, counts)) first = x;
    }
    // Their bytes, written by another kind of encoding: number by number,
    // each looked up by halving.
    for (const auto& [of, ranges] : ranges_) {
        if (same_kind(of, encoding)) continue;
        for (std::int64_t n = asked.first; n <= asked.last && (!first || n < *first);
             n += asked.step) {
            if (holds_bytes_of(ranges, of, encoding, n) && counts(n, asked.step) == n) {
                first = n;
                break;
            }
        }
    }
    return first;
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

std::optional<std::int64_t> GivenRanges::past_all(Encoding encoding, int direction,
                                                  std::int64_t largest) const {
    if (ranges_.empty() || direction == 0 || largest < 0) return std::nullopt;
    const bool up = direction > 0;
    std::int64_t top = std::min(largest, kLargestNextValue);
    if (encoding.kind == Encoding::Ascii) {
        if (encoding.digits < 1 || encoding.digits > 10) return std::nullopt;
        std::int64_t limit = 1;
        for (int i = 0; i < encoding.digits; ++i) limit *= 10;
        top = std::min(top, limit - 1);
    }
    const SerialBytes widest_written = serial_bytes(encoding, top);
    if (widest_written.size == 0) return std::nullopt;
    // The highest (or lowest) number given out, and the highest (or lowest)
    // bytes a chip holds that a number of another kind of encoding could
    // share: a number past all of them is past every run.
    std::int64_t bound_number = up ? -1 : kLargestNextValue + 1;
    std::vector<ChipBytes> bound_bytes;
    for (const auto& [of, ranges] : ranges_) {
        const std::int64_t end = up ? *ranges.highest() : *ranges.lowest();
        bound_number = up ? std::max(bound_number, end) : std::min(bound_number, end);
        if (same_kind(of, encoding)) continue;
        const SerialBytes bytes = serial_bytes(of, end);
        if (bytes.size == 0) return std::nullopt;  // no field writes it: no bound known
        if (!up) {
            bound_bytes.push_back(bytes.narrowest());
            continue;
        }
        // Upwards only the bytes a number up to `top` could share count:
        // the highest of its bytes within reach; where none is, but the
        // lowest run's are, no number is known to be past them.
        const ChipBytes& reach = widest_written.widest();
        if (!(reach < bytes.widest())) {
            bound_bytes.push_back(bytes.widest());
        } else if (!(reach < bytes.narrowest())) {
            bound_bytes.push_back(bytes.narrowest());
        } else if (!(reach < serial_bytes(of, *ranges.lowest()).narrowest())) {
            bound_bytes.push_back(reach);
        }
    }
    // Every encoding writes a larger number as larger bytes: the first
    // number past them is found by halving.
    const auto past = [&](std::int64_t n) {
        if (up ? n <= bound_number : n >= bound_number) return false;
        const SerialBytes bytes = serial_bytes(encoding, n);
        if (bytes.size == 0) return false;
        return std::all_of(bound_bytes.begin(), bound_bytes.end(), [&](const ChipBytes& b) {
            return up ? b < bytes.narrowest() : bytes.widest() < b;
        });
    };
    if (up) {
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

namespace {

std::optional<FieldRecord> parse_field_record(QStringView text, Encoding untagged) {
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

}  // namespace

std::optional<FieldRecord> FieldRecord::from_text(QStringView text, Encoding untagged) {
    // Every question reads both copies of the record anew, a few times a
    // chip, and they seldom change: the texts read last are parsed once.
    struct Read {
        QString text;
        Encoding untagged;
        std::optional<FieldRecord> record;
    };
    thread_local std::array<std::optional<Read>, 4> last_reads;
    thread_local std::size_t next_place = 0;
    for (const std::optional<Read>& read : last_reads) {
        if (read && read->untagged == untagged && read->text == text) return read->record;
    }
    std::optional<Read>& read = last_reads[next_place];
    next_place = (next_place + 1) % last_reads.size();
    read = Read{text.toString(), untagged, parse_field_record(text, untagged)};
    return read->record;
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
    const std::optional<std::int64_t> given_out =
        given.ranges.first_given(encoding, numbers, again.ranges);
    // Where the record is not known, the first number the user has not
    // chosen to give though not known to be free, if it comes first.
    std::optional<std::int64_t> not_known;
    const NumberRun asked{numbers.first, given_out ? *given_out - 1 : numbers.last, step};
    for (std::int64_t n = asked.first; !given.known && n <= asked.last;) {
        const std::int64_t next = again.not_known.next_not_held(encoding, n, step);
        if (next == n) {
            not_known = n;
            break;
        }
        n = at_or_after(asked, next);
    }
    if (not_known) {
        check.kind = NumberCheck::Kind::NotKnown;
        check.number = *not_known;
    } else if (given_out) {
        check.kind = NumberCheck::Kind::GivenOut;
        check.number = *given_out;
        check.holding = given.ranges.holding(encoding, *given_out);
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
