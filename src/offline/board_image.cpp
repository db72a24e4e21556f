/*
 * Builds the image an off-line programming board is loaded with. A source image is assembled from
 * the code and EEPROM files, and a header carries the model's codes, flags, segments and areas
 * behind a CRC-16. The image also holds the chip count limit as runs of set bits, the
 * auto-increment field descriptors and a table of per-page CRCs, and the block frames carry it to
 * the board. Writes to the image go through set_byte, put_board_value or copy_bytes, which skip
 * positions outside the target. The header CRC covers header offsets 0..FDh, which include the
 * field descriptors at 80h and DCh, so those are covered only if write_header_CRC runs after them.
 * The page CRCs are read from the source, so the source should be final before
 * write_page_CRC_table runs.
 */
#include "offline/board_image.h"

#include <QRegularExpression>
#include <algorithm>

#include "buffers/auto_increase.h"
#include "buffers/number_text.h"
#include "chipdb/chip_lookup.h"
#include "link/checksums.h"
#include "options/option_numbers.h"

namespace vrq {

namespace {

// Count limit: the part at ED00h holds one set bit per 2048 chips, and the part at EE00h one set
// bit per remaining chip.
constexpr std::int32_t kCountHigh = 0xED00;
constexpr std::int32_t kCountLow = 0xEE00;
constexpr int kCountStep = 2048;  // chips per bit of the high part
// One two-byte CRC per 128-byte source page, 512 pages. The table spans F000h..F3FFh, and the
// pages cover source bytes 0..FFFFh.
constexpr std::int32_t kPageCRCs = 0xF000;
constexpr int kPageSize = 128;
constexpr int kPageCount = 512;
// 2^31. A field's next value plus increment times count may reach this but not exceed it.
constexpr std::int64_t kLastSerial = 2147483648LL;

// Header offsets.
constexpr int kOptionBytes = 0x30;
// Each segment holds four 3-byte values (board start, board end, chip start, chip end). The three
// segments therefore fill 40h..63h back to back, and 64h..6Fh is zeroed after them.
constexpr int kCodeSegment = 0x40;
constexpr int kRelocationSegment = 0x4C;
constexpr int kDataSegment = 0x58;
constexpr int kCodeLast = 0x70;
constexpr int kHeaderCRC = 0xFE;

// Positions outside the image are skipped without notice; fill and the header writers rely on this
// for their bounds.
void set_byte(BoardImage& image, std::int64_t at, std::uint8_t value) {
    if (at >= 0 && at < static_cast<std::int64_t>(image.size())) image[at] = value;
}

void fill(BoardImage& image, std::int64_t first, std::int64_t last, std::uint8_t value) {
    for (std::int64_t i = first; i <= last; ++i) set_byte(image, i, value);
}

// Copies from[first..last] to `to` from `at` on, as far as both reach.
void copy_bytes(std::vector<std::uint8_t>& to, std::int64_t at,
                const std::vector<std::uint8_t>& from, std::int64_t first, std::int64_t last) {
    // first is raised to 0 and last is cut to the end of `from`. Targets below 0 are skipped, and
    // the copy stops at the end of `to`.
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(from.size()) - 1);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t target = at + (i - first);
        if (target < 0) continue;
        if (target >= static_cast<std::int64_t>(to.size())) break;
        to[target] = from[i];
    }
}

// Set bits from bit 0 of the byte at `at` on, byte after byte.
void write_thermometer(BoardImage& image, std::int32_t at, int bits) {
    // Example with bits = 10: the byte at `at` becomes FFh and the next byte becomes 03h. Bytes
    // beyond the run are not touched.
    fill(image, at, at + bits / 8 - 1, 0xFF);
    if (bits % 8 != 0)
        set_byte(image, at + bits / 8, static_cast<std::uint8_t>((1 << bits % 8) - 1));
}

// The first two and the last two characters of a model code, each read as a
// hex byte (0 when not hex).
int code_byte(const QString& digits) {
    // For example, "F1" gives F1h. For a one-character code, left(2) and right(2) read the same
    // character, so "A" gives 0Ah twice.
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok && value >= 0 && value <= 0xFF ? value : 0;
}

void put_model_code(BoardImage& image, std::int32_t at, const QString& code_text) {
    const QString code = code_text.trimmed();
    // An empty code writes nothing, so those two bytes keep whatever the image already held.
    if (code.isEmpty()) return;
    put_board_value(image, at, 1, code_byte(code.left(2)));
    put_board_value(image, at + 1, 1, code_byte(code.right(2)));
}

void put_flag(BoardImage& image, std::int32_t at, bool flag) {
    put_board_value(image, at, 1, flag ? 0xFF : 0x00);
}

void put_segment(BoardImage& image, std::int32_t at, std::int64_t board_start,
                 std::int64_t board_end, std::int64_t chip_start, std::int64_t chip_end) {
    put_board_value(image, at, 3, board_start);
    put_board_value(image, at + 3, 3, board_end);
    put_board_value(image, at + 6, 3, chip_start);
    put_board_value(image, at + 9, 3, chip_end);
}

void put_area(BoardImage& image, std::int32_t at, std::int64_t start, std::int64_t end,
              int block_size) {
    put_board_value(image, at, 3, start);
    put_board_value(image, at + 3, 3, end);
    if (block_size <= 0) return;
    const double pages = round_half_even(static_cast<double>(end - start + 1) / block_size);
    put_board_value(image, at + 6, 2, static_cast<std::int64_t>(pages));
}

void put_range(BoardImage& image, std::int32_t at, std::int64_t a, std::int64_t b, std::int64_t c) {
    put_board_value(image, at, 3, a);
    put_board_value(image, at + 3, 3, b);
    put_board_value(image, at + 6, 3, c);
}

// Header offset -> option byte row, by series.
struct OptionPlace {
    int offset;
    int row;
};

// Maps header offsets to rows of the option byte list. Series 2 and 11 to 13 store one byte; 3 to
// 6 and 7 to 10 / 14 to 20 store six, in different row orders. Any other series stores none,
// leaving the FFh fill.
std::vector<OptionPlace> option_places(int series) {
    if (series == 2 || is_series_11_to_13(series)) return {{0x31, 1}};
    if (series >= 3 && series <= 6)
        return {{0x30, 2}, {0x31, 3}, {0x32, 8}, {0x33, 10}, {0x34, 11}, {0x35, 0}};
    if ((series >= 7 && series <= 10) || (series >= 14 && series <= 20))
        return {{0x30, 0}, {0x31, 1}, {0x32, 2}, {0x33, 3}, {0x38, 8}, {0x39, 9}};
    return {};
}

}  // namespace

BoardImage blank_board_image() {
    return BoardImage(kBoardImageLast + 1, 0);
}

FileBuffer blank_board_source() {
    return FileBuffer("AP_FILE", kBoardImageLast + 1);
}

// Big-endian, 1 to 4 bytes. Width 3 with value 012345h at 40h writes 01 23 45 at 40h..42h. A
// negative value, a value too wide for `width`, or a span reaching outside the image writes
// nothing at all.
void put_board_value(BoardImage& image, std::int64_t at, int width, std::int64_t value) {
    if (width < 1 || width > 4 || value < 0 || value >= (std::int64_t{1} << (8 * width))) return;
    if (at < 0 || at + width > static_cast<std::int64_t>(image.size())) return;
    for (int i = width - 1; i >= 0; --i) {
        image[at + i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// ---- Source image ------------------------------------------------------------

std::int32_t board_source_top(const ModelRecord& model) {
    // The last source address copied when no EEPROM file is loaded. Series 4 picks the larger top
    // only when AP_end is at least 3C00h.
    const bool ext = model.extended_AP;
    switch (model.series) {
        case 3:
            return 0x5DFF;
        case 4:
            return model.AP_end >= 0x3C00 ? 0x6FFF : 0x5DFF;
        case 5:
            return ext ? 0x77FF : 0x6FFF;
        case 6:
        case 9:
            return ext ? 0x17FF : 0x13FF;
        case 7:
        case 10:
            return ext ? 0xF7FF : 0xF3FF;
        case 8:
        case 15:
        case 16:
        case 17:
            return ext ? 0x37FF : 0x33FF;
        case 18:
            // Up to the family's storage limit, as for the other families;
            // with 0 only the first byte would reach the board.
            return 0xEFFF;
        default:
            return 0;
    }
}

// Three cases. Series up to 2 and 11 to 13 copy the code file up to its high address, but never
// less than 0..1023. With an EEPROM file loaded, the code up to AP_end and the EEPROM file at
// EEPROM_start are copied, or the whole code file when the EEPROM file's high address is 0.
// Otherwise the code is copied up to at least 1023 but never past board_source_top; with a code
// high address of 200h, last becomes 3FFh.
void fill_board_source_image(FileBuffer& source, const FileBuffer& code_file,
                             const FileBuffer& EEPROM_file, const ModelRecord& model) {
    const int series = model.series;
    std::int32_t last = 0;
    std::int32_t low = 0;
    if (series <= 2 || is_series_11_to_13(series)) {
        last = std::max(code_file.high_address, 1023);
        low = std::max(code_file.low_address, 0);
        copy_bytes(source.data, 0, code_file.data, 0, last);
    } else if (EEPROM_file.loaded) {
        // Only this branch copies the code file's kind, addresses and checksum into the source,
        // and it leaves low at 0.
        source.kind = QStringLiteral("File_Buffer");
        source.first_address = code_file.first_address;
        source.last_address = code_file.last_address;
        source.check_sum = code_file.check_sum;
        if (EEPROM_file.high_address > 0) {
            copy_bytes(source.data, 0, code_file.data, 0, model.AP_end);
            copy_bytes(source.data, model.EEPROM_start, EEPROM_file.data, 0,
                       EEPROM_file.high_address);
            last = model.EEPROM_start + EEPROM_file.high_address;
        } else {
            copy_bytes(source.data, 0, code_file.data, 0, code_file.high_address);
            last = code_file.high_address;
        }
    } else {
        const std::int32_t top = board_source_top(model);
        last = std::min(std::max(code_file.high_address, 1023), top);
        low = std::min(std::max(code_file.low_address, 0), top);
        copy_bytes(source.data, 0, code_file.data, 0, last);
    }
    source.low_address = low;
    // Keeps high_address inside the board image, whichever branch produced `last`.
    source.high_address = std::clamp(last, 0, kBoardImageLast);
}

// ---- Count limit -------------------------------------------------------------

BoardCount read_board_count(const QString& text) {
    // Blanks may group the digits ("1 000"); anything but a whole number
    // ("10,000", "1.5") is no count rather than the number it starts with.
    const QString digits = without_white_space(text);
    // The pattern allows a sign, so "-5" is refused as too small. A double keeps a count too large
    // for int intact until the upper check, before the cast.
    static const QRegularExpression kWholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    const double count = kWholeNumber.match(digits).hasMatch() ? digits.toDouble() : 0;
    BoardCount result;
    if (count <= 0) {
        result.refusal = QStringLiteral("The number of MCU is too small.");
    } else if (count > kMaxBoardCount) {
        result.refusal = QStringLiteral(
            "The number of MCU should be less than or equal to 1000000 on an off-line progam "
            "board.");
    } else {
        result.count = static_cast<int>(count);
    }
    return result;
}

// Example with count 5000: 5000 / 2048 = 2 bits, so ED00h becomes 03h. The remainder 904 is 113
// whole bytes, so EE00h..EE70h become FFh with no partial byte. With count 2048 the low part
// writes nothing.
void write_count_bitmap(BoardImage& image, int count) {
    if (count < 0) return;
    write_thermometer(image, kCountHigh, count / kCountStep);
    write_thermometer(image, kCountLow, count % kCountStep);
}

// ---- Auto-increment descriptors ---------------------------------------------

QString board_field_too_big_text(bool data_field) {
    return QStringLiteral(
               "Auto increment + (increment * 'Number of MCU') too big( >2147483648 ), \r\n"
               "Please decrease the auto increment value, or decrease the increment value，\r\n") +
           (data_field ? QStringLiteral("or decrease the number of MCU.")
                       : QStringLiteral("or decrease the limitation of the number of MCU."));
}

QString board_field_outside_text(bool data_field) {
    return (data_field ? QStringLiteral("The EEPROM auto increment field")
                       : QStringLiteral("The program auto increment field")) +
           QStringLiteral(
               " does not fit in the off-line board's image.\r\nPlease check its address and "
               "its number of bytes.");
}

namespace {

// Where a field lies: its last and first byte in its own buffer, its
// number of bytes, and its first byte in the board's source (the EEPROM
// start added for the data field).
struct BoardFieldPlace {
    std::int64_t address = 0;  // of the last byte, within the field's own buffer
    std::int64_t bytes = 0;
    std::int64_t first = 0;  // address - bytes + 1, within the field's own buffer
    std::int64_t from = 0;   // first, in the source
};

// Example: address 107h and 4 bytes give first = 104h. For an EEPROM field with EEPROM_start
// 4000h, `from` is 4104h.
BoardFieldPlace board_field_place(const BoardFieldSettings& field, std::int32_t EEPROM_start) {
    BoardFieldPlace place;
    place.bytes = field.record.byte_count;
    place.address = field.record.address;
    place.first = place.address - place.bytes + 1;
    place.from = place.first + (field.record.is_code() ? 0 : EEPROM_start);
    return place;
}

// The number the board gives its first chip; nothing for a Next Value the
// window would not write either.
std::optional<std::int64_t> board_next_value(const BoardFieldSettings& field) {
    return next_value_number(field.record.next_value);
}

// A missing next value counts as too big, so both the refusal and write_board_field stop there.
// The sum is taken in 64 bits, so a large count cannot overflow it.
bool board_serials_too_big(const BoardFieldSettings& field, int count) {
    const std::optional<std::int64_t> next = board_next_value(field);
    return !next || *next + static_cast<std::int64_t>(field.record.increment) * count > kLastSerial;
}

bool board_field_outside(const BoardFieldPlace& place) {
    return place.bytes < 1 || place.from < 0 || place.from + place.bytes - 1 > kBoardImageLast;
}

}  // namespace

// Checks run in a fixed order: the increment, then the serial range, then whether the last chip's
// number can be encoded, then the field's place. The first failure is returned; a disabled field
// is never refused.
std::optional<QString> board_field_refusal(const BoardFieldSettings& field,
                                           std::int32_t EEPROM_start, int count) {
    if (!field.enabled) return std::nullopt;
    const AutoIncrease& record = field.record;
    const bool data_field = !record.is_code();
    const QString name =
        data_field ? QStringLiteral("EEPROM data file") : QStringLiteral("user code file");
    if (record.increment_reading != BoxReading::Number || record.increment < 1 ||
        record.increment > kLargestBoardStep) {
        return QStringLiteral(
                   "The off-line board keeps Inc. of the automatic increment in the %1 in one "
                   "byte: it must be a number from 1 to %2.")
            .arg(name)
            .arg(kLargestBoardStep);
    }
    // When this passes, a next value exists, so it can be read below. Example: next 1000,
    // increment 5 and count 100 give a last serial of 1000 + 5 * 99 = 1495.
    if (board_serials_too_big(field, count)) return board_field_too_big_text(data_field);
    // The board numbers its chips from the next value on, so the last of
    // them must fit the field as every number the window writes does.
    const QString last_text =
        QString::number(*board_next_value(field) + std::int64_t{record.increment} * (count - 1));
    AutoIncrease last = record;
    // The board's format setting, when given, replaces the record's format for the trial encoding.
    // The last number is then judged in the format the board will use.
    if (field.format >= 0) last.format = static_cast<std::int16_t>(field.format);
    if (encode_auto_increase_value(last, last_text).refusal) {
        return QStringLiteral(
                   "The last of the %1 chips of the off-line board would get the serial number "
                   "%2, which the automatic increment in the %3 can not hold.\r\nPlease "
                   "decrease Next Value or the increment value, or decrease the limitation of "
                   "the number of MCU.")
            .arg(count)
            .arg(last_text, name);
    }
    if (board_field_outside(board_field_place(field, EEPROM_start)))
        return board_field_outside_text(data_field);
    return std::nullopt;
}

BoardFieldOutcome write_board_field(BoardImage& image, FileBuffer& source,
                                    const BoardFieldSettings& field, std::int32_t EEPROM_start,
                                    int count) {
    const bool data_field = !field.record.is_code();
    // The code field descriptor sits at header offset 80h and the EEPROM field at DCh. Each holds:
    // enabled (1 byte), first address (3), first-part length (1), second-part start (3),
    // second-part length (1), increment (1) and format (1). The next value is at +16 (4 bytes).
    const std::int32_t base = data_field ? kBoardHeader + 0xDC : kBoardHeader + 0x80;
    const std::int64_t E = data_field ? EEPROM_start : 0;

    const BoardFieldPlace place = board_field_place(field, EEPROM_start);
    const std::int64_t bytes = place.bytes;
    const std::int64_t A = place.address;
    const std::int64_t first = place.first;
    // Page ends count from the start of the field's own buffer.
    const std::int64_t next_page = (first / kPageSize + 1) * kPageSize;
    // The field is split at the first 128-byte page end after its first byte. Example: first 7Eh,
    // 4 bytes, address 81h; the page end is 80h, so the first part is 2 bytes and the second part
    // is 2 bytes from 80h. A field that fits its page has no second part.
    std::int64_t first_part = bytes;
    std::int64_t second_start = 0;
    std::int64_t second_count = 0;
    if (A >= next_page) {
        second_count = A - next_page + 1;
        second_start = next_page;
        first_part = bytes - second_count;
    }
    // The descriptor head is written even for a disabled field, with FFh as its format, and a
    // disabled field stops after it.
    put_board_value(image, base, 1, field.enabled ? 1 : 0);
    put_board_value(image, base + 1, 3, first + E);
    put_board_value(image, base + 4, 1, first_part);
    put_board_value(image, base + 5, 3, second_start + E);
    put_board_value(image, base + 8, 1, second_count);
    put_board_value(image, base + 9, 1, field.record.increment);
    put_board_value(image, base + 10, 1, 0xFF);
    if (!field.enabled) return BoardFieldOutcome::Written;
    if (field.format >= 0 && field.format <= 2) put_board_value(image, base + 10, 1, field.format);

    // These checks come after the head, so a field refused here has already had its descriptor
    // head written. Only a field that passes both gets its next value and the FFh fill.
    if (board_serials_too_big(field, count)) return BoardFieldOutcome::TooBig;
    if (board_field_outside(place)) return BoardFieldOutcome::OutsideImage;

    // The FFh fill goes into the source, not the image. It reaches the image and the page CRCs
    // only if place_board_source and write_page_CRC_table run after this.
    put_board_value(image, base + 16, 4, *board_next_value(field));
    // The board writes the serial numbers itself.
    fill(source.data, place.from, place.from + bytes - 1, 0xFF);
    return BoardFieldOutcome::Written;
}

// Sets two fixed ranges to FFh: ED40h..ED5Fh, inside the area after the count's ED00h part, and
// F400h..F5FFh, just past the page CRC table.
void mark_board_auto_increment(BoardImage& image) {
    fill(image, 0xED40, 0xED5F, 0xFF);
    fill(image, 0xF400, 0xF5FF, 0xFF);
}

// ---- Header ------------------------------------------------------------------

std::int32_t family_storage_limit(const ModelRecord& model) {
    // Series 12 is decided by whether the MCU code begins with "F1". A series not listed gives 0,
    // so board_capacity_for gives at most 0 and any image with a last address of 0 or more counts
    // as too big.
    const bool ext = model.extended_AP;
    switch (model.series) {
        case 1:
            return 0xF800;
        case 2:
        case 11:
        case 13:
            return 0xF400;
        case 12:
            return model.MCU_code.trimmed().toUpper().startsWith(QLatin1String("F1")) ? 0xF400
                                                                                      : 0x3400;
        case 3:
            return 0x1400;
        case 4:
            return 0x7000;
        case 5:
            return ext ? 0x7800 : 0x7000;
        case 6:
        case 9:
            return ext ? 0x1800 : 0x1400;
        case 7:
        case 10:
            return ext ? 0xF800 : 0xF400;
        case 8:
        case 15:
        case 16:
        case 17:
            return ext ? 0x3800 : 0x3400;
        case 18:
            return 0xF000;
        default:
            return 0;
    }
}

// Example: series 8 without extended AP reporting F000h gives 3400h.
std::int32_t board_capacity_for(const ModelRecord& model, std::int32_t reported_capacity) {
    return std::min(reported_capacity, family_storage_limit(model));
}

// Example: with capacity 3400h, an image ending at 5000h gives 33FFh, while one ending at 1000h
// keeps 1000h.
std::int32_t board_code_last(std::int32_t image_last, std::int32_t board_capacity) {
    return image_last >= board_capacity ? board_capacity - 1 : image_last;
}

BoardHeaderResult write_board_header(BoardImage& image, const BoardHeaderInputs& in) {
    const ModelRecord& m = in.model;
    const std::int32_t H = kBoardHeader;

    // The name is at most 31 bytes in a zeroed 32-byte field, so the field always ends in 00h.
    const QByteArray name = in.model_name.trimmed().left(31).toLatin1();
    fill(image, H, H + 0x1F, 0x00);
    for (int i = 0; i < name.size(); ++i)
        set_byte(image, H + i, static_cast<std::uint8_t>(name[i]));
    put_model_code(image, H + 0x20, m.MCU_code);
    put_model_code(image, H + 0x22, m.alt_MCU_code);
    put_flag(image, H + 0x24, m.newer_loader);
    put_flag(image, H + 0x25, m.use_parity);
    put_flag(image, H + 0x26, m.even_parity);
    put_flag(image, H + 0x27, m.checksum16);
    put_flag(image, H + 0x28, m.fixed_options);
    put_flag(image, H + 0x29, m.extended_AP);
    // The pin count is the leading number of the text, rounded half-even, or 0 when there is none.
    // A value above 255 leaves the byte unwritten.
    put_board_value(
        image, H + 0x2A, 1,
        static_cast<std::int64_t>(round_half_even(leading_number(in.pin_count_text).value_or(0))));
    put_flag(image, H + 0x2B, m.no_EEPROM_buffer);
    // Staple i sets bit i, so only bits 0..2 of the byte at 2Ch can be set.
    int staples = 0;
    for (int i = 0; i < 3; ++i)
        if (in.staples[i]) staples |= 1 << i;
    put_board_value(image, H + 0x2C, 1, staples);

    put_segment(image, H + kRelocationSegment, 0, 0xEBFF, 0, 0);

    BoardHeaderResult result;
    const std::int32_t limit = family_storage_limit(m);
    result.board_capacity = board_capacity_for(m, in.board_capacity);
    const std::int32_t code_last = board_code_last(in.image_last, result.board_capacity);

    put_board_value(image, H + kCodeLast, 3, code_last);
    put_board_value(image, H + 0x76, 2, 0);  // no relocation
    put_board_value(image, H + 0x78, 1, 0xF3);
    // The board end is code_last plus kBoardCodePart, capped at kBoardHeader - 1 so the code
    // segment ends before the header. The chip range is then the same span counted from 0.
    const std::int64_t board_end =
        code_last + kBoardCodePart < kBoardHeader ? code_last + kBoardCodePart : kBoardHeader - 1;
    put_segment(image, H + kCodeSegment, kBoardCodePart, board_end, 0, board_end - kBoardCodePart);
    put_segment(image, H + kDataSegment, kBoardDataPart, kBoardCodePart - 1, kSourceUpperCode,
                kSourceDataPartLast);
    fill(image, H + 0x64, H + 0x6F, 0x00);

    // Compared with the capacity already limited by the family, not with the capacity reported for
    // the board.
    result.too_big = in.image_last >= result.board_capacity;

    // All 16 option bytes start at FFh; only the places of the model's series are overwritten.
    fill(image, H + kOptionBytes, H + kOptionBytes + 0x0F, 0xFF);
    for (const OptionPlace& place : option_places(m.series))
        put_board_value(image, H + place.offset, 1, in.option_bytes[place.row].value);

    // Series 0 writes 0080h here and every other series writes 0200h.
    put_board_value(image, H + 0x96, 2, m.series == 0 ? 0x0080 : 0x0200);
    const int block = in.chip_block_size;
    // The AP area's end is capped at the family's storage limit, and its page count uses the chip
    // block size.
    put_area(image, H + 0x98, m.AP_start, std::min(m.AP_end, limit), block);
    fill(image, H + 0xA0, H + 0xA7, 0x00);
    // Series 3 only: the area from just after AP_end up to just before EEPROM_start.
    if (m.series == 3) put_area(image, H + 0xA0, m.AP_end + 1, m.EEPROM_start - 1, block);
    // Below series 2 there is no EEPROM area. put_area with block 0 skips the page count, so it is
    // zeroed here explicitly.
    if (m.series >= 2) {
        put_area(image, H + 0xA8, m.EEPROM_start, m.EEPROM_end, block);
    } else {
        put_area(image, H + 0xA8, 0, 0, 0);
        put_board_value(image, H + 0xAE, 2, 0);
    }
    put_area(image, H + 0xB0, m.ISP_start, m.ISP_end, block);

    // Example with last 1FFFh, EEPROM_start 4000h and EEPROM_end 43FFh: the range at CAh is 2000h,
    // 3FFFh, 43FFh. Its second and third values never drop below `last`, and all ends are capped
    // at F7FFh.
    const std::int64_t last = in.image_last;
    const std::int64_t top = 0xF7FF;
    put_range(image, H + 0xB8, 0,
              m.series == 3 ? m.EEPROM_start - 1 : std::min<std::int64_t>(m.AP_end, top),
              std::min<std::int64_t>(m.EEPROM_end, top));
    fill(image, H + 0xC1, H + 0xC9, 0x00);
    put_range(image, H + 0xCA, last + 1,
              std::max(std::min<std::int64_t>(m.EEPROM_start - 1, top), last),
              std::max(std::min<std::int64_t>(m.EEPROM_end, top), last));
    fill(image, H + 0xD3, H + 0xDB, 0x00);
    // With an alternate MCU code, the range at D3h is set to the image's last address three times;
    // without one it stays zero.
    if (!m.alt_MCU_code.trimmed().isEmpty()) put_range(image, H + 0xD3, last, last, last);

    // The CRC is written last, so it covers every header byte this function writes.
    write_header_CRC(image);
    return result;
}

void write_header_CRC(BoardImage& image) {
    // The CRC covers header offsets 0..FDh and is stored at FEh and FFh in the byte order
    // CRC16_table returns. If no CRC is returned, the old bytes stay.
    const auto crc = CRC16_table(image, kBoardHeader, kHeaderCRC);
    if (!crc) return;
    set_byte(image, kBoardHeader + kHeaderCRC, (*crc)[0]);
    set_byte(image, kBoardHeader + kHeaderCRC + 1, (*crc)[1]);
}

QString board_too_big_text(std::int32_t board_capacity) {
    // Integer division truncates: a capacity of 3400h (13312) reads as 13K.
    return QStringLiteral("The maximum size of downloading code and data is ") +
           QString::number(board_capacity / 1024) +
           QStringLiteral("K, The exceeding part won't be downloaded.");
}

// ---- Page CRCs and the copy ---------------------------------------------------

void write_page_CRC_table(BoardImage& image, const FileBuffer& source) {
    for (int k = 0; k < kPageCount; ++k) {
        // Page k covers source bytes k*128 .. k*128+127 and its CRC goes to F000h + 2k. A page
        // with no CRC result keeps its old table bytes.
        const auto crc = CRC16_table(source.data, static_cast<long>(k) * kPageSize, kPageSize);
        if (!crc) continue;
        set_byte(image, kPageCRCs + 2 * k, (*crc)[0]);
        set_byte(image, kPageCRCs + 2 * k + 1, (*crc)[1]);
    }
}

void place_board_source(BoardImage& image, const FileBuffer& source) {
    // The source below kSourceUpperCode goes to the board's code part, and
    // kSourceUpperCode..kSourceDataPartLast goes to its data part.
    copy_bytes(image, kBoardCodePart, source.data, 0, kSourceUpperCode - 1);
    copy_bytes(image, kBoardDataPart, source.data, kSourceUpperCode, kSourceDataPartLast);
}

void place_board_upper_code(BoardImage& image, const FileBuffer& source) {
    // Writes to the same board area as the first copy in place_board_source, so whichever of the
    // two runs last decides what the code part holds.
    copy_bytes(image, kBoardCodePart, source.data, kSourceUpperCode, kSourceUpperCodeLast);
}

// ---- Frames ----------------------------------------------------------------------

const Bytes& sorter_start_frame() {
    // Built once on first use, and the same bytes are returned by reference on every call.
    static const Bytes frame = {0x46, 0xB9, 0x6A, 0x00, 0x13, 0xF0, 0x01, 0x04, 0x00, 0x02, 0x03,
                                0x04, 0x05, 0x06, 0x07, 0x08, 0x01, 0x95, 0x7F, 0x07, 0x16};
    return frame;
}

Bytes build_board_block_frame(const BoardImage& image, std::int32_t address, int count,
                              bool retry) {
    // The length field counts everything after 46h B9h: 10 header bytes, the data, the 2 CRC bytes
    // and 16h. For example, 128 data bytes give a length of 141 (008Dh) and a frame of 143 bytes.
    constexpr int kOverhead = 13;  // direction, length, command, 00 00, address, count, CRC, end
    // An address beyond 16 bits, a bad count or a block running past the image gives an empty
    // frame.
    if (address < 0 || address > 0xFFFF || count < 1 || count > 0xFFFF - kOverhead ||
        static_cast<std::int64_t>(address) + count > static_cast<std::int64_t>(image.size())) {
        return {};
    }
    const int length = count + kOverhead;
    // A retry is marked by 30h in the byte after the length; a first send has 00h there.
    Bytes frame = {0x46,
                   0xB9,
                   0x6A,
                   static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length & 0xFF),
                   static_cast<std::uint8_t>(retry ? 0x30 : 0x00),
                   0x00,
                   0x00,
                   static_cast<std::uint8_t>(address >> 8),
                   static_cast<std::uint8_t>(address & 0xFF),
                   static_cast<std::uint8_t>(count >> 8),
                   static_cast<std::uint8_t>(count & 0xFF)};
    frame.insert(frame.end(), image.begin() + address, image.begin() + address + count);
    // The CRC covers count + 10 bytes from index 2: everything from 6Ah through the last data
    // byte. An empty result when no CRC is returned.
    const auto crc = CRC16_table(frame, 2, count + 10);
    if (!crc) return {};
    frame.push_back((*crc)[0]);
    frame.push_back((*crc)[1]);
    frame.push_back(0x16);
    return frame;
}

}  // namespace vrq
