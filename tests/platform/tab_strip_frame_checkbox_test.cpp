// Tab strips addressed by key, frames and picture boxes as opaque panels,
// wrapping check boxes, and design values in a control table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QTabBar>
#include <QWidget>
#include <ostream>

#include "platform/controls.h"

#include "support/qt_printers.h"

namespace platform {
namespace {

// Sends a left-button press, then its release, straight to the widget through sendEvent, so both
// are handled before this returns. The release carries no held buttons, as after a real release.
void click_at(QWidget* widget, QPoint pos) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Each test builds its own table of controls into an 800 by 600 window and then looks the controls
// up by name, with an index where a name is shared.
class WindowControlsTest : public ::testing::Test {
  protected:
    void build(const std::vector<ControlSpec>& table) {
        window_.resize(800, 600);
        controls_.build(&window_, table);
    }
    QWidget window_;
    Controls controls_;
};

TEST_F(WindowControlsTest, TabsAreFoundByKeyWhateverTheirCaptions) {
    build({{"Tabs",
            -1,
            Kind::TabStrip,
            "",
            -1,
            0,
            0,
            6000,
            4500,
            true,
            true,
            "",
            0,
            {"first", "second", "third"}}});
    // Out-of-range indexes at either end give an empty key rather than failing, and a tab's
    // caption reads as its key until one is set.
    Control& tabs = controls_.at("Tabs");
    ASSERT_EQ(tabs.tab_count(), 3);
    EXPECT_EQ(tabs.tab_key(0), "first");
    EXPECT_EQ(tabs.tab_key(2), "third");
    EXPECT_EQ(tabs.tab_key(3), "");
    EXPECT_EQ(tabs.tab_key(-1), "");
    EXPECT_EQ(tabs.tab_caption("second"), "second");  // the key until captioned

    EXPECT_TRUE(tabs.set_tab_caption("second", "_no_"));
    EXPECT_EQ(tabs.tab_index("second"), 1);
    EXPECT_EQ(tabs.tab_caption("second"), "_no_");
    EXPECT_TRUE(tabs.set_tab_caption("third", "Load & Save"));
    EXPECT_EQ(tabs.tab_caption("third"), "Load & Save");

    // Keys are found only by exact spelling: "Second" does not find "second", and an unknown key
    // gives -1, false or an empty caption.
    EXPECT_EQ(tabs.tab_index("Second"), -1);  // keys are compared exactly
    EXPECT_FALSE(tabs.set_tab_caption("missing", "x"));
    EXPECT_EQ(tabs.tab_caption("missing"), "");

    // Choosing a tab through the bar itself must raise the strip's Click once, as a user's choice
    // would.
    int clicks = 0;
    tabs.on(Event::Click, [&] { ++clicks; });
    tabs.tab_bar()->setCurrentIndex(tabs.tab_index("third"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowControlsTest, TabHelpersOnOtherControlsDoNothing) {
    // On a control that is not a tab strip, each tab call returns the empty answer and add_tab
    // adds nothing.
    build({{"Box", -1, Kind::Frame, "", -1, 0, 0, 1500, 1500, true, true, "", 0, {}}});
    Control& box = controls_.at("Box");
    box.add_tab("key", "caption");
    EXPECT_EQ(box.tab_count(), 0);
    EXPECT_EQ(box.tab_index("key"), -1);
    EXPECT_FALSE(box.set_tab_caption("key", "x"));
    EXPECT_EQ(box.tab_bar(), nullptr);
}

// The design units here map to pixels at 15 to 1: a left of 150 and a top of 300 become 10 and 20,
// and a size of 6000 by 4500 becomes 400 by 300, as checked below.
TEST_F(WindowControlsTest, ATallStripKeepsARowOfNormalTabs) {
    build({{"Tabs",
            -1,
            Kind::TabStrip,
            "",
            -1,
            150,
            300,
            6000,
            4500,
            true,
            true,
            "",
            0,
            {"a", "b"}}});
    window_.show();
    QApplication::processEvents();
    Control& tabs = controls_.at("Tabs");
    EXPECT_EQ(tabs.widget()->geometry(), QRect(10, 20, 400, 300));
    const QTabBar* bar = tabs.tab_bar();
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(bar->width(), 400);
    EXPECT_LT(bar->height(), 60);
    EXPECT_GT(bar->height(), 0);
    // At 150 units the strip is only 10 pixels tall, yet the bar must stay a single row of tabs
    // under 60 pixels.
    tabs.set_height(150);
    QApplication::processEvents();
    EXPECT_LT(bar->height(), 60);
}

TEST_F(WindowControlsTest, DesignValuesAreSetAtCreation) {
    // The optional last field of a row gives the starting value, passed through as written (-1 or
    // 1). Rows without it start at 0.
    build({
        {"Group", -1, Kind::Picture, "", -1, 0, 0, 3000, 600, true, true, "", kNoBorder, {}},
        {"opt", 0, Kind::OptionButton, "Group", -1, 0, 0, 900, 255, true, true, "A", 0, {}},
        {"opt", 1, Kind::OptionButton, "Group", -1, 900, 0, 900, 255, true, true, "B", 0, {}, -1},
        {"check", 0, Kind::CheckBox, "", -1, 0, 700, 900, 255, true, true, "C", 0, {}},
        {"check", 1, Kind::CheckBox, "", -1, 0, 1000, 900, 255, true, true, "D", 0, {}, 1},
    });
    EXPECT_EQ(controls_.at("opt", 0).value(), 0);
    EXPECT_EQ(controls_.at("opt", 1).value(), -1);
    EXPECT_EQ(controls_.at("check", 0).value(), 0);
    EXPECT_EQ(controls_.at("check", 1).value(), 1);
}

TEST_F(WindowControlsTest, FramesAndPictureBoxesHideWhatLiesBehindThem) {
    // Frame and Picture fill their own background so that controls behind them do not show
    // through. An Image does not, so it keeps what lies under it.
    build({
        {"Page", -1, Kind::Frame, "", -1, 0, 0, 3000, 3000, true, true, "Page", 0, {}},
        {"Panel", -1, Kind::Picture, "", -1, 0, 0, 3000, 3000, true, true, "", kNoBorder, {}},
        {"Lamp", -1, Kind::Image, "", -1, 0, 0, 150, 150, true, true, "", kNoBorder, {}},
    });
    EXPECT_TRUE(controls_.at("Page").widget()->autoFillBackground());
    EXPECT_TRUE(controls_.at("Panel").widget()->autoFillBackground());
    EXPECT_FALSE(controls_.at("Lamp").widget()->autoFillBackground());
}

TEST_F(WindowControlsTest, ABorderlessFrameKeepsTheWindowsFont) {
    // A borderless frame must pass the window's 10-pixel font to its children. Turning the border
    // on must neither change that font nor lose the frame's caption.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(10);
    window_.setFont(font);
    build({
        {"Page", -1, Kind::Frame, "", -1, 0, 0, 3000, 3000, true, true, "Page", kNoBorder, {}},
        {"Text", -1, Kind::Label, "Page", -1, 100, 300, 2000, 255, true, true, "x", 0, {}},
    });
    Control& page = controls_.at("Page");
    EXPECT_EQ(page.border_style(), 0);
    window_.show();
    QApplication::processEvents();
    EXPECT_EQ(controls_.at("Text").widget()->font().pixelSize(), 10);
    page.set_border_style(1);
    EXPECT_EQ(page.border_style(), 1);
    EXPECT_EQ(page.caption(), "Page");
    EXPECT_EQ(controls_.at("Text").widget()->font().pixelSize(), 10);
}

TEST_F(WindowControlsTest, AWrappedCheckBoxTakesClicksOnItsWholeArea) {
    // The caption is long enough to wrap at 160 pixels wide, so the box spans two lines.
    const char* caption =
        "Reload the target program file automatically before programming each time.";
    build({{"check", -1, Kind::CheckBox, "", -1, 0, 0, 2400, 600, true, true, caption, 0, {}}});
    window_.show();
    QApplication::processEvents();
    Control& check = controls_.at("check");
    EXPECT_EQ(check.caption(), caption);
    int clicks = 0;
    check.on(Event::Click, [&] { ++clicks; });
    // Bottom right corner: the wrapped second line, far from the first line's text.
    click_at(check.widget(), QPoint(check.widget()->width() - 3, check.widget()->height() - 3));
    EXPECT_EQ(check.value(), 1);
    EXPECT_EQ(clicks, 1);
    // Once disabled, the box ignores a click even on its first line, so its value stays 1.
    check.set_enabled(false);
    click_at(check.widget(), QPoint(5, 5));
    EXPECT_EQ(check.value(), 1);
}

}  // namespace
}  // namespace platform
