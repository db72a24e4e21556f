// The option reports by firmware letter: the chip's option bytes as log
// lines and Test Option labels, with the thresholds of the chip that answered.
#include <vector>

#include "options/option_tables.h"
#include "report/option_reports.h"
#include "report_fixture.h"

namespace vrq {
namespace {

// Returns a string of `blanks` spaces. The expected lines use it to spell out their column gaps as
// counts.
QString pad(int blanks) {
    return QString(blanks, QLatin1Char(' '));
}
// The WDT prescale line has two prefixes, one for a watchdog that runs and one for a watchdog that
// did not start. The D case with every byte 0xFF ends with the stopped form and 256, and the G
// case with 0x00 ends with the running form and 2.
const QString kWdtRunning = QStringLiteral("Pre-scale time of WDT:") + pad(15);
const QString kWdtStopped = QStringLiteral("Pre-scale time of WDT(did not start): ");

// One option-report case. chip_bytes first sets every byte to fill and then writes the entries of
// bytes over it.
struct LetterCase {
    const char* letter;
    const char* model;         // selected and detected
    int fill;                  // every option byte ...
    std::map<int, int> bytes;  // ... but these
    // These lines exclude the empty first log entry and the two header lines, which the test
    // builds itself.
    QStringList lines;         // the report's lines after the two header lines
};

std::vector<LetterCase> letter_cases() {
    // The pads keep the value columns lined up. "Oscillator Gain:" is 16 characters, and 18 blanks
    // plus "1/2 gain" or 17 blanks plus "full gain" both bring the line to 42. "Double speed:"
    // plus 21 blanks plus either answer comes to 41.
    return {
        // Option table 2: byte 1 only. 0x00 is every option's bit-0 choice.
        {"C",
         "VRQ67M84KT",
         0xFF,
         {{1, 0x00}},
         {"Double speed:" + pad(21) + "YES, 6T", "Oscillator Gain:" + pad(18) + "1/2 gain",
          "P1.0/P1.1 need = 0/0 when Programming", "Disable AUX-RAM.",
          "Next ISP Programming Code,erase EEPROM data to FF",
          "After start WDT: Close with Power Down", "ALE pin P4.5"}},
        // 0xFD: the starting choices, ALE pin included (the table's last row).
        {"N",
         "VRQ16N84SM",
         0x00,
         {{1, 0xFD}},
         {"Double speed:" + pad(21) + "NO, 12T", "Oscillator Gain:" + pad(17) + "full gain",
          "P1.0/P1.1 are not related to VRQ ISP Programming", "Enable AUX-RAM.",
          "Next ISP Programming Code,don't erase EEPROM data", "After start WDT: Close with Reset",
          "ALE pin"}},
        // Option table 4. Byte 16 bit 0 names an option without a text: its
        // line is empty.
        {"D",
         "VRQ49M8274KT",
         0xFF,
         {},
         {"Next Power-Up-Reset, use External Crystal/Clock",
          "P1.0/P1.1 are not related to VRQ ISP Programming",
          "Next ISP Programming Clear Data Flash To 0:  NO", "", kLowVoltage + "3.3V",
          "WDT_CONTR be write-protected except CLR_WDT:NO",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  NO", kWdtStopped + "256"}},
        {"G",
         "VRQ49RJ8274KT",
         0x00,
         {},
         {"Next Power-Up-Reset, use On-Chip R/C clock", "P1.0/P1.1 need = 0/0 when Programming",
          "Next ISP Programming Clear Data Flash To 0:  YES", "", kLowVoltage + "2.4V",
          "WDT_CONTR be write-protected except CLR_WDT:YES",
          "WDT is enabled automatically during power-up:YES",
          "Stop WatchDog Timer counting in Idle mode:  YES", kWdtRunning + "2"}},
        {"E",
         "VRQ49M8374KT",
         0x00,
         {{0, 0x40}, {3, 0x05}},
         {"Next Power-Up-Reset, use On-Chip R/C clock", "P1.0/P1.1 need = 0/0 when Programming",
          "Next ISP Programming Clear Data Flash To 0:  YES", "", kLowVoltage + "3.3V",
          "WDT_CONTR be write-protected except CLR_WDT:YES",
          "WDT is enabled automatically during power-up:YES",
          "Stop WatchDog Timer counting in Idle mode:  YES", kWdtRunning + "64"}},
        // Option table 5.
        {"H",
         "VRQ49M8974KT",
         0xFF,
         {},
         {"Next Power-Up-Reset, use External Crystal/Clock",
          "Power-Up do not add extra Reset-Delay-Time", "Oscillator Gain:" + pad(17) + "High gain",
          "P1.0/P1.1 are not related to VRQ ISP Programming",
          "Next ISP Programming Code,don't clear EEPROM data", "P1.2/RESET2 is used as P1.2/LVD",
          "WDT_CONTR be write-protected except CLR_WDT:NO",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  NO", kWdtStopped + "256"}},
        // Option table 6: the prescaler from byte 2.
        {"I",
         "VRQ49M8K71D9",
         0x00,
         {{1, 0xFF}, {2, 0x07}, {8, 0x01}},
         {"Next Power-Up-Reset, use External Crystal/Clock", "RESET/P4.7 is used as P4.7",
          "Power-Up do not add extra Reset-Delay-Time", "Oscillator Gain:" + pad(17) + "High gain",
          "P1.0/P1.1 are not related to VRQ ISP Programming",
          "Next ISP Programming Code,erase EEPROM data to FF",
          "P4.6/RESET2 pin voltage<1.33V Reset", "WDT_CONTR be write-protected except CLR_WDT:YES",
          "WDT is enabled automatically during power-up:YES",
          "Stop WatchDog Timer counting in Idle mode:  YES", kWdtRunning + "256"}},
        // Option table 7, series 8 and 17.
        {"J",
         "VRQ47N79LJ",
         0xFF,
         {},
         {"Next Power-Up-Reset, use External Crystal/Clock", "RESET/P4.7 is used as RESET",
          "Power-Up do not add extra Reset-Delay-Time", "Oscillator Gain:" + pad(17) + "High gain",
          "P1.0/P1.1 are not related to VRQ ISP Programming",
          "Next ISP Programming Code,don't erase EEPROM data", kLowVoltage + "3.3V",
          "WDT_CONTR be write-protected except CLR_WDT:NO",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  NO", kWdtStopped + "256"}},
        {"J",
         "VRQ48N79KT",
         0xFF,
         {{0, 0xBF}},
         {"Next Power-Up-Reset, use External Crystal/Clock", "RESET/P4.7 is used as RESET",
          "Power-Up do not add extra Reset-Delay-Time", "Oscillator Gain:" + pad(17) + "High gain",
          "P1.0/P1.1 are not related to VRQ ISP Programming",
          "Next ISP Programming Code,don't erase EEPROM data", kLowVoltage + "4.3V",
          "WDT_CONTR be write-protected except CLR_WDT:NO",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  NO", kWdtStopped + "256"}},
        // Option table 8: twelve lines fill labels 2 to 13.
        {"K",
         "VRQ44N74",
         0x00,
         {},
         {"Next Power-Up-Reset, use On-Chip RC Oscillator", "RESET/P3.6 is used as P3.6",
          "Power-Up Reset,add extra Reset-Delay-Time", "Oscillator Gain:" + pad(18) + "Low gain",
          "P1.0/P1.1 need = 0/0 when Programming",
          "Next ISP Programming Code,erase EEPROM data to FF",
          "Wait n clocks after MCU is waked up: 4096", kLowVoltage + "4.1V",
          "WDT_CONTR be write-protected except CLR_WDT:YES",
          "WDT is enabled automatically during power-up:YES",
          "Stop WatchDog Timer counting in Idle mode:  YES", kWdtRunning + "2"}},
        // Option table 9.
        {"L",
         "VRQ44R71LJ",
         0x00,
         {{0, 0x30}, {1, 0x02}, {2, 0xA4}, {8, 0x02}},
         {"Next Power-Up-Reset, use External Crystal/Clock", "RESET/P4.7 is used as P4.7",
          "Power-Up Reset,add extra Reset-Delay-Time", "Oscillator Gain:" + pad(18) + "Low gain",
          "P1.0/P1.1 need = 0/0 when Programming",
          "Next ISP Programming Code,don't erase EEPROM data",
          "Wait n clocks after MCU is waked up: 32768", kLowVoltage + "2.4V",
          "WDT_CONTR be write-protected except CLR_WDT:NO",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  YES", kWdtStopped + "32"}},
        // Option table 10: its byte-8 rows read the chip's byte 12; byte 8
        // (0x00 here) is not looked at. Level 3 of a "N" model is 3.61 V.
        {"Q",
         "VRQ48N474",
         0x00,
         {{0, 0x90}, {1, 0xC3}, {2, 0x2D}, {8, 0x00}, {12, 0x03}},
         {"RESET/P0.0 is RESET", "After Power-Up Reset,no extra Reset-Delay",
          "Next Program Code,P3.2/P3.3: Not Related", "Next Program Code,not erase EEPROM data",
          "When MCU-VCC Low Voltage Reset", "Can IAP Write when Low Voltage(Reset meaningless)",
          "Low Voltage detector" + pad(17) + "3.61V",
          "WDT_CONTR be write-protected except CLR_WDT:YES",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  NO", kWdtStopped + "64"}},
        {"R",
         "VRQ48R974K",
         0xFF,
         {{1, 0x05}, {12, 0x00}},
         {"RESET/P0.0 is RESET", "After Power-Up Reset,no extra Reset-Delay",
          "Next Program Code,P3.2/P3.3: Need = 0/0", "Next Program Code,erase EEPROM data to FF",
          "When MCU-VCC Low Voltage Can interrupt", "Can not IAP Write when Low Voltage",
          "Low Voltage detector" + pad(17) + "2.61V",
          "WDT_CONTR be write-protected except CLR_WDT:NO",
          "WDT is enabled automatically during power-up:NO",
          "Stop WatchDog Timer counting in Idle mode:  NO", kWdtStopped + "256"}},
    };
}

using OptionReport = ReportFixture;

// Each case selects and detects the same model, so only the letter and the bytes vary. The log
// must be the three header entries followed by the case's lines.
TEST_F(OptionReport, EachLetterLogsAndShowsTheOptionsInForce) {
    for (const LetterCase& c : letter_cases()) {
        const QString letter = QString::fromLatin1(c.letter);
        const QString model = QString::fromLatin1(c.model);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(letter, model).toStdString());
        select(model);
        detect(model);
        chip_bytes(c.fill, c.bytes);
        // This is a copy of the bytes taken before the report, for the check that the report left
        // them unchanged.
        const ChipOptionBytes before = f().options.chip_option_bytes;
        new_connection();
        report("6.2", letter);

        QStringList expected_log = {"", "MCU Type is: " + model,
                                    "MCU Firmware Version: 6.2" + letter};
        expected_log << c.lines;
        EXPECT_EQ(log_lines(), expected_log);
        // Only labels 2 to 13 exist for lines, so the page shows at most twelve. The K case's
        // twelve lines fill every one of them.
        EXPECT_EQ(shown_option_labels(), c.lines.mid(0, 12));

        // Letters C and N use a different title: a single blank before "MCU:" and a blank after
        // "Version:". The other letters use two leading blanks and no blank after the colon.
        const QString title = letter == "C" || letter == "N"
                                  ? " MCU: " + model + "  Firmware Version: 6.2" + letter
                                  : "  MCU:" + model + "  Firmware Version:6.2" + letter;
        EXPECT_EQ(lab(1).caption(), title);
        EXPECT_TRUE(lab(1).visible());
        EXPECT_TRUE(lab(1).enabled());
        // Unlike a fixed-option list, whose lines are greyed, every line shown here is enabled.
        for (int i = 2; i < 2 + c.lines.size() && i <= 13; ++i) EXPECT_TRUE(lab(i).enabled()) << i;
        // The report reads the chip's bytes and leaves them as they were.
        EXPECT_EQ(f().options.chip_option_bytes, before);
        EXPECT_EQ(f().c("textMsg").sel_start(), log().size());
    }
}

// The page's geometry per report: title Top, step between lines, header
// labels, and the labels that end hidden.
TEST_F(OptionReport, EachReportLaysOutThePageItsWay) {
    // Each label's top is title_top + (i - 1) * step. For K, label 13 sits at 180 + 12 * 220 =
    // 2820. For C, its seventh line is label 8, at 640 + 7 * 240 = 2320.
    struct Layout {
        const char* letter;
        const char* model;
        int title_top;
        int step;
        bool header_shown;
        int lines;
    };
    const Layout layouts[] = {
        {"C", "VRQ67M84KT", 640, 240, true, 7},     {"D", "VRQ49M8274KT", 640, 240, true, 9},
        {"H", "VRQ49M8974KT", 220, 230, false, 10}, {"I", "VRQ49M8K71D9", 220, 230, false, 11},
        {"J", "VRQ47N79LJ", 220, 230, false, 11},   {"K", "VRQ44N74", 180, 220, false, 12},
        {"L", "VRQ44N71LJ", 180, 220, false, 12},   {"Q", "VRQ48N474", 220, 230, false, 11},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.letter);
        select(l.model);
        detect(l.model);
        // With every byte 0xFF, each case's line count matches its letter_cases entry, for example
        // seven lines for C and twelve for K.
        chip_bytes(0xFF);
        new_connection();
        report("6.2", l.letter);
        EXPECT_EQ(lab(1).top(), l.title_top);
        EXPECT_EQ(lab(1).left(), 850);
        EXPECT_EQ(lab(1).width(), 4850);
        // Header labels 0, 15 and 16 show only for the C and D layouts. The other letters hide
        // them.
        for (int i : {0, 15, 16}) EXPECT_EQ(lab(i).visible(), l.header_shown) << i;
        for (int i = 2; i <= 1 + l.lines; ++i) {
            EXPECT_TRUE(lab(i).visible()) << i;
            EXPECT_EQ(lab(i).top(), l.title_top + (i - 1) * l.step) << i;
            EXPECT_EQ(lab(i).left(), 850) << i;
            EXPECT_EQ(lab(i).width(), 4850) << i;
        }
        // The labels after the last line, up to label 13, end hidden.
        for (int i = 2 + l.lines; i <= 13; ++i) EXPECT_FALSE(lab(i).visible()) << i;
        // K and L set a shorter height; the others keep the labels' height.
        if (QByteArray("KL").contains(l.letter[0])) {
            for (int i = 2; i <= 13; ++i) EXPECT_EQ(lab(i).height(), 210) << i;
        } else if (QByteArray("CDHIJ").contains(l.letter[0])) {
            EXPECT_EQ(lab(5).height(), 225);
        }
    }
}

// A later chip of another supply class: its thresholds reach the log and the
// page alike, whatever the row held from the panel or the chip before.
TEST_F(OptionReport, TheLogAndThePageNameTheDetectedChipsThreshold) {
    // One case per threshold: the model picked, the model that answered, the bit-6 choice in byte
    // 0 and the expected volts.
    struct Threshold {
        const char* letter;
        const char* selected;
        const char* detected;
        int byte0;  // bit 6 chooses the first (0) or second (1) threshold
        const char* volts;
    };
    const Threshold cases[] = {
        {"D", "VRQ49M8274KT", "VRQ49M8274KT", 0x00, "3.7V"},
        {"D", "VRQ49M8274KT", "VRQ49RJ8274KT", 0x40, "2.0V"},
        {"F", "VRQ49RJ8274KT", "VRQ49M8274KT", 0x40, "3.3V"},
        {"J", "VRQ47N79LJ", "VRQ47N79LJ", 0x00, "3.8V"},
        {"J", "VRQ47N79LJ", "VRQ47R79LJ", 0x40, "2.0V"},
        // Series 17 thresholds follow the chip's family, not the model picked.
        {"J", "VRQ47N79LJ", "VRQ48N79KT", 0x00, "4.3V"},
        {"J", "VRQ48N79KT", "VRQ48R79KT", 0x40, "2.2V"},
        {"J", "VRQ48N79KT", "VRQ47N79LJ", 0x40, "3.3V"},
        {"K", "VRQ44N74", "VRQ44N74", 0x40, "3.5V"},
        {"K", "VRQ44N74", "VRQ44R74", 0x00, "2.4V"},
        {"K", "VRQ44R74", "VRQ44R74", 0x40, "2.1V"},
        {"L", "VRQ44N71LJ", "VRQ44N71LJ", 0x40, "3.7V"},
        {"L", "VRQ44R71LJ", "VRQ44N71LJ", 0x00, "4.1V"},
        {"L", "VRQ44N71LJ", "VRQ44R71LJ", 0x40, "2.1V"},
    };
    for (const Threshold& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(c.letter, c.selected, c.detected).toStdString());
        select(c.selected);
        detect(c.detected);
        // OR-ing with 0x3F sets the low six bits of byte 0 and leaves bit 7 clear. 0x00 becomes
        // 0x3F and 0x40 becomes 0x7F, so only bit 6 differs between cases.
        chip_bytes(0xFF, {{0, c.byte0 | 0x3F}});
        new_connection();
        report("5.8", c.letter);
        const QString line = kLowVoltage + c.volts;
        // The threshold line must appear exactly once in the log and once among the shown labels.
        // The filter also requires a single low-voltage line in the whole log.
        EXPECT_EQ(log_lines().count(line), 1) << log().toStdString();
        EXPECT_EQ(shown_option_labels().count(line), 1);
        EXPECT_EQ(log_lines().filter("Low Voltage Reset").size(), 1);
    }
}

// With no detected name, the log skips the model line and the title has an empty model. With bit 6
// clear the report reads 2.4V, the value the G case gives the RJ model, not the 3.7V that the
// selected M model gives.
TEST_F(OptionReport, AnUnknownModelCodeTakesTheOtherThresholdsAndAnEmptyName) {
    select("VRQ49M8274KT");
    detect("");
    chip_bytes(0x00);
    new_connection();
    report("5.8", "D");
    EXPECT_EQ(log_lines().mid(0, 3), (QStringList{"", "MCU Firmware Version: 5.8D",
                                                  "Next Power-Up-Reset, use On-Chip R/C clock"}));
    EXPECT_TRUE(log_lines().contains(kLowVoltage + "2.4V"));
    EXPECT_EQ(lab(1).caption(), "  MCU:  Firmware Version:5.8D");
}

// Values left in the report's table by an earlier reading of another series'
// panel never reach the report: the table decoded is the table cleared.
TEST_F(OptionReport, StaleValuesOfTheDecodedTableAreNotReported) {
    // The selected model uses table 8, while letter Q decodes table 10, whose rows are seeded with
    // stale values before the report. The report clears the table it decodes, so neither stale
    // text reaches the log and row 7 ends empty.
    select("VRQ44N74");  // series 9: option table 8
    detect("VRQ48N474");
    chip_bytes(0xFF);
    OptionRow* stale = option_row(f().options, 10, 7);  // "New_ISP_f_NO", no bit code
    ASSERT_EQ(stale->key, "New_ISP_f_NO");
    stale->current_value = "1";
    option_row(f().options, 10, 12)->current_value = "1";  // a bit row the chip says is off
    new_connection();
    report("7.1", "Q");
    EXPECT_FALSE(log().contains("Downloading Clock"));
    EXPECT_FALSE(log().contains("RESET pin is P0.0"));
    EXPECT_TRUE(log().contains("RESET/P0.0 is RESET"));
    EXPECT_EQ(stale->current_value, "");
}

// The four low-voltage rows keep the thresholds of the last chip reported.
TEST_F(OptionReport, TheThresholdsStayInTheTable) {
    // After a K report for a detected R chip, the four rows from LowU_Reset_YES_Clew in table 8
    // alternate a "< volts" initial value and a kLowVoltage summary. They hold 2.4V and 2.1V, the
    // two thresholds the threshold test gives VRQ44R74.
    select("VRQ44N74");
    detect("VRQ44R74");
    chip_bytes(0xFF);
    new_connection();
    report("6.2", "K");
    const int first = find_option_row(f().options, 8, "LowU_Reset_YES_Clew");
    ASSERT_GE(first, 0);
    EXPECT_EQ(option_row(f().options, 8, first)->initial_value, "< 2.4V");
    EXPECT_EQ(option_row(f().options, 8, first + 1)->summary, kLowVoltage + "2.4V");
    EXPECT_EQ(option_row(f().options, 8, first + 2)->initial_value, "< 2.1V");
    EXPECT_EQ(option_row(f().options, 8, first + 3)->summary, kLowVoltage + "2.1V");
}

// option_report_table maps a single upper-case letter to its option table. C and N share table 2,
// D to G share table 4, and Q and R share table 10. Other letters, lower case, an empty string and
// two letters give -1.
TEST(OptionReportRules, LettersChooseTheirTable) {
    const std::map<QString, int> tables = {
        {"C", 2},  {"N", 2},  {"D", 4},  {"E", 4},  {"F", 4},  {"G", 4},   {"H", 5},  {"I", 6},
        {"J", 7},  {"K", 8},  {"L", 9},  {"Q", 10}, {"R", 10}, {"A", -1},  {"B", -1}, {"M", -1},
        {"O", -1}, {"P", -1}, {"S", -1}, {"c", -1}, {"", -1},  {"CD", -1},
    };
    for (const auto& [letter, table] : tables) {
        EXPECT_EQ(option_report_table(letter), table) << letter.toStdString();
    }
}

// A row's value counts as set when its text begins, after leading blanks, with a number above
// zero. Trailing text is ignored, so "1abc" and "0.5" are set, while "0", "-1", "" and text
// starting with a letter are not.
TEST(OptionReportRules, ARowIsSetByItsLeadingNumber) {
    for (const char* set : {"1", "2", " 1", "1abc", "0.5"})
        EXPECT_TRUE(option_row_is_set(set)) << set;
    for (const char* not_set : {"0", "", "True", "False", "-1", "abc1"}) {
        EXPECT_FALSE(option_row_is_set(not_set)) << not_set;
    }
}

}  // namespace
}  // namespace vrq
