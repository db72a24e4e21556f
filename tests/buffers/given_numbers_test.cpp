// The record of the serial numbers given out: runs of numbers that grow
// and shrink as numbers are given out and back, the bytes a chip holds for
// a number whatever the format, its text in the lock file (an earlier
// build's too), its copies joined, the question asked of every number, and
// where a copy takes Next Value from.
#include <gtest/gtest.h>

#include "buffers/auto_increase.h"
#include "buffers/given_numbers.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

constexpr std::int64_t kMax = 2147483647;
const Encoding kHex{Encoding::Hex, 0};
const Encoding kDecimal{Encoding::Decimal, 0};
Encoding ascii(int digits) {
    return {Encoding::Ascii, digits};
}

NumberRanges ranges_of(const char* text) {
    const std::optional<NumberRanges> ranges = NumberRanges::from_text(QString::fromLatin1(text));
    EXPECT_TRUE(ranges) << text;
    return ranges.value_or(NumberRanges());
}

GivenRanges given_of(const char* text, Encoding untagged = kDecimal) {
    const std::optional<GivenRanges> ranges =
        GivenRanges::from_text(QString::fromLatin1(text), untagged);
    EXPECT_TRUE(ranges) << text;
    return ranges.value_or(GivenRanges());
}

// Numbers given out one by one (a step each) and back: what the record
// holds, as its text.
TEST(NumberRanges, HoldEveryNumberGivenOutAndNoneGivenBack) {
    struct Step {
        char what;  // '+' given out, '-' given back
        std::int64_t n;
        std::int64_t step = 1;
    };
    const struct {
        const char* label;
        std::vector<Step> steps;
        const char* text;
    } rows[] = {
        {"counting up", {{'+', 100}, {'+', 101}, {'+', 102}}, "100-102"},
        {"counting down", {{'+', 500}, {'+', 499}, {'+', 498}}, "498-500"},
        {"two ways apart", {{'+', 100}, {'+', 101}, {'+', 500}, {'+', 499}}, "100-101 499-500"},
        {"two runs met", {{'+', 100}, {'+', 102}, {'+', 101}}, "100-102"},
        {"a lower number after a higher", {{'+', 500}, {'+', 100}}, "100 500"},
        {"by five", {{'+', 1000, 5}, {'+', 1005, 5}, {'+', 1010, 5}}, "1000-1010/5"},
        {"by five, down", {{'+', 1000, -5}, {'+', 995, 5}}, "995-1000/5"},
        {"by five, then one between",
         {{'+', 1000, 5}, {'+', 1005, 5}, {'+', 1001}},
         "1000-1005/5 1001"},
        {"by five, then the next by one",
         {{'+', 1000, 5}, {'+', 1005, 5}, {'+', 1006}},
         "1000-1005/5 1006"},
        // Numbering by five from 1000, then from 1001 (odd and even lines).
        {"two series of one step, one after the other",
         {{'+', 1000, 5}, {'+', 1005, 5}, {'+', 1010, 5}, {'+', 1001, 5}, {'+', 1006, 5}},
         "1000-1010/5 1001-1006/5"},
        {"the last given back", {{'+', 100}, {'+', 101}, {'-', 101}}, "100"},
        {"the first given back", {{'+', 100}, {'+', 101}, {'-', 100}}, "101"},
        {"one inside given back", {{'+', 100}, {'+', 101}, {'+', 102}, {'-', 101}}, "100 102"},
        {"one by five given back",
         {{'+', 1000, 5}, {'+', 1005, 5}, {'+', 1010, 5}, {'-', 1010}},
         "1000-1005/5"},
        {"one never given, given back", {{'+', 100}, {'-', 7}}, "100"},
        {"the ends", {{'+', 0}, {'+', kMax}}, "0 2147483647"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        NumberRanges ranges;
        for (const Step& step : row.steps) {
            if (step.what == '+') {
                EXPECT_TRUE(ranges.add(step.n, std::abs(step.step)));
                EXPECT_FALSE(ranges.add(step.n, 1)) << "added twice";
            } else {
                ranges.remove(step.n);
            }
            EXPECT_EQ(ranges.contains(step.n), step.what == '+');
        }
        EXPECT_EQ(ranges.text(), row.text);
        EXPECT_EQ(NumberRanges::from_text(QString::fromLatin1(row.text)), ranges);
    }
}

// Series of one step that never meet are kept apart, whatever order they
// come in: the numbers between them stay free.
TEST(NumberRanges, SeriesOfOneStepWithOtherRemaindersStayApart) {
    NumberRanges odd_and_even = ranges_of("1001-1011/5 1000-1010/5 1002 1003-1013/5");
    EXPECT_EQ(odd_and_even.text(), "1000-1010/5 1001-1011/5 1002 1003-1013/5");
    for (const std::int64_t n : {1000, 1001, 1002, 1003, 1008, 1011, 1013})
        EXPECT_TRUE(odd_and_even.contains(n)) << n;
    for (const std::int64_t n : {999, 1004, 1007, 1009, 1012, 1014, 1015})
        EXPECT_FALSE(odd_and_even.contains(n)) << n;
    odd_and_even.join(ranges_of("1015-1020/5"));
    EXPECT_EQ(odd_and_even.text(), "1000-1020/5 1001-1011/5 1002 1003-1013/5");
    // A hundred series by 200 000, side by side.
    QString series;
    for (int remainder = 0; remainder < 100 * 1024; remainder += 1024)
        series += QStringLiteral("%1-%2/200000 ").arg(remainder).arg(remainder + 400000);
    series.chop(1);
    const std::optional<NumberRanges> many = NumberRanges::from_text(series);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->text(), series);
    EXPECT_TRUE(many->contains(5 * 1024 + 400000));
    EXPECT_FALSE(many->contains(5 * 1024 + 400001));
}

TEST(NumberRanges, JoinedHoldWhatEitherHolds) {
    NumberRanges a = ranges_of("100-102 500-510/5");
    a.join(ranges_of("101-105 505-515/5 520"));
    EXPECT_EQ(a.text(), "100-105 500-515/5 520");
    for (const std::int64_t n : {100, 105, 500, 515, 520}) EXPECT_TRUE(a.contains(n)) << n;
    for (const std::int64_t n : {99, 106, 501, 519, 521}) EXPECT_FALSE(a.contains(n)) << n;
    NumberRanges inside = ranges_of("0-1000");
    inside.join(ranges_of("10-20/2 999"));
    EXPECT_EQ(inside.text(), "0-1000");
    EXPECT_EQ(ranges_of("520 505-515/5 101-105 100-102 500-510/5").text(), "100-105 500-515/5 520");
    NumberRanges board = ranges_of("100-102 200");
    board.add(NumberRun{103, 109, 1});  // an off-line board's
    EXPECT_EQ(board.text(), "100-109 200");
    EXPECT_EQ(ranges_of("100-102 500-510/5").holding(505).text(), "500-510/5");
    EXPECT_TRUE(ranges_of("100-102").holding(103).empty());
}

// An off-line board's run by five over numbers given one by one: only a
// run wholly inside a run of step 1 adds nothing; one that starts inside
// it and goes on past it keeps every number.
TEST(NumberRanges, ARunOfAnotherStepStaysWhereItGoesOnPastARunOfOne) {
    NumberRanges ranges;
    for (std::int64_t n = 100; n <= 110; ++n) ranges.add(n, 1);
    ranges.add(NumberRun{105, 150, 5});
    ranges.add(NumberRun{102, 108, 2});
    ranges.add(NumberRun{100, 108, 4});
    EXPECT_EQ(ranges.text(), "100-110 105-150/5");
    for (const std::int64_t n : {100, 110, 115, 145, 150}) EXPECT_TRUE(ranges.contains(n)) << n;
    for (const std::int64_t n : {99, 111, 116, 151, 155}) EXPECT_FALSE(ranges.contains(n)) << n;
    EXPECT_EQ(ranges_of("105-150/5 100-110").text(), "100-110 105-150/5");
}

TEST(NumberRanges, ATextThatIsNoListOfRunsIsDamaged) {
    for (const char* text : {"x", "100-", "102-100", "100-110/3", "1-2/0", "-5", "2147483648",
                             "100,102", "1-2147483648", "100/5", "12345678901"}) {
        EXPECT_FALSE(NumberRanges::from_text(QString::fromLatin1(text))) << text;
    }
    EXPECT_TRUE(NumberRanges::from_text(QString())->empty());
}

// ---- The bytes a chip holds ----

// Each format's bytes for a number, without the zero bytes in front, and
// the number every format writes as them.
TEST(ChipBytes, AreWhatEachFormatWritesAndReadBackByEvery) {
    const struct {
        Encoding encoding;
        std::int64_t n;
        std::vector<std::uint8_t> bytes;
        std::optional<std::int64_t> hex, decimal, ascii4;
    } rows[] = {
        {kHex, 256, {0x01, 0x00}, 256, 100, std::nullopt},
        {kDecimal, 100, {0x01, 0x00}, 256, 100, std::nullopt},
        {kHex, 0, {}, 0, 0, std::nullopt},
        {kDecimal, 0, {}, 0, 0, std::nullopt},
        {ascii(4), 12, {0x30, 0x30, 0x31, 0x32}, 808464690, 30303132, 12},
        {kDecimal, 30303132, {0x30, 0x30, 0x31, 0x32}, 808464690, 30303132, 12},
        {kHex, 0x1A, {0x1A}, 0x1A, std::nullopt, std::nullopt},
        {kHex, kMax, {0x7F, 0xFF, 0xFF, 0xFF}, kMax, std::nullopt, std::nullopt},
        {kDecimal, kMax, {0x21, 0x47, 0x48, 0x36, 0x47}, std::nullopt, kMax, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.encoding.kind) << " " << row.n);
        const std::optional<ChipBytes> bytes = chip_bytes(row.encoding, row.n);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(
            std::vector<std::uint8_t>(bytes->bytes.begin(), bytes->bytes.begin() + bytes->size),
            row.bytes);
        EXPECT_EQ(number_of_bytes(kHex, *bytes), row.hex);
        EXPECT_EQ(number_of_bytes(kDecimal, *bytes), row.decimal);
        EXPECT_EQ(number_of_bytes(ascii(4), *bytes), row.ascii4);
    }
    EXPECT_FALSE(chip_bytes(ascii(2), 100)) << "more digits than the field";
    EXPECT_FALSE(chip_bytes(kHex, -1));
    EXPECT_FALSE(chip_bytes(kDecimal, kMax + 1));
}

// A number is given out where a chip holds it, as the firmware reads it,
// whatever the format or width (an ASCII field's zero digits in front count
// for nothing), or where a chip holds its bytes (zero bytes in front count
// for nothing; ASCII's bytes as the field wrote them, or its digits without
// those zeros); the question names the runs that make it so, in their own
// format.
TEST(GivenRanges, HoldEveryNumberAChipHoldsAsTheFirmwareReadsItOrAsItsBytes) {
    const char* const formats = "decimal 100-101 hex 300 ascii4 12";
    // An earlier build's record of 100 and 101 given out twice.
    const char* const widened = "ascii4 100-101 ascii6 100-101";
    // 31 32 in HEX and in packed BCD.
    const char* const digits = "hex 12594 decimal 3132";
    EXPECT_EQ(given_of(formats).text(), "hex 300 decimal 100-101 ascii4 12");
    const struct {
        const char* record;
        Encoding encoding;
        std::int64_t n;
        const char* holding;  // empty: free
    } rows[] = {
        {formats, kDecimal, 100, "decimal 100-101"},
        {formats, kDecimal, 102, ""},
        {formats, kHex, 300, "hex 300"},
        {formats, kHex, 0x12D, ""},
        {formats, ascii(4), 12, "ascii4 12"},
        // The same number in another format or width.
        {formats, ascii(5), 12, "ascii4 12"},
        {formats, ascii(2), 12, "ascii4 12"},
        {formats, kDecimal, 12, "ascii4 12"},
        {formats, kDecimal, 300, "hex 300"},
        {formats, kHex, 100, "decimal 100-101"},
        {formats, ascii(4), 100, "decimal 100-101"},
        {widened, kDecimal, 100, "ascii4 100-101 ascii6 100-101"},
        {widened, ascii(5), 101, "ascii4 100-101 ascii6 100-101"},
        {widened, ascii(6), 102, ""},
        // The same bytes: 01 00, 01 01; ASCII's 30 30 31 32, or 31 32.
        {formats, kHex, 256, "decimal 100-101"},
        {formats, kHex, 257, "decimal 100-101"},
        {formats, kHex, 258, ""},
        {formats, kHex, 808464690, "ascii4 12"},
        {formats, kHex, 0x3132, "ascii4 12"},
        {formats, kDecimal, 3132, "ascii4 12"},
        {formats, kHex, 0x303132, ""},  // 30 31 32: neither
        {digits, ascii(4), 12, "hex 12594 decimal 3132"},
        {digits, ascii(2), 12, "hex 12594 decimal 3132"},
        {digits, ascii(4), 13, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.record << ": " << int(row.encoding.kind) << " " << row.n);
        const GivenRanges given = given_of(row.record);
        EXPECT_EQ(given.contains(row.encoding, row.n), *row.holding != '\0');
        EXPECT_EQ(given.holding(row.encoding, row.n).text(), row.holding);
    }
}

// The first number past every number given out and the bytes of every
// run, counting either way, in the format asked; none where the format can
// write none.
TEST(GivenRanges, PastAllIsTheFirstNumberBeyondEveryRunTheWayCounted) {
    const struct {
        const char* ranges;
        Encoding encoding;
        int direction;
        std::optional<std::int64_t> past;
        std::int64_t largest = kMax;  // the field's
    } rows[] = {
        {"49-50 100-105", kDecimal, 1, 106},
        {"49-50 100-105", kDecimal, -1, 48},
        {"0-7", kDecimal, -1, std::nullopt},
        {"5-2147483647", kDecimal, 1, std::nullopt},
        {"1000-1045/5", kDecimal, 1, 1046},
        {"100-500/5 103", kDecimal, 1, 501},  // a board's run, then one number among it
        {"", kDecimal, 1, std::nullopt},
        {"decimal 100-101", kHex, 1, 258},                 // past 01 01
        {"hex 256-300", kDecimal, 1, 301},                 // past 300, and past 01 2C
        {"hex 256-300", kDecimal, -1, 99},                 // below 01 00
        {"decimal 9998-9999", ascii(4), 1, std::nullopt},  // no four digits past 9999
        {"ascii4 0100", kHex, 1, 0x30313031},              // past 100, and past 30 31 30 30
        {"ascii6 000100", ascii(4), 1, 101},               // past the number alone
        {"ascii4 0100", kDecimal, -1, 99},                 // below 100 (and 31 30 30)
        {"ascii4 9998", ascii(4), 1, 9999},
        {"ascii4 9999", ascii(4), 1, std::nullopt},  // no four digits lie past
        // Only the bytes a number of the field can share.
        {"ascii4 0100-0101", kDecimal, 1, 30313032},        // past 30 31 30 31
        {"ascii4 0100-0101", kDecimal, 1, 102, 9999},       // two bytes share none
        {"ascii4 0100-0101", kHex, 1, 0x313032, 0xFFFFFF},  // three share 31 30 31
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.ranges << " " << row.direction);
        EXPECT_EQ(given_of(row.ranges).past_all(row.encoding, row.direction, row.largest),
                  row.past);
    }
}

// ---- The record's copies ----

GivenNumbers a_record() {
    GivenNumbers given;
    given.fields["Auto_Increase"].record.ranges = given_of("42-43 100");
    given.fields["Data_Auto_Increase"].record = {given_of("hex 7 ascii6 12"), false};
    return given;
}

TEST(GivenNumbersRecord, ReadsBackAsWritten) {
    const QByteArray text = given_numbers_text(a_record());
    EXPECT_TRUE(text.contains("given_out=decimal 42-43 100\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("given_out=unknown hex 7 ascii6 12\n")) << text.toStdString();
    const GivenNumbers read = read_given_numbers(text);
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.fields.size(), 2u);
    EXPECT_EQ(read.fields.at("Auto_Increase").record, a_record().fields.at("Auto_Increase").record);
    EXPECT_EQ(read.fields.at("Data_Auto_Increase").record,
              a_record().fields.at("Data_Auto_Increase").record);

    const GivenNumbers none = read_given_numbers(QByteArray());
    EXPECT_FALSE(none.damaged) << "an empty lock file is no damaged record";
    EXPECT_TRUE(none.fields.empty());
}

// Whatever part of the record a change or a cut meets, it is no record
// this program wrote: its numbers are never taken.
TEST(GivenNumbersRecord, AnyByteChangedOrTheTextCutIsDamaged) {
    const QByteArray text = given_numbers_text(a_record());
    for (qsizetype at = 0; at < text.size(); ++at) {
        SCOPED_TRACE(testing::Message() << "byte " << at);
        QByteArray changed = text;
        changed[at] = static_cast<char>(changed[at] == '9' ? '8' : '9');
        const GivenNumbers read = read_given_numbers(changed);
        EXPECT_TRUE(read.damaged);
        EXPECT_TRUE(read.fields.empty());
        if (at > 0) {
            const GivenNumbers cut = read_given_numbers(text.left(at));
            EXPECT_TRUE(cut.damaged);
            EXPECT_TRUE(cut.fields.empty());
        }
    }
}

// A record whole as this program writes one (its check sum right) with
// `body` for its lines.
QByteArray whole_record(const QByteArray& body) {
    return "check=" + QByteArray::number(qChecksum(body), 16) + "\n" + body;
}

// A field of a whole record: lines that hold no list of runs are damaged;
// an earlier build's mark of a record written anew after a damage, not
// known; runs named with no encoding, in the one the field's settings give.
TEST(GivenNumbersRecord, AFieldIsReadFromAllItsLines) {
    const struct {
        const char* lines;
        bool damaged;
        const char* text;  // the field's record
    } rows[] = {
        {"given_out=zz\n", true, ""},
        {"note=1\n", true, ""},
        {"damaged=1\n", false, "unknown"},
        {"damaged=1\ngiven_out=100-102\n", false, "unknown hex 100-102"},
        {"given_out=100-102\n", false, "hex 100-102"},
        {"given_out=100-102\ngiven_out=decimal 7\n", false, "hex 100-102 decimal 7"},
        {"given_out=100-102\ngiven_out=zz\n", true, ""},
        {"given_out=unknown\ngiven_out=7\n", false, "unknown hex 7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        const GivenNumbers read = read_given_numbers(
            whole_record(QByteArray("[Auto_Increase]\n") + row.lines), {{"Auto_Increase", kHex}});
        ASSERT_FALSE(read.damaged);
        const GivenNumbers::Field& field = read.fields.at("Auto_Increase");
        EXPECT_EQ(field.damaged, row.damaged);
        if (!row.damaged) {
            EXPECT_EQ(field.record.text(), row.text);
        }
    }
}

// The record as the build before wrote it: Next Value stored last and the
// way its Inc. counted.
QByteArray earlier_build_record(const char* next_value, const char* direction) {
    return whole_record(QByteArray("[Auto_Increase]\ndirection=") + direction +
                        "\nnext_value=" + next_value + "\n");
}

TEST(GivenNumbersRecord, AnEarlierBuildsRecordHoldsEveryNumberBeforeItsNextValue) {
    const struct {
        const char* next_value;
        const char* direction;
        const char* ranges;  // nothing: damaged
    } rows[] = {
        {"0103", "1", "decimal 0-102"},
        {"0497", "-1", "decimal 498-2147483647"},
        {"0000", "1", ""},
        {"-1", "-1", "decimal 0-2147483647"},  // stopped below 0
        {"2147483648", "1", "decimal 0-2147483647"},
        {"0103", "0", nullptr},
        {"zz", "1", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.next_value << " " << row.direction);
        const GivenNumbers read =
            read_given_numbers(earlier_build_record(row.next_value, row.direction));
        ASSERT_FALSE(read.damaged);
        const GivenNumbers::Field& field = read.fields.at("Auto_Increase");
        EXPECT_EQ(field.damaged, row.ranges == nullptr);
        if (row.ranges) {
            EXPECT_EQ(field.record.ranges.text(), row.ranges);
            EXPECT_TRUE(field.record.known);
        }
    }
}

SettingsCopy settings_lines(std::vector<QString> lines) {
    SettingsCopy copy;
    copy.given_out = std::move(lines);
    return copy;
}

SettingsCopy earlier_settings(const char* next_value, const char* increment) {
    SettingsCopy copy;
    copy.next_value = QString::fromLatin1(next_value);
    if (increment) copy.increment = QString::fromLatin1(increment);
    return copy;
}

// The copies of one field's record joined: each holds what it holds, and
// one damaged or gone leaves the others standing in for it. An earlier
// build's settings read as its lock file does. A copy that says it is not
// known keeps the join not known, whatever the others say; with no copy,
// the numbers are not known where a damaged copy, or a Next Value with no
// way, says numbers were given out. A copy that is not the join is to be
// written anew.
TEST(GivenNumbersRecord, CopiesJoinedStandInForOneAnother) {
    GivenNumbers lock;
    lock.fields["Auto_Increase"].record.ranges = given_of("100-102");
    GivenNumbers damaged;
    damaged.damaged = true;
    GivenNumbers marked;
    marked.fields["Auto_Increase"].record = {given_of("103-104"), false};
    const GivenNumbers none;
    const std::optional<FieldRecord> nothing;
    struct Row {
        const char* label;
        const GivenNumbers& lock;
        SettingsCopy settings;
        std::optional<FieldRecord> own;
        bool own_whole;
        const char* record;  // the join's text
        const char* flags;   // lock-damaged settings-damaged no-way marked
        const char* lacks;   // "lock", "settings", "both"
    };
    const Row rows[] = {
        {"both", lock, settings_lines({"decimal 100-102"}), nothing, true, "decimal 100-102", "",
         ""},
        {"the lock file put back", lock, settings_lines({"decimal 100-105"}), nothing, true,
         "decimal 100-105", "", "lock"},
        {"the settings file put back", lock, settings_lines({""}), nothing, true, "decimal 100-102",
         "", "settings"},
        // Its line names no encoding: written anew.
        {"the lock file removed", none, settings_lines({"100-102"}), nothing, true,
         "decimal 100-102", "", "both"},
        {"the lock file damaged", damaged, settings_lines({"decimal 100-102"}), nothing, true,
         "decimal 100-102", "lock-damaged", "lock"},
        {"the settings' copy damaged", lock, settings_lines({"zz"}), nothing, true,
         "decimal 100-102", "settings-damaged", "settings"},
        {"named twice", lock, settings_lines({"decimal 100-102", "decimal 500"}), nothing, true,
         "decimal 100-102 500", "", "both"},
        {"both gone, this copy knows",
         none,
         {},
         FieldRecord{given_of("7"), true},
         true,
         "decimal 7",
         "",
         "both"},
        {"both gone, this copy let go since",
         damaged,
         {},
         FieldRecord{given_of("7"), true},
         false,
         "unknown decimal 7",
         "lock-damaged",
         "both"},
        {"a first start", none, {}, nothing, true, "", "", ""},
        {"a first start, the lock file damaged", damaged, settings_lines({""}), nothing, true, "",
         "lock-damaged", "lock"},
        {"an earlier build's settings", none, earlier_settings("0103", "1"), nothing, true,
         "decimal 0-102", "", "both"},
        {"an earlier build's settings, counting down", none, earlier_settings("0103", "-2"),
         nothing, true, "decimal 104-2147483647", "", "both"},
        {"an earlier build's settings with no way", none, earlier_settings("0103", "x"), nothing,
         true, "unknown", "no-way", "both"},
        {"an earlier build's settings beside the lock's", lock, earlier_settings("0103", nullptr),
         nothing, true, "decimal 100-102", "", "settings"},
        {"the lock file damaged, no other",
         damaged,
         {},
         nothing,
         true,
         "unknown",
         "lock-damaged",
         "both"},
        {"marked not known", marked, settings_lines({"decimal 100-102"}), nothing, true,
         "unknown decimal 100-104", "marked", "both"},
        {"marked not known by this copy", lock, settings_lines({"decimal 100-102"}),
         FieldRecord{given_of("101"), false}, true, "unknown decimal 100-102", "marked", "both"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const FieldGiven given =
            join_given(row.lock, "Auto_Increase", row.settings, row.own, row.own_whole);
        EXPECT_EQ(given.record().text(), row.record);
        const QStringList flags = QString::fromLatin1(row.flags).split(' ', Qt::SkipEmptyParts);
        EXPECT_EQ(given.lock_damaged, flags.contains("lock-damaged"));
        EXPECT_EQ(given.settings_damaged, flags.contains("settings-damaged"));
        EXPECT_EQ(given.no_way, flags.contains("no-way"));
        EXPECT_EQ(given.marked_not_known, flags.contains("marked"));
        const QString lacks = QString::fromLatin1(row.lacks);
        EXPECT_EQ(given.lock_lacks, lacks == "lock" || lacks == "both");
        EXPECT_EQ(given.settings_lacks, lacks == "settings" || lacks == "both");
    }
}

// Every number about to be written is asked about: given out (in any
// format), or not known to be free. The user's choice covers what its
// question named: the runs that hold the number, or, where the record is
// not known, that number and those after it; never a number given out
// that the record holds.
TEST(GivenNumbersRecord, EveryNumberAboutToBeWrittenIsAskedAbout) {
    using Kind = NumberCheck::Kind;
    FieldGiven known;
    known.ranges = given_of("49-50 100-105");
    FieldGiven unknown;
    unknown.known = false;
    unknown.ranges = given_of("200-202");
    GivenAgain again;
    again.ranges = given_of("100-105");
    GivenAgain from_seven;
    from_seven.not_known = given_of(("7-2147483647"));
    FieldGiven even;  // as a board by two leaves them
    even.ranges = given_of("1000-1100/2 2000-2100 3000-3100/10");
    GivenAgain every_fifth;
    every_fifth.ranges = given_of("2000-2100/5");
    FieldGiven among_others;  // runs of other steps around one number
    among_others.ranges = given_of("100-200/10 105 120-130");
    const struct {
        const char* label;
        const FieldGiven& given;
        Encoding encoding;
        NumberRun numbers;
        GivenAgain again;
        Kind kind;
        std::int64_t number = 0;
        const char* holding = "";
    } rows[] = {
        {"free", known, kDecimal, {106, 106, 1}, {}, Kind::Free},
        {"given out", known, kDecimal, {103, 103, 1}, {}, Kind::GivenOut, 103, "decimal 100-105"},
        {"given out in another format",
         known,
         kHex,
         {0x103, 0x103, 1},
         {},
         Kind::GivenOut,
         0x103,
         "decimal 100-105"},
        {"chosen to be given again", known, kDecimal, {103, 103, 1}, again, Kind::Free},
        {"chosen again, asked in another format",
         known,
         kHex,
         {0x103, 0x103, 1},
         again,
         Kind::Free},
        {"given out, not chosen again",
         known,
         kDecimal,
         {50, 50, 1},
         again,
         Kind::GivenOut,
         50,
         "decimal 49-50"},
        {"a board's numbers meet one",
         known,
         kDecimal,
         {40, 60, 5},
         {},
         Kind::GivenOut,
         50,
         "decimal 49-50"},
        {"a board's numbers miss them", known, kDecimal, {40, 60, 7}, {}, Kind::Free},
        {"a board's numbers in another format meet one",
         known,
         ascii(4),
         {40, 60, 5},
         {},
         Kind::GivenOut,
         50,
         "decimal 49-50"},
        {"a board's numbers meet the bytes of one",
         known,
         kHex,
         {0xF0, 0x110, 0x10},
         {},
         Kind::GivenOut,
         0x100,
         "decimal 100-105"},
        {"a board's numbers over those chosen again",
         known,
         kDecimal,
         {100, 110, 1},
         again,
         Kind::Free},
        {"a board's numbers over those chosen again, by their bytes",
         known,
         kHex,
         {0xF0, 0x110, 0x10},
         again,
         Kind::Free},
        {"a board's odd numbers between even ones",
         even,
         kDecimal,
         {1001, 1101, 2},
         {},
         Kind::Free},
        {"a board's numbers by three over even ones",
         even,
         kDecimal,
         {1001, 1101, 3},
         {},
         Kind::GivenOut,
         1004,
         "decimal 1000-1100/2"},
        {"a board's numbers by four over numbers by ten",
         even,
         kDecimal,
         {3002, 3100, 4},
         {},
         Kind::GivenOut,
         3010,
         "decimal 3000-3100/10"},
        {"a board's numbers over every fifth chosen again",
         even,
         kDecimal,
         {2000, 2100, 1},
         every_fifth,
         Kind::GivenOut,
         2001,
         "decimal 2000-2100"},
        {"a board's numbers over those chosen again and more",
         known,
         kDecimal,
         {0, 110, 1},
         again,
         Kind::GivenOut,
         49,
         "decimal 49-50"},
        {"a board's numbers meet runs that start before and after the lowest",
         among_others,
         kDecimal,
         {101, 150, 1},
         {},
         Kind::GivenOut,
         105,
         "decimal 105"},
        {"not known", unknown, kDecimal, {7, 7, 1}, {}, Kind::NotKnown, 7},
        {"not known before one given out", unknown, kDecimal, {7, 300, 1}, {}, Kind::NotKnown, 7},
        {"not known, chosen", unknown, kDecimal, {7, 7, 1}, from_seven, Kind::Free},
        {"not known, a board's numbers chosen",
         unknown,
         kDecimal,
         {7, 1000, 3},
         from_seven,
         Kind::GivenOut,
         202,
         "decimal 200-202"},
        {"not known, chosen from a later number",
         unknown,
         kDecimal,
         {6, 6, 1},
         from_seven,
         Kind::NotKnown,
         6},
        {"not known, chosen, yet given out",
         unknown,
         kDecimal,
         {201, 201, 1},
         from_seven,
         Kind::GivenOut,
         201,
         "decimal 200-202"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const NumberCheck check = check_numbers(row.given, row.encoding, row.numbers, row.again);
        EXPECT_EQ(check.kind, row.kind);
        if (row.kind == Kind::Free) continue;
        EXPECT_EQ(check.number, row.number);
        EXPECT_EQ(check.holding.text(), row.holding);
    }
}

// Where a copy takes its Next Value from: the file's, only where the box
// was not set since the copy read the file, and the file's has changed
// since, moving on past the box its way to a number not given out; refused
// where a file cannot be read.
TEST(JudgeNextValue, TakesTheFilesValueOnlyWhereItMovedOnToAFreeNumber) {
    using Kind = NextValueVerdict::Kind;
    const struct {
        const char* label;
        std::optional<QString> file;
        std::optional<QString> own;
        const char* box;
        bool box_set;
        int direction;
        const char* given;
        Kind kind;
    } rows[] = {
        {"as this copy left it", "0103", "0103", "0103", false, 1, "100-102", Kind::GoOn},
        {"moved on by another copy", "0103", "0100", "0100", false, 1, "100-102", Kind::TakenOver},
        {"moved on, never seen", "0002", std::nullopt, "0000", false, 1, "0-1", Kind::TakenOver},
        {"moved on down", "0090", "0095", "0095", false, -1, "91-95", Kind::TakenOver},
        {"moved on past a chip that failed", "0013", "0012", "0011", false, 1, "10-12",
         Kind::TakenOver},
        {"moved the other way", "0048", "0103", "0103", false, 1, "49-50 100-105", Kind::GoOn},
        {"moved on to a number given out", "0101", "0099", "0099", false, 1, "101", Kind::GoOn},
        {"moved on to bytes given out", "0257", "0099", "0099", false, 1, "hex 599", Kind::GoOn},
        {"the box set since", "0103", "0100", "0050", true, 1, "100-102", Kind::GoOn},
        {"none in the file", std::nullopt, "0100", "0100", false, 1, "", Kind::GoOn},
        {"no number in the file", "zz", "0100", "0100", false, 1, "", Kind::GoOn},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        NextValueFacts facts;
        facts.file = row.file;
        facts.own = row.own;
        facts.box = row.box;
        facts.box_set = row.box_set;
        facts.direction = row.direction;
        facts.encoding = kDecimal;
        facts.given.ranges = given_of(row.given);
        const NextValueVerdict verdict = judge_next_value(facts);
        EXPECT_EQ(verdict.kind, row.kind);
        if (row.kind == Kind::TakenOver) {
            EXPECT_EQ(verdict.value, *row.file);
        }
    }
    NextValueFacts unread;
    unread.file_unread = "Permission denied";
    unread.record_unread = "Input/output error";
    EXPECT_EQ(judge_next_value(unread).kind, Kind::FileUnread);
    unread.file_unread.clear();
    EXPECT_EQ(judge_next_value(unread).kind, Kind::RecordUnread);
    NextValueFacts hidden;
    hidden.hidden_by_line = 3;
    EXPECT_EQ(judge_next_value(hidden).kind, Kind::Hidden);
}

}  // namespace
}  // namespace vrq
