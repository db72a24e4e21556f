/*
 * Tests the platform control layer against a window built from a table of rows, one control per
 * row, with two option buttons sharing the name Opt as an array. Each test fixture builds its
 * controls in SetUp, and tests look them up by name and index through c(). The tests cover lookup,
 * geometry kept in twips, the Tab order, per-control visible and enabled flags, and handlers fired
 * by programmatic changes. They also cover properties read and written by name with their
 * refusals, multi-line text and selection with CR LF counting, and key-press filtering.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QWidget>

#include "platform/controls.h"

using platform::Control;
using platform::Event;
using platform::Kind;

namespace {

// A small window with one control of each kind, two of them in an array.
class ControlsTest : public ::testing::Test {
  protected:
    // Sixteen rows are built, the figure FindsByNameAndIndex checks; Opt(0) and Opt(1) name Pic
    // with index 0 as their container, and img is the only row built not visible.
    void SetUp() override {
        controls.build(
            &window,
            {
                {"Frame1", -1, Kind::Frame, "", -1, 0, 0, 6000, 4000, true, true, "Group", 0, {}},
                {"Pic", 0, Kind::Picture, "Frame1", -1, 100, 200, 3000, 600, true, true, "", 0, {}},
                {"Opt", 0, Kind::OptionButton, "Pic", 0, 0, 0, 900, 300, true, true, "Yes", 0, {}},
                {"Opt",
                 1,
                 Kind::OptionButton,
                 "Pic",
                 0,
                 1000,
                 0,
                 900,
                 300,
                 true,
                 true,
                 "No",
                 0,
                 {}},
                {"lab",
                 -1,
                 Kind::Label,
                 "Frame1",
                 -1,
                 0,
                 900,
                 2000,
                 300,
                 true,
                 true,
                 "  Baud",
                 0,
                 {}},
                {"com",
                 -1,
                 Kind::Button,
                 "Frame1",
                 -1,
                 0,
                 1300,
                 1200,
                 400,
                 true,
                 true,
                 "Go",
                 0,
                 {}},
                {"txt",
                 -1,
                 Kind::TextBox,
                 "Frame1",
                 -1,
                 0,
                 1800,
                 2000,
                 300,
                 true,
                 true,
                 "abc",
                 0,
                 {}},
                {"msg",
                 -1,
                 Kind::TextBox,
                 "Frame1",
                 -1,
                 0,
                 2200,
                 2000,
                 900,
                 true,
                 true,
                 "",
                 platform::kMultiLine,
                 {}},
                {"cob",
                 -1,
                 Kind::ComboBox,
                 "Frame1",
                 -1,
                 2500,
                 0,
                 1500,
                 300,
                 true,
                 true,
                 "",
                 0,
                 {"115200", "57600", "9600"}},
                {"lst",
                 -1,
                 Kind::ListBox,
                 "Frame1",
                 -1,
                 2500,
                 400,
                 1500,
                 900,
                 true,
                 true,
                 "",
                 0,
                 {"00H ", "08H "}},
                {"che",
                 -1,
                 Kind::CheckBox,
                 "Frame1",
                 -1,
                 2500,
                 1400,
                 1500,
                 300,
                 true,
                 true,
                 "Enable",
                 0,
                 {}},
                {"vsc", 0, Kind::VScrollBar, "", -1, 6100, 0, 255, 3000, true, true, "", 0, {}},
                {"img", -1, Kind::Image, "", -1, 6500, 0, 300, 300, false, true, "", 0, {}},
                {"tab", -1, Kind::TabStrip, "", -1, 0, 4100, 6000, 400, true, true, "", 0, {}},
                {"tree", -1, Kind::TreeView, "", -1, 6500, 500, 2000, 3000, true, true, "", 0, {}},
                {"bar", -1, Kind::ProgressBar, "", -1, 0, 4600, 6000, 300, true, true, "", 0, {}},
            });
    }
    // Shorthand used by every test; pass the index only for an array element such as Opt or vsc,
    // since a lone control uses -1.
    Control& c(const char* name, int index = -1) { return controls.at(name, index); }

    // Declared before controls, so the window outlives the controls at destruction, members being
    // destroyed in reverse order.
    QWidget window;
    platform::Controls controls;
};

// Reads a property by name as text, failing the current test with the property name when the read
// is refused, and still returns the value.
QString prop(const Control& control, const char* name) {
    QString value;
    EXPECT_TRUE(control.get_property(name, value)) << name;
    return value;
}

TEST_F(ControlsTest, FindsByNameAndIndex) {
    // The count of sixteen includes each array element as its own control.
    EXPECT_EQ(controls.all().size(), 16u);
    EXPECT_EQ(controls.find("Opt", 1)->caption(), "No");
    // Opt exists only as an array, so looking it up with the default index -1 finds nothing.
    EXPECT_EQ(controls.find("Opt"), nullptr) << "an array element needs its index";
    EXPECT_EQ(controls.find("Opt", 2), nullptr);
    EXPECT_EQ(controls.find("missing"), nullptr);
    // An array element's widget name carries its index in parentheses, while a lone control keeps
    // its bare name.
    EXPECT_EQ(c("Opt", 0).widget()->objectName(), "Opt(0)");
    EXPECT_EQ(c("lab").widget()->objectName(), "lab");
    // Opt(0) names Pic as its container, so its widget is a child of the picture's widget, not of
    // the frame.
    EXPECT_EQ(c("Opt", 0).widget()->parentWidget(), c("Pic", 0).widget());
}

TEST_F(ControlsTest, GeometryIsKeptInTwips) {
    Control& lab = c("lab");
    EXPECT_EQ(lab.left(), 0);
    EXPECT_EQ(lab.width(), 2000);
    // The expectations below match 15 twips per pixel: 1007 / 15 is about 67.1, so the widget
    // shows 67 pixels while width() still reports the exact 1007.
    EXPECT_TRUE(lab.set_width(1007));  // not a whole number of pixels
    EXPECT_EQ(lab.width(), 1007);
    EXPECT_EQ(lab.widget()->width(), 67);
    EXPECT_FALSE(lab.set_width(-15)) << "a negative width is refused";
    EXPECT_FALSE(lab.set_height(-1));
    EXPECT_EQ(lab.width(), 1007);
    // Likewise 450 twips set by name become 450 / 15 = 30 pixels of widget x, and the text reads
    // back as 450.
    EXPECT_TRUE(lab.set_property("Left", "450"));
    EXPECT_EQ(prop(lab, "Left"), "450");
    EXPECT_EQ(lab.widget()->x(), 30);
    // A value that is not a number is refused.
    EXPECT_FALSE(lab.set_property("Top", "x"));
}

// TabIndex moves a control to its place in the Tab order; a place past the
// end puts it last, a negative one is refused.
TEST_F(ControlsTest, TabOrderPlaces) {
    Control& text = c("txt");
    // The tree's place is the largest one in use, so it bounds the clamp below.
    const int last = c("tree").tab_order();
    ASSERT_GT(last, 2);
    // Places 0, 2 and 1 are taken as given, while 999 lies past the end and is clamped to last.
    for (const int place : {0, 2, 999, 1}) {
        EXPECT_TRUE(text.set_tab_order(place)) << place;
        EXPECT_EQ(text.tab_order(), std::min(place, last)) << place;
    }
    EXPECT_FALSE(text.set_tab_order(-1));
    // The refused -1 leaves the place from the last loop step, 1.
    EXPECT_EQ(text.tab_order(), 1);
    EXPECT_EQ(c("lab").tab_order(), -1) << "Tab does not visit a label";
    EXPECT_FALSE(c("lab").set_tab_order(0));
}

TEST_F(ControlsTest, VisibleAndEnabledAreTheControlsOwnFlags) {
    // Hiding and disabling the container changes only its own flags; the children's flags below
    // stay True.
    c("Frame1").set_visible(false);
    c("Frame1").set_enabled(false);
    EXPECT_TRUE(c("lab").visible());
    EXPECT_TRUE(c("lab").enabled());
    EXPECT_EQ(prop(c("lab"), "Visible"), "True");
    // img was built with visibility false and is shown by the property write below.
    EXPECT_FALSE(c("img").visible());
    EXPECT_TRUE(c("img").set_property("Visible", "True"));
    EXPECT_TRUE(c("img").visible());
    EXPECT_TRUE(c("com").set_property("Enabled", "False"));
    EXPECT_EQ(prop(c("com"), "Enabled"), "False");
}

TEST_F(ControlsTest, HandlersRunOnProgrammaticChanges) {
    int check_clicks = 0, option_clicks = 0, combo_clicks = 0, text_changes = 0, scroll_changes = 0,
        list_clicks = 0;
    c("che").on(Event::Click, [&] { ++check_clicks; });
    c("Opt", 1).on(Event::Click, [&] { ++option_clicks; });
    c("cob").on(Event::Click, [&] { ++combo_clicks; });
    c("txt").on(Event::Change, [&] { ++text_changes; });
    c("vsc", 0).on(Event::Change, [&] { ++scroll_changes; });
    c("lst").on(Event::Click, [&] { ++list_clicks; });

    c("che").set_value(1);
    c("che").set_value(0);
    EXPECT_EQ(check_clicks, 2);

    // The test uses -1 to set an option button; a click is counted only for the button that
    // becomes set.
    c("Opt", 1).set_value(-1);
    EXPECT_EQ(option_clicks, 1);
    // Setting Opt(0) clears Opt(1) because both sit in Pic, yet the cleared button gets no click.
    c("Opt", 0).set_value(-1);
    EXPECT_EQ(option_clicks, 1) << "becoming unset is no click";
    EXPECT_EQ(c("Opt", 1).value(), 0) << "option buttons of one container exclude each other";

    c("cob").set_list_index(2);
    EXPECT_EQ(combo_clicks, 1);
    c("txt").set_text("xyz");
    EXPECT_EQ(text_changes, 1);
    // The scroll bar's range is set before its value so that 16 lies inside it and the one Change
    // counted comes from set_value.
    c("vsc", 0).set_range(0, 100);
    c("vsc", 0).set_value(16);
    EXPECT_EQ(scroll_changes, 1);
    c("lst").set_list_index(1);
    EXPECT_EQ(list_clicks, 1);
}

TEST_F(ControlsTest, ButtonClickAndFire) {
    int clicks = 0;
    c("com").on(Event::Click, [&] { ++clicks; });
    // A real widget click and fire() both reach the same handler, hence two clicks.
    static_cast<QAbstractButton*>(c("com").widget())->click();
    c("com").fire(Event::Click);
    EXPECT_EQ(clicks, 2);
    c("lab").fire(Event::Click);  // no handler: nothing happens
}

TEST_F(ControlsTest, AFilledTextBoxShowsItsStart) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(c("txt").widget());
    ASSERT_NE(edit, nullptr);
    // Text wider than the box: the cursor is left at position 0 so the start stays in view.
    c("txt").set_text("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789");
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(ControlsTest, PropertiesByNameForEachKind) {
    EXPECT_EQ(prop(c("lab"), "Caption"), "  Baud") << "blanks are part of a caption";
    EXPECT_EQ(prop(c("Frame1"), "Caption"), "Group");
    EXPECT_EQ(prop(c("txt"), "Text"), "abc");
    QString unused;
    // Each kind accepts only its own properties: a text box has no Caption, a label no ListIndex.
    EXPECT_FALSE(c("txt").get_property("Caption", unused));
    EXPECT_FALSE(c("lab").get_property("ListIndex", unused));
    EXPECT_FALSE(c("lab").set_property("NoSuchProperty", "1"));

    // Set by name as True, Opt(0) clears Opt(1), which the last check of this group reads as
    // False.
    EXPECT_TRUE(c("Opt", 0).set_property("Value", "True"));
    EXPECT_EQ(prop(c("Opt", 0), "Value"), "True");
    EXPECT_TRUE(c("Opt", 0).set_property("Value", "False"));
    EXPECT_EQ(prop(c("Opt", 0), "Value"), "False") << "an option button can be cleared";
    EXPECT_EQ(prop(c("Opt", 1), "Value"), "False");

    EXPECT_TRUE(c("che").set_property("Value", "1"));
    EXPECT_EQ(prop(c("che"), "Value"), "1");
    // A check box takes 0, 1 and 2 at most here; 3 is refused.
    EXPECT_FALSE(c("che").set_property("Value", "3"));

    EXPECT_EQ(prop(c("cob"), "ListIndex"), "-1");
    EXPECT_TRUE(c("cob").set_property("ListIndex", "1"));
    EXPECT_EQ(prop(c("cob"), "Text"), "57600");
    // The list has three items, so valid indexes are -1 to 2; 3 and -2 are refused.
    EXPECT_FALSE(c("cob").set_property("ListIndex", "3")) << "past the list";
    EXPECT_FALSE(c("cob").set_property("ListIndex", "-2"));
    // Non-finite numbers are refused both as an index and as a twip width.
    for (const char* not_finite : {"nan", "inf", "-inf"}) {
        EXPECT_FALSE(c("cob").set_property("ListIndex", not_finite)) << not_finite;
        EXPECT_FALSE(c("lab").set_property("Width", not_finite)) << not_finite;
    }
    // None of the refused writes changed the index set to 1 earlier.
    EXPECT_EQ(c("cob").list_index(), 1);
    // Setting the text to an item selects that item, here index 2.
    EXPECT_TRUE(c("cob").set_text("9600"));
    EXPECT_EQ(c("cob").list_index(), 2);
    EXPECT_FALSE(c("cob").set_text("300")) << "a fixed list takes only its items";
    EXPECT_EQ(c("cob").list_count(), 3);
    EXPECT_EQ(c("cob").list_item(0), "115200");
    // An index past the list gives an empty string rather than a failure.
    EXPECT_EQ(c("cob").list_item(9), "");

    EXPECT_EQ(c("lst").list_count(), 2);
    c("lst").add_item("10H ");
    EXPECT_EQ(c("lst").list_item(2), "10H ");
    c("lst").clear_list();
    EXPECT_EQ(c("lst").list_count(), 0);

    // With the range 0 to 50, 25 is accepted and 51 refused.
    c("bar").set_range(0, 50);
    EXPECT_TRUE(c("bar").set_property("Value", "25"));
    EXPECT_EQ(prop(c("bar"), "Value"), "25");
    EXPECT_FALSE(c("bar").set_value(51));

    c("com").set_tool_tip("tip");
    EXPECT_EQ(prop(c("com"), "ToolTipText"), "tip");
}

// A multi-line box holds CR LF line breaks as the program writes them, and
// its positions count both characters of each break.
TEST_F(ControlsTest, MultiLineTextAndSelection) {
    Control& msg = c("msg");
    msg.set_text("line 1\r\nline 2");
    EXPECT_EQ(msg.text(), "line 1\r\nline 2");
    msg.set_text("a\nb");
    EXPECT_EQ(msg.text(), "a\r\nb") << "a bare line feed reads back as CR LF";
    msg.set_text("line 1\r\nline 2");
    // Start 5 with length 4 covers "1", "\r", "\n" and "l", crossing the break.
    msg.set_selection(5, 4);  // "1\r\nl"
    EXPECT_EQ(msg.sel_start(), 5);
    EXPECT_EQ(msg.sel_length(), 4);
    msg.set_selection(8, 3);  // "lin" on the second line
    EXPECT_EQ(msg.sel_start(), 8);
    EXPECT_EQ(msg.sel_length(), 3);
    // The start is clamped to the text length 14, and the length to the 0 characters left after
    // it.
    msg.set_selection(100, 5);  // clamped, never out of the text
    EXPECT_EQ(msg.sel_start(), 14);
    EXPECT_EQ(msg.sel_length(), 0);
    c("txt").set_selection(1, 1);
    EXPECT_EQ(c("txt").sel_start(), 1);
    EXPECT_EQ(c("txt").sel_length(), 1);
}

TEST_F(ControlsTest, KeyPressCanSwallowOrReplaceAKey) {
    c("txt").set_text("");
    // The handler edits the key in place: setting it to 0 swallows the key, and another value
    // replaces it.
    c("txt").on_key_press([](int& key) {
        if (key == 'x') key = 0;
        if (key == 'a') key = 'A';
    });
    // Sent as key events on the widget: 'a' becomes 'A', 'x' is swallowed and 'b' passes through,
    // leaving "Ab".
    for (char ch : {'a', 'x', 'b'}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
        QCoreApplication::sendEvent(c("txt").widget(), &press);
    }
    EXPECT_EQ(c("txt").text(), "Ab");
}

}  // namespace
