// Serial-number fields on their own: reading the page's texts, the position
// check, the three encodings across carries and at capacity, and advancing.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "buffers/auto_increase.h"

#include "support/qt_printers.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

using testsupport::kManyNines;
using Bytes = std::vector<std::uint8_t>;

// Builds a field with only its format and byte count set, so the encoding tests see nothing from
// the page's texts. The kind string picks the program or the EEPROM field, and that choice sets
// the title of a refusal (see EncodeTitle).
AutoIncrease field(int format, int bytes, const char* kind = "AP_AUTO_INCREASE") {
    AutoIncrease r(kind);
    r.format = static_cast<std::int16_t>(format);
    r.byte_count = static_cast<std::int16_t>(bytes);
    return r;
}

// One row of the Encode suite: the value text, the field it goes into, and the exact bytes
// expected, with the most significant byte at index 0.
struct EncodeCase {
    const char* name;
    int format;
    int bytes;
    const char* value;
    Bytes expected;
};

// Lets gtest print a failing parameter by its row name instead of dumping its fields.
std::ostream& operator<<(std::ostream& os, const EncodeCase& c) {
    return os << c.name;
}

class Encode : public ::testing::TestWithParam<EncodeCase> {};

// ASSERT_FALSE stops the test before the byte comparison. The streamed refusal text is evaluated
// only when the assertion fails, so the optional is dereferenced only when it holds a value.
TEST_P(Encode, FillsTheFieldMostSignificantFirst) {
    const EncodeCase& c = GetParam();
    const EncodedValue e = encode_auto_increase_value(field(c.format, c.bytes), c.value);
    ASSERT_FALSE(e.refusal) << e.refusal->text.toStdString();
    EXPECT_EQ(e.bytes, c.expected);
}

// Worked rows: 305419896 is 0x12345678 and fills four bytes exactly. Decimal packs two digits a
// byte, so 2147483647 becomes 21 47 48 36 47, right-aligned in ten bytes. Ascii pads short text on
// the left with 0x00 bytes, not with '0' characters. Ascii text longer than the field keeps its
// last characters, so "0000012" becomes "0012".
INSTANTIATE_TEST_SUITE_P(
    Formats, Encode,
    ::testing::Values(
        EncodeCase{"hex_4", AutoIncrease::Hex, 4, "305419896", {0x12, 0x34, 0x56, 0x78}},
        EncodeCase{"hex_leading_zero_bytes", AutoIncrease::Hex, 3, "258", {0x00, 0x01, 0x02}},
        EncodeCase{"hex_1_at_capacity", AutoIncrease::Hex, 1, "255", {0xFF}},
        EncodeCase{"hex_2_after_carry", AutoIncrease::Hex, 2, "256", {0x01, 0x00}},
        EncodeCase{"hex_4_largest", AutoIncrease::Hex, 4, "2147483647", {0x7F, 0xFF, 0xFF, 0xFF}},
        EncodeCase{"hex_empty_is_zero", AutoIncrease::Hex, 2, "", {0x00, 0x00}},
        EncodeCase{"bcd_3", AutoIncrease::Decimal, 3, "12345", {0x01, 0x23, 0x45}},
        EncodeCase{"bcd_carry", AutoIncrease::Decimal, 2, "0100", {0x01, 0x00}},
        EncodeCase{"bcd_1_at_capacity", AutoIncrease::Decimal, 1, "99", {0x99}},
        EncodeCase{"bcd_padded_text",
                   AutoIncrease::Decimal,
                   8,
                   "0000000000000001",
                   {0, 0, 0, 0, 0, 0, 0, 0x01}},
        EncodeCase{"bcd_10_largest",
                   AutoIncrease::Decimal,
                   10,
                   "2147483647",
                   {0, 0, 0, 0, 0, 0x21, 0x47, 0x48, 0x36, 0x47}},
        EncodeCase{"ascii_short_text", AutoIncrease::Ascii, 4, "12", {0x00, 0x00, 0x31, 0x32}},
        EncodeCase{"ascii_leading_zeros", AutoIncrease::Ascii, 4, "0013", {0x30, 0x30, 0x31, 0x33}},
        EncodeCase{"ascii_2_at_capacity", AutoIncrease::Ascii, 2, "99", {0x39, 0x39}},
        EncodeCase{"ascii_long_text_keeps_its_tail",
                   AutoIncrease::Ascii,
                   4,
                   "0000012",
                   {0x30, 0x30, 0x31, 0x32}},
        EncodeCase{"ascii_empty", AutoIncrease::Ascii, 3, "", {0x00, 0x00, 0x00}}));

// One row of the Refuse suite: the field and value given, and the exact text and title of the
// refusal expected.
struct RefusalCase {
    const char* name;
    int format;
    int bytes;
    const char* value;
    const char* text;
    const char* title;  // "" when the box carries the application's title
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) {
    return os << c.name;
}

class Refuse : public ::testing::TestWithParam<RefusalCase> {};

// Both parts of the refusal are compared. In these rows only the format errors carry a field
// title; the size and capacity errors leave the title empty.
TEST_P(Refuse, ValuesThatDoNotFitAreRefusedWithTheirMessage) {
    const RefusalCase& c = GetParam();
    const EncodedValue e = encode_auto_increase_value(field(c.format, c.bytes), c.value);
    ASSERT_TRUE(e.refusal);
    EXPECT_EQ(e.refusal->text, QString::fromLatin1(c.text));
    EXPECT_EQ(e.refusal->title, QString::fromLatin1(c.title));
}

// One message for every byte count that can't hold the value, including zero and negative counts.
const char* const kTooSmall = "The number of bytes is too small.";

// Traced rows: "2147483648", and fifteen digits with leading zeros, fail the 31-bit limit whatever
// the byte count. One Hex byte holds up to 255 and two hold up to 65535. One Decimal byte holds
// 99, and two Ascii bytes hold two digits. Hex above 4 bytes and Decimal above 10 each get their
// own message.
INSTANTIATE_TEST_SUITE_P(
    Messages, Refuse,
    ::testing::Values(
        RefusalCase{"letters", AutoIncrease::Decimal, 4, "12a",
                    "The format of Next Value must be 10 base.", "Set Program Automatic Increment"},
        RefusalCase{"sign", AutoIncrease::Decimal, 4, "-5",
                    "The format of Next Value must be 10 base.", "Set Program Automatic Increment"},
        RefusalCase{"blank_inside", AutoIncrease::Decimal, 4, "1 2",
                    "The format of Next Value must be 10 base.", "Set Program Automatic Increment"},
        RefusalCase{"above_31_bits", AutoIncrease::Decimal, 10, "2147483648",
                    "The Next Value must be less than 2147483648.", ""},
        RefusalCase{"many_digits", AutoIncrease::Decimal, 10, "000099999999999",
                    "The Next Value must be less than 2147483648.", ""},
        RefusalCase{"hex_1_past_capacity", AutoIncrease::Hex, 1, "256", kTooSmall, ""},
        RefusalCase{"hex_2", AutoIncrease::Hex, 2, "65536", kTooSmall, ""},
        RefusalCase{"hex_no_bytes", AutoIncrease::Hex, 0, "0", kTooSmall, ""},
        RefusalCase{"bcd_1_past_capacity", AutoIncrease::Decimal, 1, "100", kTooSmall, ""},
        RefusalCase{"bcd_no_bytes", AutoIncrease::Decimal, 0, "1", kTooSmall, ""},
        // A field of no bytes would give its chips no number while it shows one.
        RefusalCase{"bcd_no_bytes_for_0", AutoIncrease::Decimal, 0, "0", kTooSmall, ""},
        RefusalCase{"ascii_negative_bytes", AutoIncrease::Ascii, -1, "0", kTooSmall, ""},
        RefusalCase{"hex_negative_bytes", AutoIncrease::Hex, -1, "", kTooSmall, ""},
        RefusalCase{"ascii_2_past_capacity", AutoIncrease::Ascii, 2, "100", kTooSmall, ""},
        RefusalCase{"hex_5_bytes", AutoIncrease::Hex, 5, "1",
                    "If choose HEX, the number of bytes must be less than or equal to 4.", ""},
        RefusalCase{"bcd_11_bytes", AutoIncrease::Decimal, 11, "1",
                    "The number of Bytes must be less than or equal to 10.", ""}));

// "x" fails the format check, which is the refusal that carries a title. The Data_Auto_Increase
// kind switches that title to the EEPROM one.
TEST(EncodeTitle, EEPROMFieldHasItsOwnTitle) {
    const EncodedValue e =
        encode_auto_increase_value(field(AutoIncrease::Decimal, 2, "Data_Auto_Increase"), "x");
    ASSERT_TRUE(e.refusal);
    EXPECT_EQ(e.refusal->title, "Set EEPROM Automatic Increment");
}

// The field as the page's texts give it.
AutoIncrease read_field(int format, int bytes, const QString& next, const QString& inc,
                        const char* kind = "AP_AUTO_INCREASE") {
    // Goes through read_auto_increase_texts, so the boxes are trimmed, rounded and clamped as the
    // page's are. The braced texts are, in order, address, byte count, Next Value, Inc. and the
    // format option index. The address is fixed at 0FFF.
    AutoIncrease r(kind);
    read_auto_increase_texts(r, {"0FFF", QString::number(bytes), next, inc, format});
    return r;
}

// A missing next number compares as the text "(none)", which no padded number can equal.
QString advanced(const QString& next, const QString& inc, int bytes, int format) {
    return advanced_next_value(read_field(format, bytes, next, inc)).value_or("(none)");
}

// Decimal pads to two digits a byte (8 bytes give 16) and Ascii to one digit a byte. Hex uses the
// width listed for each byte count from 1 to 4.
TEST(Advance, PadsToTheFormatsWidthAndNeverCutsANumber) {
    EXPECT_EQ(advance_width(1, AutoIncrease::Hex), 3);
    EXPECT_EQ(advance_width(2, AutoIncrease::Hex), 6);
    EXPECT_EQ(advance_width(3, AutoIncrease::Hex), 8);
    EXPECT_EQ(advance_width(4, AutoIncrease::Hex), 11);
    EXPECT_EQ(advance_width(8, AutoIncrease::Decimal), 16);
    EXPECT_EQ(advance_width(2, AutoIncrease::Ascii), 2);

    EXPECT_EQ(advanced("0000", "1", 8, AutoIncrease::Decimal), "0000000000000001");
    // Past the field's capacity the number keeps its digits: the write refuses it.
    EXPECT_EQ(advanced("99", "1", 1, AutoIncrease::Decimal), "100");
    EXPECT_EQ(advanced("99", "1", 2, AutoIncrease::Ascii), "100");
    EXPECT_EQ(advanced("0012", "1", 4, AutoIncrease::Ascii), "0013");
    EXPECT_EQ(advanced("255", "1", 1, AutoIncrease::Hex), "256");  // the write refuses it
    // " 100 " is trimmed before the add, and 105 is padded to Hex's width of 6 for 2 bytes.
    EXPECT_EQ(advanced(" 100 ", "5", 2, AutoIncrease::Hex), "000105");
    // Two digits a byte up to the largest Decimal fields.
    EXPECT_EQ(advanced("0", "1", 9, AutoIncrease::Decimal), "000000000000000001");
    EXPECT_EQ(advanced("0", "1", 10, AutoIncrease::Decimal), "00000000000000000001");
    // No serial number lies below 0.
    EXPECT_EQ(advanced("0003", "-4", 2, AutoIncrease::Decimal), "(none)");
    EXPECT_EQ(advanced("0000", "-1", 2, AutoIncrease::Decimal), "(none)");
    EXPECT_EQ(advanced("0003", "-2", 2, AutoIncrease::Decimal), "0001");
}

// Next Value and Inc. read alike wherever they are used: white space around
// them (a tab, a no-break blank) counts for nothing, and a step is whole.
TEST(Advance, ReadsTheBoxesAsTheTickAndTheWriteDo) {
    // Each lead is tried before both Next Value and Inc.; the tab and U+00A0 both count as white
    // space.
    for (const QString& lead : {QStringLiteral("\t"), QStringLiteral("\u00A0")}) {
        SCOPED_TRACE(lead.toStdString());
        EXPECT_EQ(read_next_value(lead + "1006 "), "1006");
        EXPECT_EQ(padded_next_value(lead + "1006", 4, AutoIncrease::Ascii), "1006");
        EXPECT_EQ(advanced(lead + "1006", "1", 4, AutoIncrease::Ascii), "1007");
        EXPECT_EQ(advanced("1006", lead + "2", 4, AutoIncrease::Ascii), "1008");
        const AutoIncrease r = read_field(AutoIncrease::Ascii, 4, lead + "1006", lead + "2");
        EXPECT_EQ(r.next_value, "1006");
        EXPECT_EQ(r.increment, 2);
    }
    // Inc. is rounded to a whole step. 1.5 becomes 2, so 1006 goes to 1008; 0.4 becomes 0, so 1006
    // stays.
    EXPECT_EQ(advanced("1006", "1.5", 4, AutoIncrease::Ascii), "1008");
    EXPECT_EQ(advanced("1006", "0.4", 4, AutoIncrease::Ascii), "1006");
}

// The three step refusals share their opening words. The EEPROM field's versions name the EEPROM
// data file instead, as the loop at the end of Step checks.
const char* const kZeroStep =
    "Inc. of the automatic increment in the user code file must be a number other than 0: every "
    "chip would get the same serial number.";
const char* const kNoNumberStep =
    "Inc. of the automatic increment in the user code file is not a number: write it with the "
    "digits 0 to 9.";
const char* const kHugeStep =
    "Inc. of the automatic increment in the user code file must lie between -2147483647 and "
    "2147483647: Next Value can not step by more than it can hold.";

// An Inc. that would give every chip one number, or none to step to, is
// refused with what is wrong with it: 0, no number at all (a full-width
// digit is none), or beyond what Next Value holds (however many digits).
TEST(Step, AStepThatGoesNowhereIsRefusedWithWhatIsWrong) {
    // "0.4" and "-0" both come to 0. "12abc" reads its leading digits as 12 and is taken. Plus and
    // minus 2147483647 are the widest steps taken; one further on either side is refused.
    const struct {
        QString inc;
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {"", kZeroStep},
        {"0", kZeroStep},
        {" 0 ", kZeroStep},
        {"0.4", kZeroStep},
        {"-0", kZeroStep},
        {"abc", kNoNumberStep},
        {QStringLiteral("\uFF12"), kNoNumberStep},  // a full-width 2
        {"2147483648", kHugeStep},
        {"-2147483648", kHugeStep},
        {"9000000000000000000", kHugeStep},
        {"-99999999999999999999", kHugeStep},
        {QStringLiteral("\u00A02147483648"), kHugeStep},
        {kManyNines, kHugeStep},
        {"-" + kManyNines, kHugeStep},
        {"1", nullptr},
        {"-1", nullptr},
        {"\t5", nullptr},
        {"0.6", nullptr},
        {"12abc", nullptr},
        {"2147483647", nullptr},
        {"-2147483647", nullptr},
    };
    // Next Value "1" and 4 Ascii bytes stay fixed, so only Inc. decides the outcome. left(30)
    // keeps the trace short for kManyNines.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.inc.left(30).toStdString());
        const auto refusal =
            check_auto_increase_step(read_field(AutoIncrease::Ascii, 4, "1", k.inc));
        if (!k.refusal) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, QString::fromLatin1(k.refusal));
        EXPECT_EQ(refusal->title, "Set Program Automatic Increment");
    }
    // Every kind of step refusal (zero, not a number, too large) names the EEPROM data file and
    // carries the EEPROM title when the field is Data_Auto_Increase.
    for (const char* inc : {"", "x", "2147483648"}) {
        const auto data = check_auto_increase_step(
            read_field(AutoIncrease::Hex, 4, "1", inc, "Data_Auto_Increase"));
        ASSERT_TRUE(data) << inc;
        EXPECT_TRUE(
            data->text.startsWith("Inc. of the automatic increment in the EEPROM data file"));
        EXPECT_EQ(data->title, "Set EEPROM Automatic Increment");
    }
}

// Bytes that are no number say so; a count of any size beyond 16 bits
// reads as the largest one, which the checks refuse as too big.
TEST(ReadTexts, BytesBeyondSixteenBitsOrNoNumberAtAll) {
    // r is reused, and each read replaces the byte count and its reading left by the one before.
    AutoIncrease r = read_field(AutoIncrease::Decimal, 0, "5", "1");
    // 99999 is beyond the 16-bit byte_count, so it is clamped to 32767 and marked BeyondRange.
    for (const QString& bytes : {QStringLiteral("99999"), kManyNines}) {
        read_auto_increase_texts(r, {"0FFF", bytes, "5", "1", 1});
        EXPECT_EQ(r.byte_count, 32767);
        EXPECT_EQ(r.byte_count_reading, BoxReading::BeyondRange);
    }
    // A negative count of any length clamps to -32768.
    read_auto_increase_texts(r, {"0FFF", "-" + kManyNines, "5", "1", 1});
    EXPECT_EQ(r.byte_count, -32768);
    const QString no_number =
        "The number of bytes is not a number: write it with the digits 0 to 9.";
    // A full-width digit and a letter both read as NotANumber. Encoding then refuses with the
    // not-a-number message rather than a size message.
    for (const QString& bytes : {QStringLiteral("\uFF12"), QStringLiteral("x")}) {
        read_auto_increase_texts(r, {"0FFF", bytes, "5", "1", 1});
        EXPECT_EQ(r.byte_count_reading, BoxReading::NotANumber);
        const EncodedValue e = encode_auto_increase_value(r, "5");
        ASSERT_TRUE(e.refusal);
        EXPECT_EQ(e.refusal->text, no_number);
    }
    // Empty reads as 0 bytes, not as no number, so the refusal is the too-small one.
    read_auto_increase_texts(r, {"0FFF", "", "5", "1", 1});
    const EncodedValue empty = encode_auto_increase_value(r, "5");
    ASSERT_TRUE(empty.refusal);
    EXPECT_EQ(empty.refusal->text, kTooSmall) << "empty reads 0";
}

// Next Value and Inc. are bounded before any chip (Next Value 0 to
// 2147483647, Inc. within +-2147483647): the advance adds them exactly at
// those bounds, and gives no next number outside them.
TEST(Advance, MovesOnByTheStepExactlyWithinTheBounds) {
    // Traced rows: the largest Next Value plus the largest step gives 4294967294 exactly, a sum
    // that needs more than 32 bits. 1006 - 1006 gives 0, padded to "0000", and an empty Next Value
    // counts as 0. A Next Value or Inc. past its bound, or not a number, gives no next value.
    const struct {
        const char* next;
        const char* inc;
        const char* expected;
    } cases[] = {
        {"2147483647", "2147483647", "4294967294"},
        {"2147483647", "1", "2147483648"},  // the write refuses it
        {"0", "-2147483647", "(none)"},     // no serial number lies below 0
        {"1006", "-1006", "0000"},
        {"5", "-5", "0000"},
        {"", "3", "0003"},
        {"2147483648", "1", "(none)"},
        {"99999999999999999999", "1", "(none)"},
        {"-3", "1", "(none)"},
        {"12a", "1", "(none)"},
        {"5", "2147483648", "(none)"},
        {"5", "x", "(none)"},
    };
    // Every row uses 2 Decimal bytes, so each result is padded to four digits.
    for (const auto& k : cases) {
        EXPECT_EQ(advanced(k.next, k.inc, 2, AutoIncrease::Decimal), k.expected)
            << k.next << " + " << k.inc;
    }
}

// A ticked field's first number is padded as the advance pads the next ones.
TEST(Advance, TheFirstNumberIsPaddedAsTheAdvancePadsButNeverCut) {
    // "1006" is padded to six Ascii digits, and " 7 " is trimmed, then padded to Hex's width of 6
    // for 2 bytes. Text longer than the width, or not all digits, comes back unchanged.
    EXPECT_EQ(padded_next_value("1006", 6, AutoIncrease::Ascii), "001006");
    EXPECT_EQ(padded_next_value(" 7 ", 2, AutoIncrease::Hex), "000007");
    EXPECT_EQ(padded_next_value("0", 8, AutoIncrease::Decimal), "0000000000000000");
    EXPECT_EQ(padded_next_value("7", 10, AutoIncrease::Decimal), "00000000000000000007");
    EXPECT_EQ(padded_next_value("", 3, AutoIncrease::Ascii), "000");
    // Too many digits, or no number at all: the write is left to refuse it.
    EXPECT_EQ(padded_next_value("1234567", 6, AutoIncrease::Ascii), "1234567");
    EXPECT_EQ(padded_next_value("12a", 6, AutoIncrease::Ascii), "12a");
    EXPECT_EQ(padded_next_value("-5", 4, AutoIncrease::Ascii), "-5");
}

TEST(ReadTexts, AddressCountsByItsLastFiveHexDigits) {
    AutoIncrease r("AP_AUTO_INCREASE");
    read_auto_increase_texts(r, {"FFFF", "8", " 0000 ", "1", 1});
    EXPECT_EQ(r.address, 0xFFFF);
    EXPECT_EQ(r.byte_count, 8);
    EXPECT_EQ(r.next_value, "0000");
    EXPECT_EQ(r.increment, 1);
    EXPECT_EQ(r.format, AutoIncrease::Decimal);

    // "123456" keeps only its last five hex digits, so the address is 23456h. A byte count of
    // "2.5" rounds to even, giving 2. "3abc" reads as Inc. 3. Format -1 ticks no option, so
    // Decimal is kept.
    read_auto_increase_texts(r, {"123456", "2.5", "7", "3abc", -1});
    EXPECT_EQ(r.address, 0x23456);
    EXPECT_EQ(r.byte_count, 2);  // halves round to even
    EXPECT_EQ(r.increment, 3);
    EXPECT_EQ(r.format, AutoIncrease::Decimal);  // no ticked option keeps the format

    // "12G45" is no hex number, so the address goes negative. An empty byte count reads as 0.
    // Format index 0 selects Hex.
    read_auto_increase_texts(r, {"12G45", "", "", "99999", 0});
    EXPECT_LT(r.address, 0);
    EXPECT_EQ(r.byte_count, 0);
    EXPECT_EQ(r.increment, 99999);
    EXPECT_EQ(r.format, AutoIncrease::Hex);
    // The address counts without the white space around it.
    for (const char* address : {"0FFF  ", "0FFF\t", " 0FFF", "1FFF\t"}) {
        read_auto_increase_texts(r, {QString::fromUtf8(address), "1", "", "1", 0});
        EXPECT_EQ(r.address, address[0] == '1' ? 0x1FFF : 0x0FFF) << address;
    }
    // A trailing no-break space is trimmed like the blanks and tabs above.
    read_auto_increase_texts(r, {QStringLiteral("0FFF\u00A0"), "1", "", "1", 0});
    EXPECT_EQ(r.address, 0x0FFF);
}

// Sets only what the position check reads here: the series, the end of the code area, and the
// EEPROM start and end.
ModelRecord model(int series, int ap_end, int eeprom_start, int eeprom_end) {
    ModelRecord m;
    m.series = static_cast<std::int16_t>(series);
    m.AP_end = ap_end;
    m.EEPROM_start = eeprom_start;
    m.EEPROM_end = eeprom_end;
    return m;
}

// A 4-byte field ends at its address, so its lowest byte sits at address - 3. Address 2 would
// reach -1; 3 is the smallest allowed. For series 7 the highest address is AP_end, 1FFFh. Series 2
// allows 37FFh, because its code buffer also holds the data area; series 1 does not.
TEST(Position, LimitsFollowTheModelAndTheMessagesNameTheField) {
    AutoIncrease code = field(AutoIncrease::Decimal, 4);
    AutoIncrease data = field(AutoIncrease::Decimal, 4, "Data_Auto_Increase");
    const ModelRecord with_eeprom = model(7, 0x1FFF, 0x2000, 0x23FF);
    const ModelRecord series_2 = model(2, 0x0FFF, 0x1000, 0x37FF);
    const ModelRecord series_1 = model(1, 0x0FFF, 0x1000, 0x37FF);

    code.address = 0x1FFF;
    EXPECT_FALSE(check_auto_increase_position(code, with_eeprom));
    code.address = 0x2000;
    EXPECT_EQ(check_auto_increase_position(code, with_eeprom),
              "The address of auto increament in the buffer is too big.");
    code.address = 0x37FF;  // the code buffer also holds the data area
    EXPECT_FALSE(check_auto_increase_position(code, series_2));
    EXPECT_TRUE(check_auto_increase_position(code, series_1));
    code.address = 2;
    EXPECT_EQ(check_auto_increase_position(code, series_2),
              "The address of auto increament in the code buffer is too small or the number of "
              "bytes is too big.");
    code.address = 3;
    EXPECT_FALSE(check_auto_increase_position(code, series_2));

    // Data addresses count from the EEPROM start: 2000h to 23FFh spans 400h bytes, so 3FFh is the
    // last one allowed and 400h is refused.
    data.address = 0x3FF;
    EXPECT_FALSE(check_auto_increase_position(data, with_eeprom));
    data.address = 0x400;
    EXPECT_EQ(check_auto_increase_position(data, with_eeprom),
              "The address of auto increament in the data buffer is too big.");
    data.address = 2;
    EXPECT_EQ(check_auto_increase_position(data, with_eeprom),
              "The address of auto increament in the EEPROM file buffer is too small or the "
              "number of bytes is too big.");
    data.address = -1;  // an address box that is no hex number
    EXPECT_TRUE(check_auto_increase_position(data, with_eeprom));
}

// place_auto_increase_bytes puts the last byte at the address and the earlier ones below it, most
// significant lowest, and returns how many it wrote.
TEST(Placement, FillsDownwardsFromTheAddressWithinTheBuffer) {
    FileBuffer b("AP_FILE", kCodeBufferSize);
    EXPECT_EQ(place_auto_increase_bytes(b, 0x1FFF, {0x12, 0x34, 0x56, 0x78}), 4);
    EXPECT_EQ(b.data[0x1FFC], 0x12);
    EXPECT_EQ(b.data[0x1FFF], 0x78);
    EXPECT_EQ(b.data[0x2000], 0x00);
    // The bytes that fall outside the buffer are skipped, the others written.
    EXPECT_EQ(place_auto_increase_bytes(b, 0x12001, {0xAA, 0xBB, 0xCC}), 2);
    EXPECT_EQ(b.data[0x11FFF], 0xAA);
    EXPECT_EQ(b.data[0x12000], 0xBB);
    // At address 0 the first of the two bytes would go to -1, so only 0xEE lands, at index 0.
    EXPECT_EQ(place_auto_increase_bytes(b, 0, {0xDD, 0xEE}), 1);
    EXPECT_EQ(b.data[0], 0xEE);
}

}  // namespace
}  // namespace vrq
