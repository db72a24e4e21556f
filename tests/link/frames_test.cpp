// Frame layouts and checksums, checked against the worked examples of the
// boot-loader, ISP DEMO and baud frames.
#include <gtest/gtest.h>

#include "link/baud.h"
#include "link/boot_frame.h"
#include "link/checksums.h"
#include "sim/hex_text.h"

namespace vrq {
namespace {

using sim::from_hex;
using sim::to_hex;

// Builds a data-block payload: the address as four big-endian bytes, the count as two big-endian
// bytes, then count copies of value. For 1000h and 128 it starts 00 00 10 00 00 80, as the
// expected frames below show.
Bytes block_data(std::uint32_t address, int count, std::uint8_t value) {
    Bytes data = {
        static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8),  static_cast<std::uint8_t>(address),
        static_cast<std::uint8_t>(count >> 8),    static_cast<std::uint8_t>(count)};
    data.insert(data.end(), count, value);
    return data;
}

// Each byte carries its own leading space, so the run can sit between other hex text such as "...
// 00 80" and " 06 16".
std::string ff_run(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " FF";
    return text;
}

// what labels a failing case, built is the frame under test, and expected is the same frame as hex
// text.
struct FrameCase {
    const char* what;
    Bytes built;
    std::string expected;
};

// In the boot frames the length byte counts from 6Ah through the 16h end byte. A one-byte sum is
// 6Ah + length + command + data. Example: 6Ah + 06h + 50h = C0h. With a two-byte sum the length
// grows by one and the sum goes out high byte first: 6Ah + 07h + 50h = 00C1h.
TEST(BootFrames, WorkedExamplesByteForByte) {
    // With no alternative, F4 and 49 as the chip's report give the two bytes F4h 49h, as the next
    // test's table shows.
    const auto f449 = command_frame_model_code("F449", "", "F4", "49");
    const std::vector<FrameCase> cases = {
        {"command 50h, series 6, one-byte sum",
         build_command_frame(0x50, 6, 0, f449, ChecksumKind::Sum8),
         "46 B9 6A 00 0C 50 06 00 36 01 F4 49 40 16"},
        {"command 50h, series 6, two-byte sum",
         build_command_frame(0x50, 6, 0, f449, ChecksumKind::Sum16),
         "46 B9 6A 00 0D 50 06 00 36 01 F4 49 02 41 16"},
        {"command 50h, series 6, CRC", build_command_frame(0x50, 6, 0, f449, ChecksumKind::CRC16),
         "46 B9 6A 00 0D 50 06 00 36 01 F4 49 1B 1D 16"},
        {"command 80h, series 1, code 58",
         build_command_frame(0x80, 1, 0, command_frame_model_code("58", "", "", ""),
                             ChecksumKind::Sum8),
         "46 B9 6A 00 0C 80 01 00 36 01 58 FF 85 16"},
        {"link-class-4 confirmation", build_boot_frame(0x80, {}, ChecksumKind::Sum16),
         "46 B9 6A 00 07 80 00 F1 16"},
        {"read options, one-byte sum", build_boot_frame(0x50, {}, ChecksumKind::Sum8),
         "46 B9 6A 00 06 50 C0 16"},
        {"read options, two-byte sum", build_boot_frame(0x50, {}, ChecksumKind::Sum16),
         "46 B9 6A 00 07 50 00 C1 16"},
        {"erase, letter C",
         build_boot_frame(0x84, from_hex("10 33 33 33 33 33 33"), ChecksumKind::Sum8),
         "46 B9 6A 00 0D 84 10 33 33 33 33 33 33 3D 16"},
        {"data block, 128 x FFh at 1000h, one-byte sum",
         build_boot_frame(0x00, block_data(0x1000, 128, 0xFF), ChecksumKind::Sum8),
         "46 B9 6A 00 8C 00 00 00 10 00 00 80" + ff_run(128) + " 06 16"},
        {"data block, 128 x FFh at 1000h, two-byte sum",
         build_boot_frame(0x00, block_data(0x1000, 128, 0xFF), ChecksumKind::Sum16),
         "46 B9 6A 00 8D 00 00 00 10 00 00 80" + ff_run(128) + " 81 07 16"},
        {"short 82h", *build_short_command(0x82, false), "FE FE FE FE 46 B9 6A 00 06 82 F2 16"},
        {"short 82h, two-byte sum", *build_short_command(0x82, true),
         "FE FE FE FE 46 B9 6A 00 07 82 00 F3 16"},
        {"demo B0h", build_demo_command(0xB0), "5A A5 00 08 B0 01 B7 16"},
        {"demo B1h", build_demo_command(0xB1), "5A A5 00 08 B1 01 B8 16"},
        {"demo B2h", build_demo_command(0xB2), "5A A5 00 08 B2 01 B9 16"},
        {"demo B5h", build_demo_command(0xB5), "5A A5 00 08 B5 01 BC 16"},
        {"demo block at 1000h", build_demo_data_frame(0xB3, 0x1000, Bytes(128, 0xFF).data(), 128),
         "5A A5 00 8E B3 00 00 10 00 00 80" + ff_run(128) + " 82 50 16"},
        {"demo block at 0", build_demo_data_frame(0xB3, 0, Bytes(128, 0xFF).data(), 128),
         "5A A5 00 8E B3 00 00 00 00 00 80" + ff_run(128) + " 82 40 16"},
        {"baud test, series 5, 2400, 12 MHz", build_baud_test_frame(0xC0, 0xF3, 45, 0x83, true),
         "46 B9 6A 00 0D 8F C0 F3 3F 1A 2D 83 03 C2 16"},
        {"baud set, series 5, 2400, 12 MHz", build_baud_set_frame(0xC0, 0xF3, 45, true),
         "46 B9 6A 00 0C 8E C0 F3 3F 1A 2D 03 3D 16"},
        {"baud test, series 2, 2400, 12 MHz", build_baud_test_frame(0xFF, 0xF6, 45, 0x81, false),
         "46 B9 6A 00 0C 8F FF F6 00 14 2D 81 BC 16"},
    };
    // Both sides go through to_hex, so a mismatch prints as two hex strings, labelled by the
    // case's text.
    for (const FrameCase& c : cases)
        EXPECT_EQ(to_hex(c.built), to_hex(from_hex(c.expected))) << c.what;
}

TEST(BootFrames, CommandFrameCarriesTheCodeTheChipKnows) {
    struct Case {
        const char* selected;
        const char* alternative;
        const char* chip_1;
        const char* chip_2;
        std::array<std::uint8_t, 2> expected;
    };
    // The result follows the chip's report only when it matches the selected or the alternative
    // code. A code of up to four hex digits is left-padded with F, and two digits are followed by
    // FFh.
    const Case cases[] = {
        {"F449", "E0A1", "E0", "A1", {0xE0, 0xA1}},  // the chip reported the alternative code
        {"F449", "E0A1", "F4", "49", {0xF4, 0x49}},  // the chip reported the selected code
        {"F449", "E0A1", "12", "34", {0xF4, 0x49}},  // neither: the selected code goes out
        {"F449", "", "", "", {0xF4, 0x49}},          // no report and no alternative: still F449
        {"123", "", "", "", {0xF1, 0x23}},           // padded with F on the left
        {"", "", "", "", {0xFF, 0xFF}},
        {"58", "E0A1", "E0", "A1", {0x58, 0xFF}},  // two digits: value and FFh
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command_frame_model_code(c.selected, c.alternative, c.chip_1, c.chip_2),
                  c.expected)
            << c.selected << " / " << c.alternative << " / " << c.chip_1 << c.chip_2;
    }
}

// The command sits at index 5 and the third argument at index 7. 150h and -1 both fall outside
// 0..255, go out as 00, and leave the frame at its normal 14 bytes.
TEST(BootFrames, ValuesOutsideAByteGoOutAsZero) {
    const Bytes frame = build_command_frame(0x150, 6, -1, {0xF4, 0x49}, ChecksumKind::Sum8);
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(frame[5], 0);
    EXPECT_EQ(frame[7], 0);
    EXPECT_EQ(to_hex(build_demo_command(300)), "5A A5 00 08 00 01 07 16");
}

// Only 80h, 81h, 82h, 8Ah and 95h have a short form. Any other command gives an empty optional,
// whichever sum is asked for.
TEST(BootFrames, ShortFormOnlyForItsFiveCommands) {
    EXPECT_FALSE(build_short_command(0x83, false));
    EXPECT_FALSE(build_short_command(0x50, true));
    // The fixed sums are the sums of 6Ah, the length byte and the command.
    for (const int command : {0x80, 0x81, 0x82, 0x8A, 0x95}) {
        for (const bool sum16 : {false, true}) {
            const auto frame = build_short_command(command, sum16);
            ASSERT_TRUE(frame);
            // The first four bytes are FEh wake-up bytes. What follows them must equal the plain
            // boot frame with no data.
            const Bytes body(frame->begin() + 4, frame->end());  // without the wake-up bytes
            EXPECT_EQ(to_hex(body),
                      to_hex(build_boot_frame(static_cast<std::uint8_t>(command), {},
                                              sum16 ? ChecksumKind::Sum16 : ChecksumKind::Sum8)))
                << std::hex << command;
        }
    }
}

// An index outside 0..255 reads as 0 from either table rather than failing.
TEST(Checksums, CrcTablesAndRoutine) {
    EXPECT_EQ(GetCRCLo(1), 0xC1);
    EXPECT_EQ(GetCRCHi(1), 0xC0);
    EXPECT_EQ(GetCRCLo(0), 0x00);
    EXPECT_EQ(GetCRCLo(256), 0);
    EXPECT_EQ(GetCRCHi(-1), 0);

    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The arguments are the first index and the count. The result is the two CRC bytes, low byte
    // first as checked below, or nothing for a bad range.
    const auto crc = CRC16_table(digits, 0, 9);
    ASSERT_TRUE(crc);
    EXPECT_EQ((*crc)[0], 0x37);
    EXPECT_EQ((*crc)[1], 0x4B);

    const Bytes framed = {0x00, '1', '2', '3', '4', '5', '6', '7', '8', '9', 0x00};
    EXPECT_EQ(CRC16_table(framed, 1, 9), crc);  // counted from the first index given
    // A count of zero returns FF FF, the CRC's starting value, without reading any byte.
    EXPECT_EQ(CRC16_table(digits, 3, 0), (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
    // A range beyond the data is refused, never read.
    EXPECT_FALSE(CRC16_table(digits, 5, 5));
    EXPECT_FALSE(CRC16_table(digits, -1, 2));
    EXPECT_FALSE(CRC16_table(digits, 10, 0));
}

TEST(Checksums, ReplyChecksumLiesBeforeTheEndByte) {
    // Twelve bytes from 68h to 16h with a one-byte sum: sum at 10, end at 11.
    Bytes reply = from_hex("68 00 0C 80 01 02 03 04 05 06 00 16");
    // The one-byte sum covers bytes 0..9, everything before the checksum itself.
    reply[10] = static_cast<std::uint8_t>(byte_sum(reply.data(), 10) & 0xFF);
    EXPECT_TRUE(boot_reply_checksum_ok(reply.data(), 12, ChecksumKind::Sum8));
    // Flipping one bit of a summed byte must make the check fail.
    reply[9] ^= 1;
    EXPECT_FALSE(boot_reply_checksum_ok(reply.data(), 12, ChecksumKind::Sum8));

    // 2-byte sums compare as unsigned 16-bit values, 8000h and above too.
    Bytes big = {0x68, 0x00, 0x00, 0x80};
    big.insert(big.end(), 128, 0xFF);
    // 4 header bytes + 128 data bytes = 132, plus two sum bytes and the end byte gives 135 (87h).
    // It is set before summing so the length is counted.
    big[2] = static_cast<std::uint8_t>(big.size() + 3);
    // 68h + 87h + 80h + 128 x FFh = 33007 = 80EFh, above 7FFFh, so a signed 16-bit comparison
    // would go wrong here.
    const std::uint32_t sum = byte_sum(big.data(), big.size());
    ASSERT_GE(sum, 0x8000u);
    big.push_back(static_cast<std::uint8_t>(sum >> 8));
    big.push_back(static_cast<std::uint8_t>(sum));
    big.push_back(0x16);
    EXPECT_TRUE(
        boot_reply_checksum_ok(big.data(), static_cast<int>(big.size()), ChecksumKind::Sum16));

    // Too short to hold code, checksum and end byte.
    const Bytes tiny = from_hex("68 00 05 6D 16");
    // Five bytes cannot hold the code, a checksum and the end byte, so the reply is rejected.
    EXPECT_FALSE(boot_reply_checksum_ok(tiny.data(), 5, ChecksumKind::Sum8));
}

}  // namespace
}  // namespace vrq
