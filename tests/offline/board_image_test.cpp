// The board image and its header, byte by byte, for small fixtures; the
// CRCs are checked with the simulated board's own CRC.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "buffers/auto_increase.h"
#include "chipdb/loaded_table.h"
#include "offline/board_image.h"
#include "offline/board_programming.h"
#include "sim/offline_board_sim.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

// Copies count bytes starting at offset at, so an image region can be compared with an expected
// byte list.
sim::Bytes bytes_at(const BoardImage& image, int at, int count) {
    return sim::Bytes(image.begin() + at, image.begin() + at + count);
}

// Reads a CRC stored low byte first, the order the header and the page CRC table use.
std::uint16_t stored_crc(const BoardImage& image, int at) {
    return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
}

// ---- Count limit -----------------------------------------------------------------

TEST(BoardCountLimit, ThermometerCodesOfTheCount) {
    // The low area, from EE00h, holds the count modulo 2048 as set bits filled byte by byte; the
    // high area, from ED00h, counts whole 2048s the same way. Example: 10 fills one low byte and
    // leaves 03h for its last two bits. 1000000 is 488 × 2048 + 576, giving 61 full high bytes and
    // 72 full low bytes, each with an empty partial byte.
    const struct {
        int count;
        int high_full, high_last;  // FFh bytes from ED00h, then the partial byte
        int low_full, low_last;    // the same from EE00h
    } cases[] = {
        {1, 0, 0x00, 0, 0x01},    {10, 0, 0x00, 1, 0x03},        {2047, 0, 0x00, 255, 0x7F},
        {2048, 0, 0x01, 0, 0x00}, {1000000, 61, 0x00, 72, 0x00},
    };
    for (const auto& k : cases) {
        BoardImage image = blank_board_image();
        write_count_bitmap(image, k.count);
        // All 512 bytes are checked, so a stray bit past the partial byte also fails the case.
        for (int i = 0; i < 0x200; ++i) {
            const bool high = i < 0x100;
            const int offset = high ? i : i - 0x100;
            const int full = high ? k.high_full : k.low_full;
            const int expected = offset < full    ? 0xFF
                                 : offset == full ? (high ? k.high_last : k.low_last)
                                                  : 0;
            const int at = (high ? 0xED00 : 0xEE00) + offset;
            ASSERT_EQ(image[at], expected) << k.count << " at " << std::hex << at;
        }
    }
}

TEST(BoardCountLimit, CountTexts) {
    const char* small = "The number of MCU is too small.";
    const char* large =
        "The number of MCU should be less than or equal to 1000000 on an off-line progam board.";
    const struct {
        const char* text;
        int count;
        const char* refusal;
    } cases[] = {
        {"1", 1, ""},
        {"1000000", 1000000, ""},
        // Blanks group the digits.
        {"1 000", 1000, ""},
        {" 12 ", 12, ""},
        {"1 000 000", 1000000, ""},
        // Any white space groups them: a tab, a no-break space, an
        // ideographic space.
        {"1\t000", 1000, ""},
        {"1\u00A0000", 1000, ""},
        {"1\u3000000", 1000, ""},
        {"\u300012\t", 12, ""},
        {"0010", 10, ""},
        {"0", 0, small},
        {"", 0, small},
        {"   ", 0, small},
        {"abc", 0, small},
        {"-5", 0, small},
        // Anything but a whole number is no count, not the number it starts with.
        {"10,000", 0, small},
        {"1.5", 0, small},
        {"2.5", 0, small},
        {" 10 chips", 0, small},
        {"1e3", 0, small},
        {"1000001", 0, large},
        {"1 000 001", 0, large},
        {"99999999999999999999", 0, large},
    };
    for (const auto& k : cases) {
        // When a text is rejected, read_board_count returns count 0 with the refusal. When it is
        // accepted, the refusal is empty.
        const BoardCount result = read_board_count(k.text);
        EXPECT_EQ(result.count, k.count) << k.text;
        EXPECT_EQ(result.refusal, k.refusal) << k.text;
    }
}

// ---- Auto-increment descriptors ---------------------------------------------------

// A ticked field as the window reads the page's texts.
BoardFieldSettings field(bool data, const char* address, const char* count,
                         const char* next = "1000", const char* inc = "3", int format = 1) {
    BoardFieldSettings f;
    // The record's name picks the code field or the data field. The texts are read as the window
    // reads the page, and the same format goes into the settings.
    f.record = AutoIncrease(data ? "Data_Auto_Increase" : "AP_AUTO_INCREASE");
    read_auto_increase_texts(f.record, {address, count, next, inc, format});
    f.enabled = true;
    f.format = format;
    return f;
}

TEST(BoardAutoIncrement, DescriptorsSplitAtPageEnds) {
    const struct {
        const char* label;
        bool data;
        const char* address;
        std::int32_t EEPROM_start;
        sim::Bytes descriptor;  // offsets 0..10
        int blank_from;         // first source byte set to FFh
    } cases[] = {
        {"code crossing",
         false,
         "0081",
         0x400,
         {0x01, 0x00, 0x00, 0x7E, 0x02, 0x00, 0x00, 0x80, 0x02, 0x03, 0x01},
         0x7E},
        {"code within",
         false,
         "007F",
         0x400,
         {0x01, 0x00, 0x00, 0x7C, 0x04, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01},
         0x7C},
        {"data crossing",
         true,
         "81",
         0x400,
         {0x01, 0x00, 0x04, 0x7E, 0x02, 0x00, 0x04, 0x80, 0x02, 0x03, 0x01},
         0x47E},
        {"data within",
         true,
         "7F",
         0x400,
         {0x01, 0x00, 0x04, 0x7C, 0x04, 0x00, 0x04, 0x00, 0x00, 0x03, 0x01},
         0x47C},
    };
    for (const auto& k : cases) {
        BoardImage image = blank_board_image();
        FileBuffer source = blank_board_source();
        // A 4-byte field ending at 81h starts at 7Eh and crosses the 80h page end, so its
        // descriptor lists 2 bytes at 7Eh and 2 at 80h. One ending at 7Fh keeps all four at 7Ch,
        // with a zero second piece. Data fields are shifted by the EEPROM start 400h, giving 47Eh.
        ASSERT_EQ(
            write_board_field(image, source, field(k.data, k.address, "4"), k.EEPROM_start, 10),
            BoardFieldOutcome::Written)
            << k.label;
        // The code field's descriptor sits at EC80h and the data field's at ECDCh. Offsets 11 to
        // 15 stay zero, and 16 to 19 hold the next value big-endian, so 1000 is 00 00 03 E8.
        const int base = k.data ? 0xECDC : 0xEC80;
        EXPECT_EQ(bytes_at(image, base, 11), k.descriptor) << k.label;
        EXPECT_EQ(bytes_at(image, base + 11, 5), sim::Bytes(5, 0)) << k.label;
        EXPECT_EQ(bytes_at(image, base + 16, 4), (sim::Bytes{0x00, 0x00, 0x03, 0xE8})) << k.label;
        // Only the field's four source bytes become FFh; every other byte keeps the blank source's
        // 00h.
        for (int i = 0; i <= kBoardImageLast; ++i) {
            const bool blanked = i >= k.blank_from && i < k.blank_from + 4;
            ASSERT_EQ(source.data[i], blanked ? 0xFF : 0x00) << k.label << " at " << i;
        }
    }
}

TEST(BoardAutoIncrement, TheLastNumberMustStayWithin2147483648) {
    // From 2147483638 by 1, ten chips end at 2147483647, the largest signed 32-bit value. Eleven
    // would reach 2147483648.
    BoardFieldSettings f = field(false, "0081", "4", "2147483638", "1");
    BoardImage image = blank_board_image();
    FileBuffer source = blank_board_source();
    EXPECT_EQ(write_board_field(image, source, f, 0, 10), BoardFieldOutcome::Written);
    // The next value is stored big-endian at EC90h, offset 16 of the code descriptor.
    EXPECT_EQ(bytes_at(image, 0xEC90, 4), (sim::Bytes{0x7F, 0xFF, 0xFF, 0xF6}));

    image = blank_board_image();
    source = blank_board_source();
    // A refused field writes nothing: the next value stays zero and the source byte at 7Eh is not
    // blanked.
    EXPECT_EQ(write_board_field(image, source, f, 0, 11), BoardFieldOutcome::TooBig);
    EXPECT_EQ(bytes_at(image, 0xEC90, 4), sim::Bytes(4, 0));
    EXPECT_EQ(source.data[0x7E], 0x00);
    EXPECT_TRUE(board_field_too_big_text(false).endsWith(
        "or decrease the limitation of the number of MCU."));
    EXPECT_TRUE(board_field_too_big_text(true).endsWith("\r\nor decrease the number of MCU."));
}

TEST(BoardAutoIncrement, AFieldOutsideTheImageIsRefused) {
    const struct {
        BoardFieldSettings settings;
        std::int32_t EEPROM_start;
    } cases[] = {
        {field(true, "1FFF", "4"), 0xF000},  // ends beyond the image
        {field(false, "0002", "8"), 0},      // starts before it
        {field(false, "0010", "0"), 0},      // holds no byte
    };
    // 1FFFh past the EEPROM start F000h runs beyond the image. Eight bytes ending at 2 would start
    // below 0. A count of 0 holds no byte. None of these blanks a source byte.
    for (const auto& k : cases) {
        BoardImage image = blank_board_image();
        FileBuffer source = blank_board_source();
        EXPECT_EQ(write_board_field(image, source, k.settings, k.EEPROM_start, 1),
                  BoardFieldOutcome::OutsideImage);
        EXPECT_EQ(std::count(source.data.begin(), source.data.end(), 0xFF), 0);
    }
}

// What the board itself cannot count through: an Inc. beyond its one byte,
// and a last chip's number beyond the field, named.
TEST(BoardAutoIncrement, TheBoardRefusesAStepOrARangeItCannotNumber) {
    const QString inc_byte =
        "The off-line board keeps Inc. of the automatic increment in the user code file in one "
        "byte: it must be a number from 1 to 255.";
    // Builds the expected refusal for a last serial number that does not fit the field, naming the
    // chip count, the number and the file.
    const auto last_number = [](int count, const char* number, const char* file) {
        return QStringLiteral(
                   "The last of the %1 chips of the off-line board would get the serial number "
                   "%2, which the automatic increment in the %3 can not hold.\r\nPlease decrease "
                   "Next Value or the increment value, or decrease the limitation of the number "
                   "of MCU.")
            .arg(count)
            .arg(QLatin1String(number), QLatin1String(file));
    };
    // Traced cases: one decimal byte from 95 by 1 reaches 95 + 9 = 104 for ten chips, while 90 + 9
    // = 99 passes. Two ASCII bytes from 0 by 3 end at 33 × 3 = 99 for 34 chips and 102 for 35. One
    // HEX byte from 250 ends at 255 for six chips and 256 for seven. A single chip adds no step,
    // so 99 stands.
    const struct {
        const char* label;
        bool data;
        int format;
        const char* bytes;
        const char* next;
        const char* inc;
        int count;
        std::optional<QString> refusal;
    } cases[] = {
        {"Inc. 255", false, 1, "4", "1000", "255", 10, std::nullopt},
        {"Inc. 256", false, 1, "4", "1000", "256", 10, inc_byte},
        {"Inc. -1", false, 1, "4", "1000", "-1", 10, inc_byte},
        {"Inc. 0", false, 1, "4", "1000", "0", 10, inc_byte},
        {"Inc. of the data field", true, 1, "4", "1000", "300", 10,
         QString(inc_byte).replace("user code file", "EEPROM data file")},
        {"Decimal 90 to 99", false, 1, "1", "90", "1", 10, std::nullopt},
        {"Decimal 95 to 104", false, 1, "1", "95", "1", 10,
         last_number(10, "104", "user code file")},
        {"ASCII 2 by 3 to 99", false, 2, "2", "0", "3", 34, std::nullopt},
        {"ASCII 2 by 3 to 102", false, 2, "2", "0", "3", 35,
         last_number(35, "102", "user code file")},
        {"HEX 250 to 255", false, 0, "1", "250", "1", 6, std::nullopt},
        {"HEX 250 to 256", true, 0, "1", "250", "1", 7, last_number(7, "256", "EEPROM data file")},
        {"one chip", false, 1, "1", "99", "255", 1, std::nullopt},
        {"past 2147483648", false, 0, "4", "2147483638", "1", 11, board_field_too_big_text(false)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // Code fields end at 0FFFh and data fields at 01FFh of the EEPROM from 400h, so every case
        // lies inside the image and only the step and the range decide.
        BoardFieldSettings f =
            field(k.data, k.data ? "01FF" : "0FFF", k.bytes, k.next, k.inc, k.format);
        EXPECT_EQ(board_field_refusal(f, 0x400, k.count), k.refusal);
        f.enabled = false;
        // An unticked field is never refused, whatever its texts say.
        EXPECT_EQ(board_field_refusal(f, 0x400, k.count), std::nullopt) << "unticked";
    }
    // The position check runs here too. Eight bytes ending at 0002h start before the image, which
    // gives the outside text rather than a step refusal.
    EXPECT_EQ(board_field_refusal(field(false, "0002", "8"), 0, 1),
              board_field_outside_text(false));
}

TEST(BoardAutoIncrement, AnUntickedFieldOnlyDescribesItself) {
    // Unticked, the field still counts as written. Offset 0 stays 00h, offset 10 becomes FFh, and
    // no next value is stored. No source byte is blanked and ED40h stays zero.
    BoardFieldSettings f = field(false, "0081", "4");
    f.enabled = false;
    BoardImage image = blank_board_image();
    FileBuffer source = blank_board_source();
    EXPECT_EQ(write_board_field(image, source, f, 0, 10), BoardFieldOutcome::Written);
    EXPECT_EQ(image[0xEC80], 0x00);
    EXPECT_EQ(image[0xEC8A], 0xFF);
    EXPECT_EQ(bytes_at(image, 0xEC90, 4), sim::Bytes(4, 0));
    EXPECT_EQ(std::count(source.data.begin(), source.data.end(), 0xFF), 0);
    EXPECT_EQ(image[0xED40], 0x00);
}

// ---- Source image -------------------------------------------------------------------

ModelRecord model(int series, std::int32_t AP_end, std::int32_t EEPROM_start,
                  std::int32_t EEPROM_end, std::int32_t ISP_start, std::int32_t ISP_end,
                  bool extended = false) {
    ModelRecord m;
    m.series = static_cast<std::int16_t>(series);
    // This MCU code is what the header tests later find as D1 7E at offset 20h.
    m.MCU_code = "D17E";
    m.AP_start = 0;
    m.AP_end = AP_end;
    m.EEPROM_start = EEPROM_start;
    m.EEPROM_end = EEPROM_end;
    m.ISP_start = ISP_start;
    m.ISP_end = ISP_end;
    m.extended_AP = extended;
    return m;
}

TEST(BoardSource, EachSeriesKeepsCodeUpToItsTop) {
    FileBuffer code("AP_FILE", kCodeBufferSize);
    const FileBuffer no_eeprom("Data_File", kEEPROMBufferSize);
    for (std::size_t i = 0; i < code.data.size(); ++i)
        code.data[i] = static_cast<std::uint8_t>(i | 1);
    code.low_address = 0;
    code.high_address = 0xFFFF;
    const struct {
        int series;
        bool extended;
        std::int32_t AP_end;
        std::int32_t top;
    } cases[] = {
        // Series 0 to 2 and 11 to 13 keep all the code.
        {0, false, 0xFFFF, 0xFFFF},
        {1, false, 0xFFFF, 0xFFFF},
        {2, false, 0xEFFF, 0xFFFF},
        {11, false, 0xEFFF, 0xFFFF},
        {12, false, 0x2FFF, 0xFFFF},
        {13, false, 0xEFFF, 0xFFFF},
        {3, false, 0x0FFF, 0x5DFF},
        {4, false, 0x3BFF, 0x5DFF},
        {4, false, 0x3C00, 0x6FFF},
        {5, false, 0x6FFF, 0x6FFF},
        {5, true, 0x77FF, 0x77FF},
        {6, false, 0x0FFF, 0x13FF},
        {6, true, 0x17FF, 0x17FF},
        {9, false, 0x0FFF, 0x13FF},
        {9, true, 0x17FF, 0x17FF},
        {7, false, 0xEFFF, 0xF3FF},
        {7, true, 0xF7FF, 0xF7FF},
        {10, false, 0xEFFF, 0xF3FF},
        {10, true, 0xF7FF, 0xF7FF},
        {8, false, 0x2FFF, 0x33FF},
        {8, true, 0x37FF, 0x37FF},
        {15, false, 0x2FFF, 0x33FF},
        {15, true, 0x37FF, 0x37FF},
        {16, false, 0x2FFF, 0x33FF},
        {16, true, 0x37FF, 0x37FF},
        {17, false, 0x2FFF, 0x33FF},
        {17, true, 0x37FF, 0x37FF},
        // Up to the family's storage limit, as for the other families: a
        // top of 0 would leave only the first byte.
        {18, false, 0xEFFF, 0xEFFF},
        // No models; only the first byte.
        {14, false, 0xFFFF, 0},
        {19, false, 0xFFFF, 0},
        {20, false, 0xFFFF, 0},
    };
    // For each series, the source's high address must equal the top and the byte at the top must
    // be copied. The next byte, where it lies inside the image, must stay blank.
    for (const auto& k : cases) {
        FileBuffer source = blank_board_source();
        fill_board_source_image(
            source, code, no_eeprom,
            model(k.series, k.AP_end, 0xF000, 0xF3FF, 0xF400, 0xFFFF, k.extended));
        const std::string label = std::to_string(k.series) + (k.extended ? " extended" : "");
        EXPECT_EQ(source.high_address, k.top) << label;
        EXPECT_EQ(source.data[k.top], code.data[k.top]) << label;
        if (k.top < kBoardImageLast) {
            EXPECT_EQ(source.data[k.top + 1], 0x00) << label;
        }
    }
    // Code beyond the image is not copied.
    code.high_address = 0x11FFF;
    FileBuffer source = blank_board_source();
    fill_board_source_image(source, code, no_eeprom, model(1, 0xFFFF, 0, 0, 0, 0));
    EXPECT_EQ(source.high_address, kBoardImageLast);
    EXPECT_EQ(source.data.size(), static_cast<std::size_t>(kBoardImageLast + 1));
}

TEST(BoardSource, ACodeOnlyImageHoldsAtLeast1024Bytes) {
    FileBuffer code("AP_FILE", kCodeBufferSize);
    std::fill(code.data.begin(), code.data.end(), 0x5A);
    code.low_address = 0;
    code.high_address = 0x10;
    FileBuffer no_eeprom("Data_File", kEEPROMBufferSize);
    // Code ending at 10h is padded to 1024 bytes: the source's end becomes 1023, byte 1023 holds
    // the code buffer's 5Ah and byte 1024 stays blank.
    for (const int series : {1, 2, 3, 7, 12, 18}) {
        FileBuffer source = blank_board_source();
        fill_board_source_image(source, code, no_eeprom,
                                model(series, 0x0FFF, 0x1000, 0x13FF, 0x1400, 0x1FFF));
        EXPECT_EQ(source.high_address, 1023) << series;
        EXPECT_EQ(source.data[1023], 0x5A) << series;
        EXPECT_EQ(source.data[1024], 0x00) << series;
    }
    // With an EEPROM image of one byte the code's own end counts.
    FileBuffer eeprom("Data_File", kEEPROMBufferSize);
    // A loaded EEPROM image, even of one byte, lifts the 1024-byte minimum, so the end is the
    // code's own 10h.
    eeprom.loaded = true;
    eeprom.high_address = 0;
    FileBuffer source = blank_board_source();
    fill_board_source_image(source, code, eeprom, model(7, 0xEFFF, 0xF000, 0xF3FF, 0xF400, 0xFFFF));
    EXPECT_EQ(source.high_address, 0x10);
    EXPECT_EQ(source.data[0x11], 0x00);
}

TEST(BoardSource, AnEEPROMImageLiesAtItsStart) {
    FileBuffer code("AP_FILE", kCodeBufferSize);
    FileBuffer eeprom("Data_File", kEEPROMBufferSize);
    std::fill(code.data.begin(), code.data.end(), 0x11);
    code.high_address = 0x3FFF;
    std::fill(eeprom.data.begin(), eeprom.data.begin() + 0x200, 0x22);
    eeprom.loaded = true;
    eeprom.high_address = 0x1FF;
    FileBuffer source = blank_board_source();
    // The series 6 model keeps code up to 13FFh and EEPROM from 1400h. The 200h EEPROM bytes land
    // at 1400h–15FFh over the code buffer's bytes there, so the end is 15FFh although the code
    // buffer runs to 3FFFh.
    fill_board_source_image(source, code, eeprom, model(6, 0x13FF, 0x1400, 0x17FF, 0x1800, 0x1FFF));
    EXPECT_EQ(source.high_address, 0x15FF);
    EXPECT_EQ(source.data[0x13FF], 0x11);
    EXPECT_EQ(source.data[0x1400], 0x22);
    EXPECT_EQ(source.data[0x15FF], 0x22);
    EXPECT_EQ(source.data[0x1600], 0x00);
}

// ---- Header ---------------------------------------------------------------------------

BoardHeaderInputs header_inputs(const ModelRecord& m, std::int32_t image_last, int capacity_kb) {
    BoardHeaderInputs in;
    in.model = m;
    in.model_name = "VRQ49M8K37D9";
    in.chip_block_size = 512;
    in.pin_count_text = "40";
    in.staples = {true, false, false};
    // Row r gets A0h + r, so a value found in the header tells which row it came from.
    for (int r = 0; r < 17; ++r) in.option_bytes[r].value = 0xA0 + r;
    in.image_last = image_last;
    // The header inputs take the capacity in bytes, not kilobytes.
    in.board_capacity = capacity_kb * 1024;
    return in;
}

void expect_header_crc(const BoardImage& image) {
    // The header CRC covers the 254 bytes from EC00h and sits just after them at ECFEh, low byte
    // first.
    EXPECT_EQ(stored_crc(image, 0xECFE), sim::board_crc16(image.data() + 0xEC00, 0xFE));
}

TEST(BoardHeader, Series9ModelOnA64KBoard) {
    BoardImage image = blank_board_image();
    const BoardHeaderResult r = write_board_header(
        image, header_inputs(model(9, 0x0FFF, 0x1000, 0x13FF, 0x1400, 0x1FFF), 0x3FF, 64));
    // The capacity is the series 9 family limit of 1400h, below the board's 64 KB.
    EXPECT_EQ(r.board_capacity, 0x1400);
    EXPECT_FALSE(r.too_big);
    const int H = 0xEC00;
    EXPECT_EQ(bytes_at(image, H + 0x70, 3), (sim::Bytes{0x00, 0x03, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0x40, 12),
              (sim::Bytes{0x00, 0x40, 0x00, 0x00, 0x43, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0x4C, 12),
              (sim::Bytes{0x00, 0x00, 0x00, 0x00, 0xEB, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bytes_at(image, H + 0x58, 12),
              (sim::Bytes{0x00, 0x20, 0x00, 0x00, 0x3F, 0xFF, 0x00, 0xAC, 0x00, 0x00, 0xCB, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0x76, 3), (sim::Bytes{0x00, 0x00, 0xF3}));
    EXPECT_EQ(bytes_at(image, H + 0x96, 2), (sim::Bytes{0x02, 0x00}));
    // The area records at 98h, A8h and B0h hold start, end and pages, as area_record builds them.
    // Code 0–0FFFh is 1000h / 512 = 8 pages, EEPROM 1000h–13FFh is 2 pages, and the loader
    // 1400h–1FFFh is C00h / 512 = 6 pages. The A0h record stays zero.
    EXPECT_EQ(bytes_at(image, H + 0x98, 8),
              (sim::Bytes{0x00, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0x00, 0x08}));
    EXPECT_EQ(bytes_at(image, H + 0xA0, 8), sim::Bytes(8, 0));
    EXPECT_EQ(bytes_at(image, H + 0xA8, 8),
              (sim::Bytes{0x00, 0x10, 0x00, 0x00, 0x13, 0xFF, 0x00, 0x02}));
    EXPECT_EQ(bytes_at(image, H + 0xB0, 8),
              (sim::Bytes{0x00, 0x14, 0x00, 0x00, 0x1F, 0xFF, 0x00, 0x06}));
    EXPECT_EQ(bytes_at(image, H + 0xB8, 9),
              (sim::Bytes{0x00, 0x00, 0x00, 0x00, 0x0F, 0xFF, 0x00, 0x13, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0xC1, 9), sim::Bytes(9, 0));
    EXPECT_EQ(bytes_at(image, H + 0xCA, 9),
              (sim::Bytes{0x00, 0x04, 0x00, 0x00, 0x0F, 0xFF, 0x00, 0x13, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0xD3, 9), sim::Bytes(9, 0));  // no alternative code
    // Model and flags.
    EXPECT_EQ(bytes_at(image, H, 13),
              sim::Bytes({'V', 'R', 'Q', '4', '9', 'M', '8', 'K', '3', '7', 'D', '9', 0}));
    EXPECT_EQ(bytes_at(image, H + 0x20, 4), (sim::Bytes{0xD1, 0x7E, 0x00, 0x00}));
    EXPECT_EQ(bytes_at(image, H + 0x2A, 3), (sim::Bytes{40, 0x00, 0x01}));
    // Series 9 sends rows 0, 1, 2, 3, 8 and 9.
    EXPECT_EQ(bytes_at(image, H + 0x30, 16),
              (sim::Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xFF, 0xFF, 0xA8, 0xA9, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF}));
    expect_header_crc(image);
}

TEST(BoardHeader, Series7ModelOnABigAndASmallBoard) {
    const ModelRecord m = model(7, 0xF3FF, 0xF400, 0xF3FF, 0xF400, 0xFFFF);
    BoardImage image = blank_board_image();
    BoardHeaderResult r = write_board_header(image, header_inputs(m, 0xF3FF, 64));
    // On a 64 KB board the series 7 family limit F400h is the capacity. Code to F3FFh is F400h /
    // 512 = 122 pages.
    EXPECT_EQ(r.board_capacity, 0xF400);
    EXPECT_FALSE(r.too_big);
    const int H = 0xEC00;
    EXPECT_EQ(bytes_at(image, H + 0x70, 3), (sim::Bytes{0x00, 0xF3, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0x40, 12),
              (sim::Bytes{0x00, 0x40, 0x00, 0x00, 0xEB, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0x9E, 2), (sim::Bytes{0x00, 0x7A}));  // 122 pages

    image = blank_board_image();
    // An 8 KB board caps the capacity at 2000h. Image last 2400h reaches it, so too_big is set and
    // the code's last address in the header is cut to 1FFFh.
    r = write_board_header(image, header_inputs(m, 0x2400, 8));
    EXPECT_EQ(r.board_capacity, 0x2000);
    EXPECT_TRUE(r.too_big);
    EXPECT_EQ(board_too_big_text(r.board_capacity),
              "The maximum size of downloading code and data is 8K, The exceeding part won't be "
              "downloaded.");
    EXPECT_EQ(bytes_at(image, H + 0x70, 3), (sim::Bytes{0x00, 0x1F, 0xFF}));
    EXPECT_EQ(bytes_at(image, H + 0x43, 3), (sim::Bytes{0x00, 0x5F, 0xFF}));
    expect_header_crc(image);
}

TEST(BoardHeader, NamesCodesAndOptionRowsBySeries) {
    ModelRecord m = model(4, 0x3FFF, 0x4000, 0x43FF, 0x4400, 0x4FFF);
    m.alt_MCU_code = "E062";
    m.MCU_code = "58";
    BoardHeaderInputs in = header_inputs(m, 0x1FFF, 64);
    // A 40-character name is cut to 31 characters followed by a zero byte, as the 32-byte
    // comparison below shows.
    in.model_name = QString(40, 'N');
    in.option_bytes[10].value = 300;  // does not fit: the byte stays FFh
    BoardImage image = blank_board_image();
    write_board_header(image, in);
    const int H = 0xEC00;
    EXPECT_EQ(bytes_at(image, H, 32), [] {
        sim::Bytes name(31, 'N');
        name.push_back(0);
        return name;
    }());
    // The two-character code 58 fills both of the first two bytes. The alternative code E0 62
    // follows.
    EXPECT_EQ(bytes_at(image, H + 0x20, 4), (sim::Bytes{0x58, 0x58, 0xE0, 0x62}));
    // With an alternative code set, the record at D3h is filled: each of its three values here
    // equals the image's last address, 1FFFh.
    EXPECT_EQ(bytes_at(image, H + 0xD3, 9),
              (sim::Bytes{0x00, 0x1F, 0xFF, 0x00, 0x1F, 0xFF, 0x00, 0x1F, 0xFF}));
    // Series 3 to 6: rows 2, 3, 8, 10, 11 and 0.
    EXPECT_EQ(bytes_at(image, H + 0x30, 8),
              (sim::Bytes{0xA2, 0xA3, 0xA8, 0xFF, 0xAB, 0xA0, 0xFF, 0xFF}));
    expect_header_crc(image);

    // Any change of a header byte, a descriptor too, changes the CRC.
    const std::uint16_t before = stored_crc(image, H + 0xFE);
    // A bit flipped in the descriptor area, then the CRC rewritten, must change the stored CRC and
    // still match a fresh computation.
    image[H + 0x85] ^= 1;
    write_header_CRC(image);
    EXPECT_NE(stored_crc(image, H + 0xFE), before);
    expect_header_crc(image);

    m.series = 2;
    in.model = m;
    image = blank_board_image();
    write_board_header(image, in);
    // For series 2 only row 1 is sent among the first four bytes.
    EXPECT_EQ(bytes_at(image, H + 0x30, 4), (sim::Bytes{0xFF, 0xA1, 0xFF, 0xFF}));
}

TEST(BoardHeader, FamilyStorageLimits) {
    ModelRecord m;
    const struct {
        int series;
        bool extended;
        const char* code;
        std::int32_t limit;
    } cases[] = {
        {0, false, "", 0},           {1, false, "", 0xF800},      {2, false, "", 0xF400},
        {12, false, "F102", 0xF400}, {12, false, "E102", 0x3400}, {3, false, "", 0x1400},
        {5, true, "", 0x7800},       {9, true, "", 0x1800},       {10, false, "", 0xF400},
        {17, true, "", 0x3800},      {18, false, "", 0xF000},     {19, false, "", 0},
    };
    for (const auto& k : cases) {
        m.series = static_cast<std::int16_t>(k.series);
        m.extended_AP = k.extended;
        m.MCU_code = k.code;
        // Series 12 hangs on the MCU code: an F1 prefix gives F400h, any other 3400h. Series 0 and
        // 19 have no limit and give 0.
        EXPECT_EQ(family_storage_limit(m), k.limit) << k.series;
    }
}

// What the header table says of one model's areas: an address or a page
// count that does not fit its bytes (a negative one) leaves them zero.
sim::Bytes header_field(std::int64_t value, int width) {
    sim::Bytes bytes(width, 0);
    // A negative value, or one too wide for its bytes, leaves all zeros; any other value is
    // written big-endian.
    if (value < 0 || value >= (std::int64_t{1} << (8 * width))) return bytes;
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[i] = value & 0xFF;
    return bytes;
}

sim::Bytes joined(std::initializer_list<sim::Bytes> parts) {
    sim::Bytes all;
    for (const sim::Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Start, end and pages: the size over the chip's block, halves to even.
sim::Bytes area_record(std::int64_t start, std::int64_t end, int block) {
    const std::int64_t size = end - start + 1;
    std::int64_t pages = 0;
    if (size > 0) {
        const std::int64_t whole = size / block;
        const std::int64_t rest = size % block;
        // Worked numbers for a 512-byte block: 300h is 1 whole page with 256 left over, an exact
        // half with an odd whole, so 2 pages. 500h is 2 with the same half, so it stays 2. 100h is
        // 0 whole, so it stays 0.
        pages = whole + ((2 * rest > block || (2 * rest == block && whole % 2 == 1)) ? 1 : 0);
    }
    return joined({header_field(start, 3), header_field(end, 3), header_field(pages, 2)});
}

sim::Bytes range_record(std::int64_t a, std::int64_t b, std::int64_t c) {
    return joined({header_field(a, 3), header_field(b, 3), header_field(c, 3)});
}

// The family storage limit of the header table (the second value with the
// extended code area).
std::int32_t table_storage_limit(const ModelRecord& m) {
    const struct {
        int series;
        std::int32_t plain, extended;
    } limits[] = {
        {1, 0xF800, 0xF800},  {2, 0xF400, 0xF400},  {11, 0xF400, 0xF400}, {13, 0xF400, 0xF400},
        {3, 0x1400, 0x1400},  {4, 0x7000, 0x7000},  {5, 0x7000, 0x7800},  {6, 0x1400, 0x1800},
        {9, 0x1400, 0x1800},  {7, 0xF400, 0xF800},  {10, 0xF400, 0xF800}, {8, 0x3400, 0x3800},
        {17, 0x3400, 0x3800}, {15, 0x3400, 0x3800}, {16, 0x3400, 0x3800}, {18, 0xF000, 0xF000},
    };
    // Series 12 is settled by the code's prefix before the table, since its limit depends on the
    // model.
    if (m.series == 12) return m.MCU_code.startsWith(QLatin1String("F1")) ? 0xF400 : 0x3400;
    for (const auto& l : limits)
        if (l.series == m.series) return m.extended_AP ? l.extended : l.plain;
    // Series with no row here, such as 0, 14, 19 and 20, have limit 0.
    return 0;
}

TEST(BoardHeader, EveryModelOfEverySeriesFollowsTheHeaderTable) {
    const ChipTable& t = loaded_table();
    std::set<int> series_seen;
    const int H = 0xEC00;
    // Every non-empty model cell of the loaded chip table is looked up and checked, so the test
    // follows the table as it is shipped.
    for (int s = 0; s < ChipTable::kSeriesCount; ++s) {
        for (int r = 0; r < ChipTable::kRowCount; ++r) {
            const QString& name = t.cell(s, r, ChipTable::MCU_type);
            if (name.isEmpty()) continue;
            ModelRecord m;
            int block = 0;
            ASSERT_TRUE(lookup_MCU_by_type(t, name, m, block)) << name.toStdString();
            series_seen.insert(m.series);
            const std::string label = name.toStdString();

            BoardImage image = blank_board_image();
            BoardHeaderInputs in = header_inputs(m, 0x3FF, 64);
            in.model_name = name;
            in.chip_block_size = block;
            const BoardHeaderResult result = write_board_header(image, in);

            const std::int32_t limit = table_storage_limit(m);
            // The capacity is the family limit, capped at 10000h.
            EXPECT_EQ(result.board_capacity, std::min(0x10000, limit)) << label;
            // too_big is set exactly when the image's last byte, 3FFh, reaches the capacity.
            EXPECT_EQ(result.too_big, 0x3FF >= result.board_capacity) << label;
            // A limit of 0 gives -1 here, which header_field writes as three zero bytes.
            const std::int64_t code_last = 0x3FF >= limit ? limit - 1 : 0x3FF;
            EXPECT_EQ(bytes_at(image, H + 0x70, 3), header_field(code_last, 3)) << label;

            const auto flag = [](bool on) { return std::uint8_t(on ? 0xFF : 0x00); };
            EXPECT_EQ(bytes_at(image, H + 0x24, 6),
                      (sim::Bytes{flag(m.newer_loader), flag(m.use_parity), flag(m.even_parity),
                                  flag(m.checksum16), flag(m.fixed_options), flag(m.extended_AP)}))
                << label;
            EXPECT_EQ(image[H + 0x27], flag(m.checksum16)) << label;
            EXPECT_EQ(image[H + 0x2B], flag(m.no_EEPROM_buffer)) << label;

            EXPECT_EQ(bytes_at(image, H + 0x96, 2),
                      m.series == 0 ? (sim::Bytes{0x00, 0x80}) : (sim::Bytes{0x02, 0x00}))
                << label;
            EXPECT_EQ(block, m.series == 0 ? 128 : 512) << label;
            EXPECT_EQ(bytes_at(image, H + 0x98, 8),
                      area_record(m.AP_start, std::min(m.AP_end, limit), block))
                << label;
            EXPECT_EQ(bytes_at(image, H + 0xA0, 8),
                      m.series == 3 ? area_record(m.AP_end + 1, m.EEPROM_start - 1, block)
                                    : sim::Bytes(8, 0))
                << label;
            EXPECT_EQ(
                bytes_at(image, H + 0xA8, 8),
                m.series >= 2 ? area_record(m.EEPROM_start, m.EEPROM_end, block) : sim::Bytes(8, 0))
                << label;
            EXPECT_EQ(bytes_at(image, H + 0xB0, 8), area_record(m.ISP_start, m.ISP_end, block))
                << label;
            // F7FFh caps the ends of both range records.
            const std::int64_t top = 0xF7FF;
            EXPECT_EQ(
                bytes_at(image, H + 0xB8, 9),
                range_record(
                    0, m.series == 3 ? m.EEPROM_start - 1 : std::min<std::int64_t>(m.AP_end, top),
                    std::min<std::int64_t>(m.EEPROM_end, top)))
                << label;
            // The range at CAh starts at 400h, and neither of its ends falls below 3FFh.
            EXPECT_EQ(
                bytes_at(image, H + 0xCA, 9),
                range_record(
                    0x400,
                    std::max<std::int64_t>(std::min<std::int64_t>(m.EEPROM_start - 1, top), 0x3FF),
                    std::max<std::int64_t>(std::min<std::int64_t>(m.EEPROM_end, top), 0x3FF)))
                << label;
            expect_header_crc(image);
        }
    }
    // Every series that holds models was checked.
    EXPECT_EQ(series_seen,
              (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18}));
}

TEST(BoardHeader, EachModelFlagHasItsOwnByte) {
    // The table's rows set parity and the 16-bit sum together; each has its
    // own byte all the same.
    const struct {
        // A pointer to member lets one loop set each flag in turn. Only that flag's byte may
        // become FFh, even for flags the chip table always sets together.
        bool ModelRecord::*flag;
        int offset;
    } flags[] = {
        {&ModelRecord::newer_loader, 0x24},     {&ModelRecord::use_parity, 0x25},
        {&ModelRecord::even_parity, 0x26},      {&ModelRecord::checksum16, 0x27},
        {&ModelRecord::fixed_options, 0x28},    {&ModelRecord::extended_AP, 0x29},
        {&ModelRecord::no_EEPROM_buffer, 0x2B},
    };
    for (const auto& k : flags) {
        ModelRecord m = model(7, 0xEFFF, 0xF000, 0xF3FF, 0xF400, 0xFFFF);
        m.*k.flag = true;
        BoardImage image = blank_board_image();
        write_board_header(image, header_inputs(m, 0x3FF, 64));
        for (const int offset : {0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2B})
            EXPECT_EQ(image[0xEC00 + offset], offset == k.offset ? 0xFF : 0x00)
                << std::hex << k.offset << " at " << offset;
    }
}

TEST(BoardHeader, PageCountsRoundHalvesToEven) {
    const struct {
        std::int32_t size;
        int block;
        int pages;
    } cases[] = {
        {0x100, 512, 0},  // 0.5
        {0x2FF, 512, 1},  // 1.498
        {0x300, 512, 2},  // 1.5
        {0x500, 512, 2},  // 2.5
        {0x700, 512, 4},  // 3.5
        {0x040, 128, 0},  // 0.5
        {0x0C0, 128, 2},  // 1.5
        {0x140, 128, 2},  // 2.5
    };
    for (const auto& k : cases) {
        // The loader area is bounded by nothing but the model.
        const ModelRecord m = model(7, 0x0FFF, 0x1000, 0x13FF, 0x2000, 0x2000 + k.size - 1);
        BoardHeaderInputs in = header_inputs(m, 0x3FF, 64);
        in.chip_block_size = k.block;
        BoardImage image = blank_board_image();
        write_board_header(image, in);
        EXPECT_EQ(bytes_at(image, 0xEC00 + 0xB6, 2), (sim::Bytes{0x00, std::uint8_t(k.pages)}))
            << k.size << " / " << k.block;
    }
}

// The header's code end is cut once the image's last address reaches the capacity: 2000h on an 8
// KB board, the family's F400h on a 64 KB one.
TEST(BoardHeader, AnImageThatReachesTheCapacityIsCut) {
    const ModelRecord m = model(7, 0xF3FF, 0xF400, 0xF3FF, 0xF400, 0xFFFF);
    const struct {
        std::int32_t image_last;
        int capacity_kb;
        std::int32_t capacity;  // after the family's limit
        bool too_big;
        sim::Bytes code_last;
    } cases[] = {
        {0x1FFF, 8, 0x2000, false, {0x00, 0x1F, 0xFF}},
        {0x2000, 8, 0x2000, true, {0x00, 0x1F, 0xFF}},
        // A 64 KB board holds what the family holds.
        {0xF3FF, 64, 0xF400, false, {0x00, 0xF3, 0xFF}},
        {0xF400, 64, 0xF400, true, {0x00, 0xF3, 0xFF}},
    };
    for (const auto& k : cases) {
        BoardImage image = blank_board_image();
        const BoardHeaderResult r =
            write_board_header(image, header_inputs(m, k.image_last, k.capacity_kb));
        EXPECT_EQ(r.board_capacity, k.capacity) << std::hex << k.image_last;
        EXPECT_EQ(r.too_big, k.too_big) << std::hex << k.image_last;
        EXPECT_EQ(bytes_at(image, 0xEC70, 3), k.code_last) << std::hex << k.image_last;
    }
}

// ---- Page CRCs, the copy and the frames -------------------------------------------------

TEST(BoardImageParts, PageCRCsAndThePlacesOfCodeAndData) {
    FileBuffer source = blank_board_source();
    // The pattern varies with both the low and the high byte, so a page copied from the wrong
    // place shows.
    for (int i = 0; i <= 0xFFFF; ++i) source.data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    BoardImage image = blank_board_image();
    write_page_CRC_table(image, source);
    // The page CRC table starts at F000h with two bytes per 128-byte page. Page 511 covers the
    // source up to FFFFh.
    for (int k : {0, 1, 0x157, 511})
        EXPECT_EQ(stored_crc(image, 0xF000 + 2 * k),
                  sim::board_crc16(source.data.data() + 128 * k, 128))
            << k;
    // Source 0–ABFFh goes to 4000h–EBFFh and AC00h–CBFFh goes to 2000h–3FFFh. Below 2000h and from
    // EC00h the image stays zero.
    place_board_source(image, source);
    EXPECT_EQ(image[0x4000], source.data[0]);
    EXPECT_EQ(image[0xEBFF], source.data[0xABFF]);
    EXPECT_EQ(image[0x2000], source.data[0xAC00]);
    EXPECT_EQ(image[0x3FFF], source.data[0xCBFF]);
    EXPECT_EQ(image[0x1FFF], 0x00);
    EXPECT_EQ(image[0xEC00], 0x00);
    // The upper code AC00h–F7FFh, 4C00h bytes, overwrites 4000h–8BFFh. From 8C00h the earlier
    // placement remains, hence source 4C00h there.
    place_board_upper_code(image, source);
    EXPECT_EQ(image[0x4000], source.data[0xAC00]);
    EXPECT_EQ(image[0x8BFF], source.data[0xF7FF]);
    EXPECT_EQ(image[0x8C00], source.data[0x4C00]);
}

TEST(BoardFrames, BlockAndSorterFrames) {
    BoardImage image = blank_board_image();
    for (int i = 0; i < 128; ++i) image[0x4000 + i] = static_cast<std::uint8_t>(i);
    const Bytes block = build_board_block_frame(image, 0x4000, 128, false);
    // 143 bytes is 12 header bytes, 128 data bytes, 2 CRC bytes and 1 closing byte; the data runs
    // from byte 12 to byte 139.
    ASSERT_EQ(block.size(), 143u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 12),
              (Bytes{0x46, 0xB9, 0x6A, 0x00, 0x8D, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80}));
    EXPECT_EQ(block[12], 0x00);
    EXPECT_EQ(block[139], 127);
    EXPECT_EQ(block[142], 0x16);
    // The CRC covers bytes 2 to 139, everything after the first two bytes up to the data's end. It
    // is stored low byte first.
    const std::uint16_t crc = sim::board_crc16(block.data() + 2, 138);
    EXPECT_EQ(block[140] | block[141] << 8, crc);
    // The repeat flag turns byte 5 into 30h, the block command the failure tests count as a
    // repeated step.
    EXPECT_EQ(build_board_block_frame(image, 0x4000, 128, true)[5], 0x30);
    // A block that would run past FFFFh gives an empty frame.
    EXPECT_TRUE(build_board_block_frame(image, 0xFFF0, 32, false).empty());

    const Bytes& sorter = sorter_start_frame();
    ASSERT_EQ(sorter.size(), 21u);
    // As with the block frame, the CRC skips the first two bytes and covers the 16 bytes before
    // it.
    EXPECT_EQ(sim::board_crc16(sorter.data() + 2, 16), 0x077F);
}

// ---- The board's firmware versions ---------------------------------------------------------

TEST(BoardVersionRule, PartsByVersionByteAndFlag) {
    // The reach is the last source address the board receives: the code
    // part ends at ABFFh, the data part at CBFFh, the upper code at F7FFh.
    const struct {
        const char* version;
        bool flag;
        std::int32_t first_end;
        bool second_part;
        std::int32_t reach;
    } cases[] = {
        {"17", false, 0xF7FF, false, 0xABFF}, {"15", false, 0xF3FF, false, 0xABFF},
        {"16", false, 0xF3FF, true, 0xCBFF},  {"17", true, 0xF7FF, true, 0xF7FF},
        {"15", true, 0xF3FF, true, 0xF7FF},   {"16", true, 0xF3FF, true, 0xF7FF},
        {"99", false, 0xF7FF, false, 0xABFF}, {"05", false, 0xF3FF, true, 0xCBFF},
        {"0A", false, 0xF3FF, true, 0xCBFF},  {"1A", false, 0xF7FF, false, 0xABFF},
        {"A0", false, 0xF7FF, false, 0xABFF}, {"0", false, 0xF3FF, true, 0xCBFF},
        {"", false, 0xF3FF, true, 0xCBFF},
    };
    for (const auto& k : cases) {
        // The version text is read as a hex byte. With the flag off, 17h, 1Ah, 99h and A0h end the
        // first part at F7FFh with no second part. 15h ends it at F3FFh, also with no second part.
        // 16h, 05h, 0Ah, "0" and the empty text end it at F3FFh and add a second part reaching
        // CBFFh. With the flag on, every case checked needs a second part and reaches F7FFh.
        const int byte = board_version_byte(k.version);
        EXPECT_EQ(board_first_part_end(byte), k.first_end) << k.version;
        EXPECT_EQ(board_needs_second_part(byte, k.flag), k.second_part) << k.version;
        EXPECT_EQ(board_source_reach(byte, k.flag), k.reach) << k.version << " " << k.flag;
    }
}

}  // namespace
}  // namespace vrq
