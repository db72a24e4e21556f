// The record of the serial numbers given out, the order of two Next Values
// of any length, and the one judgement of a stored Next Value against all
// a copy knows.
#include <gtest/gtest.h>

#include "buffers/given_numbers.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

TEST(NextValueOrder, CountsByTheNumberHoweverManyDigitsItHas) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } rows[] = {
        {"99", "100", -1},    {"0099", "0100", -1}, {"100", "99", 1},
        {"0999", "1000", -1}, {"1000", "0999", 1},  {"0042", "42", 0},
        {"", "0", 0},         {" 7\t", "7", 0},     {"-5", "3", -1},
        {"3", "-5", 1},       {"-10", "-9", -1},    {"-9", "-10", 1},
        {"-0", "0", 0},       {"12", "13", -1},     {"2147483648", "2147483647", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " | " << row.b);
        EXPECT_EQ(compare_next_values(row.a, row.b), row.order);
    }
}

TEST(NextValueOrder, BehindIsTheWayTheNumbersCameFrom) {
    const struct {
        const char* stored;
        const char* last;
        int direction;
        bool behind;
    } rows[] = {
        {"99", "100", 1, true},      {"100", "99", 1, false},   {"1000", "0999", -1, true},
        {"0999", "1000", -1, false}, {"0043", "0045", 1, true}, {"0043", "0045", -1, false},
        {"5", "5", 1, false},        {"5", "5", -1, false},     {"5", "6", 0, true},
        {"6", "5", 0, true},         {"5", "5", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.stored << " | " << row.last << " | " << row.direction);
        EXPECT_EQ(next_value_behind(row.stored, row.last, row.direction), row.behind);
    }
}

// A copy stores Inc. as its box holds it; one it could not have stored
// tells no way.
TEST(StoredIncrement, TellsTheWayOnlyOfAnIncTheProgramCouldStore) {
    const struct {
        std::optional<QString> stored;
        int direction;
    } rows[] = {
        {"1", 1}, {"25", 1}, {" -1\t", -1},     {"-2147483647", -1}, {"0", 0},
        {"", 0},  {"zz", 0}, {"2147483648", 0}, {"-2147483648", 0},  {std::nullopt, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.value_or("(none)").toStdString());
        EXPECT_EQ(stored_increment_direction(row.stored), row.direction);
    }
}

GivenNumbers a_record() {
    GivenNumbers given;
    given.fields["Auto_Increase"] = {"0044", 1, false};
    given.fields["Data_Auto_Increase"] = {"00005020", -1, true};
    return given;
}

TEST(GivenNumbersRecord, ReadsBackAsWritten) {
    const GivenNumbers read = read_given_numbers(given_numbers_text(a_record()));
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.fields.size(), 2u);
    const GivenNumbers::Field& code = read.fields.at("Auto_Increase");
    EXPECT_EQ(code.next_value, "0044");
    EXPECT_EQ(code.direction, 1);
    EXPECT_FALSE(code.damaged);
    const GivenNumbers::Field& data = read.fields.at("Data_Auto_Increase");
    EXPECT_EQ(data.next_value, "00005020");
    EXPECT_EQ(data.direction, -1);
    EXPECT_TRUE(data.damaged);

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

using Kind = NextValueVerdict::Kind;

// What a copy knows, as a row of the table: the file's Next Value, the
// record's and its direction, this copy's last value (stored here or
// seen), its Inc.'s direction and that of the Inc. the file holds.
struct Known {
    std::optional<QString> file;
    std::optional<GivenNumbers::Field> recorded;
    std::optional<QString> own;
    bool own_stored_here = false;
    int own_direction = 0;
    int direction = 1;
    int file_direction = 0;
};

NextValueFacts facts_of(const Known& known) {
    NextValueFacts facts;
    facts.file = known.file;
    facts.recorded = known.recorded;
    facts.own = known.own;
    facts.own_stored_here = known.own_stored_here;
    facts.own_direction = known.own_direction;
    facts.direction = known.direction;
    facts.file_direction = known.file_direction;
    return facts;
}

GivenNumbers::Field up(const char* value) {
    return {value, 1, false};
}
GivenNumbers::Field down(const char* value) {
    return {value, -1, false};
}

TEST(JudgeNextValue, EachVerdictFromWhatTheCopyKnows) {
    const struct {
        const char* label;
        Known known;
        Kind kind;
        bool by_another_copy = false;
    } rows[] = {
        {"a first start: nothing known", {std::nullopt, std::nullopt, std::nullopt}, Kind::GoOn},
        {"a first start with a value seen", {"0042", std::nullopt, "0042"}, Kind::GoOn},
        {"as this copy left it", {"0045", up("0045"), "0045", true, 1}, Kind::GoOn},
        {"going on down", {"0040", down("0040"), "0040", true, -1, -1}, Kind::GoOn},
        {"stopped below 0 going down", {"-1", down("-1"), "-1", true, -1, -1}, Kind::GoOn},
        // Put back across a power of ten.
        {"record 100, file 99", {"99", up("100"), "99"}, Kind::SetBack},
        {"record 0100, file 0099", {"0099", up("0100"), std::nullopt}, Kind::SetBack},
        {"record 0999 down, file 1000",
         {"1000", down("0999"), "1000", false, 0, -1},
         Kind::SetBack},
        {"record 1000 up, file 0999", {"0999", up("1000"), "0999"}, Kind::SetBack},
        // The folder put back while the copy runs: the record agrees with
        // the file, but this copy stored a later value itself.
        {"behind this copy's own, up", {"0043", up("0043"), "0045", true, 1}, Kind::SetBack},
        {"behind this copy's own, down past a power of ten",
         {"1000", down("1000"), "0998", true, -1, -1},
         Kind::SetBack},
        {"behind this copy's own, no record",
         {"0043", std::nullopt, "0045", true, 1},
         Kind::SetBack},
        {"behind a value seen, no record", {"0043", std::nullopt, "0045"}, Kind::SetBack},
        {"none where numbers were given out", {std::nullopt, up("0044"), "0044"}, Kind::Lost},
        {"none where this copy stored one",
         {std::nullopt, std::nullopt, "0044", true, 1},
         Kind::Lost},
        {"no number", {"zz", up("0044"), "0044"}, Kind::Lost},
        {"no number, nothing known", {"zz", std::nullopt, std::nullopt}, Kind::GoOn},
        // Moved on: only a record that holds the file's value tells of a copy.
        {"moved on by another copy", {"0103", up("0103"), "0100"}, Kind::TakenOver, true},
        {"moved on by another copy, never seen",
         {"0002", up("0002"), std::nullopt},
         Kind::TakenOver,
         true},
        {"moved on past the record: an edit",
         {"0150", up("0103"), "0103", true, 1},
         Kind::TakenOver,
         false},
        {"moved on with no record", {"0150", std::nullopt, "0103"}, Kind::TakenOver, false},
        {"moved on down by another copy",
         {"0090", down("0090"), "0095", false, 0, -1},
         Kind::TakenOver,
         true},
        // Counted the other way.
        {"record up, Inc. down",
         {"0103", up("0103"), "0100", false, 0, -1},
         Kind::AgainstDirection},
        {"record up, Inc. down, the file put back",
         {"0043", up("0045"), "0043", false, 0, -1},
         Kind::AgainstDirection},
        {"record down, Inc. up",
         {"0097", down("0097"), "0100", false, 0, 1},
         Kind::AgainstDirection},
        {"stored here up, no record, Inc. down",
         {"0045", std::nullopt, "0045", true, 1, -1},
         Kind::AgainstDirection},
        {"stored here up, record down from another copy, Inc. down",
         {"0150", down("0150"), "0045", true, 1, -1},
         Kind::AgainstDirection},
        {"Inc. 0 is refused elsewhere", {"0103", up("0103"), "0103", false, 0, 0}, Kind::GoOn},
        // No record (the lock file removed): the file's Inc. tells the way
        // the numbers up to its Next Value went.
        {"no record, the file's Inc. up, Inc. down",
         {"0103", std::nullopt, "0103", false, 0, -1, 1},
         Kind::AgainstDirection},
        {"no record, the file's Inc. up, a value seen before, Inc. down",
         {"0103", std::nullopt, "0100", false, 0, -1, 1},
         Kind::AgainstDirection},
        {"no record, the file's Inc. down, Inc. up",
         {"0097", std::nullopt, "0097", false, 0, 1, -1},
         Kind::AgainstDirection},
        {"no record, the file's Inc. up, moved on",
         {"0103", std::nullopt, "0100", false, 0, 1, 1},
         Kind::TakenOver,
         false},
        {"no record, put back behind a value seen, the file's Inc. down",
         {"0101", std::nullopt, "0099", false, 0, -1, -1},
         Kind::SetBack},
        {"no record, Next Value lost beside an Inc. down, Inc. up",
         {std::nullopt, std::nullopt, "0100", false, 0, 1, -1},
         Kind::Lost},
        {"the record's way before the file's Inc.",
         {"0103", up("0103"), "0103", false, 0, 1, -1},
         Kind::GoOn},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const NextValueVerdict verdict = judge_next_value(facts_of(row.known));
        EXPECT_EQ(verdict.kind, row.kind);
        if (row.kind == Kind::TakenOver) {
            EXPECT_EQ(verdict.value, *row.known.file);
            EXPECT_EQ(verdict.by_another_copy, row.by_another_copy);
        }
    }
}

TEST(JudgeNextValue, AgainstTheDirectionNamesTheWayAndTheValueGivenOut) {
    NextValueVerdict verdict =
        judge_next_value(facts_of({"0103", up("0103"), "0100", false, 0, -1}));
    EXPECT_EQ(verdict.given_direction, 1);
    EXPECT_EQ(verdict.value, "0103");
    verdict = judge_next_value(facts_of({"0045", std::nullopt, "0045", true, 1, -1}));
    EXPECT_EQ(verdict.given_direction, 1);
    EXPECT_EQ(verdict.value, "0045");
    EXPECT_EQ(verdict.own_counted_to, "") << "stored counting the other way";
    verdict = judge_next_value(facts_of({"0103", std::nullopt, "0100", false, 0, -1, 1}));
    EXPECT_EQ(verdict.given_direction, 1);
    EXPECT_EQ(verdict.value, "0103");
    EXPECT_EQ(verdict.own_counted_to, "") << "only seen";
    // Another copy counted down since this copy counted up to 0103 itself.
    verdict = judge_next_value(facts_of({"0097", down("0097"), "0103", true, 1, 1}));
    EXPECT_EQ(verdict.given_direction, -1);
    EXPECT_EQ(verdict.value, "0097");
    EXPECT_EQ(verdict.own_counted_to, "0103");
}

// What can not be read, and what hides Next Value, comes before any
// question; a value the user set after a question comes before the rest;
// a damaged record before the values.
TEST(JudgeNextValue, WhatComesFirst) {
    const Known put_back{"0043", up("0045"), "0045", true, 1};
    NextValueFacts facts = facts_of(put_back);
    facts.file_unread = "Permission denied";
    facts.record_unread = "Input/output error";
    EXPECT_EQ(judge_next_value(facts).kind, Kind::FileUnread);
    facts.file_unread.clear();
    EXPECT_EQ(judge_next_value(facts).kind, Kind::RecordUnread);

    facts = facts_of({std::nullopt, up("0045"), "0045", true, 1});
    facts.hidden_by_line = 7;
    facts.set_by_user = true;
    EXPECT_EQ(judge_next_value(facts).kind, Kind::Hidden) << "set, it would not be written";
    facts.file = "0045";
    EXPECT_EQ(judge_next_value(facts).kind, Kind::GoOn) << "a line that hides nothing";

    facts = facts_of(put_back);
    facts.set_by_user = true;
    EXPECT_EQ(judge_next_value(facts).kind, Kind::GoOn);
    facts = facts_of({"0043", up("0045"), "0045", true, 1, -1});
    facts.set_by_user = true;
    EXPECT_EQ(judge_next_value(facts).kind, Kind::GoOn) << "set after the question of Inc.";

    facts = facts_of({"0044", up("0044"), "0044", true, 1});
    facts.record_damaged = true;
    EXPECT_EQ(judge_next_value(facts).kind, Kind::Damaged);
    facts = facts_of({"0044", GivenNumbers::Field{"", 0, true}, "0044"});
    EXPECT_EQ(judge_next_value(facts).kind, Kind::Damaged) << "a field marked damaged";
    facts = facts_of({"0044", std::nullopt, "0044", true, 1, -1});
    facts.record_damaged = true;
    EXPECT_EQ(judge_next_value(facts).kind, Kind::Damaged) << "before the direction";
}

// Refused while another copy held the numbers, a copy goes on from the
// file's value, which that copy left, over one typed meanwhile.
TEST(JudgeNextValue, AValueTypedWhileAnotherCopyHeldTheNumbersGivesWay) {
    NextValueFacts facts = facts_of({"0011", up("0011"), "0011"});
    facts.box_set_while_held_elsewhere = true;
    const NextValueVerdict verdict = judge_next_value(facts);
    EXPECT_EQ(verdict.kind, Kind::TakenOver);
    EXPECT_EQ(verdict.value, "0011");
    EXPECT_TRUE(verdict.by_another_copy);
}

}  // namespace
}  // namespace vrq
