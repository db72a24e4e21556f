// The information frame: which fields a frame of a given length carries, the
// clock measurement, and where the option bytes go.
#include <gtest/gtest.h>

#include "link/info_frame.h"
#include "sim/boot_wire.h"

namespace vrq {
namespace {

// An information frame as the chip sends it, from its 68h byte, with `data`
// (bytes 4 on) cut to `carried` bytes. Indices below are frame indices.
struct InfoBuilder {
    // Frame index i is bytes[i]; a frame with L = 63 (57 data bytes) fills all 61 entries here,
    // and longer frames are never built.
    std::array<std::uint8_t, 61> bytes{};  // 0..60, of which 4..60 are data
    InfoBuilder() {
        // Each byte 26+j holds A0h+j, so every option-byte placement checked below shows which
        // frame byte it came from (A6h can only be byte 32).
        for (int i = 26; i <= 41; ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i - 26);
        // The version byte, which the fields tests read back as "5.8" and the options tests
        // overwrite to choose the newer or older layout.
        bytes[20] = 0x58;
        bytes[21] = 'H';
    }
    // Writes each count big-endian at 4+2i and 5+2i: eight counts fill bytes 4..19, four counts
    // fill 4..11, and unlisted counts stay 0.
    InfoBuilder& counts(std::initializer_list<int> values) {
        int i = 0;
        for (const int v : values) {
            bytes[4 + 2 * i] = static_cast<std::uint8_t>(v >> 8);
            bytes[5 + 2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            ++i;
        }
        return *this;
    }
    // Keeps only the low 8 bits of `value`, so a character such as 'I' is stored as its code.
    InfoBuilder& set(int index, int value) {
        bytes[index] = static_cast<std::uint8_t>(value);
        return *this;
    }
    // The frame with `carried` data bytes and a one-byte sum: L = carried + 6.
    InfoFrame parse(int carried = 57) const {
        // Data starts at frame index 4; the default of 57 carries bytes 4..60, giving L = 63, the
        // length the pty tests also see.
        const sim::Bytes data(bytes.begin() + 4, bytes.begin() + 4 + carried);
        const sim::Bytes wire = sim::chip_frame(0x00, data, false);
        // The two wire bytes before the 68h byte are dropped, so index 0 of `frame` lines up with
        // bytes[0].
        const sim::Bytes frame(wire.begin() + 2, wire.end());
        return parse_info_frame(frame.data(), frame.size());
    }
    // The first L bytes with the length byte L, checksum and end byte not
    // placed: the gates look at L alone, so each field is its own byte.
    InfoFrame parse_length(int L) const {
        // Holds at most 61 bytes, so for L above 61 the parser gets fewer bytes than the length
        // byte promises.
        std::vector<std::uint8_t> frame(bytes.begin(), bytes.begin() + std::min<int>(L, 61));
        frame[0] = 0x68;
        frame[1] = 0x00;
        // Index 2 is the length byte that the field gates compare against.
        frame[2] = static_cast<std::uint8_t>(L);
        return parse_info_frame(frame.data(), frame.size());
    }
};

// The clock is (round(k x sum of counts / d) + 6) x factor, with k = rate / 1200 and d = 8, or d =
// 4 when the second argument is true.
TEST(InfoFrameClock, WorkedExamples) {
    const InfoFrame eight =
        InfoBuilder().counts({2688, 2688, 2688, 2688, 2688, 2688, 2688, 2688}).parse();
    // Here k = 2 and the sum is 21504: 2 x 21504 / 8 = 5376, and (5376 + 6) x 2063 = 11103066.
    EXPECT_EQ(measure_MCU_clock(eight, false, 2400, 2063), 11103066u);

    const InfoFrame four = InfoBuilder().counts({1250, 1250, 1250, 1250}).parse();
    // Four counts with the flag set: k = 4, sum 5000, 4 x 5000 / 4 = 5000, and (5000 + 6) x 2066 =
    // 10342396.
    EXPECT_EQ(measure_MCU_clock(four, true, 4800, 2066), 10342396u);
}

TEST(InfoFrameClock, RoundsHalvesToEven) {
    // k: 1800 / 1200 = 1.5 gives 2, 3000 / 1200 = 2.5 gives 2.
    const InfoFrame eight8 = InfoBuilder().counts({8, 0, 0, 0, 0, 0, 0, 0}).parse();
    // Only the first count is 8, so the sum is 8; with k = 2, 2 x 8 / 8 = 2.
    EXPECT_EQ(measure_MCU_clock(eight8, false, 1800, 1000), (2 + 6) * 1000u);
    EXPECT_EQ(measure_MCU_clock(eight8, false, 3000, 1000), (2 + 6) * 1000u);
    // m: 4 / 8 = 0.5 gives 0, 12 / 8 = 1.5 gives 2.
    const InfoFrame four = InfoBuilder().counts({4}).parse();
    // Only one count is listed, so the other seven stay 0 and the sum is the listed count itself.
    EXPECT_EQ(measure_MCU_clock(four, false, 1200, 2061), 6 * 2061u);
    const InfoFrame twelve = InfoBuilder().counts({12}).parse();
    EXPECT_EQ(measure_MCU_clock(twelve, false, 1200, 2061), 8 * 2061u);
}

TEST(InfoFrameClock, ImpossibleClockIsAFailedMeasurement) {
    const InfoFrame maxed =
        InfoBuilder()
            .counts({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})
            .parse();
    // 96 x 524280 / 8 = 6291360; (6291360 + 6) x 2101 is far beyond 32 bits.
    EXPECT_FALSE(measure_MCU_clock(maxed, false, 115200, 2101));
    // Just inside the range still counts.
    const InfoFrame big =
        InfoBuilder().counts({8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000}).parse();
    // 96 x 64000 / 8 = 768000, and 768006 x 2101 still fits in 32 bits.
    EXPECT_EQ(measure_MCU_clock(big, false, 115200, 2101), (768000u + 6u) * 2101u);

    const InfoFrame normal =
        InfoBuilder().counts({2688, 2688, 2688, 2688, 2688, 2688, 2688, 2688}).parse();
    EXPECT_FALSE(measure_MCU_clock(normal, false, 0, 2063)) << "no starting rate";
    // 500 / 1200 rounds to 0, so the measurement has no multiple to work with and fails.
    EXPECT_FALSE(measure_MCU_clock(normal, false, 500, 2063)) << "rate rounds to k = 0";
    EXPECT_FALSE(measure_MCU_clock(normal, false, 2400, 0)) << "no factor";

    // A frame that ends before its counts does not measure anything.
    const InfoFrame short8 = InfoBuilder().counts({2688, 2688, 2688, 2688}).parse(8);
    // parse(8) gives L = 8 + 6 = 14, which holds bytes 4..11: four counts, not the eight that
    // bytes 4..19 would need.
    ASSERT_EQ(short8.length, 14);
    EXPECT_FALSE(measure_MCU_clock(short8, false, 2400, 2063));
    EXPECT_TRUE(measure_MCU_clock(short8, true, 2400, 2063)) << "four counts fit in 14 bytes";
}

TEST(InfoFrameFields, LengthGates) {
    InfoBuilder b;
    // Byte 23 is the first chip code, byte 24 the second, and byte 25 the byte the flags are
    // decoded from in the L = 28 checks.
    b.set(22, 0x08).set(23, 0xF4).set(24, 0x49).set(25, 0xA3);

    const InfoFrame l24 = b.parse_length(24);
    EXPECT_FALSE(l24.has_identity);
    EXPECT_FALSE(l24.has_model_lookup);
    EXPECT_FALSE(l24.has_flags);

    const InfoFrame l25 = b.parse_length(25);
    EXPECT_TRUE(l25.has_identity);
    EXPECT_EQ(l25.chip_code_1(), "F4");
    EXPECT_EQ(l25.firmware_letter(), "H");
    EXPECT_EQ(l25.firmware_version(), "5.8");
    EXPECT_FALSE(l25.has_model_lookup) << "the lookup needs L > 25";

    const InfoFrame l26 = b.parse_length(26);
    EXPECT_TRUE(l26.has_model_lookup);
    EXPECT_TRUE(l26.two_byte_code);
    EXPECT_EQ(l26.chip_code_2(), "49");
    EXPECT_FALSE(l26.has_flags) << "the flags need L > 27";

    const InfoFrame l28 = b.parse_length(28);
    ASSERT_TRUE(l28.has_flags);
    EXPECT_TRUE(l28.sync_flag());
    EXPECT_EQ(l28.clock_doubled(), 32);
    EXPECT_EQ(l28.flags_size_limit(), 2560);

    // Copies b, so each variant differs from the L = 28 frame above only in the version byte: 25h
    // turns the flags off and 26h turns them on.
    EXPECT_FALSE(InfoBuilder(b).set(20, 0x25).parse_length(28).has_flags) << "version 2.5";
    EXPECT_TRUE(InfoBuilder(b).set(20, 0x26).parse_length(28).has_flags);
}

TEST(InfoFrameFields, ModelCodes) {
    // With D0h in byte 23 the second code is not shown, even though byte 24 is set; D1h makes byte
    // 24 count.
    const InfoFrame d0 = InfoBuilder().set(23, 0xD0).set(24, 0x12).parse();
    EXPECT_FALSE(d0.two_byte_code);
    EXPECT_EQ(d0.chip_code_1(), "D0");
    EXPECT_EQ(d0.chip_code_2(), "");
    const InfoFrame d1 = InfoBuilder().set(23, 0xD1).set(24, 0x02).parse();
    EXPECT_TRUE(d1.two_byte_code);
    EXPECT_EQ(d1.chip_code_2(), "02");

    // The extended code sits in bytes 55..56; a zero byte 55 means it is absent.
    EXPECT_FALSE(InfoBuilder().set(55, 0x00).set(56, 0x34).parse().has_extended_code);
    const InfoFrame ext = InfoBuilder().set(55, 0x0E).set(56, 0x34).parse();
    EXPECT_TRUE(ext.has_extended_code);
    EXPECT_EQ(ext.chip_code_ext(), "0E34");
    // L = 58 holds indices 0..57, which reaches byte 56, yet the extended code still needs a
    // longer frame.
    EXPECT_FALSE(InfoBuilder().set(55, 0x0E).parse_length(58).has_extended_code) << "needs L > 58";
}

TEST(InfoFrameFields, IdCheckDependsOnParity) {
    // Byte 54 = 01h: whether it counts as an ID read error depends on the flag passed and on the
    // frame length, as the three checks trace.
    const InfoBuilder b = InfoBuilder().set(54, 0x01);
    EXPECT_FALSE(b.parse_length(57).id_read_error(true));
    EXPECT_TRUE(b.parse_length(57).id_read_error(false));
    EXPECT_TRUE(b.parse_length(58).id_read_error(true));
    EXPECT_FALSE(InfoBuilder().set(54, 0x02).parse().id_read_error(false));
}

TEST(InfoFrameFields, RcFrequenciesAndBaudSetup) {
    InfoBuilder b;
    const std::uint32_t hz = 22118400;
    // The factory RC frequency is stored big-endian in bytes 46..49.
    for (int i = 0; i < 4; ++i) b.set(46 + i, static_cast<int>(hz >> (24 - 8 * i)) & 0xFF);
    // The seven baud setup bytes are 54..60, so they only all arrive with the full L = 63 frame.
    for (int i = 0; i < 7; ++i) b.set(54 + i, 0x10 + i);
    const InfoFrame full = b.parse();
    EXPECT_EQ(full.factory_RC_frequency, hz);
    std::array<int, 7> setup{};
    setup.fill(-1);
    full.copy_baud_setup(setup);
    EXPECT_EQ(setup, (std::array<int, 7>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16}));

    // A frame of 58 bytes holds 54..57: the rest keep their values.
    setup.fill(-1);
    b.parse_length(58).copy_baud_setup(setup);
    EXPECT_EQ(setup, (std::array<int, 7>{0x10, 0x11, 0x12, 0x13, -1, -1, -1}));
    // The same when fewer bytes arrived than the length byte promised.
    const InfoFrame cut = parse_info_frame(full.raw.data(), 56);
    setup.fill(-1);
    cut.copy_baud_setup(setup);
    EXPECT_EQ(setup, (std::array<int, 7>{0x10, 0x11, -1, -1, -1, -1, -1}));
}

struct LayoutCase {
    const char* what;
    char letter;
    int version;
    int option_class;
    // Each pair is checked against an array pre-filled with -1, so -1 demands that the entry stay
    // untouched.
    std::vector<std::pair<int, int>> expected;  // entry, value (-1: unchanged)
};

TEST(InfoFrameOptions, LayoutByClassLetterAndVersion) {
    // Bytes 26..41 hold A0h..AFh; byte 22 holds 5Ch.
    const std::vector<LayoutCase> cases = {
        {"C: the option byte into entry 1", 'C', 0x32, 0, {{1, 0x5C}, {0, -1}}},
        {"A: into entry 0", 'A', 0x32, 0, {{0, 0x5C}, {1, -1}}},
        {"B: into entry 0", 'B', 0x32, 0, {{0, 0x5C}}},
        {"H 5.8: newer order",
         'H',
         0x58,
         1,
         {{0, 0xA6}, {1, 0xA7}, {2, 0xA8}, {3, 0xA9}, {8, 0xAA}, {9, 0xAB}}},
        {"G 5.8: newer order", 'G', 0x58, 1, {{0, 0xA6}, {3, 0xA9}, {9, 0xAB}}},
        {"G 5.7: older order, entry 0 255",
         'G',
         0x57,
         1,
         {{2, 0xA0}, {3, 0xA1}, {8, 0xA2}, {10, 0xA3}, {11, 0xA4}, {0, 255}, {1, -1}}},
        {"H 5.7: older order, entry 0 from byte 31",
         'H',
         0x57,
         2,
         {{0, 0xA5}, {2, 0xA0}, {11, 0xA4}}},
        {"D 5.5: newer order", 'D', 0x55, 1, {{0, 0xA6}, {8, 0xAA}}},
        {"E 5.4: older order", 'E', 0x54, 1, {{0, 255}, {2, 0xA0}}},
        {"F 5.5: newer order", 'F', 0x55, 1, {{1, 0xA7}}},
        {"I: bytes 26..31", 'I', 0x30, 2, {{0, 0xA0}, {3, 0xA3}, {8, 0xA4}, {9, 0xA5}, {10, -1}}},
        {"lower-case d sorts after I", 'd', 0x58, 2, {{0, 0xA0}, {9, 0xA5}}},
        {"class 4 takes 26..41 whatever the letter",
         'C',
         0x61,
         4,
         {{0, 0xA0}, {8, 0xA8}, {12, 0xAC}, {15, 0xAF}, {1, 0xA1}}},
    };
    // Every case also expects entry 16 to receive the value passed in (77h), whatever the class or
    // layout.
    for (const LayoutCase& c : cases) {
        const InfoFrame info =
            InfoBuilder().set(21, c.letter).set(20, c.version).set(22, 0x5C).parse();
        // Pre-filled with -1 so that any entry the layout does not write can be told apart from
        // one it wrote.
        std::array<int, kChipOptionBytes> chip{};
        chip.fill(-1);
        fill_chip_option_bytes(info, c.option_class, 0x77, chip);
        EXPECT_EQ(chip[16], 0x77) << c.what;
        for (const auto& [entry, value] : c.expected)
            EXPECT_EQ(chip[entry], value) << c.what << ", entry " << entry;
    }
}

// Class 2 with letter 'I' maps bytes 26..31 to entries 0..3, 8 and 9.
TEST(InfoFrameOptions, BytesBeyondTheFrameKeepTheirEntries) {
    // L = 30: bytes 26..29 are inside, 30 and 31 are not.
    const InfoFrame info = InfoBuilder().set(21, 'I').parse_length(30);
    std::array<int, kChipOptionBytes> chip{};
    chip.fill(-1);
    fill_chip_option_bytes(info, 2, 0, chip);
    EXPECT_EQ(chip[0], 0xA0);
    EXPECT_EQ(chip[3], 0xA3);
    EXPECT_EQ(chip[8], -1);
    EXPECT_EQ(chip[9], -1);

    // A frame without identity only sets entry 16.
    chip.fill(-1);
    // With L = 24 there is no identity, so even class 4 copies none of bytes 26..41.
    fill_chip_option_bytes(InfoBuilder().parse_length(24), 4, 0x12, chip);
    EXPECT_EQ(chip[16], 0x12);
    EXPECT_EQ(chip[0], -1);
}

TEST(InfoFrameFields, ParserNeverReadsBeyondWhatItIsGiven) {
    const std::uint8_t tiny[] = {0x68, 0x00};
    // With only two bytes there is no length byte to read, so the length is 0.
    EXPECT_EQ(parse_info_frame(tiny, sizeof tiny).length, 0);
    // A length byte that promises more than arrived: unheld bytes read 0.
    const std::uint8_t cut[] = {0x68, 0x00, 0x3F, 0x00, 0x0A, 0x80};
    // The length byte is 3Fh (63), but only six bytes are held: count 0 comes from bytes 4..5 as
    // 0A80h, and every later field reads 0.
    const InfoFrame info = parse_info_frame(cut, sizeof cut);
    EXPECT_EQ(info.length, 0x3F);
    EXPECT_EQ(info.held, 6);
    EXPECT_EQ(info.clock_counts[0], 0x0A80);
    EXPECT_EQ(info.clock_counts[1], 0);
    EXPECT_EQ(info.version, 0);
    EXPECT_FALSE(measure_MCU_clock(info, false, 2400, 2063));
}

}  // namespace
}  // namespace vrq
