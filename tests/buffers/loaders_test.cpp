// The Intel HEX and binary loaders on their own: real toolchain output,
// malformed records, extended addresses and the bounds of the buffer.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <numeric>
#include <ostream>
#include <utility>
#include <vector>

#include "buffers/buffers_state.h"
#include "buffers/image_loader.h"
#include "buffers/number_text.h"

#include "support/qt_printers.h"

namespace vrq {
namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VRQ_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A loader that never expects a checksum question.
HexLoadResult load_hex(const QByteArray& text, FileBuffer& buffer, std::int32_t limit = 0x11FFF) {
    return load_HEX_image(text, buffer, limit, [](int, const QString& line) {
        ADD_FAILURE() << "unexpected checksum question for " << line.toStdString();
        return false;
    });
}

TEST(HexLoader, CompilerOutputLoadsToTheBytesSrecCatMakesOfIt) {
    const QByteArray image = fixture("blink.bin");
    ASSERT_GT(image.size(), 100);
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    const HexLoadResult r = load_hex(fixture("blink.ihx"), buffer);
    ASSERT_EQ(r.status, HexLoadResult::Loaded);
    EXPECT_EQ(r.highest_address, image.size() - 1);
    for (int a = 0; a < image.size(); ++a) {
        ASSERT_EQ(buffer.data[a], static_cast<std::uint8_t>(image[a])) << "address " << a;
    }
    EXPECT_EQ(buffer.data[image.size()], 0);
    // The sum counts the file's data bytes; the gaps srec_cat fills hold zeros.
    const int sum = std::accumulate(image.begin(), image.end(), 0,
                                    [](int s, char c) { return s + static_cast<std::uint8_t>(c); });
    EXPECT_EQ(buffer.check_sum, sum);
    EXPECT_EQ(buffer.first_address, 0);
    EXPECT_EQ(buffer.last_address, 511);  // never below 511
}

TEST(HexLoader, ExtendedLinearAddressesPutTheImageAbove64K) {
    const QByteArray image = fixture("blink.bin");
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    const HexLoadResult r = load_hex(fixture("blink_at_10000.hex"), buffer);
    ASSERT_EQ(r.status, HexLoadResult::Loaded);
    for (int a = 0; a < image.size(); ++a) {
        ASSERT_EQ(buffer.data[0x10000 + a], static_cast<std::uint8_t>(image[a])) << a;
    }
    EXPECT_EQ(buffer.data[0], 0);
    EXPECT_EQ(buffer.last_address, 0x10000 + image.size() - 1);
}

TEST(HexLoader, LoadOffsetMovesEveryRecord) {
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    buffer.load_offset = 0x1000;
    ASSERT_EQ(load_hex(":0300100011223387\n:00000001FF\n", buffer).status, HexLoadResult::Loaded);
    EXPECT_EQ(buffer.data[0x1010], 0x11);
    EXPECT_EQ(buffer.data[0x1012], 0x33);
    EXPECT_EQ(buffer.first_address, 0x1000);
    EXPECT_EQ(buffer.last_address, 0x1012);
}

struct RecordCase {
    const char* name;
    const char* text;
    HexLoadResult::Status status;
    int line = 0;  // the line reported for a malformed file
};

std::ostream& operator<<(std::ostream& os, const RecordCase& c) {
    return os << c.name;
}

class HexRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HexRecords, EachLineIsCheckedAsAWhole) {
    const RecordCase& c = GetParam();
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    const HexLoadResult r = load_hex(c.text, buffer);
    EXPECT_EQ(r.status, c.status);
    if (c.status == HexLoadResult::Malformed) {
        EXPECT_EQ(r.line_number, c.line);
        EXPECT_FALSE(r.reason.isEmpty());
    } else if (c.status == HexLoadResult::Loaded) {
        EXPECT_EQ(buffer.data[0x10], 0x11);  // the first record is never lost
        EXPECT_EQ(buffer.check_sum, 0x11 + 0x22 + 0x33);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HexRecords,
    ::testing::Values(
        RecordCase{"good", ":0300100011223387\n:00000001FF\n", HexLoadResult::Loaded},
        RecordCase{"crlf_and_trailing_blanks", ":0300100011223387  \r\n:00000001FF\t\r\n",
                   HexLoadResult::Loaded},
        RecordCase{"leading_blanks_and_blank_lines", "\r\n  :0300100011223387\r\n\r\n",
                   HexLoadResult::Loaded},
        RecordCase{"cr_only", ":0300100011223387\r:00000001FF\r", HexLoadResult::Loaded},
        RecordCase{"utf8_byte_order_mark", "\xEF\xBB\xBF:0300100011223387\r\n:00000001FF\r\n",
                   HexLoadResult::Loaded},
        RecordCase{"cr_only_counts_lines", ":0300100011223387\r:0400200011223376\r",
                   HexLoadResult::Malformed, 2},
        RecordCase{"crlf_is_one_line_end", "\r\n:0300100011223387\r\n:0400200011223376\r\n",
                   HexLoadResult::Malformed, 3},
        RecordCase{"no_end_record", ":0300100011223387", HexLoadResult::Loaded},
        RecordCase{"empty_file", "", HexLoadResult::NoData},
        RecordCase{"only_an_end_record", ":00000001FF\n", HexLoadResult::NoData},
        RecordCase{"only_an_empty_data_record", ":00001000F0\n:00000001FF\n",
                   HexLoadResult::NoData},
        RecordCase{"plain_text", "Release notes\r\nnothing to load\r\n", HexLoadResult::NoData},
        RecordCase{"binary_data", "\x02\x80\x11\x75\x81\x07\x12\xFF\x0B\x80\xFE",
                   HexLoadResult::NoData},
        RecordCase{"text_lines_are_skipped", "; made by hand\n:0300100011223387\n",
                   HexLoadResult::Loaded},
        RecordCase{"length_byte_too_big", ":0300100011223387\n:0400200011223376\n",
                   HexLoadResult::Malformed, 2},
        RecordCase{"length_byte_too_small", ":0200100011223388\n", HexLoadResult::Malformed, 1},
        RecordCase{"odd_digits", ":0300100011223387\n:03002000112233770\n",
                   HexLoadResult::Malformed, 2},
        RecordCase{"non_hex_character", ":0300100011223387\n:030020001122G377\n",
                   HexLoadResult::Malformed, 2},
        RecordCase{"blank_inside_record", ":03001000 11223387\n", HexLoadResult::Malformed, 1},
        RecordCase{"too_short", ":00000001\n", HexLoadResult::Malformed, 1},
        RecordCase{"unknown_type", ":0300100011223387\n:00000006FA\n", HexLoadResult::Malformed, 2},
        RecordCase{"start_segment_address_skipped", ":0400000300001234B3\n:0300100011223387\n",
                   HexLoadResult::Loaded},
        RecordCase{"start_linear_address_skipped", ":0400000500001234B1\n:0300100011223387\n",
                   HexLoadResult::Loaded},
        RecordCase{"start_record_of_wrong_size", ":0200000300FB\n", HexLoadResult::Malformed, 1},
        RecordCase{"address_record_of_wrong_size", ":0100000400FB\n", HexLoadResult::Malformed,
                   1}));

TEST(HexLoader, ExtendedSegmentAddressCountsInSixteens) {
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    // Segment 0x1000 puts address 0x0010 at 0x10010.
    ASSERT_EQ(load_hex(":020000021000EC\n:0300100011223387\n:00000001FF\n", buffer).status,
              HexLoadResult::Loaded);
    EXPECT_EQ(buffer.data[0x10010], 0x11);
    EXPECT_EQ(buffer.data[0x10], 0x00);
}

// One record of four bytes at offset FFFEh, AA BB CC DD, under each kind of
// address record. Under a segment address, or none, CC DD wrap to offset 0 of
// the segment; under a linear address they go on above 64 KiB.
struct CrossingCase {
    const char* name;
    const char* address_records;  // the lines before the data record
    std::int32_t load_offset;
    std::int64_t where[4];  // the buffer address of AA, BB, CC and DD
    std::int64_t highest;
};

std::ostream& operator<<(std::ostream& os, const CrossingCase& c) {
    return os << c.name;
}

class HexRecordCrossing64K : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(HexRecordCrossing64K, EachByteLandsAndCountsWhereTheFormatPutsIt) {
    const CrossingCase& c = GetParam();
    constexpr std::int64_t kLimit = 0x11FFF;
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    buffer.load_offset = c.load_offset;
    const QByteArray text =
        QByteArray(c.address_records) + ":04FFFE00AABBCCDDF1\r\n:00000001FF\r\n";
    const HexLoadResult r = load_hex(text, buffer, kLimit);
    ASSERT_EQ(r.status, HexLoadResult::Loaded);

    const std::uint8_t bytes[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    std::vector<std::uint8_t> expected(kCodeBufferSize, 0);
    for (int k = 0; k < 4; ++k) {
        if (c.where[k] <= kLimit) expected[static_cast<std::size_t>(c.where[k])] = bytes[k];
    }
    for (std::size_t a = 0; a < expected.size(); ++a) {
        ASSERT_EQ(buffer.data[a], expected[a]) << "address " << std::hex << a;
    }
    EXPECT_EQ(r.highest_address, c.highest);
    EXPECT_EQ(buffer.last_address, c.highest);  // the effective length is one more
    EXPECT_EQ(buffer.first_address, c.load_offset);
    EXPECT_EQ(buffer.check_sum, 0xAA + 0xBB + 0xCC + 0xDD);  // stored or not
}

INSTANTIATE_TEST_SUITE_P(
    Table, HexRecordCrossing64K,
    ::testing::Values(
        CrossingCase{"no_address_record", "", 0, {0xFFFE, 0xFFFF, 0x0000, 0x0001}, 0xFFFF},
        CrossingCase{"segment_0", ":020000020000FC\r\n", 0, {0xFFFE, 0xFFFF, 0x0000, 0x0001},
                     0xFFFF},
        // Segment 1000h starts at 10000h: the wrapped bytes land at its start,
        // the first two lie beyond the buffer and only count.
        CrossingCase{"segment_1000h", ":020000021000EC\r\n", 0,
                     {0x1FFFE, 0x1FFFF, 0x10000, 0x10001}, 0x1FFFF},
        // The file's offset wraps, then the whole file moves by the load offset.
        CrossingCase{"no_address_record_at_load_offset_1000h", "", 0x1000,
                     {0x10FFE, 0x10FFF, 0x1000, 0x1001}, 0x10FFF},
        CrossingCase{"linear_0", ":020000040000FA\r\n", 0, {0xFFFE, 0xFFFF, 0x10000, 0x10001},
                     0x10001},
        CrossingCase{"linear_after_segment", ":020000021000EC\r\n:020000040000FA\r\n", 0,
                     {0xFFFE, 0xFFFF, 0x10000, 0x10001}, 0x10001},
        CrossingCase{"segment_after_linear", ":020000040001F9\r\n:020000020000FC\r\n", 0,
                     {0xFFFE, 0xFFFF, 0x0000, 0x0001}, 0xFFFF},
        // Segment FFFFh reaches past 1 MiB; nothing wraps back to the bottom.
        CrossingCase{"segment_FFFFh", ":02000002FFFFFE\r\n", 0,
                     {0x10FFEE, 0x10FFEF, 0xFFFF0, 0xFFFF1}, 0x10FFEF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexLoader, EndRecordEndsTheReading) {
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    ASSERT_EQ(load_hex(":0300100011223387\n:00000001FF\n:0300200011223377\n", buffer).status,
              HexLoadResult::Loaded);
    EXPECT_EQ(buffer.data[0x20], 0);
    EXPECT_EQ(buffer.check_sum, 0x11 + 0x22 + 0x33);
    // Nothing before the end record: no image at all.
    EXPECT_EQ(load_hex(":00000001FF\n:0300100011223387\n", buffer).status, HexLoadResult::NoData);
}

TEST(HexLoader, BytesPastTheLimitOrTheBufferAreCountedButNotStored) {
    // A record whose last byte lies just above the store limit.
    FileBuffer code("AP_FILE", kCodeBufferSize);
    ASSERT_EQ(load_hex(":0310000011223387\n", code, 0x1001).status, HexLoadResult::Loaded);
    EXPECT_EQ(code.data[0x1001], 0x22);
    EXPECT_EQ(code.data[0x1002], 0x00);
    EXPECT_EQ(code.last_address, 0x1002);
    EXPECT_EQ(code.check_sum, 0x11 + 0x22 + 0x33);

    // Linear address 0x20000 lies far beyond the EEPROM buffer, whatever the limit.
    FileBuffer eeprom("Data_File", kEEPROMBufferSize);
    const HexLoadResult r =
        load_hex(":020000040002F8\n:04FFFE00A1B2C3D415\n:00000001FF\n", eeprom, 0x7FFFFFFF);
    ASSERT_EQ(r.status, HexLoadResult::Loaded);
    EXPECT_EQ(r.highest_address, 0x30001);
    EXPECT_EQ(eeprom.last_address, 0x30001);
    EXPECT_EQ(std::count(eeprom.data.begin(), eeprom.data.end(), 0), eeprom.data.size());
    EXPECT_EQ(eeprom.check_sum, 0xA1 + 0xB2 + 0xC3 + 0xD4);
}

// Where the file's bytes went, in runs of addresses one after the other:
// what the range rules leave of them tells whether any is programmed.
TEST(HexLoader, TheStoredBytesAreToldInRuns) {
    FileBuffer code("AP_FILE", kCodeBufferSize);
    const HexLoadResult r = load_hex(
        ":0310000011223387\n:01100300AA42\n:031FFF00CCDDEE48\n:011FFE00BB27\n:00000001FF\n",
        code, 0x2000);
    ASSERT_EQ(r.status, HexLoadResult::Loaded);
    // The byte at 2001h lies past the store limit; a record before the one
    // it follows starts a run of its own.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
        {0x1000, 0x1003}, {0x1FFF, 0x2000}, {0x1FFE, 0x1FFE}};
    ASSERT_EQ(r.stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.stored[i].low, expected[i].first) << i;
        EXPECT_EQ(r.stored[i].high, expected[i].second) << i;
    }
}

TEST(HexLoader, TheCheckSumWrapsPast32Bits) {
    // 33,026 records of 255 bytes FFh sum to 2,147,515,650: past the largest
    // signed 32-bit number. The records may all share one address.
    QByteArray record = ":FF000000" + QByteArray(255 * 2, 'F');
    record += QByteArray::number((0x100 - ((0xFF + 255 * 0xFF) & 0xFF)) & 0xFF, 16)
                  .rightJustified(2, '0')
                  .toUpper() +
              "\r\n";
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    ASSERT_EQ(load_hex(record.repeated(33026), buffer).status, HexLoadResult::Loaded);
    EXPECT_EQ(static_cast<std::int64_t>(buffer.check_sum), 2147515650LL);
    EXPECT_EQ(check_sum_text(buffer.check_sum, "H       "), "0007D02H       ");

    // Past 2^32 it wraps to the low 32 bits.
    FileBuffer wrapped("AP_FILE", kCodeBufferSize);
    ASSERT_EQ(load_hex(record.repeated(2 * 33026), wrapped).status, HexLoadResult::Loaded);
    EXPECT_EQ(static_cast<std::int64_t>(wrapped.check_sum), 2LL * 2147515650LL - (1LL << 32));
}

TEST(HexLoader, TheFirstBadChecksumAsksAndNoStopsTheLoad) {
    const QByteArray text = ":0300100011223388\n:0300200011223378\n:0300300011223368\n";
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    QStringList asked;
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](int line, const QString& record) {
            asked << QStringLiteral("%1 %2").arg(line).arg(record);
            return yes;
        };
    };
    EXPECT_EQ(load_HEX_image(text, buffer, 0xFFFF, answer(false)).status, HexLoadResult::Stopped);
    EXPECT_EQ(asked, QStringList{"1 :0300100011223388"});

    asked.clear();
    FileBuffer again("AP_FILE", kCodeBufferSize);
    const HexLoadResult r = load_HEX_image(text, again, 0xFFFF, answer(true));
    EXPECT_EQ(r.status, HexLoadResult::Loaded);
    EXPECT_EQ(r.bad_checksums, 3);
    EXPECT_EQ(asked.size(), 1);  // after Yes the other bad records load silently
    EXPECT_EQ(again.data[0x10], 0x11);
    EXPECT_EQ(again.data[0x30], 0x11);
}

TEST(BinLoader, SmallFileCountsAsAtLeast512Bytes) {
    FileBuffer buffer("AP_FILE", kCodeBufferSize);
    QByteArray file;
    for (int i = 0; i < 100; ++i) file.append(static_cast<char>(i + 100));
    load_BIN_image(file, buffer);
    EXPECT_EQ(buffer.last_address, 511);
    EXPECT_EQ(buffer.check_sum, 100 * 100 + 99 * 100 / 2);
    EXPECT_EQ(buffer.data[99], 199);
}

TEST(BinLoader, ReadingStopsAtTheBuffersEnd) {
    FileBuffer buffer("Data_File", kEEPROMBufferSize);
    buffer.load_offset = 0x10000 - 1;  // room for two bytes
    load_BIN_image(QByteArray("\x01\x02\x03\x04", 4), buffer);
    EXPECT_EQ(buffer.data[0xFFFF], 1);
    EXPECT_EQ(buffer.data[0x10000], 2);
    EXPECT_EQ(buffer.last_address, 0x10000);
    EXPECT_EQ(buffer.check_sum, 1 + 2 + 3);  // the first byte beyond counts, as it is read
}

TEST(FileKind, SuffixDecidesAndContentDecidesTheRest) {
    EXPECT_TRUE(has_hex_suffix("/tmp/app.HEX"));
    EXPECT_TRUE(has_hex_suffix("/tmp/app.hex"));
    EXPECT_FALSE(has_hex_suffix("/tmp/app.HEX.bin"));
    EXPECT_FALSE(has_hex_suffix("/tmp/my.hexfiles/app.bin"));
    EXPECT_TRUE(is_project_file_name("C:/work/Board.Vrq"));
    EXPECT_TRUE(is_project_file_name("/tmp/line.VRQ.bak"));
    EXPECT_TRUE(is_project_file_name("/tmp/app.vrq.hex"));
    EXPECT_FALSE(is_project_file_name("/tmp/appvrq.hex"));
    EXPECT_FALSE(is_project_file_name("/tmp/projects.VRQ/app.bin"));

    EXPECT_TRUE(looks_like_hex(":00000001FF\n:00000001FF\n:00000001FF\n"));
    EXPECT_TRUE(looks_like_hex(":0300100011223387\r\n:00000001FF\r\n"));  // two lines
    EXPECT_TRUE(looks_like_hex(":0300100011223387\r:0300200011223377\r:00000001FF\r"));
    EXPECT_TRUE(looks_like_hex("\xEF\xBB\xBF:0300100011223387\n:00000001FF\n"));
    EXPECT_FALSE(looks_like_hex(":0300100011223387\nbinary\n:00000001FF\n"));
    EXPECT_FALSE(looks_like_hex(":00\n:00\nZ\n"));
    EXPECT_FALSE(looks_like_hex(QByteArray("\x02\x00\x11", 3)));
    EXPECT_FALSE(looks_like_hex(QByteArray()));

    const QByteArray records = ":0300100011223387\r\n:0300200011223377\r\n:00000001FF\r\n";
    EXPECT_TRUE(reads_as_hex("/tmp/app.hex", QByteArray("\x02\x00\x11", 3)));
    EXPECT_TRUE(reads_as_hex("/tmp/app.ihx", records));
    EXPECT_FALSE(reads_as_hex("/tmp/app.bin", QByteArray("\x02\x00\x11", 3)));
}

// A HEX file is whole when an end record the HEX loader takes (any address,
// a good checksum) stands on a line of its own, in either case, with the
// blanks and line ends the loader takes around it.
TEST(FileKind, AHexFileIsWholeWithItsEndRecord) {
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {":0300100011223387\r\n:00000001FF\r\n", true},
        {":0300100011223387\n:00000001FF", true},  // no line end after it
        {":0300100011223387\r:00000001ff\r", true},
        {":0300100011223387\r\n \t:00000001Ff  \r\n\r\n\r\n", true},
        {"\xEF\xBB\xBF:00000001FF\r\n", true},
        {":00000001FF\r\n:0300100011223387\r\n", true},  // the loader stops at it
        {":0300100011223387\r\n", false},
        {":0300100011223387\r\n:00000001", false},  // cut in the middle of it
        {":0300100011223387\r\n:00000001F", false},
        {":0300100011223387:00000001FF\r\n", false},        // not on its own line
        {":0300100011223387\r\n:00123401B9\r\n", true},     // an address
        {":0300100011223387\r\n:00000001FE\r\n", false},    // a wrong checksum
        {":0300100011223387\r\n:0100000100FE\r\n", false},  // data in it
        {"", false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(has_hex_end_record(k.text), k.whole) << k.text;
    }
}

}  // namespace
}  // namespace vrq
