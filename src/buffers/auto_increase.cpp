#include "buffers/auto_increase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "buffers/number_text.h"
#include "buffers/range_rules.h"
#include "options/option_numbers.h"

namespace vrq {

namespace {

bool digits_only(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// value < 10^exponent, for the small exponents of a field.
bool below_power_of_ten(std::uint64_t value, int exponent) {
    if (exponent <= 0) return value == 0;
    if (exponent >= 19) return true;
    std::uint64_t limit = 1;
    for (int i = 0; i < exponent; ++i) limit *= 10;
    return value < limit;
}

// The buffer index of byte `i` of a field of `count` bytes whose last byte
// lies at `address`, or -1 when it falls outside the buffer. Writing the
// field and keeping what it covers must agree on this to the byte.
std::int64_t field_byte_index(const FileBuffer& buffer, std::int32_t address, std::size_t count,
                              std::size_t i) {
    const std::int64_t target =
        static_cast<std::int64_t>(address) - static_cast<std::int64_t>(count - 1 - i);
    return target >= 0 && target <= buffer.last_index() ? target : -1;
}

}  // namespace

void read_auto_increase_texts(AutoIncrease& record, const AutoIncreaseTexts& texts) {
    // Only the last five characters count; anything but hex digits among
    // them makes the address negative, which the check refuses.
    record.address = fixed_width_hex(texts.address, 5);
    // A count beyond 16 bits is held at the nearer bound, which the checks
    // refuse, rather than leaving the field at its old size while the box
    // shows another.
    const BoxInteger bytes =
        read_box_integer(texts.byte_count, std::numeric_limits<std::int16_t>::min(),
                         std::numeric_limits<std::int16_t>::max());
    record.byte_count = static_cast<std::int16_t>(bytes.value);
    record.byte_count_reading = bytes.reading;
    const BoxInteger step =
        read_box_integer(texts.increment, -kLargestAutoIncreaseStep, kLargestAutoIncreaseStep);
    record.increment = static_cast<std::int32_t>(step.value);
    record.increment_reading = step.reading;
    record.next_value = read_next_value(texts.next_value);
    if (texts.format >= 0 && texts.format <= 2)
        record.format = static_cast<std::int16_t>(texts.format);
}

std::int32_t auto_increase_limit(const AutoIncrease& record, const ModelRecord& model) {
    if (!record.is_code()) return model.EEPROM_end - model.EEPROM_start;
    if (has_EEPROM_buffer(model)) return model.AP_end;
    // Without a buffer of its own the data-flash area lives in the code buffer.
    return model.series >= 2 ? model.EEPROM_end : model.AP_end;
}

std::optional<QString> check_auto_increase_position(const AutoIncrease& record,
                                                    const ModelRecord& model) {
    const bool code = record.is_code();
    if (record.address > auto_increase_limit(record, model)) {
        return code ? QStringLiteral("The address of auto increament in the buffer is too big.")
                    : QStringLiteral(
                          "The address of auto increament in the data buffer is too big.");
    }
    if (static_cast<std::int64_t>(record.address) + 1 - record.byte_count < 0) {
        return code
                   ? QStringLiteral(
                         "The address of auto increament in the code buffer is too small or the "
                         "number of bytes is too big.")
                   : QStringLiteral(
                         "The address of auto increament in the EEPROM file buffer is too small or "
                         "the number of bytes is too big.");
    }
    return std::nullopt;
}

QString auto_increase_title(const AutoIncrease& record) {
    return record.is_code() ? QStringLiteral("Set Program Automatic Increment")
                            : QStringLiteral("Set EEPROM Automatic Increment");
}

EncodedValue encode_auto_increase_value(const AutoIncrease& record, const QString& next_value) {
    EncodedValue out;
    if (!digits_only(next_value)) {
        out.refusal = ValueRefusal{QStringLiteral("The format of Next Value must be 10 base."),
                                   auto_increase_title(record)};
        return out;
    }
    const std::optional<std::int64_t> number = next_value_number(next_value);
    if (!number) {
        out.refusal =
            ValueRefusal{QStringLiteral("The Next Value must be less than 2147483648."), {}};
        return out;
    }
    const auto value = static_cast<std::uint64_t>(*number);
    // A Bytes text that is no number would read as 0 bytes: say what it is.
    if (record.byte_count_reading == BoxReading::NotANumber) {
        out.refusal = ValueRefusal{
            QStringLiteral("The number of bytes is not a number: write it with the digits 0 to 9."),
            {}};
        return out;
    }
    const int count = record.byte_count;
    bool fits = false;
    switch (record.format) {
        case AutoIncrease::Hex:
            fits = hex_upper(static_cast<std::int64_t>(value)).size() <= 2 * count;
            break;
        case AutoIncrease::Ascii:
            fits = below_power_of_ten(value, count);
            break;
        default:
            fits = below_power_of_ten(value, 2 * count);
            break;
    }
    // A field of no bytes holds no number, not even 0: its chips would get
    // none while the page shows one.
    if (!fits || count < 1) {
        out.refusal = ValueRefusal{QStringLiteral("The number of bytes is too small."), {}};
        return out;
    }
    if (record.format == AutoIncrease::Hex && count > 4) {
        out.refusal = ValueRefusal{
            QStringLiteral("If choose HEX, the number of bytes must be less than or equal to 4."),
            {}};
        return out;
    }
    if (record.format != AutoIncrease::Hex && count > 10) {
        out.refusal = ValueRefusal{
            QStringLiteral("The number of Bytes must be less than or equal to 10."), {}};
        return out;
    }
    // A string of hex digit pairs, most significant first.
    QString pairs;
    switch (record.format) {
        case AutoIncrease::Hex:
            pairs = QString(20, QLatin1Char('0')) + hex_upper(static_cast<std::int64_t>(value));
            break;
        case AutoIncrease::Ascii:
            for (const QChar c : next_value) pairs += hex_upper(c.unicode()).rightJustified(2, '0');
            break;
        default:  // packed BCD: each pair of decimal digits is one byte
            pairs = (QString(20, QLatin1Char('0')) + next_value).right(2 * std::max(count, 0));
            break;
    }
    if (pairs.size() % 2 != 0) pairs.prepend(QLatin1Char('0'));
    out.bytes.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    for (int i = 0; i < count; ++i) {
        const int end = static_cast<int>(pairs.size()) - 2 * i;
        if (end < 2) break;  // the string is used up: the rest stays 0x00
        out.bytes[static_cast<std::size_t>(count - 1 - i)] =
            static_cast<std::uint8_t>(pairs.mid(end - 2, 2).toUInt(nullptr, 16));
    }
    return out;
}

int place_auto_increase_bytes(FileBuffer& buffer, std::int32_t address,
                              const std::vector<std::uint8_t>& bytes) {
    int written = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t target = field_byte_index(buffer, address, bytes.size(), i);
        if (target < 0) continue;
        buffer.data[static_cast<std::size_t>(target)] = bytes[i];
        ++written;
    }
    return written;
}

void cover_auto_increase_field(AutoIncrease& record, FileBuffer& buffer) {
    const auto count = static_cast<std::size_t>(std::max<int>(record.byte_count, 0));
    if (record.covered && record.covered->image_number == buffer.image_number &&
        record.covered->address == record.address && record.covered->bytes.size() == count) {
        return;  // already under the field: these are its own bytes now
    }
    put_back_covered_bytes(record, buffer);
    AutoIncrease::CoveredBytes covered{buffer.image_number, record.address,
                                       std::vector<std::uint8_t>(count, 0)};
    for (std::size_t i = 0; i < count; ++i) {
        // A byte outside the buffer is never written, nor put back.
        const std::int64_t target = field_byte_index(buffer, record.address, count, i);
        if (target >= 0) covered.bytes[i] = buffer.data[static_cast<std::size_t>(target)];
    }
    record.covered = std::move(covered);
}

bool put_back_covered_bytes(const AutoIncrease& record, FileBuffer& buffer) {
    if (!record.covered || record.covered->image_number != buffer.image_number) return false;
    place_auto_increase_bytes(buffer, record.covered->address, record.covered->bytes);
    return true;
}

void cover_auto_increase_field_as_erased(AutoIncrease& record, const FileBuffer& buffer) {
    const auto count = static_cast<std::size_t>(std::max<int>(record.byte_count, 0));
    record.covered = AutoIncrease::CoveredBytes{buffer.image_number, record.address,
                                                std::vector<std::uint8_t>(count, 0xFF)};
}

int advance_width(int byte_count, int format) {
    switch (format) {
        case AutoIncrease::Hex:
            return static_cast<int>(std::floor(byte_count * 241 / 100.0 + 1.5));
        case AutoIncrease::Ascii:
            return byte_count;
        default:
            return 2 * byte_count;
    }
}

std::int64_t largest_field_number(int format, int byte_count) {
    if (byte_count < 1) return -1;
    // 256 or 10 (or 100: two BCD digits) to the power of the bytes, less 1.
    const std::int64_t base = format == AutoIncrease::Hex     ? 256
                              : format == AutoIncrease::Ascii ? 10
                                                              : 100;
    std::int64_t largest = 1;
    for (int i = 0; i < byte_count && largest <= kLargestNextValue; ++i) largest *= base;
    return std::min(largest - 1, kLargestNextValue);
}

namespace {

// `digits` with "0" characters in front up to `width`; a text already as
// wide or wider is never cut.
QString zero_padded(const QString& digits, int width) {
    return digits.rightJustified(width, QLatin1Char('0'));
}

}  // namespace

QString read_next_value(const QString& next_value_text) {
    return next_value_text.trimmed();
}

std::optional<std::int64_t> next_value_number(const QString& next_value) {
    if (!digits_only(next_value)) return std::nullopt;
    const BoxInteger number = read_box_integer(next_value, 0, kLargestNextValue);
    if (number.reading == BoxReading::BeyondRange) return std::nullopt;
    return number.value;  // "" is 0
}

std::optional<ValueRefusal> check_auto_increase_step(const AutoIncrease& record) {
    QString why;
    switch (record.increment_reading) {
        case BoxReading::Number:
        case BoxReading::Empty:
            if (record.increment != 0) return std::nullopt;
            why = QStringLiteral(
                "must be a number other than 0: every chip would get the same serial number.");
            break;
        case BoxReading::NotANumber:
            why = QStringLiteral("is not a number: write it with the digits 0 to 9.");
            break;
        case BoxReading::BeyondRange:
            why = QStringLiteral(
                "must lie between -2147483647 and 2147483647: Next Value can not step by more "
                "than it can hold.");
            break;
    }
    const QString field =
        record.is_code() ? QStringLiteral("user code file") : QStringLiteral("EEPROM data file");
    return ValueRefusal{
        QStringLiteral("Inc. of the automatic increment in the %1 %2").arg(field, why),
        auto_increase_title(record)};
}

EncodedValue encode_auto_increase_field(const AutoIncrease& record) {
    EncodedValue out = encode_auto_increase_value(record, record.next_value);
    if (out.refusal) return out;
    // A field that would not move on after a chip takes no number at all.
    if (auto refusal = check_auto_increase_step(record)) {
        out.bytes.clear();
        out.refusal = std::move(refusal);
    }
    return out;
}

std::optional<ValueRefusal> auto_increase_refusal(const AutoIncrease& record,
                                                  const ModelRecord& model) {
    if (auto position = check_auto_increase_position(record, model))
        return ValueRefusal{*position, {}};
    return encode_auto_increase_field(record).refusal;
}

std::optional<QString> advanced_next_value(const AutoIncrease& record) {
    const int width = advance_width(record.byte_count, record.format);
    const std::optional<std::int64_t> next = next_value_number(record.next_value);
    if (!next || record.increment_reading != BoxReading::Number || width < 0) return std::nullopt;
    // Both bounded by 31 bits: the sum is exact in 64.
    const std::int64_t sum = *next + record.increment;
    // No serial number lies below 0.
    if (sum < 0) return std::nullopt;
    return zero_padded(QString::number(sum), width);
}

QString padded_next_value(const QString& next_value_text, int byte_count, int format) {
    const QString digits = read_next_value(next_value_text);
    if (!digits_only(digits)) return next_value_text;
    const int width = advance_width(byte_count, format);
    return width < 0 ? digits : zero_padded(digits, width);
}

}  // namespace vrq
