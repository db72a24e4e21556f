// The handlers beside the option panel: the interlocks between option
// buttons, the pin and RC boxes, and the deferred save that stored controls
// arm.
#include <QCoreApplication>
#include <QMouseEvent>
#include <functional>

#include "options/option_handlers.h"
#include "options/rc_pin_controls.h"
#include "panel_fixture.h"
#include "platform/dialogs.h"
#include "platform/system.h"

namespace vrq {
namespace {

bool selected(platform::Control& button) {
    return button.value() != 0;
}

// ---- Interlocks -------------------------------------------------------------

// The clock and the reset pin of series 7 and later (not 11..13) keep each
// other valid; every other series leaves the pair alone.
TEST_F(PanelTest, ClockAndResetPinKeepEachOtherValid) {
    const struct {
        const char* model;
        bool interlocked;
    } cases[] = {
        {"VRQ44N74", true},       // series 9
        {"VRQ44N71LJ", true},     // series 10
        {"VRQ49M8K71D9", true},   // series 7
        {"VRQ47N79LJ", true},     // series 8
        {"VRQ48N79KT", true},     // series 17
        {"VRQ67M84SM", false},    // series 12
        {"VRQ16N84SM", false},    // series 11
        {"VRQ49M8974KT", false},  // series 6
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        apply(k.model);
        // The reset pin as an I/O port needs the external clock ...
        click(c("Option0", 0));
        click(c("Option1", 1));
        click(c("Option1", 0));
        EXPECT_EQ(selected(c("Option0", 1)), k.interlocked);
        EXPECT_EQ(selected(c("Option0", 0)), !k.interlocked);
        // ... and the on-chip clock needs the pin as RESET.
        click(c("Option0", 0));
        EXPECT_EQ(selected(c("Option1", 1)), k.interlocked);
        // Choosing element 1 of either array changes nothing else.
        click(c("Option0", 1));
        click(c("Option1", 0));
        click(c("Option1", 1));
        EXPECT_TRUE(selected(c("Option0", 1)));
    }
}

// Series 15 and 16: the download clock of 24 MHz selects the hidden
// Option0(1); the visible rows do not change.
TEST_F(PanelTest, DownloadClockOfSeriesFifteenOnlyMovesTheHiddenButton) {
    apply("VRQ48N474");
    ASSERT_TRUE(selected(c("Option1", 0))) << "24 MHz is the starting choice";
    click(c("Option1", 1));
    c("Option0", 0).set_value(-1);  // not on screen: only code can set it
    click(c("Option1", 0));
    EXPECT_TRUE(selected(c("Option0", 1)));
    EXPECT_FALSE(c("Option0", 1).visible());
    EXPECT_FALSE(selected(c("Option2", 1))) << "the visible rows keep their choices";
}

// The watchdog's power-on choice enables its idle-mode choice and the
// prescaler (idle state, series 3 and later); series 0 to 2 do not re-run
// the enabling on these rows.
TEST_F(PanelTest, PowerOnWatchdogEnablesItsDependentChoices) {
    const struct {
        const char* model;
        int power_on_row, idle_row;
    } cases[] = {
        {"VRQ49M8374KT", 11, 12},  // table 4
        {"VRQ49M8974KT", 11, 12},  // table 5
        {"VRQ44N74", 11, 12},      // table 8
        {"VRQ48N474", 12, 13},     // table 10
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.model);
        apply(k.model);
        auto power_on = [&](int b) -> platform::Control& {
            return c(qPrintable(QStringLiteral("Option%1").arg(k.power_on_row)), b);
        };
        auto idle = [&](int b) -> platform::Control& {
            return c(qPrintable(QStringLiteral("Option%1").arg(k.idle_row)), b);
        };
        ASSERT_TRUE(selected(power_on(1))) << "the watchdog starts off";
        EXPECT_FALSE(idle(0).enabled());
        EXPECT_FALSE(idle(1).enabled());
        EXPECT_FALSE(c("comWDT_Prescalar", 0).enabled());

        click(power_on(0));
        EXPECT_TRUE(idle(0).enabled());
        EXPECT_TRUE(idle(1).enabled());
        EXPECT_TRUE(c("comWDT_Prescalar", 0).enabled());
        click(idle(1));  // now the user can
        EXPECT_TRUE(selected(idle(1)));

        click(power_on(1));
        EXPECT_FALSE(idle(0).enabled());
        EXPECT_FALSE(c("comWDT_Prescalar", 0).enabled());
    }

    // Series 2 runs no enabling on these clicks; series 12 (from 3 on) does.
    apply("VRQ16M84SM");
    c("LabOption", 10).set_enabled(false);
    click(c("Option10", 1));
    EXPECT_FALSE(c("LabOption", 10).enabled());
    apply("VRQ67M84SM");
    c("LabOption", 10).set_enabled(false);
    click(c("Option10", 1));
    EXPECT_TRUE(c("LabOption", 10).enabled());
}

// ---- Pin widgets ------------------------------------------------------------

TEST_F(PanelTest, PinChoicesEnableTheirPinLists) {
    c("opt_485_pin", 1).set_value(-1);
    for (const char* name : {"comb_485_pin", "Lab__485_logic"}) EXPECT_TRUE(c(name).enabled());
    EXPECT_TRUE(c("opt_485_logic", 0).enabled());
    EXPECT_TRUE(c("opt_485_logic", 1).enabled());
    c("opt_485_pin", 0).set_value(-1);
    for (const char* name : {"comb_485_pin", "Lab__485_logic"}) EXPECT_FALSE(c(name).enabled());
    EXPECT_FALSE(c("opt_485_logic", 0).enabled());
    EXPECT_FALSE(c("opt_485_logic", 1).enabled());

    c("opt_External_WDT", 1).set_value(-1);
    EXPECT_TRUE(c("comb_External_WDT").enabled());
    c("opt_External_WDT", 0).set_value(-1);
    EXPECT_FALSE(c("comb_External_WDT").enabled());

    c("opt_ISP_DEMO_WDT", 1).set_value(-1);
    EXPECT_TRUE(c("comb_WDT").enabled());
    c("opt_ISP_DEMO_WDT", 0).set_value(-1);
    EXPECT_FALSE(c("comb_WDT").enabled());
}

TEST_F(PanelTest, SamePinInBothBoxesIsReportedAndKept) {
    const QString warning = "请不要用同一个 I/O 口线控制 485 和 外部看门狗。";
    h.dialogs.clear();
    c("comb_485_pin").set_list_index(1);  // P1.1, as the watchdog box at first start
    EXPECT_EQ(h.dialogs.messages(), QStringList{warning});
    EXPECT_EQ(h.dialogs.shown().back().title, platform::application_title());
    EXPECT_EQ(c("comb_485_pin").text(), "P1.1");
    EXPECT_EQ(c("comb_External_WDT").text(), "P1.1");

    c("comb_External_WDT").fire(platform::Event::Click);
    EXPECT_EQ(h.dialogs.messages().size(), 2);

    h.dialogs.clear();
    c("comb_External_WDT").set_list_index(14);  // P3.7
    c("comb_485_pin").set_list_index(8);        // P3.0
    EXPECT_TRUE(h.dialogs.messages().isEmpty());
    EXPECT_EQ(c("comb_External_WDT").text(), "P3.7");
}

// ---- RC boxes -------------------------------------------------------------

TEST_F(PanelTest, RCBoxesHoldTheirFixedLists) {
    const QStringList targets = RC_target_frequencies();
    ASSERT_EQ(targets.size(), 53);
    EXPECT_EQ(targets.front(), "4.5000");
    EXPECT_EQ(targets.back(), "45.0000");
    for (int i = 1; i < targets.size(); ++i) {
        EXPECT_LT(targets.at(i - 1).toDouble(), targets.at(i).toDouble()) << i;
    }
    const QStringList list0 = RC_frequency_list_0();
    ASSERT_EQ(list0.size(), 12 + 46);
    EXPECT_EQ(list0.front(), "2.4576 ");
    EXPECT_EQ(list0.at(12), "4.5000 ");
    EXPECT_EQ(list0.back(), "30.0000 ");
    for (const QString& entry : list0) EXPECT_TRUE(entry.endsWith(" ") && !entry.endsWith("  "));

    auto items = [&](int index) {
        QStringList out;
        platform::Control& box = c("com_RC_frequency", index);
        for (int i = 0; i < box.list_count(); ++i) out << box.list_item(i);
        return out;
    };
    EXPECT_EQ(items(0), list0);
    EXPECT_EQ(items(1), (QStringList{"5.50", "11.0592", "22.1184", "33.0"}));
    EXPECT_EQ(items(2), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(items(3), items(2));
    EXPECT_EQ(items(5), targets);
    // The settings at a first start: index 1, 3, 3 and 2 of boxes 1 to 4.
    EXPECT_EQ(c("com_RC_frequency", 1).list_index(), 1);
    EXPECT_EQ(c("com_RC_frequency", 4).list_index(), 2);
    EXPECT_EQ(c("com_RC_frequency", 5).text(), "11.059");
}

TEST_F(PanelTest, TargetFrequencyIsHeldBetweenItsLimits) {
    const QString low = "RC 振荡器频率必须大于等于 4.5MHz";
    const QString high = "RC 振荡器频率必须小于等于 45MHz";
    const struct {
        const char* typed;
        const char* after;
        QStringList messages;
    } cases[] = {
        {"3", "4.5000", {low}},       {"50", "45.0000", {high}}, {"", "4.5000", {low}},
        {"MHz", "4.5000", {low}},     {"4.5", "4.5", {}},        {"45", "45", {}},
        {"12,5", "12,5", {}},         {" 20", " 20", {}},        {"4.49", "4.5000", {low}},
        {"45.01", "45.0000", {high}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        h.dialogs.clear();
        platform::reset_beep_count();
        c("com_RC_frequency", 5).set_text(k.typed);
        c("com_RC_frequency", 5).fire(platform::Event::LostFocus);
        EXPECT_EQ(c("com_RC_frequency", 5).text(), k.after);
        EXPECT_EQ(h.dialogs.messages(), k.messages);
        EXPECT_EQ(platform::beep_count(), k.messages.size());
        for (const auto& shown : h.dialogs.shown()) EXPECT_EQ(shown.title, "更改 RC 振荡器频率");
    }
}

TEST_F(PanelTest, LeavingAnRCBoxDerivesTheHiddenStepBox) {
    const int expected[] = {3, 3, 4, 4};
    for (int centre = 0; centre < 4; ++centre) {
        c("com_RC_frequency", 1).set_list_index(centre);
        f().timers.Timer3.set_enabled(false);
        h.dialogs.clear();
        c("com_RC_frequency", 4).fire(platform::Event::LostFocus);
        EXPECT_EQ(c("com_RC_frequency", 3).list_index(), expected[centre]) << centre;
        EXPECT_TRUE(f().timers.Timer3.enabled());
        EXPECT_TRUE(h.dialogs.messages().isEmpty());
    }
}

// ---- The deferred save ------------------------------------------------------

void mouse_up(platform::Control& control) {
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control.widget(), &up);
}

// Every user change of a stored control is saved; the save does not arm the
// next save.
TEST_F(PanelTest, EveryStoredControlArmsTheSaveAndTheSaveArmsNoOther) {
    platform::Timer& save = f().timers.Timer3;
    save.fire();  // the save that the start-up armed
    ASSERT_FALSE(save.enabled()) << "a save must not arm the next one";

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"beep no", [&] { click(c("optBeepNo")); }},
        {"beep yes", [&] { click(c("optBeepYes")); }},
        {"RS-485 pin", [&] { c("opt_485_pin", 1).set_value(-1); }},
        {"no RS-485 pin", [&] { c("opt_485_pin", 0).set_value(-1); }},
        {"RS-485 logic", [&] { c("opt_485_logic", 1).set_value(-1); }},
        {"watchdog pin", [&] { c("opt_External_WDT", 1).set_value(-1); }},
        {"no watchdog pin", [&] { c("opt_External_WDT", 0).set_value(-1); }},
        {"RS-485 pin list", [&] { c("comb_485_pin").set_list_index(4); }},
        {"watchdog pin list", [&] { c("comb_External_WDT").set_list_index(6); }},
        {"RC target typed", [&] { c("com_RC_frequency", 5).set_text("12.0000"); }},
        {"RC target chosen", [&] { c("com_RC_frequency", 5).set_list_index(3); }},
        {"RC centre", [&] { c("com_RC_frequency", 1).set_list_index(2); }},
        {"RC trim text", [&] { c("txt_RC_frequency").set_text("100"); }},
        {"ISP DEMO user code", [&] { c("txt_DEMO_UserCode").set_text("55 AA"); }},
        {"fill byte", [&] { mouse_up(c("optFillbyte", 3)); }},
    };
    for (const auto& k : changes) {
        SCOPED_TRACE(k.what);
        k.change();
        EXPECT_TRUE(save.enabled());
        save.fire();
        EXPECT_FALSE(save.enabled()) << "the save re-armed itself";
    }
    EXPECT_TRUE(selected(c("optFillbyte", 3)));

    const QString section = "Settings";
    EXPECT_EQ(f().settings.get(section, "BeepYesNo", ""), "True");
    EXPECT_EQ(f().settings.get(section, "pin_for_485", ""), "True");
    EXPECT_EQ(f().settings.get(section, "logic_of_control_485", ""), "False");
    EXPECT_EQ(f().settings.get(section, "pin_External_WDT", ""), "True");
    EXPECT_EQ(f().settings.get(section, "pin_address_for_485", ""), "4");
    EXPECT_EQ(f().settings.get(section, "pin_address_External_WDT", ""), "6");
    EXPECT_EQ(f().settings.get(section, "com_RC_frequency_5", ""), "5.7270");
    EXPECT_EQ(f().settings.get(section, "com_RC_frequency_3", ""), "3");  // no focus left yet
    EXPECT_EQ(f().settings.get(section, "txt_RC_frequency", ""), "100");
}

// The save brings the pin widgets in line with the buttons without arming
// a save of its own, also when the user's change has not been saved yet.
TEST_F(PanelTest, SaveRefreshOfThePinWidgetsArmsNoSave) {
    platform::Timer& save = f().timers.Timer3;
    c("opt_485_pin", 1).set_value(-1);
    c("opt_External_WDT", 1).set_value(-1);
    ASSERT_TRUE(save.enabled());
    c("comb_485_pin").set_enabled(false);  // out of line with its button
    save.fire();
    EXPECT_TRUE(c("comb_485_pin").enabled());
    EXPECT_TRUE(c("comb_External_WDT").enabled());
    EXPECT_FALSE(save.enabled());
    // Refreshing again without a change arms nothing either.
    c("opt_485_pin", 0).fire(platform::Event::Click);
    c("opt_External_WDT", 0).fire(platform::Event::Click);
    EXPECT_FALSE(save.enabled());
}

}  // namespace
}  // namespace vrq
