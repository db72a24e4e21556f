// The fixed option texts of models whose options cannot be set.
#include "report/fixed_option_texts.h"
#include "report_fixture.h"

namespace vrq {
namespace {

using FixedOptionTextsTest = ReportFixture;

const QString T1 = "Next Power-Up-Reset, use External Crystal/Clock";
const QString T2 = "P1.0/P1.1 need = 0/0 when programming";
const QString T3 = "Next ISP Programming Code,don't clear EEPROM data";
const QString T4 = "Next ISP Programming Code,don't erase EEPROM data";
const QString T5 = "Power-Up do not add extra Reset-Delay-Time";
const QString T6 = "Oscillator gain:                 High gain";
const QString T7 = "P1.2/RESET2 is used as P1.2/LVD";
const QString T8 = "P4.6/RESET2 is used as P4.6/LVD";
const QString T9 = "Wait n clocks after MCU is waked up:32768";
const QString T10 = "Next Cold Start WatchDog did not start.";

// fixed_option_texts is a pure lookup from a firmware letter and a model to the lines and
// placement of a fixed-option list. Each label's top is top_step * i + top_offset. For the K case
// that gives 260 * 1 - 40 = 220 for the title and 260 * 10 - 40 = 2560 for the last of nine lines,
// which the fixture tests below check on the page.
TEST(FixedOptionTextsRules, EachLetterHasItsList) {
    // The spacing in T6 matters because the lists are compared as whole strings, so one blank more
    // or less fails every case that uses it.
    ASSERT_EQ(T6.size(), 42);  // 17 blanks between the colon and "High"
    struct Case {
        const char* letter;
        const char* model;
        QStringList lines;
        int step;
        int offset;
    };
    // The list depends on both the letter and the model. The two G models differ only in their
    // low-voltage threshold. Q and S share one model, yet Q names RESET/P3.4 and S names
    // RESET/P4.7.
    const Case cases[] = {
        {"G", "VRQ49M8307", {T1, T2, T3, kLowVoltage + "3.7V", T10}, 350, 0},
        {"G", "VRQ49RJ8307", {T1, T2, T3, kLowVoltage + "2.4V", T10}, 350, 0},
        {"H", "VRQ49M8978", {T1, T5, T6, T2, T3, T7, T10}, 300, 0},
        {"I", "YXO49M8K39", {T1, "RESET/P4.7 is used as RESET", T5, T6, T2, T4, T8, T10}, 280, -40},
        {"J",
         "YXO47N42",
         {T1, "RESET/P4.7 is used as RESET", T5, T6, T2, T4, kLowVoltage + "3.8V", T10},
         280,
         -40},
        {"J",
         "YXO47R42",
         {T1, "RESET/P4.7 is used as RESET", T5, T6, T2, T4, kLowVoltage + "2.4V", T10},
         280,
         -40},
        {"Q",
         "YXO48N42KT",
         {T1, "RESET/P3.4 is used as RESET", T5, T6, T2, T4, kLowVoltage + "4.3V", T10},
         280,
         -40},
        {"R",
         "YXO48R42KT",
         {T1, "RESET/P0.0 is used as RESET", T5, T6, T2, T4, kLowVoltage + "2.5V", T10},
         280,
         -40},
        {"S",
         "YXO48N42KT",
         {T1, "RESET/P4.7 is used as RESET", T5, T6, T2, T4, kLowVoltage + "4.3V", T10},
         280,
         -40},
        {"K",
         "VRQ44N78",
         {T1, "RESET/P3.6 is used as RESET", T5, T6, T2, T4, T9, kLowVoltage + "4.1V", T10},
         260,
         -40},
        {"L",
         "YXO44R39",
         {T1, "RESET/P4.7 is used as RESET", T5, T6, T2, T4, T9, kLowVoltage + "2.4V", T10},
         260,
         -40},
    };
    // Every case must yield a list. SCOPED_TRACE puts the letter and the model into any failure,
    // because several letters share a model.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.letter, c.model).toStdString());
        const auto list = fixed_option_texts(c.letter, c.model);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->lines, c.lines);
        EXPECT_EQ(list->top_step, c.step);
        EXPECT_EQ(list->top_offset, c.offset);
    }
    // The lookup takes exactly one upper-case letter from the table. A lower-case letter, an empty
    // string or two letters give no list, even with VRQ44N78, which does have a list under K.
    for (const char* none : {"A", "C", "M", "a", "g", "", "GG"}) {
        EXPECT_FALSE(fixed_option_texts(none, "VRQ44N78")) << none;
    }
}

// This runs the whole report for K. The log holds its empty first entry, two header lines and then
// the nine list lines. Label 1 holds the title and labels 2 to 10 hold the list.
TEST_F(FixedOptionTextsTest, LetterKListsNineLinesUnderTheTitle) {
    select("VRQ44N78");
    detect("VRQ44N78");
    chip_bytes(0x00);
    new_connection();
    report("6.2", "K");

    const QStringList list = {T1, "RESET/P3.6 is used as RESET", T5, T6, T2, T4,
                              T9, kLowVoltage + "4.1V",          T10};
    QStringList expected_log = {"", "MCU Type is: VRQ44N78", "MCU Firmware Version: 6.2K"};
    expected_log << list;
    EXPECT_EQ(log_lines(), expected_log);
    // The log's caret ends after the last character, at a position equal to the text's length.
    EXPECT_EQ(f().c("textMsg").sel_start(), log().size());

    EXPECT_EQ(lab(1).caption(), " MCU: VRQ44N78  Firmware Version:6.2K");
    EXPECT_TRUE(lab(1).enabled());
    // The loop starts at 1, so the title label shares the list's left edge, its width and the 260
    // * i - 40 rows.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_TRUE(lab(i).visible()) << i;
        EXPECT_EQ(lab(i).top(), 260 * i - 40) << i;
        EXPECT_EQ(lab(i).left(), 850) << i;
        EXPECT_EQ(lab(i).width(), 4500) << i;
        if (i >= 2) {
            EXPECT_EQ(lab(i).caption(), list.at(i - 2)) << i;
            EXPECT_FALSE(lab(i).enabled()) << i;  // greyed under the title
        }
    }
    // Labels past the last line stay hidden, and so do header labels 0 and 15.
    for (int i = 11; i <= 13; ++i) EXPECT_FALSE(lab(i).visible()) << i;
    EXPECT_FALSE(lab(0).visible());
    EXPECT_FALSE(lab(15).visible());
}

// G has five lines, so the title and its list fill labels 1 to 6 at 350 * i, from 350 up to 2100,
// with nothing from label 7 on.
TEST_F(FixedOptionTextsTest, LetterGPlacesSixLabels) {
    select("VRQ49M8307");
    detect("VRQ49M8307");
    new_connection();
    report("5.0", "G");
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(lab(i).top(), 350 * i) << i;
    for (int i = 7; i <= 13; ++i) EXPECT_FALSE(lab(i).visible()) << i;
    EXPECT_EQ(lab(5).caption(), kLowVoltage + "3.7V");
    // The log holds three header entries plus the five list lines.
    EXPECT_EQ(log_lines().size(), 3 + 5);
}

// The list describes the chip that answered: its low-voltage line follows
// the detected model, as its title does.
TEST_F(FixedOptionTextsTest, TheLowVoltageLineFollowsTheDetectedModel) {
    // Only the detected model's letter differs from the selected one. The 4.1V line is the one the
    // rules table gives VRQ44N78, and no 2.4V text may appear anywhere in the log.
    select("VRQ44R78");
    detect("VRQ44N78");
    new_connection();
    report("6.2", "K");
    EXPECT_EQ(lab(9).caption(), kLowVoltage + "4.1V");
    EXPECT_TRUE(log_lines().contains(kLowVoltage + "4.1V"));
    EXPECT_FALSE(log().contains("2.4V"));
}

// A fixed-option model never gets a letter's option report, not even the
// double-speed line of letter A; the letters-below-C layout still runs.
TEST_F(FixedOptionTextsTest, FixedOptionsTakePrecedenceOverTheLetter) {
    select("VRQ44N78");
    detect("VRQ44N78");
    chip_bytes(0x00);
    new_connection();
    // The option byte goes to both report calls. double_speed is the fixture flag that
    // report_chip_info receives, and it must stay false here.
    report("6.2", "A", 0x08);
    EXPECT_EQ(log_lines(),
              (QStringList{"", "MCU Type is: VRQ44N78", "MCU Firmware Version: 6.2A"}));
    EXPECT_FALSE(double_speed);
    // show_test_option_panel lays the page out for letter A afterwards.
    EXPECT_EQ(lab(3).top(), 1500);
    EXPECT_TRUE(lab(0).visible());

    // A second report with letter D on the same fixed-option chip also adds nothing after the
    // three header entries.
    new_connection();
    report("6.2", "D");
    EXPECT_EQ(log_lines().size(), 3);  // no table-4 report
}

// M and a have no list for this model. The title caption is still written but left hidden, and the
// header labels stay hidden too.
TEST_F(FixedOptionTextsTest, ALetterWithoutAListSetsOnlyTheTitle) {
    select("VRQ44N78");
    detect("VRQ44N78");
    for (const char* letter : {"M", "a"}) {
        SCOPED_TRACE(letter);
        new_connection();
        report("6.2", letter);
        EXPECT_EQ(log_lines().size(), 3);
        EXPECT_EQ(lab(1).caption(),
                  QStringLiteral(" MCU: VRQ44N78  Firmware Version:6.2") + letter);
        EXPECT_FALSE(lab(1).visible());
        EXPECT_FALSE(lab(0).visible());
        EXPECT_FALSE(lab(15).visible());
        EXPECT_EQ(f().c("textMsg").sel_start(), log().size());
    }
}

// A chip whose code the table lacks is not taken for the fixed-option model
// a previous chip left in the detected record.
TEST_F(FixedOptionTextsTest, AnUnknownChipIsNotTakenForTheLastDetectedModel) {
    // VRQ44N74 reports through option table 8, as the K case of the option report tests shows.
    select("VRQ44N74");
    detect("VRQ44N78");  // fixed options
    ASSERT_TRUE(f().chipdb.detected_model.fixed_options);
    // detect("") only clears the name, so the detected record still holds VRQ44N78 with fixed
    // options. The report must go by the name.
    detect("");
    chip_bytes(0x00);
    new_connection();
    report("6.2", "K");
    // With every byte 0x00, table 8 gives the 4096-clock wait line, as in the option-report K
    // case, and not T9's 32768.
    EXPECT_TRUE(log().contains("Wait n clocks after MCU is waked up: 4096"));
    EXPECT_FALSE(log().contains(T9));
}

}  // namespace
}  // namespace vrq
