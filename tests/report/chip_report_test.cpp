// The chip report's header lines, the letters A and B, the choice of report,
// the sync mode of old boot loaders and the page of the letters below "C".
#include "report_fixture.h"

namespace vrq {
namespace {

using ChipReport = ReportFixture;

const QString kSpeedCaption = QStringLiteral("Double speed (6 clock) / 双倍速:");

TEST_F(ChipReport, LetterALogsAndShowsTheDoubleSpeedBit) {
    select("VRQ16M84SM");
    detect("VRQ16M84SM");
    struct Case {
        int option_byte;
        bool double_speed;
        const char* word;
    };
    for (const Case& c : {Case{0x08, true, "Yes"}, Case{0xF7, false, "No"}}) {
        SCOPED_TRACE(c.option_byte);
        new_connection();
        double_speed = !c.double_speed;
        report("1.5", "A", c.option_byte);
        EXPECT_EQ(log_lines(),
                  (QStringList{"", "MCU Type is: VRQ16M84SM", "MCU Firmware Version: 1.5A",
                               QStringLiteral("Double speed: ") + c.word}));
        EXPECT_EQ(double_speed, c.double_speed);

        EXPECT_TRUE(lab(0).visible());
        EXPECT_TRUE(lab(0).enabled());
        EXPECT_EQ(lab(0).left(), 800);
        EXPECT_TRUE(lab(15).visible());
        EXPECT_EQ(lab(1).caption(), "MCU Type is:" + QString(22, ' ') + "VRQ16M84SM");
        EXPECT_EQ(lab(1).top(), 800);
        EXPECT_EQ(lab(1).left(), 800);
        EXPECT_EQ(lab(1).width(), 5000);
        EXPECT_EQ(lab(2).caption(), "MCU Firmware Version : 1.5A");
        EXPECT_EQ(lab(2).top(), 1030);
        EXPECT_EQ(lab(2).width(), 4000);
        EXPECT_EQ(lab(3).caption(), kSpeedCaption + QString(7, ' ') + c.word);
        EXPECT_EQ(lab(3).top(), 1500);
        EXPECT_EQ(lab(3).width(), 5000);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_TRUE(lab(i).visible()) << i;
            EXPECT_TRUE(lab(i).enabled()) << i;
        }
        for (int i = 4; i <= 13; ++i) EXPECT_FALSE(lab(i).visible()) << i;
    }
}

TEST_F(ChipReport, LetterBCannotTellTheDoubleSpeed) {
    select("VRQ16M84SM");
    detect("VRQ16M84SM");
    new_connection();
    double_speed = true;
    report("2.1", "B", 0x08);
    EXPECT_EQ(log_lines(), (QStringList{"", "MCU Type is: VRQ16M84SM", "MCU Firmware Version: 2.1B",
                                        "Double speed: Unknown"}));
    EXPECT_FALSE(double_speed);
    EXPECT_EQ(lab(2).caption(), "MCU Firmware Version: 2.1B");
    EXPECT_EQ(lab(3).caption(), kSpeedCaption + QString(5, ' ') + "Unknown");
}

TEST_F(ChipReport, AnUnknownModelLeavesOutTheModelLines) {
    select("VRQ16M84SM");
    detect("");
    new_connection();
    lab(1).set_top(900);
    report("2.1", "A", 0);
    EXPECT_EQ(log_lines(), (QStringList{"", "MCU Firmware Version: 2.1A", "Double speed: No"}));
    EXPECT_FALSE(lab(1).visible());
    // The version line still sits below wherever the model line stands.
    EXPECT_EQ(lab(2).top(), 1130);
    EXPECT_TRUE(lab(2).visible());
}

TEST_F(ChipReport, AnEmptyVersionStillGivesTheVersionLogLineButNoPageLine) {
    select("VRQ16M84SM");
    detect("VRQ16M84SM");
    new_connection();
    report("", "B");
    EXPECT_EQ(log_lines().at(2), "MCU Firmware Version: B");
    EXPECT_FALSE(lab(2).visible());
    EXPECT_TRUE(lab(3).visible());
}

// Letters without a report: the two header lines only, and from "C" on the
// page stays as the connect step's reset left it.
TEST_F(ChipReport, LettersWithoutAReportLogTheHeaderOnly) {
    select("VRQ49M8274KT");
    detect("VRQ49M8274KT");
    chip_bytes(0x00);
    for (const char* letter : {"S", "M", "O", "P", "a", "c"}) {
        SCOPED_TRACE(letter);
        new_connection();
        report("6.0", letter);
        EXPECT_EQ(log_lines(), (QStringList{"", "MCU Type is: VRQ49M8274KT",
                                            QStringLiteral("MCU Firmware Version: 6.0") + letter}));
        for (int i = 1; i <= 13; ++i) EXPECT_FALSE(lab(i).visible()) << i;
        EXPECT_TRUE(lab(0).visible());
        EXPECT_TRUE(lab(15).visible());
    }
}

// A letter below "C" other than A and B: the page is reset and its heading
// shown, nothing else.
TEST_F(ChipReport, OtherLettersBelowCOnlyResetThePage) {
    select("VRQ49M8274KT");
    detect("VRQ49M8274KT");
    new_connection();
    lab(4).set_visible(true);
    lab(0).set_visible(false);
    report("6.0", "9");
    EXPECT_EQ(log_lines().size(), 3);
    EXPECT_FALSE(lab(4).visible());
    EXPECT_TRUE(lab(0).visible());
    EXPECT_EQ(lab(0).left(), 800);
}

TEST_F(ChipReport, LetterCIsReportedByTheOptionReportAndTheSecondCallKeepsThePage) {
    select("VRQ67M84KT");
    detect("VRQ67M84KT");
    chip_bytes(0xFF, {{1, 0x00}});
    new_connection();
    report("4.6", "C");
    EXPECT_EQ(lab(1).caption(), " MCU: VRQ67M84KT  Firmware Version: 4.6C");
    EXPECT_EQ(lab(1).top(), 640);
    EXPECT_EQ(lab(2).caption(), "Double speed:" + QString(21, ' ') + "YES, 6T");
    EXPECT_EQ(lab(0).left(), 810);  // not moved by the letters-below-C layout
}

// A read of the options reports the same chip again: every step runs again on
// the same labels, and the log gets a second report.
TEST_F(ChipReport, AReadOfTheOptionsReportsAgain) {
    select("VRQ44N74");
    detect("VRQ44N74");
    chip_bytes(0x00);
    new_connection();
    report("6.2", "K");
    chip_bytes(0xFF);
    report("6.3", "K");
    const QStringList lines = log_lines();
    EXPECT_EQ(lines.count("MCU Type is: VRQ44N74"), 2);
    EXPECT_EQ(lines.at(16), "MCU Firmware Version: 6.3K");
    EXPECT_EQ(lab(1).caption(), "  MCU:VRQ44N74  Firmware Version:6.3K");
    EXPECT_EQ(lab(2).caption(), "Next Power-Up-Reset, use External Crystal/Clock");
}

// Boot loaders before 4.0 whose frame carries no flags byte do not hunt for
// the sync bytes.
TEST_F(ChipReport, OldBootLoadersWithoutFlagsStopTheSyncHunt) {
    struct Case {
        const char* selected;
        const char* version;
        bool flags_valid;
        bool cleared;
    };
    const Case cases[] = {
        {"VRQ16M84SM", "3.5", false, true},   {"VRQ16M84SM", "3.9", false, true},
        {"VRQ16M84SM", "4.0", false, false},  {"VRQ16M84SM", "3.5", true, false},
        {"VRQ16M84SM", "3.A", false, false},  {"VRQ16M84SM", "", false, false},
        {"VRQ49M8274KT", "2.4", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(c.selected, c.version).arg(c.flags_valid).toStdString());
        select(c.selected);
        detect(c.selected);
        f().link.sync_hunt_mode = true;
        f().link.sync1_seen = true;
        sync_flag = true;
        new_connection();
        report(c.version, "B", 0, c.flags_valid);
        EXPECT_EQ(f().link.sync_hunt_mode, !c.cleared);
        EXPECT_EQ(f().link.sync1_seen, !c.cleared);
        EXPECT_EQ(sync_flag, !c.cleared);
    }
}

TEST_F(ChipReport, ASeriesZeroSelectionKeepsTheSyncHunt) {
    f().chipdb.selected_model.series = 0;
    detect("");
    f().link.sync_hunt_mode = true;
    new_connection();
    report("3.5", "B", 0, false);
    EXPECT_TRUE(f().link.sync_hunt_mode);
    EXPECT_TRUE(sync_flag);
}

}  // namespace
}  // namespace vrq
