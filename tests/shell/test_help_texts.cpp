/*
 * Tests for the help guides: checks the texts the vrq help functions return (how they split into
 * boxes, their item numbers, LED table alignment, CR LF line breaks), then checks that the form's
 * click handlers show them. The handlers show them through recorded dialogs or write them into the
 * receive box. The helpers split a text on CR LF, pick out leading item numbers and add missing
 * controls so handlers can be driven. Each HelpWindow test gets its own FormHarness, whose dialog
 * record must be cleared between steps when only one click's boxes are compared.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>

#include "platform/control.h"
#include "platform/dialogs.h"
#include "shell/form.h"
#include "shell/help_texts.h"
#include "support/form_fixture.h"

using testsupport::FormHarness;

namespace {

// Splits on CR LF only, so a text ending in CR LF yields a last empty element; the ISP guide test
// chops those two characters first for that reason.
QStringList lines_of(const QString& text) {
    return text.split(QStringLiteral("\r\n"));
}

// The leading item numbers of a box's lines ("2.6", "3", "4.1" ...), in order.
QStringList item_numbers(const QString& text) {
    // Digits with dot-separated parts, an optional trailing dot, then whitespace: "2.6 The" gives
    // "2.6", "3.  The command" gives "3", "4   LED" gives "4", and an indented line gives nothing.
    static const QRegularExpression number(QStringLiteral("^(\\d+(?:\\.\\d+)*)\\.?\\s"));
    QStringList numbers;
    for (const QString& line : lines_of(text)) {
        const auto match = number.match(line);
        if (match.hasMatch()) numbers << match.captured(1);
    }
    return numbers;
}

// Adds a control the window's table does not have yet, so the handlers can
// be driven through the window whatever the table holds.
platform::Control& ensure_control(vrq::Form& f, const char* name, int index, platform::Kind kind) {
    // Returns the table's control when the name and index are already there, so calling this twice
    // builds no duplicate.
    if (platform::Control* existing = f.controls.find(QString::fromLatin1(name), index)) {
        return *existing;
    }
    f.controls.build(&f.window,
                     {{name, index, kind, "", -1, 0, 0, 1200, 400, true, true, "", 0, {}}});
    // Looks the new control up again by the same name and index, so the reference returned is the
    // table's own entry.
    return f.controls.at(QString::fromLatin1(name), index);
}

struct HelpWindow : ::testing::Test {
    // gtest makes a new fixture, and so a new harness, for each test, so every test starts with an
    // empty dialog record.
    void SetUp() override { h.create(); }
    vrq::Form& form() { return *h.form; }
    // Holds every message shown since the last clear, not only the latest one.
    QStringList shown() const { return h.dialogs.messages(); }
    FormHarness h;
};

// Every box is an OK-only box with the application's title; the boxes of a
// guide come in their order, one per dialog call.
TEST_F(HelpWindow, MultiBoxGuidesShowEveryBoxInOrderAsPlainOkBoxes) {
    vrq::com_TJXZ_help_click(form());
    EXPECT_EQ(shown(), vrq::offline_board_help());
    ASSERT_EQ(shown().size(), 4);
    // Without this clear, the next comparison would also see the four offline-board boxes.
    h.dialogs.clear();

    vrq::Command1_click(form());
    EXPECT_EQ(shown(), vrq::project_file_help());
    ASSERT_EQ(shown().size(), 2);

    vrq::comHelp_click(form(), 0);
    vrq::comHelp_click(form(), 1);
    // Covers all four boxes since the clear: the project guide's two plus one for each comHelp
    // index.
    for (const auto& box : h.dialogs.shown()) {
        EXPECT_EQ(box.kind, platform::ScriptedDialogs::Shown::Message);
        EXPECT_EQ(box.buttons, platform::Buttons::Ok);
        EXPECT_EQ(box.title, platform::application_title());
    }
}

TEST(HelpTexts, OfflineBoardGuideCarriesItsSectionsBoxByBox) {
    const QStringList boxes = vrq::offline_board_help();
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(item_numbers(boxes[0]),
              QStringList({"1", "1.1", "2", "2.1", "2.2", "2.3", "2.4", "2.5"}));
    EXPECT_EQ(item_numbers(boxes[1]),
              QStringList({"2.6", "2.7", "2.8", "2.9", "3", "3.1", "3.2", "3.3", "3.4"}));
    // Only the first two numbers are checked here, since the rest of this box is the LED table,
    // whose rows start with no item number.
    EXPECT_EQ(item_numbers(boxes[2]).mid(0, 2), QStringList({"4", "4.1"}));

    EXPECT_TRUE(lines_of(boxes[0]).contains(
        "1.1 Application Range: VRQ series MCU, above Ver5.0 firmware."));
    EXPECT_EQ(lines_of(boxes[0]).last(),
              "2.5 The two jumpers (JP1, JP2) on the Off-line program board connect to 5V.");
    EXPECT_TRUE(lines_of(boxes[1]).contains("    Do not insert RS232 into computer's RS232."));
    EXPECT_EQ(lines_of(boxes[1]).last(), "3.4 Press SW1 on the board, program starts");
    EXPECT_EQ(lines_of(boxes[2]).first(), "4   LED display during off-line program");
    for (const char* fact :
         {"43K", "62K", "V2.6", "CN4", "USB2", "SW1", "U1", "J1", "9V", "3.3V", "8K"}) {
        // Checked against all four boxes joined, so each fact may sit in any box.
        EXPECT_TRUE(boxes.join('\n').contains(fact)) << fact;
    }
}

// The LED tables: every row's marks stand exactly under the LED numbers of
// the header row, and each phase or fault marks the LEDs the board lights.
TEST(HelpTexts, LedTablesMarkTheRightLedsUnderTheirNumbers) {
    // box is the zero-based box index; rows holds, for each table row, the LEDs that must carry
    // the mark.
    struct Table {
        int box;
        QChar mark;
        std::vector<std::set<int>> rows;  // in showing order
    };
    const std::vector<Table> tables = {
        {2, '*', {{1, 7}, {1, 6}, {2, 5}, {3, 4}, {1, 7}, {1, 2, 3, 4, 5, 6, 7}}},
        {3, '@', {{1, 2, 3, 4, 5, 6, 7}, {7}, {6}, {5}, {4}, {3}, {2}, {1}}},
    };
    const QStringList boxes = vrq::offline_board_help();
    ASSERT_EQ(boxes.size(), 4);
    for (const Table& table : tables) {
        // Reports the box as a one-based number.
        SCOPED_TRACE(table.box + 1);
        const QStringList lines = lines_of(boxes[table.box]);
        int header = -1;
        for (int i = 0; i < lines.size() && header < 0; ++i) {
            // The header is the first line holding the LED numbers two spaces apart.
            if (lines[i].contains("1  2  3  4  5  6  7")) header = i;
        }
        ASSERT_GE(header, 0) << "no header row with the LED numbers";
        // Sized 8 so LEDs 1 to 7 index it directly; each entry is where that digit first appears
        // in the header, so the columns stand three apart when no earlier digit precedes them.
        std::vector<int> column(8);
        for (int led = 1; led <= 7; ++led)
            column[led] = lines[header].indexOf(QString::number(led));

        // The table must end the box: the header plus exactly one line per expected row.
        ASSERT_EQ(lines.size(), header + 1 + static_cast<int>(table.rows.size()));
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const QString& row = lines[header + 1 + static_cast<int>(r)];
            SCOPED_TRACE(qPrintable(row));
            int marks = 0;
            for (const QChar c : row) marks += (c == table.mark);
            // A mark outside every LED column raises this count above the set's size; for row {1,
            // 7} exactly two marks are allowed.
            EXPECT_EQ(marks, static_cast<int>(table.rows[r].size())) << "a mark off the columns";
            for (int led = 1; led <= 7; ++led) {
                // A row too short to reach a column counts as blank there.
                const QChar at = column[led] < row.size() ? row[column[led]] : QChar(' ');
                EXPECT_EQ(at, table.rows[r].count(led) ? table.mark : QChar(' ')) << "LED " << led;
            }
            // The row must run more than three characters past LED 7's column, leaving room for
            // its comment.
            EXPECT_GT(row.size(), column[7] + 3) << "each row ends with a comment";
        }
    }
    // The table title of the programming display follows a blank line.
    const QStringList box3 = lines_of(boxes[2]);
    const int title = box3.indexOf(QRegularExpression("^\\s+LED display.*"));
    // Greater than zero, so the line above the title exists to be checked.
    ASSERT_GT(title, 0);
    EXPECT_TRUE(box3[title - 1].isEmpty());
}

TEST(HelpTexts, SelfDefinedDownloadAndIspGuides) {
    const QString self_defined = vrq::self_defined_download_help();
    EXPECT_EQ(item_numbers(self_defined), QStringList({"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(lines_of(self_defined)
                    .contains("3.  The command to reset by software to ISP Program is  MOV "
                              "ISP_CONTR, #60H."));
    EXPECT_TRUE(self_defined.contains("POF"));
    // The sentence saying P1.0/P1.1 are unrelated must come before the one requiring 0/0.
    EXPECT_LT(self_defined.indexOf("P1.0/P1.1 are not related to VRQ ISP Programming"),
              self_defined.indexOf("P1.0/P1.1 need = 0/0 when Programming"));

    const QString isp = vrq::isp_explained_help();
    ASSERT_TRUE(isp.endsWith("\r\n")) << "the last line is followed by a line break";
    // Chopping the final CR LF keeps split from adding an empty last line, so the ten lines
    // counted are real ones.
    const QStringList isp_lines = lines_of(isp.chopped(2));
    EXPECT_EQ(isp_lines.size(), 10);
    EXPECT_EQ(isp_lines.first(),
              "Cold Start: when a MCU has no any electricity properly, powering "
              "up the MCU is called Cold Start.");
    for (const QString& line : isp_lines) EXPECT_FALSE(line.trimmed().isEmpty());
    // The ISP explanation must come before the first mention of IAP.
    EXPECT_LT(isp.indexOf("ISP (In-System"), isp.indexOf("IAP"));
}

TEST(HelpTexts, ComToolGuideHasItsFiveSectionsSeparatedByBlankLines) {
    const QStringList lines = lines_of(vrq::com_tool_help());
    EXPECT_EQ(lines.first(), "COM debug Tool guide");
    QStringList after_blank;
    for (int i = 1; i < lines.size(); ++i) {
        // Takes the first word of each line that follows a blank line; the result must be exactly
        // the five section numbers, so no other line may follow a blank line.
        if (lines[i - 1].isEmpty()) after_blank << lines[i].section(' ', 0, 0);
    }
    EXPECT_EQ(after_blank, QStringList({"1", "2", "3", "4", "5"}));
    const QString text = vrq::com_tool_help();
    for (const char* fact : {"256000", "115200", "62K", "32K", "10K", "12 34 CD FF", "65535"}) {
        EXPECT_TRUE(text.contains(fact)) << fact;
    }
}

TEST(HelpTexts, ProjectGuideHasItemsOneToFiveThenSixAndSeven) {
    const QStringList boxes = vrq::project_file_help();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(item_numbers(boxes[0]), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(item_numbers(boxes[1]), QStringList({"6", "7"}));
    const QStringList first = lines_of(boxes[0]);
    const int item1 = first.indexOf(QRegularExpression("^1\\. .*"));
    ASSERT_GT(item1, 1);
    EXPECT_TRUE(first[item1 - 1].isEmpty()) << "a blank line after the lead paragraph";
    EXPECT_TRUE(boxes[0].contains("\".VRQ\""));
}

// Lines are joined by CR LF only: no bare CR or LF anywhere.
TEST(HelpTexts, EveryGuideUsesCrLfLineBreaks) {
    // The two multi-box guides are concatenated, then each single-text guide is appended.
    QStringList all = vrq::offline_board_help() + vrq::project_file_help();
    all << vrq::self_defined_download_help() << vrq::isp_explained_help() << vrq::com_tool_help()
        << vrq::monitor_page_help();
    for (const QString& text : all) {
        const int pairs = text.count("\r\n");
        // If every CR and LF belongs to a pair, both counts equal the pair count; "a\r\nb\n" has
        // one pair but two LFs and fails.
        EXPECT_EQ(text.count('\r'), pairs);
        EXPECT_EQ(text.count('\n'), pairs);
    }
}

TEST_F(HelpWindow, ComHelpShowsOnlyForIndexZeroAndOne) {
    // Indexes outside 0 and 1 must show nothing.
    for (int index : {-1, 2, 7}) vrq::comHelp_click(form(), index);
    EXPECT_TRUE(h.dialogs.shown().empty());

    vrq::comHelp_click(form(), 0);
    vrq::comHelp_click(form(), 1);
    EXPECT_EQ(shown(), QStringList({vrq::self_defined_download_help(), vrq::isp_explained_help()}));
}

TEST_F(HelpWindow, ComToolHelpReplacesTheReceiveBoxAndMonitorPagesPointToIt) {
    platform::Control& receive = ensure_control(form(), "texReceive", -1, platform::Kind::TextBox);
    for (int index : {0, -3}) {
        receive.set_text("received data 12 34");
        // Both index 0 and a negative index lead to the COM tool's guide.
        vrq::comDebugHelp_click(form(), index);
        EXPECT_EQ(receive.text(), vrq::com_tool_help()) << "index " << index;
        vrq::comDebugHelp_click(form(), index);
        // A second click replaces the text rather than appending, so the box still equals the
        // guide exactly.
        EXPECT_EQ(receive.text(), vrq::com_tool_help()) << "shown again from its first line";
    }
    EXPECT_TRUE(h.dialogs.shown().empty()) << "the COM Tool's guide opens no message box";

    // Each of these indexes shows the same pointer message, once per click, three in all.
    for (int index : {1, 2, 9}) vrq::comDebugHelp_click(form(), index);
    EXPECT_EQ(shown(), QStringList(3,
                                   "Click COM Tool please, then click the Help button in the "
                                   "COM Tool area."));
    EXPECT_EQ(receive.text(), vrq::com_tool_help()) << "monitor pages leave the box alone";
}

TEST_F(HelpWindow, ShowP10P11HelpEmptiesTheLog) {
    platform::Control& log = ensure_control(form(), "textMsg", -1, platform::Kind::TextBox);
    log.set_text("Program OK");
    // Only empties the log; no box appears.
    vrq::show_P10_P11_help(form());
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(h.dialogs.shown().empty());
}

// Clicking the buttons reaches the handler of the right guide, index by index.
TEST_F(HelpWindow, ButtonsAreWiredToTheirGuides) {
    using platform::Kind;
    ensure_control(form(), "com_TJXZ_help", -1, Kind::Button);
    ensure_control(form(), "Command1", -1, Kind::Button);
    for (int index = 0; index <= 1; ++index) ensure_control(form(), "comHelp", index, Kind::Button);
    for (int index = 0; index <= 2; ++index) {
        ensure_control(form(), "comDebugHelp", index, Kind::Button);
    }
    platform::Control& receive = ensure_control(form(), "texReceive", -1, Kind::TextBox);
    // The controls are added first so this call has all of them to hook.
    vrq::wire_help_events(form());

    auto click = [&](const char* name, int index) {
        // Clearing before firing makes the lambda return only this click's boxes.
        h.dialogs.clear();
        form().c(name, index).fire(platform::Event::Click);
        return shown();
    };
    EXPECT_EQ(click("com_TJXZ_help", -1), vrq::offline_board_help());
    EXPECT_EQ(click("Command1", -1), vrq::project_file_help());
    EXPECT_EQ(click("comHelp", 0), QStringList{vrq::self_defined_download_help()});
    EXPECT_EQ(click("comHelp", 1), QStringList{vrq::isp_explained_help()});
    EXPECT_EQ(click("comDebugHelp", 1), QStringList{vrq::monitor_page_help()});
    EXPECT_EQ(click("comDebugHelp", 2), QStringList{vrq::monitor_page_help()});
    // Index 0 shows no box; its effect shows in the receive box, checked next.
    EXPECT_TRUE(click("comDebugHelp", 0).isEmpty());
    EXPECT_EQ(receive.text(), vrq::com_tool_help());
}

}  // namespace
