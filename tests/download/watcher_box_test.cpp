// A message box, a Yes/No question or a file dialog (open or save) of the
// program stays open, in an event loop of its own as a real one does, while
// a new build of the watched code file is written. The watcher, ticking by itself inside that loop,
// does nothing until the box is answered; then it programs the build once, into the simulated
// series-15 chip, with the RC target as the box left it.
#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

#include "buffers/buffers_form.h"
#include "download_fixture.h"
#include "shell/ui_state.h"
#include "sim/user_program_sim.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

// Longer than the two watcher ticks that take a build, and a deferred save.
constexpr int kBoxOpenMs = 3000;

enum class Box { RCMessage, Question, OpenFileDialog, SaveFileDialog };

struct BoxWhileABuild {
    const char* label;
    Box box;
    bool command_box;  // the Self-Defined page's watcher box instead of the Download page's
    double chip_mhz;   // the target the chip is trimmed to
};

void PrintTo(const BoxWhileABuild& row, std::ostream* out) {
    *out << row.label;
}

class WatcherWithABoxOpen : public DownloadTest,
                            public ::testing::WithParamInterface<BoxWhileABuild> {
  protected:
    platform::Control& rc_box() { return c("com_RC_frequency", 5); }

    static void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(testsupport::pump_until(
            [window] { return QApplication::activeWindow() == window; }, testsupport::kPeerWaitMs));
    }
};

TEST_P(WatcherWithABoxOpen, ItTakesTheBuildOnceTheBoxIsAnswered) {
    const BoxWhileABuild& row = GetParam();
    use_chip(kSeries15);
    c("Option1", 1).set_value(-1);  // 12 MHz download clock
    std::unique_ptr<sim::BootEntryProgram> program;
    if (row.command_box) {
        program =
            std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34, 0xAB}, 19200);
        c("txtUserCode").set_text("12 34 AB");
        set_combo(c("cobUserCodeBaud"), "19200");
    }
    rc_box().set_text("11.0592");
    const QString path = open_code_file(test_image(1000, 71));
    testsupport::show_painted(f());
    activate(&f().window);
    c(row.command_box ? "cekReloadFileWhileFileChange1" : "cekReloadFileWhileFileChange")
        .set_value(1);
    f().timers.Timer12.fire();  // the baseline
    f().timers.Timer12.set_enabled(true);
    h_.dialogs.clear();
    h_.dialogs.hold_messages_open(kBoxOpenMs);
    h_.dialogs.hold_file_dialogs_open(kBoxOpenMs);

    // Inside the box: the build is written, and what it found just before
    // the box goes is noted. The look is set before the box opens and falls
    // due 300 ms before the box is answered, more than Qt may move the two
    // timers (5 % of each); timers run in the order they fall due, so however
    // late a busy machine runs them, the look comes while the box is open.
    int bytes_in_the_box = -1;
    int boxes_in_the_box = -1;
    testsupport::when(
        &f().window, [this] { return !h_.dialogs.shown().empty(); },
        [&] { rewrite_code_file(path, test_image(1000, 72), 5); });
    after(kBoxOpenMs - 300, [&] {
        bytes_in_the_box = static_cast<int>(chip().received_bytes().size());
        boxes_in_the_box = static_cast<int>(h_.dialogs.shown().size());
    });
    if (row.box == Box::RCMessage) {
        rc_box().set_focus();
        rc_box().set_text("50");
        c("txtAP_FileStart").set_focus();  // Tab: the box's check and its message
    } else if (row.box == Box::Question) {
        // A hex digit typed in the code view: "Update the buffer ?", answered No.
        platform::Control& view = c("txtBuffer2");
        const QRegularExpressionMatch line =
            QRegularExpression("\r\n [0-9A-F]{6}   [0-9A-F]").match(view.text());
        ASSERT_TRUE(line.hasMatch()) << view.text().toStdString();
        view.set_selection(static_cast<int>(line.capturedEnd()) - 1, 1);
        int key = 'A';
        hex_edit_key_press(f(), key, f().buffers.code_file);
    } else if (row.box == Box::SaveFileDialog) {
        c("txt_Start_Address").set_text("0");
        c("txt_length").set_text("100");
        press("comStoreFile");  // cancelled once it has been open a while
    } else {
        press("comLoadFile");  // the dialog is cancelled once it has been open a while
    }

    EXPECT_EQ(bytes_in_the_box, 0) << "the chip heard the program while the box was open";
    EXPECT_EQ(boxes_in_the_box, 1);
    ASSERT_TRUE(
        testsupport::pump_until([this] { return loader().exits() == 1; }, testsupport::kJobWaitMs))
        << log().toStdString();
    // Two more ticks, by hand: a second job would start on one of them.
    f().timers.Timer12.set_enabled(false);
    for (int n = 0; n < 2; ++n) {
        f().timers.Timer12.fire();
        ASSERT_TRUE(testsupport::pump_until(
            [this] { return f().download.watcher.looks_running.empty() && !job_running(f()); },
            testsupport::kJobWaitMs));
    }
    EXPECT_EQ(loader().exits(), 1);
    ASSERT_EQ(chip().option_commands().writes.size(), 1u);
    const sim::OptionWrite& write = chip().option_commands().writes[0];
    const double hz = chip().option_commands().oscillator(write.bytes[3], write.bytes[4]);
    EXPECT_NEAR(hz, row.chip_mhz * 1e6, row.chip_mhz * 1e6 * 0.0026);
    EXPECT_TRUE(flash_holds(test_image(1000, 72)));
    EXPECT_EQ(h_.dialogs.shown().size(), 1u) << h_.dialogs.messages().join("|").toStdString();
    if (row.box == Box::RCMessage) {
        EXPECT_EQ(h_.dialogs.messages(), QStringList{kAboveTheCeiling});
        EXPECT_EQ(rc_box().text(), "45.0000");
    }
    if (row.box == Box::Question) {
        EXPECT_EQ(h_.dialogs.messages(), QStringList{"Update the buffer ?"});
    }
    if (program) {
        EXPECT_EQ(program->entries(), 1);
    }
    f().timers.Timer12.set_enabled(false);
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, WatcherWithABoxOpen,
    ::testing::Values(BoxWhileABuild{"RCMessage", Box::RCMessage, false, 45.0},
                      BoxWhileABuild{"RCMessageCommandBox", Box::RCMessage, true, 45.0},
                      BoxWhileABuild{"Question", Box::Question, false, 11.0592},
                      BoxWhileABuild{"OpenFileDialog", Box::OpenFileDialog, false, 11.0592},
                      BoxWhileABuild{"SaveFileDialog", Box::SaveFileDialog, false, 11.0592}),
    [](const ::testing::TestParamInfo<BoxWhileABuild>& info) { return info.param.label; });

}  // namespace
}  // namespace vrq
