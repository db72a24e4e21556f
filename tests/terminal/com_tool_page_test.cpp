// The COM Tool page: its layout around the splitter, Shrink/Resume, and the
// stored texts and settings that come back at the next start.
#include <QTabBar>

#include "shell/form.h"
#include "shell/lifecycle.h"
#include "support/form_fixture.h"
#include "terminal/com_tool_page.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

// Fixture for the COM Tool page tests: every expected number in them follows from the window size
// set here and from the Debug_COM tab being the current one.
class PageTest : public TerminalTest {
  protected:
    // The outer size is fixed at 12000 by 9045 so that derived sizes are known: for example, the
    // strip's height is 9045 - 650 = 8395 and the page's is 8395 - 320 = 8075. The tab is then
    // switched to Debug_COM so that fraDebug is shown and laid out.
    void SetUp() override {
        TerminalTest::SetUp();
        f().window.show();
        f().window.set_outer_left(3000);
        f().window.set_outer_width(12000);
        f().window.set_outer_height(9045);
        platform::Control& strip = c("TabStrip2");
        strip.tab_bar()->setCurrentIndex(strip.tab_index("Debug_COM"));
    }
    // Right edge of a control as left plus width: a control at left 100 with width 50 ends at 150.
    // The index is passed on to c unchanged.
    int right_edge(const char* name, int index = -1) {
        return c(name, index).left() + c(name, index).width();
    }
};

TEST_F(PageTest, ThePageFillsTheStripAroundTheSplitter) {
    const platform::Control& page = c("fraDebug");
    ASSERT_TRUE(page.visible());
    EXPECT_EQ(page.left(), c("Frame7").left());
    EXPECT_EQ(page.width(), c("Frame7").width());
    EXPECT_EQ(c("TabStrip2").height(), f().window.outer_height() - 650);
    EXPECT_EQ(page.height(), c("TabStrip2").height() - 320);

    // Receive pane left of the splitter, presets right of it, inside the page.
    const int splitter = c("ImgSplitter").left();
    // With no stored pane width, the preset pane keeps a width of 2000 at the page's right edge.
    EXPECT_EQ(splitter, page.width() - 2000) << "the stored width with nothing stored";
    EXPECT_EQ(right_edge("frmReceive"), splitter);
    EXPECT_EQ(c("Frame24").left(), splitter + c("ImgSplitter").width());
    EXPECT_EQ(right_edge("Frame24"), page.width() - 50) << "the pane ends inside the page";
    EXPECT_EQ(right_edge("texSpreadSend", 24), c("cheSpreadHex", 24).left());
    EXPECT_EQ(right_edge("cheSpreadHex", 0), c("vscSpreadSend").left()) << "beside the bar";
    EXPECT_EQ(right_edge("vscSpreadSend"), c("Frame19").width());
    EXPECT_EQ(right_edge("Frame19"), c("Frame24").width() - 30) << "inside the pane's border";
    // Preset rows are 240 apart, so the space from the first row's top to the bottom of Frame19
    // must be a whole number of rows.
    EXPECT_EQ((c("Frame19").height() - c("comSpreadSendCom", 0).top()) % 240, 0)
        << "no preset row is cut in half";
    // The receive box ends where the row under it begins (20 twips into its
    // margin); the check box in that row reaches to the row's end.
    EXPECT_EQ(c("picReceive").top() + c("picReceive").height(), c("frmReceive").height() - 30);
    EXPECT_EQ(c("texReceive").top() + c("texReceive").height(), c("picReceive").top() + 20);
    EXPECT_EQ(right_edge("che_disable_Debug_SFR_232"), c("picReceive").width());

    // The rows stack from the bottom up.
    EXPECT_EQ(c("picSpreadWindow").top() + c("picSpreadWindow").height(), page.height());
    EXPECT_EQ(c("frmCOM_Setings").top() + c("frmCOM_Setings").height(), c("picSpreadWindow").top());
    EXPECT_EQ(c("frmSend").top() + c("frmSend").height() + 100, c("frmOpenCloseCOM").top());
    EXPECT_EQ(c("frmReceive").height(), c("frmSend").top() - 120);
    EXPECT_EQ(right_edge("Picture10"), page.width() - 30);
    EXPECT_EQ(c("picSend").left(), c("Picture10").left());
}

// A row counts as shown only when its text box lies wholly inside Frame19 and its combo box and
// check box share the text box's top.
TEST_F(PageTest, EveryPresetCanBeReached) {
    const platform::Control& rows = c("Frame19");
    auto row_shown = [&](int i) {
        const int top = c("texSpreadSend", i).top();
        return top >= 0 && top + c("texSpreadSend", i).height() <= rows.height() &&
               c("comSpreadSendCom", i).top() == top && c("cheSpreadHex", i).top() == top;
    };
    // With the fixture's height, row 24 is out of view, so the scroll bar is in use.
    ASSERT_FALSE(row_shown(24)) << "the window's first size has no room for all 25 rows";
    platform::Control& bar = c("vscSpreadSend");
    ASSERT_TRUE(bar.visible());
    for (int i = 0; i < 25; ++i) {
        // Each row comes into view when it takes the focus, from either end.
        bar.set_value(i < 12 ? bar.maximum() : 0);
        c("texSpreadSend", i).fire(platform::Event::GotFocus);
        EXPECT_TRUE(row_shown(i)) << i;
    }
    bar.set_value(bar.maximum());
    EXPECT_TRUE(row_shown(24)) << "the bar reaches the last row";

    // A window tall enough for every row needs no bar.
    f().window.set_outer_height(20000);
    EXPECT_FALSE(bar.visible());
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(row_shown(i)) << i;
    // With no bar shown, the check boxes reach the full width of Frame19 instead of stopping at
    // the bar.
    EXPECT_EQ(right_edge("cheSpreadHex", 0), rows.width());
}

TEST_F(PageTest, DraggingTheSplitterStoresThePaneWidthAtOnce) {
    const int page_width = c("fraDebug").width();
    ImgSplitter_mouse_down(f());
    EXPECT_TRUE(c("picSplitter").visible());
    // The width is stored during the move, before the button is released. If the splitter starts
    // 2000 from the page's right edge, a move of -1000 stores 3000.
    ImgSplitter_mouse_move(f(), -1000);
    EXPECT_EQ(h_.settings.get("Settings", "Frame24_Width", ""),
              QString::number(page_width - (c("ImgSplitter").left() - 1000)));
    ImgSplitter_mouse_up(f());
    EXPECT_FALSE(c("picSplitter").visible());
    // On release, the splitter is placed from the width kept in terminal, so that width and the
    // stored one agree.
    EXPECT_EQ(c("ImgSplitter").left(), page_width - f().terminal.frame24_width);

    // To the far left: the bar stops at 20, the splitter at 50.
    ImgSplitter_mouse_down(f());
    ImgSplitter_mouse_move(f(), -100000);
    EXPECT_EQ(c("picSplitter").left(), 20);
    ImgSplitter_mouse_up(f());
    EXPECT_EQ(c("ImgSplitter").left(), 50);

    // Near the right edge: never less than 100 stored.
    ImgSplitter_mouse_down(f());
    // A move as wide as the page pushes the drag bar to 20 short of the page edge, and the stored
    // width is held at its floor of 100.
    ImgSplitter_mouse_move(f(), page_width);
    EXPECT_EQ(c("picSplitter").left(), page_width - 20);
    EXPECT_EQ(h_.settings.get("Settings", "Frame24_Width", ""), "100");
    ImgSplitter_mouse_up(f());
    EXPECT_EQ(c("ImgSplitter").left(), page_width - 100);
    // Even with the smallest pane, Frame24 must not get a negative width.
    EXPECT_GE(c("Frame24").width(), 0);

    // A move without a press does nothing.
    h_.settings.put("Settings", "Frame24_Width", "x");
    ImgSplitter_mouse_move(f(), -50);
    EXPECT_EQ(h_.settings.get("Settings", "Frame24_Width", ""), "x");
}

TEST_F(PageTest, ShrinkNarrowsTheWindowToTheComToolAndResumeGivesItBack) {
    const int left = f().window.outer_left();
    const int width = f().window.outer_width();
    // Shrink takes away the frame's width plus 300 and moves the left edge right by the same
    // amount.
    const int amount = c("FrameX", 0).width() + 300;
    press("comMastWindow");
    EXPECT_EQ(c("comMastWindow").caption(), "Resume");
    EXPECT_TRUE(f().shell.window_shrunk);
    EXPECT_EQ(f().window.outer_width(), width - amount);
    EXPECT_EQ(f().window.outer_left(), left + amount) << "the right edge stays";
    EXPECT_FALSE(c("comClear_OK_Count").visible());
    EXPECT_FALSE(c("txtWrite_OK_Count").visible());
    // The strip takes the whole window and the page fills it.
    EXPECT_EQ(c("TabStrip2").left(), 0);
    EXPECT_EQ(c("TabStrip2").width(), f().window.outer_width() - 120);
    EXPECT_EQ(c("TabStrip2").height(), f().window.outer_height() - 650);
    EXPECT_EQ(c("fraDebug").left(), 50);
    EXPECT_EQ(c("fraDebug").width(), c("TabStrip2").width() - 100);

    // Resume gives back what Shrink took, whatever the frame is now.
    c("FrameX", 0).set_width(1000);
    press("comMastWindow");
    EXPECT_EQ(c("comMastWindow").caption(), "Shrink");
    EXPECT_FALSE(f().shell.window_shrunk);
    EXPECT_EQ(f().window.outer_width(), width);
    EXPECT_EQ(f().window.outer_left(), left);
    EXPECT_TRUE(c("comClear_OK_Count").visible());
    EXPECT_EQ(c("TabStrip2").left(), 5890);

    // A window too narrow to lose all of it: Resume gives back what it lost.
    f().window.set_outer_width(5010);
    // The width is read back rather than assumed to be 5010, in case the window adjusts the size
    // it was given.
    const int narrow = f().window.outer_width();
    press("comMastWindow");
    // A window this narrow cannot lose the whole amount, so it stops at its least width. The right
    // edge still stays put, and Resume restores exactly the width it had.
    EXPECT_GT(f().window.outer_width(), narrow - amount) << "it stops at its least width";
    EXPECT_EQ(f().window.outer_left() + f().window.outer_width(), left + narrow);
    press("comMastWindow");
    EXPECT_EQ(f().window.outer_width(), narrow);
    EXPECT_EQ(f().window.outer_left(), left);
}

TEST_F(TerminalTest, TheComToolsTextsAndChoicesComeBackAtTheNextStart) {
    c("texSend").set_text("hello, world");
    c("texSendCycle").set_text("250");
    c("texSpreadSendCycle").set_text("750");
    c("texSpreadSend", 0).set_text("AT+GMR, with commas");
    c("texSpreadSend", 24).set_text("FF 00");
    c("cheSpreadHex", 24).set_value(1);
    c("che_AutoOpenPort").set_value(1);
    c("com_Debug_Baud").set_list_index(8);
    // Each edit only arms Timer3; firing it is what writes the settings, and h_.create(true) then
    // builds the form again so that it reads them back.
    ASSERT_TRUE(f().timers.Timer3.enabled()) << "each of these edits arms the save";
    f().timers.Timer3.fire();

    h_.create(true);
    EXPECT_EQ(c("texSend").text(), "hello, world");
    EXPECT_EQ(c("texSendCycle").text(), "250");
    EXPECT_EQ(f().timers.TimerDebugAutoSend.interval(), 250);
    EXPECT_EQ(c("texSpreadSendCycle").text(), "750");
    EXPECT_EQ(f().timers.TimerSpreadAutoSend.interval(), 750);
    EXPECT_EQ(c("texSpreadSend", 0).text(), "AT+GMR, with commas");
    EXPECT_EQ(c("texSpreadSend", 24).text(), "FF 00");
    EXPECT_EQ(c("cheSpreadHex", 24).value(), 1);
    EXPECT_EQ(c("cheSpreadHex", 0).value(), 0);
    EXPECT_EQ(c("che_AutoOpenPort").value(), 1);
    // List index 8 comes back as the text "9600".
    EXPECT_EQ(c("com_Debug_Baud").text(), "9600");
    // optHexSend(1) is set whatever was stored, so it is checked without having been edited.
    EXPECT_EQ(c("optHexSend", 1).value(), -1) << "HEX send at every start";
}

TEST_F(TerminalTest, TheStoredPaneWidthIsKeptWithinThePageAtStartUp) {
    const int page = c("fraDebug").width();  // as the start-up reads it
    const struct {
        QString stored;
        int width;
    } cases[] = {{"2000", 2000},
                 {"100", 300},
                 {"299", 300},
                 {"300", 300},
                 {"-5000", 300},
                 {QString::number(page - 100), page - 100},
                 {QString::number(page - 99), page - 100},
                 {"30000", page - 100}};
    // Values below 300 come back as 300 and values above page - 100 come back as page - 100. For
    // example, "-5000" gives 300 and "30000" gives page - 100; values in between are kept as they
    // are.
    for (const auto& k : cases) {
        h_.settings.put("Settings", "Frame24_Width", k.stored);
        h_.create(true);
        EXPECT_EQ(f().terminal.frame24_width, k.width) << k.stored.toStdString();
        EXPECT_EQ(c("fraDebug").width(), page);
    }
}

TEST_F(TerminalTest, EachPresetEditArmsTheSave) {
    // The first, middle and last presets are checked. Timer3 is switched off before each edit, so
    // finding it on afterwards shows that this edit armed it.
    for (int i : {0, 12, 24}) {
        f().timers.Timer3.set_enabled(false);
        c("texSpreadSend", i).set_text("x");
        EXPECT_TRUE(f().timers.Timer3.enabled()) << i;
        f().timers.Timer3.set_enabled(false);
        c("cheSpreadHex", i).set_value(1);
        EXPECT_TRUE(f().timers.Timer3.enabled()) << i;
    }
}

}  // namespace
}  // namespace vrq
