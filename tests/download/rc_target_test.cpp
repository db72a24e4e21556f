// The RC target box of a series-15 chip holds a text above 45 MHz that no
// focus loss has checked: restored from the settings, typed during a
// Re-Programming run, or typed before the file watcher starts a job while
// the window is inactive. Every chip must still be trimmed within the
// limits, after the box's own message, against the simulated boot loader,
// which records the trimming exchange and the option bytes it stores.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "download_fixture.h"
#include "options/rc_exchange.h"
#include "options/rc_pin_controls.h"
#include "sim/user_program_sim.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

const QString kTitle = "更改 RC 振荡器频率";

// How "50" comes to stand in the box unchecked.
enum class Moment {
    StoredAtTheLastClose,            // saved by the deferred save, the window started again
    TypedInTheCountdown,             // Re-Programming, between chips 1 and 2
    TypedWhileTheNextChipIsAwaited,  // Re-Programming, chip 2 already connecting
    TypedBeforeTheWatcher,           // the watcher's ISP Programming, window inactive
    TypedBeforeTheCommandWatcher,    // the watcher's self-defined command, window inactive
};

struct TargetCase {
    const char* label;
    Moment moment;
    // What each chip must be trimmed to, in MHz, in programming order.
    std::vector<double> chips_mhz;
};

void PrintTo(const TargetCase& k, std::ostream* out) {
    *out << k.label;
}

// A series-15 chip and the RC target box.
class RCTargetTest : public DownloadTest {
  protected:
    platform::Control& rc_box() { return c("com_RC_frequency", 5); }

    void restart_window() {
        h_.form.reset();
        h_.create(true);
        f().timers.Timer12.set_enabled(false);
    }

    // The frequency the chip's option bytes 3 and 4 select.
    double trimmed_hz(const sim::OptionWrite& write) {
        return chip().option_commands().oscillator(write.bytes[3], write.bytes[4]);
    }
};

class RCTargetBeforeUse : public RCTargetTest, public ::testing::WithParamInterface<TargetCase> {
  protected:
    void start_window() {
        use_chip(kSeries15);
        c("Option1", 1).set_value(-1);  // 12 MHz download clock
        c("optBeepYes").set_value(-1);
        c("txtWrite_OK_Count").set_text("0");
        set_combo(c("comDalay_ReDownLoad"), "1");
        testsupport::show_painted(f());
        activate(&f().window);
        // The watcher and the deferred save tick by themselves from here,
        // inside the job's waits and the message's own loop too.
        f().timers.Timer12.set_enabled(true);
    }

    static void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(testsupport::pump_until(
            [window] { return QApplication::activeWindow() == window; }, testsupport::kPeerWaitMs));
    }

    // "50" typed into the box, which keeps the focus.
    void type_50() {
        rc_box().set_focus();
        EXPECT_TRUE(rc_box().widget()->hasFocus());
        EXPECT_TRUE(rc_box().enabled());
        rc_box().set_text("50");
    }

    std::unique_ptr<sim::BootEntryProgram> program_;
    QWidget other_;
};

TEST_P(RCTargetBeforeUse, EveryChipIsTrimmedWithinTheLimits) {
    const TargetCase& k = GetParam();
    const int chips = static_cast<int>(k.chips_mhz.size());
    const bool command = k.moment == Moment::TypedBeforeTheCommandWatcher;
    const bool watcher = command || k.moment == Moment::TypedBeforeTheWatcher;
    const bool re_programming = k.moment == Moment::TypedInTheCountdown ||
                                k.moment == Moment::TypedWhileTheNextChipIsAwaited;

    if (k.moment == Moment::StoredAtTheLastClose) {
        use_chip(kSeries15);
        rc_box().set_text("50");
        f().timers.Timer3.fire();
        ASSERT_EQ(h_.settings.get("Settings", "com_RC_frequency_5", ""), "50");
        restart_window();
        ASSERT_EQ(f().chipdb.selected_model.MCU_type, "VRQ48N474");
        ASSERT_EQ(rc_box().text(), "50");
    }
    start_window();
    if (command) {
        program_ =
            std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34, 0xAB}, 19200);
        c("txtUserCode").set_text("12 34 AB");
        set_combo(c("cobUserCodeBaud"), "19200");
    }
    if (!watcher && !re_programming) {
        ASSERT_EQ(rc_box().text(), "50");
    }
    if (re_programming) rc_box().set_text("11.0592");
    const QString path = open_code_file(test_image(1000, 41));
    h_.dialogs.clear();

    // The message stays open for more than a watcher tick and a deferred
    // save, in a loop of its own; what it found then is noted.
    h_.dialogs.hold_messages_open(1200);
    int beeps_at_message = -1;
    int entries_at_message = -1;
    testsupport::when(
        &f().window, [this] { return !h_.dialogs.messages().isEmpty(); },
        [&] {
            beeps_at_message = platform::beep_count();
            if (program_) entries_at_message = program_->entries();
        },
        testsupport::kJobWaitMs);

    bool typed_when_meant = false;
    loader().on_exit = [&] {
        const int done = loader().exits();
        if (done >= chips) {
            if (re_programming) after(50, [this] { press("comStop_Download"); });
            return;
        }
        if (done == 1 && k.moment == Moment::TypedInTheCountdown) {
            testsupport::when(
                &f().window, [this] { return log().contains("re-connection will continue"); },
                [&] {
                    typed_when_meant = loader().exits() == 1 && f().shell.ui_state == 1;
                    type_50();
                });
        }
        if (done == 1 && k.moment == Moment::TypedWhileTheNextChipIsAwaited) {
            // The next chip's turn has begun: the port hunts for it.
            testsupport::when(
                &f().window, [this] { return f().timers.Timer9.enabled(); },
                [&] {
                    typed_when_meant = loader().exits() == 1 && f().port.is_open();
                    type_50();
                    chip().power_on();
                });
            return;
        }
        after(20, [this] { chip().power_on(); });
    };

    if (re_programming) {
        within_deadline([this] { press("comDownload", 1); });
        EXPECT_TRUE(typed_when_meant);
    } else if (watcher) {
        c(command ? "cekReloadFileWhileFileChange1" : "cekReloadFileWhileFileChange").set_value(1);
        f().timers.Timer12.fire();  // the baseline
        type_50();
        other_.resize(200, 100);
        other_.show();
        activate(&other_);
        rewrite_code_file(path, test_image(1000, 42), 5);
        f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
        ASSERT_EQ(loader().exits(), 0);
        ASSERT_TRUE(h_.dialogs.messages().isEmpty()) << "the window switch checked nothing";
        ASSERT_EQ(rc_box().text(), "50");
        within_deadline([this] { f().timers.Timer12.fire(); });
    } else {
        within_deadline([this] { press("comDownload", 0); });
    }

    // Every chip is trimmed to its target and none above 45 MHz; the 45 MHz
    // one comes after the box's own check: its beep, its message, the limit.
    const std::vector<sim::OptionWrite>& writes = chip().option_commands().writes;
    ASSERT_EQ(static_cast<int>(writes.size()), chips) << log().toStdString();
    for (int n = 0; n < chips; ++n) {
        const double target = k.chips_mhz[static_cast<std::size_t>(n)] * 1e6;
        const double hz = trimmed_hz(writes[static_cast<std::size_t>(n)]);
        EXPECT_NEAR(hz, target, target * 0.0026) << "chip " << n;
        EXPECT_LE(hz, 45e6 * 1.0026) << "chip " << n;
    }
    EXPECT_EQ(loader().exits(), chips);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " " + QString::number(chips));
    ASSERT_EQ(h_.dialogs.messages(), QStringList{kAboveTheCeiling});
    EXPECT_EQ(h_.dialogs.shown()[0].title, kTitle);
    EXPECT_EQ(rc_box().text(), "45.0000");
    // The successes before it beeped once each; then the check's own beep.
    const int checked_chip = static_cast<int>(
        std::find(k.chips_mhz.begin(), k.chips_mhz.end(), 45.0) - k.chips_mhz.begin());
    EXPECT_EQ(beeps_at_message, checked_chip + 1);
    if (command) {
        EXPECT_EQ(entries_at_message, 0) << "the message came after the command";
        EXPECT_EQ(program_->entries(), 1);
    }
    // The corrected text is what the next start restores.
    EXPECT_TRUE(testsupport::pump_until(
        [this] { return h_.settings.get("Settings", "com_RC_frequency_5", "") == "45.0000"; },
        testsupport::kPeerWaitMs));
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    RCTarget, RCTargetBeforeUse,
    ::testing::Values(
        TargetCase{"StoredAtTheLastClose", Moment::StoredAtTheLastClose, {45.0}},
        TargetCase{"TypedInTheCountdown", Moment::TypedInTheCountdown, {11.0592, 45.0}},
        // The chip awaited takes the target the box shows once it answers.
        TargetCase{"TypedWhileTheNextChipIsAwaited",
                   Moment::TypedWhileTheNextChipIsAwaited,
                   {11.0592, 45.0}},
        TargetCase{"TypedBeforeTheWatcher", Moment::TypedBeforeTheWatcher, {45.0}},
        TargetCase{"TypedBeforeTheCommandWatcher", Moment::TypedBeforeTheCommandWatcher, {45.0}}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.label; });

// A target led by white space, stored or pasted, reads as Next Value does:
// the blanks, tab or no-break blank in front count for nothing, so "\t12"
// passes the box's check untouched and the chip is trimmed at 12 MHz, and
// "\t50" is above the range: its message, and the chip trimmed at 45 MHz.
// So is a number of more digits than any double holds.
TEST_F(RCTargetTest, ATargetLedByWhiteSpaceIsTrimmedAtItsNumber) {
    const struct {
        const char* label;
        QString text;
        bool stored;  // restored from the settings at start-up, else pasted
        double mhz;   // what the chip is trimmed to
    } cases[] = {
        {"stored tab", QStringLiteral("\t12"), true, 12},
        {"pasted no-break blank", QStringLiteral("\u00A012"), false, 12},
        {"pasted ideographic blank", QStringLiteral("\u300012 "), false, 12},
        {"stored tab above the range", QStringLiteral("\t50"), true, 45},
        {"pasted no-break blank above the range", QStringLiteral("\u00A050"), false, 45},
        {"stored, beyond any double", testsupport::kManyNines, true, 45},
        {"pasted, beyond any double", "\t" + testsupport::kManyNines, false, 45},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const bool above = k.mhz > 45 - 1;
        if (k.stored) {
            h_.settings.put("Settings", "com_RC_frequency_5", k.text);
            restart_window();
        }
        use_chip(kSeries15);
        c("Option1", 1).set_value(-1);  // 12 MHz download clock
        if (!k.stored) rc_box().set_text(k.text);
        ASSERT_EQ(rc_box().text(), k.text);
        open_code_file(test_image(1000, 43));
        h_.dialogs.clear();
        // A pasted text is checked as the focus leaves the box; a stored
        // one only as the chip's turn begins.
        if (!k.stored) com_RC_frequency_lost_focus(f(), 5);

        chip().power_on();
        within_deadline([this] { press("comDownload", 0); });
        const std::vector<sim::OptionWrite>& writes = chip().option_commands().writes;
        ASSERT_EQ(writes.size(), 1u) << log().toStdString();
        EXPECT_NEAR(trimmed_hz(writes[0]), k.mhz * 1e6, k.mhz * 1e6 * 0.0026);
        EXPECT_EQ(get_target_RC_frequency(f()), static_cast<int>(k.mhz * 1e6));
        EXPECT_EQ(h_.dialogs.messages(), above ? QStringList{kAboveTheCeiling} : QStringList{})
            << h_.dialogs.messages().join("|").toStdString();
        EXPECT_EQ(rc_box().text(), above ? QStringLiteral("45.0000") : k.text);
        expect_idle();
    }
}

}  // namespace
}  // namespace vrq
