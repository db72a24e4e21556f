#include "buffers/image_loader.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/hex_digit.h"

namespace vrq {

namespace {

// A byte of a HEX file read as a hex digit: -1 for any other.
int hex_digit(char c) {
    return platform::hex_digit_value(static_cast<unsigned char>(c));
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Reads a text file line by line. A line ends at CR LF, LF or a lone CR;
// a UTF-8 byte-order mark before the first line is skipped.
class LineReader {
  public:
    explicit LineReader(const QByteArray& file) : file_(file) {
        if (file_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
    }
    bool at_end() const { return pos_ >= file_.size(); }
    // The next line without the blanks around it.
    QByteArray next() {
        qsizetype begin = pos_;
        qsizetype end = begin;
        while (end < file_.size() && file_[end] != '\n' && file_[end] != '\r') ++end;
        pos_ = end + 1;
        if (end + 1 < file_.size() && file_[end] == '\r' && file_[end + 1] == '\n') ++pos_;
        while (begin < end && is_blank(file_[begin])) ++begin;
        while (end > begin && is_blank(file_[end - 1])) --end;
        return file_.mid(begin, end - begin);
    }
    void skip_rest() { pos_ = file_.size(); }

  private:
    const QByteArray& file_;
    qsizetype pos_ = 0;
};

// One Intel HEX record: its bytes from the length byte to the checksum.
struct HexRecord {
    std::uint8_t bytes[261];
    int length = 0;
    int type = 0;
    // All bytes of a good record, its checksum included, add up to 0.
    bool checksum_ok = false;
};

// Reads a line that begins with ":" as a record. Returns why it is no
// record, or nullptr; a wrong checksum still makes a record.
const char* read_record(const QByteArray& line, HexRecord& record) {
    const qsizetype digits = line.size() - 1;
    if (digits % 2 != 0) return "odd number of hex digits";
    const qsizetype count = digits / 2;
    if (count < 5) return "record too short";
    if (count > 260) return "record too long";
    std::uint8_t sum = 0;
    for (qsizetype k = 0; k < count; ++k) {
        const int high = hex_digit(line[1 + 2 * k]);
        const int low = hex_digit(line[2 + 2 * k]);
        if (high < 0 || low < 0) return "not a hex digit";
        record.bytes[k] = static_cast<std::uint8_t>(high * 16 + low);
        sum = static_cast<std::uint8_t>(sum + record.bytes[k]);
    }
    record.length = record.bytes[0];
    if (record.length != count - 5) return "length byte does not match the record";
    record.type = record.bytes[3];
    record.checksum_ok = sum == 0;
    return nullptr;
}

}  // namespace

bool has_hex_suffix(const QString& path) {
    return QFileInfo(path.trimmed()).suffix().compare(QStringLiteral("hex"), Qt::CaseInsensitive) ==
           0;
}

bool is_project_file_name(const QString& path) {
    return QFileInfo(path.trimmed()).fileName().toUpper().contains(QStringLiteral(".VRQ"));
}

bool looks_like_hex(const QByteArray& head) {
    // The first three lines; a missing line repeats the one before it.
    LineReader lines(head);
    QByteArray item;
    for (int i = 0; i < 3; ++i) {
        if (!lines.at_end()) item = lines.next();
        if (!item.startsWith(':')) return false;
    }
    return true;
}

bool reads_as_hex(const QString& path, const QByteArray& file) {
    return has_hex_suffix(path) || looks_like_hex(file.left(64 * 1024));
}

bool has_hex_end_record(const QByteArray& file) {
    LineReader lines(file);
    while (!lines.at_end()) {
        const QByteArray line = lines.next();
        HexRecord record;
        if (!line.startsWith(':') || read_record(line, record)) continue;
        // The record the loader ends at, whatever its address field.
        if (record.type == 0x01 && record.length == 0 && record.checksum_ok) return true;
    }
    return false;
}

HexLoadResult load_HEX_image(const QByteArray& file, FileBuffer& buffer, std::int32_t store_limit,
                             const BadChecksumQuestion& ask, const YieldToEvents& yield) {
    HexLoadResult result;
    buffer.check_sum = 0;
    const std::int64_t limit =
        std::min<std::int64_t>(store_limit, static_cast<std::int64_t>(buffer.last_index()));
    std::int64_t base = 0;  // from the extended address records
    // Under a segment address, or none, a record's offset wraps within its
    // 64 KiB segment (FFFFh is followed by 0000h); under a linear address it
    // runs on into the next 64 KiB.
    bool wraps_in_segment = true;
    bool asked = false;

    auto malformed = [&](int number, const QByteArray& line, const char* reason) {
        result.status = HexLoadResult::Malformed;
        result.line_number = number;
        result.line = QString::fromLatin1(line);
        result.reason = QString::fromLatin1(reason);
        return result;
    };

    LineReader lines(file);
    int line_number = 0;
    bool data_seen = false;
    while (!lines.at_end()) {
        const QByteArray line = lines.next();
        ++line_number;
        if ((line_number & 0xFF) == 0 && yield) yield();
        if (!line.startsWith(':')) continue;

        HexRecord record;
        if (const char* reason = read_record(line, record))
            return malformed(line_number, line, reason);
        const int length = record.length;
        if (!record.checksum_ok) {
            ++result.bad_checksums;
            if (!asked) {
                asked = true;
                if (!ask || !ask(line_number, QString::fromLatin1(line))) {
                    result.status = HexLoadResult::Stopped;
                    return result;
                }
            }
        }
        const int address16 = record.bytes[1] * 256 + record.bytes[2];
        const int type = record.type;
        const std::uint8_t* payload = record.bytes + 4;
        switch (type) {
            case 0x00: {
                data_seen = data_seen || length > 0;
                for (int k = 0; k < length; ++k) {
                    const std::int64_t offset =
                        wraps_in_segment ? (address16 + k) & 0xFFFF : address16 + k;
                    const std::int64_t address = base + offset + buffer.load_offset;
                    buffer.check_sum += payload[k];
                    result.highest_address = std::max(result.highest_address, address);
                    if (address > limit) continue;
                    buffer.data[static_cast<std::size_t>(address)] = payload[k];
                    std::vector<AddressRange>& runs = result.stored;
                    if (!runs.empty() && runs.back().high + 1 == address) {
                        runs.back().high = address;
                    } else {
                        runs.push_back({address, address});
                    }
                }
                break;
            }
            case 0x01:
                if (length != 0) return malformed(line_number, line, "end record with data");
                lines.skip_rest();  // the rest of the file is not read
                break;
            case 0x02:
                if (length != 2)
                    return malformed(line_number, line, "address record of wrong size");
                base = static_cast<std::int64_t>(payload[0] * 256 + payload[1]) * 16;
                wraps_in_segment = true;
                break;
            case 0x04:
                if (length != 2)
                    return malformed(line_number, line, "address record of wrong size");
                base = static_cast<std::int64_t>(payload[0] * 256 + payload[1]) << 16;
                wraps_in_segment = false;
                break;
            case 0x03:
            case 0x05:
                if (length != 4) return malformed(line_number, line, "start record of wrong size");
                break;  // a start address means nothing to the chip's image
            default:
                return malformed(line_number, line, "unknown record type");
        }
    }
    if (!data_seen) {
        // An empty file, a text or binary data under a ".hex" name: no image.
        result.status = HexLoadResult::NoData;
        return result;
    }
    buffer.first_address = buffer.load_offset;
    const std::int64_t highest = std::min<std::int64_t>(result.highest_address, 0x7FFFFFFF);
    buffer.last_address =
        static_cast<std::int32_t>(std::max<std::int64_t>(highest, kMinimumLastAddress));
    return result;
}

AddressRange load_BIN_image(const QByteArray& file, FileBuffer& buffer) {
    buffer.first_address = buffer.load_offset;
    buffer.check_sum = 0;
    std::int64_t address = buffer.load_offset;
    std::int64_t stored = 0;
    for (const char c : file) {
        const auto byte = static_cast<std::uint8_t>(c);
        buffer.check_sum += byte;
        if (address < 0 || address > buffer.last_index()) break;
        buffer.data[static_cast<std::size_t>(address)] = byte;
        ++address;
        ++stored;
    }
    const std::int64_t last = buffer.load_offset + stored - 1;
    buffer.last_address =
        static_cast<std::int32_t>(std::max<std::int64_t>(last, kMinimumLastAddress));
    return {buffer.load_offset, last};
}

std::uint32_t held_bytes_sum(const FileBuffer& buffer) {
    const std::int64_t low =
        std::max<std::int64_t>(std::min(buffer.low_address, buffer.first_address), 0);
    const std::int64_t high = std::min<std::int64_t>(
        std::max(buffer.high_address, buffer.last_address), buffer.last_index());
    std::uint32_t sum = 0;
    for (std::int64_t a = low; a <= high; ++a) sum += buffer.data[static_cast<std::size_t>(a)];
    return sum;
}

}  // namespace vrq
