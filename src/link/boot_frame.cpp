/*
 * Builds the frames the PC sends on the programming port and checks the checksums of chip replies.
 * build_boot_frame lays out the direction byte, the 16-bit length, the command and data, the
 * checksum from append_checksum and the end byte. The command and baud frames go through
 * build_boot_frame, while build_short_command writes fixed frames from a table. The demo builders
 * use the DemoFrame layout, whose sum covers every byte before it. boot_reply_checksum_ok mirrors
 * append_checksum for received frames and rejects any shorter than min_boot_reply_length; every
 * function works only on its arguments.
 */
#include "link/boot_frame.h"

#include "link/checksums.h"
#include "platform/hex_digit.h"

namespace vrq {
namespace {

// A value such as -1 or 300 becomes 0, not FFh or 2Ch.
std::uint8_t byte_or_zero(int value) {
    return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : 0;
}

// The value of the leading hex digits of `text` (as the runtime reads "&H"
// followed by the text): "58" is 58h, "5Z" is 5, "" and "ZZ" are 0.
int leading_hex_value(const QString& text) {
    // Reading stops at the first character that is not a hex digit, so only the leading digits
    // count.
    int value = 0;
    for (const QChar ch : text) {
        const int digit = platform::hex_digit_value(ch.unicode());
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

void append_checksum(Bytes& frame, std::size_t first, ChecksumKind kind) {
    // The covered range runs from index `first` to the current end, because the end byte has not
    // been pushed yet.
    const std::uint8_t* covered = frame.data() + first;
    const std::size_t count = frame.size() - first;
    switch (kind) {
        case ChecksumKind::Sum8:
            frame.push_back(static_cast<std::uint8_t>(byte_sum(covered, count) & 0xFF));
            break;
        case ChecksumKind::Sum16: {
            // The 16-bit sum is sent high byte first.
            const std::uint32_t sum = byte_sum(covered, count) & 0xFFFF;
            frame.push_back(static_cast<std::uint8_t>(sum >> 8));
            frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
            break;
        }
        case ChecksumKind::CRC16: {
            // The bytes go out in the order CRC16_table returns them; if it returns nothing, FFh
            // FFh is sent.
            const auto crc = CRC16_table(frame, static_cast<long>(first), static_cast<int>(count));
            frame.push_back(crc ? (*crc)[0] : 0xFF);
            frame.push_back(crc ? (*crc)[1] : 0xFF);
            break;
        }
    }
}

}  // namespace

ChecksumKind frame_checksum_kind(bool CRC_mode, bool checksum16) {
    if (CRC_mode) return ChecksumKind::CRC16;
    return checksum16 ? ChecksumKind::Sum16 : ChecksumKind::Sum8;
}

int checksum_size(ChecksumKind kind) {
    // Sum16 and CRC16 each take two bytes.
    return kind == ChecksumKind::Sum8 ? 1 : 2;
}

Bytes build_boot_frame(std::uint8_t command, const Bytes& data, ChecksumKind kind) {
    // Length: direction, two length bytes, command, data, checksum, end byte.
    const std::size_t length = 1 + 2 + 1 + data.size() + checksum_size(kind) + 1;
    // The result is empty, not truncated, so callers must treat an empty frame as failure.
    if (length > 0xFFFF) return {};
    Bytes frame;
    // The extra two bytes are the start bytes, which the length field does not count.
    frame.reserve(length + 2);
    frame.push_back(kFrameStart1);
    frame.push_back(kFrameStart2);
    frame.push_back(kFromPC);
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(command);
    frame.insert(frame.end(), data.begin(), data.end());
    // Index 2 is the direction byte, so the two start bytes are left out of the checksum.
    append_checksum(frame, 2, kind);
    frame.push_back(kFrameEnd);
    return frame;
}

std::array<std::uint8_t, 2> command_frame_model_code(const QString& MCU_code,
                                                     const QString& alt_MCU_code,
                                                     const QString& chip_code_1,
                                                     const QString& chip_code_2) {
    // "5Z" gives 05h FFh, since only its leading hex digit is read.
    if (MCU_code.size() == 2) return {static_cast<std::uint8_t>(leading_hex_value(MCU_code)), 0xFF};
    QString code = MCU_code;
    const QString reported = chip_code_1 + chip_code_2;
    // An empty alternative never stands for the chip: without a report from
    // the chip both texts are empty and would otherwise replace a real code.
    if (code != reported && !alt_MCU_code.isEmpty() && alt_MCU_code == reported)
        code = alt_MCU_code;
    // The code is padded on the left with F and then its last four characters are kept: "123"
    // gives F1h 23h, and "12345" keeps "2345".
    code = (QStringLiteral("FFFF") + code).right(4);
    return {static_cast<std::uint8_t>(leading_hex_value(code.left(2))),
            static_cast<std::uint8_t>(leading_hex_value(code.mid(2, 2)))};
}

Bytes build_command_frame(int command, int series, int parameter,
                          const std::array<std::uint8_t, 2>& model_code, ChecksumKind kind) {
    const Bytes data = {byte_or_zero(series), byte_or_zero(parameter), 0x36, 0x01, model_code[0],
                        model_code[1]};
    return build_boot_frame(byte_or_zero(command), data, kind);
}

std::optional<Bytes> build_short_command(int command, bool checksum16) {
    // The sums of 6Ah, the length and the command, as the boot loader expects
    // them for these five commands.
    struct ShortSum {
        int command;
        std::uint8_t sum8;
        std::uint8_t sum16_high;
        std::uint8_t sum16_low;
    };
    // The checksum bytes come from this table, not from a sum computed here.
    static constexpr ShortSum kSums[] = {
        {0x80, 0xF0, 0x00, 0xF1}, {0x81, 0xF1, 0x00, 0xF2}, {0x82, 0xF2, 0x00, 0xF3},
        {0x8A, 0xFA, 0x00, 0xFB}, {0x95, 0x05, 0x01, 0x06},
    };
    for (const ShortSum& entry : kSums) {
        if (entry.command != command) continue;
        // The FEh bytes come before the 46h B9h start and are outside the length. The length is 6
        // with a one-byte sum and 7 with a two-byte sum: direction, two length bytes, command,
        // checksum and end byte.
        Bytes frame = {0xFE,
                       0xFE,
                       0xFE,
                       0xFE,
                       kFrameStart1,
                       kFrameStart2,
                       kFromPC,
                       0x00,
                       static_cast<std::uint8_t>(checksum16 ? 0x07 : 0x06),
                       static_cast<std::uint8_t>(command)};
        if (checksum16) {
            frame.push_back(entry.sum16_high);
            frame.push_back(entry.sum16_low);
        } else {
            frame.push_back(entry.sum8);
        }
        frame.push_back(kFrameEnd);
        return frame;
    }
    // Any command not in the table gets no frame.
    return std::nullopt;
}

Bytes build_demo_frame(std::uint8_t command, const Bytes& data) {
    // The DemoFrame length counts the whole frame, start bytes included, so a frame without data
    // is 8 bytes.
    const std::size_t length = 2 + 2 + 1 + data.size() + 2 + 1;
    if (length > 0xFFFF) return {};
    Bytes frame;
    frame.reserve(length);
    frame.push_back(kDemoStart1);
    frame.push_back(kDemoStart2);
    frame.push_back(static_cast<std::uint8_t>(length >> 8));
    frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    frame.push_back(command);
    frame.insert(frame.end(), data.begin(), data.end());
    // Unlike the BootFrame, this sum also covers the two start bytes.
    const std::uint32_t sum = byte_sum(frame.data(), frame.size()) & 0xFFFF;
    frame.push_back(static_cast<std::uint8_t>(sum >> 8));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    frame.push_back(kFrameEnd);
    return frame;
}

Bytes build_demo_command(int command) {
    return build_demo_frame(byte_or_zero(command), {});
}

Bytes build_demo_data_frame(std::uint8_t command, std::uint32_t address, const std::uint8_t* data,
                            std::size_t count) {
    // The frame's own limit is tighter: with 8 bytes of framing and 6 of header, any count above
    // 65521 also yields an empty frame.
    if (count > 0xFFFF) return {};
    Bytes payload;
    payload.reserve(6 + count);
    // The address goes out high byte first, followed by the count.
    payload.push_back(static_cast<std::uint8_t>(address >> 24));
    payload.push_back(static_cast<std::uint8_t>((address >> 16) & 0xFF));
    payload.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(address & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(count >> 8));
    payload.push_back(static_cast<std::uint8_t>(count & 0xFF));
    // A count of 0 is allowed; the frame then carries only the address and the count.
    if (count > 0) payload.insert(payload.end(), data, data + count);
    return build_demo_frame(command, payload);
}

bool demo_frame_carries(const std::uint8_t* frame, int count, int index) {
    if (!frame || count < 4 || index < 0) return false;
    // count >= length means the whole frame is in hand. In an 8-byte frame, index 4 passes because
    // 8 >= 8, and index 5 fails.
    const int length = frame[2] * 256 + frame[3];
    return count >= length && length >= index + 1 + 3;
}

int min_boot_reply_length(ChecksumKind kind) {
    // The 4 is the 68h byte, the two length bytes and the reply code, so Sum8 needs 6 bytes and
    // the other kinds need 7.
    return 4 + checksum_size(kind) + 1;
}

bool boot_reply_checksum_ok(const std::uint8_t* frame, int length, ChecksumKind kind) {
    if (length < min_boot_reply_length(kind)) return false;
    // Leaves out the checksum and the end byte: a 6-byte Sum8 reply sums its first 4 bytes and
    // compares the result with byte 4.
    const int covered = length - 1 - checksum_size(kind);
    switch (kind) {
        case ChecksumKind::Sum8:
            return (byte_sum(frame, covered) & 0xFF) == frame[length - 2];
        case ChecksumKind::Sum16:
            return (byte_sum(frame, covered) & 0xFFFF) ==
                   static_cast<std::uint32_t>(frame[length - 3] * 256 + frame[length - 2]);
        case ChecksumKind::CRC16: {
            // The CRC bytes are compared in the same order in which append_checksum writes them.
            const auto crc = CRC16_table(frame, static_cast<std::size_t>(length), 0, covered);
            return crc && (*crc)[0] == frame[length - 3] && (*crc)[1] == frame[length - 2];
        }
    }
    // Only reached for a kind that no case handles.
    return false;
}

}  // namespace vrq
