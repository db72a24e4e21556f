// The record of the serial numbers given out: runs of numbers that grow
// and shrink as numbers are given out and back, its text in the lock file
// (an earlier build's too), its copies joined, the question asked of every
// number, and where a copy takes Next Value from.
#include <gtest/gtest.h>

#include "buffers/auto_increase.h"
#include "buffers/given_numbers.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

constexpr std::int64_t kMax = 2147483647;

NumberRanges ranges_of(const char* text) {
    const std::optional<NumberRanges> ranges = NumberRanges::from_text(text);
    EXPECT_TRUE(ranges) << text;
    return ranges.value_or(NumberRanges());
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
        EXPECT_EQ(NumberRanges::from_text(row.text), ranges);
    }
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

TEST(NumberRanges, PastAllIsTheFirstNumberBeyondEveryRunTheWayCounted) {
    const struct {
        const char* ranges;
        int direction;
        std::optional<std::int64_t> past;
    } rows[] = {
        {"49-50 100-105", 1, 106},         {"49-50 100-105", -1, 48}, {"0-7", -1, std::nullopt},
        {"5-2147483647", 1, std::nullopt}, {"1000-1045/5", 1, 1046},  {"", 1, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.ranges << " " << row.direction);
        EXPECT_EQ(ranges_of(row.ranges).past_all(row.direction), row.past);
    }
}

TEST(NumberRanges, ATextThatIsNoListOfRunsIsDamaged) {
    for (const char* text : {"x", "100-", "102-100", "100-110/3", "1-2/0", "-5", "2147483648",
                             "100,102", "1-2147483648"}) {
        EXPECT_FALSE(NumberRanges::from_text(text)) << text;
    }
    EXPECT_TRUE(NumberRanges::from_text("")->empty());
}

GivenNumbers a_record() {
    GivenNumbers given;
    given.fields["Auto_Increase"].ranges = ranges_of("42-43 100");
    given.fields["Data_Auto_Increase"].damaged = true;
    return given;
}

TEST(GivenNumbersRecord, ReadsBackAsWritten) {
    const GivenNumbers read = read_given_numbers(given_numbers_text(a_record()));
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.fields.size(), 2u);
    EXPECT_EQ(read.fields.at("Auto_Increase").ranges.text(), "42-43 100");
    EXPECT_FALSE(read.fields.at("Auto_Increase").damaged);
    EXPECT_TRUE(read.fields.at("Data_Auto_Increase").damaged);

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

// The record as the previous build wrote it: Next Value stored last and
// the way its Inc. counted.
QByteArray earlier_build_record(const char* next_value, const char* direction) {
    return whole_record(QByteArray("[Auto_Increase]\ndirection=") + direction +
                        "\nnext_value=" + next_value + "\n");
}

// A field of a whole record that holds no list of runs, or says so, is not
// known.
TEST(GivenNumbersRecord, AFieldWithoutItsRunsIsDamaged) {
    for (const char* lines : {"damaged=1\ngiven_out=100-102\n", "given_out=zz\n", "note=1\n"}) {
        SCOPED_TRACE(lines);
        const GivenNumbers read =
            read_given_numbers(whole_record(QByteArray("[Auto_Increase]\n") + lines));
        ASSERT_FALSE(read.damaged);
        EXPECT_TRUE(read.fields.at("Auto_Increase").damaged);
    }
}

TEST(GivenNumbersRecord, AnEarlierBuildsRecordHoldsEveryNumberBeforeItsNextValue) {
    const struct {
        const char* next_value;
        const char* direction;
        const char* ranges;  // nothing: damaged
    } rows[] = {
        {"0103", "1", "0-102"},
        {"0497", "-1", "498-2147483647"},
        {"0000", "1", ""},
        {"-1", "-1", "0-2147483647"},  // stopped below 0
        {"2147483648", "1", "0-2147483647"},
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
            EXPECT_EQ(field.ranges.text(), row.ranges);
        }
    }
}

// The copies of one field's record joined: each holds what it holds, and
// one damaged or gone leaves the others standing in for it; with none, the
// numbers are not known where a Next Value or a damaged copy says numbers
// were given out.
TEST(GivenNumbersRecord, CopiesJoinedStandInForOneAnother) {
    GivenNumbers lock;
    lock.fields["Auto_Increase"].ranges = ranges_of("100-102");
    GivenNumbers damaged;
    damaged.damaged = true;
    const GivenNumbers none;
    const struct {
        const char* label;
        const GivenNumbers& lock;
        std::optional<QString> settings;
        bool next_value;
        std::optional<NumberRanges> own;
        const char* ranges;
        bool known;
        bool lock_damaged;
        bool settings_damaged;
    } rows[] = {
        {"both", lock, "100-104", true, std::nullopt, "100-104", true, false, false},
        {"the lock file put back", lock, "100-105", true, std::nullopt, "100-105", true, false,
         false},
        {"the settings file put back", lock, "", true, std::nullopt, "100-102", true, false, false},
        {"the lock file removed", none, "100-102", true, std::nullopt, "100-102", true, false,
         false},
        {"the lock file damaged", damaged, "100-102", true, std::nullopt, "100-102", true, true,
         false},
        {"the settings' copy damaged", lock, "zz", true, std::nullopt, "100-102", true, false,
         true},
        {"both gone, this copy knows", none, std::nullopt, true, ranges_of("7"), "7", true, false,
         false},
        {"a first start", none, std::nullopt, false, std::nullopt, "", true, false, false},
        {"an older build's settings", none, std::nullopt, true, std::nullopt, "", false, false,
         false},
        {"the lock file damaged, no other", damaged, std::nullopt, false, std::nullopt, "", false,
         true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const FieldGiven given =
            join_given(row.lock, "Auto_Increase", row.settings, row.next_value, row.own);
        EXPECT_EQ(given.ranges.text(), row.ranges);
        EXPECT_EQ(given.known, row.known);
        EXPECT_EQ(given.lock_damaged, row.lock_damaged);
        EXPECT_EQ(given.settings_damaged, row.settings_damaged);
    }
}

TEST(GivenNumbersRecord, EveryNumberAboutToBeWrittenIsAskedAbout) {
    using Kind = NumberCheck::Kind;
    FieldGiven known;
    known.ranges = ranges_of("49-50 100-105");
    FieldGiven unknown;
    unknown.known = false;
    GivenAgain again;
    again.ranges = ranges_of("100-105");
    GivenAgain any;
    any.not_known = true;
    const struct {
        const char* label;
        const FieldGiven& given;
        NumberRun numbers;
        GivenAgain again;
        Kind kind;
        std::int64_t number = 0;
        const char* holding = "";
    } rows[] = {
        {"free", known, {106, 106, 1}, {}, Kind::Free},
        {"given out", known, {103, 103, 1}, {}, Kind::GivenOut, 103, "100-105"},
        {"chosen to be given again", known, {103, 103, 1}, again, Kind::Free},
        {"given out, not chosen again", known, {50, 50, 1}, again, Kind::GivenOut, 50, "49-50"},
        {"a board's numbers meet one", known, {40, 60, 5}, {}, Kind::GivenOut, 50, "49-50"},
        {"a board's numbers miss them", known, {40, 60, 7}, {}, Kind::Free},
        {"not known", unknown, {7, 7, 1}, {}, Kind::NotKnown, 7},
        {"not known, chosen", unknown, {7, 7, 1}, any, Kind::Free},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const NumberCheck check = check_numbers(row.given, row.numbers, row.again);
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
        facts.given.ranges = ranges_of(row.given);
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
