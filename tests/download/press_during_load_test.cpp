// A press that comes while a code file loads (the load lets the window run
// every 20 ms) waits for the load and runs on the file that loaded: no press
// starts anything on the buffer the load is replacing. Each press here comes
// as a user's click, from inside the load of a HEX file long enough to let
// the window run many times.
#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "download_fixture.h"
#include "shell/device_tree.h"
#include "shell/ui_state.h"
#include "support/press_endings.h"
#include "support/user_input.h"

namespace vrq {
namespace {

// What a press does first once it runs: a frame to the line, or a file dialog.
enum class Effect { Line, SaveDialog, OpenDialog };

struct LoadPress {
    const char* label;
    const char* button;
    int index;
    const char* caption;
    Effect effect;
};

void PrintTo(const LoadPress& row, std::ostream* out) {
    *out << row.label;
}

const LoadPress kLoadPresses[] = {
    {"IspProgramming", "comDownload", 0, "ISP Programming", Effect::Line},
    {"ReProgramming", "comDownload", 1, "Re-Programming", Effect::Line},
    {"TestOption", "comReadChipLock", -1, "Test Option", Effect::Line},
    {"Send", "comSendUserCode", -1, "Send", Effect::Line},
    {"DemoProgram", "com_Demo_DownLoad", -1, "Program", Effect::Line},
    {"DemoReProgram", "com_Demo_Re_DownLoad", -1, "Re-Program", Effect::Line},
    {"OffLineBoard", "comTJXZ", -1, "Programming user code to Off-Line ISP-Programming board",
     Effect::Line},
    {"SaveFile", "comStoreFile", -1, "Save File", Effect::SaveDialog},
    {"SaveProjectFile", "comSaveBatchFile", -1, "Save Project File", Effect::SaveDialog},
    {"OpenProjectFile", "comOpenBatchFile", 0, "Open Project File", Effect::OpenDialog},
};

class PressDuringALoad : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries7);
        old_path_ = open_code_file(old_image_, "old.hex");
        show_active_window();
        c("textMsg").set_text("");
        h_.dialogs.clear();
    }

    // `image` as a HEX file whose records come many times over, then
    // `last_line`, then its end record: the same image, but a load that
    // takes its time.
    QString write_long_hex(const std::vector<std::uint8_t>& image, const QString& name,
                           const QByteArray& last_line = {}) {
        const QString path = files_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(repeated_intel_hex(image, 3600, last_line));
        return path;
    }

    // Does what the user does in `action` at the next chance the window gets
    // to run: the next load's first yield, since nothing before it lets the
    // window run. Afterwards clicked_in_load_ tells whether it came inside
    // the load.
    void in_the_next_load(std::function<void()> action) {
        clicked_in_load_ = false;
        acted_ = false;
        QTimer::singleShot(0, &f().window, [this, action] {
            clicked_in_load_ = f().buffers.load_running;
            acted_ = true;
            action();
        });
    }

    // The file watcher's box ticked and the watched file taken as it is,
    // then a new build put in its place, its time ahead: a tick then loads
    // it (the first that lets the window run) and programs it.
    void put_a_new_build_in_place() {
        c("cekReloadFileWhileFileChange").set_value(1);
        tick();  // the baseline
        QFile::remove(old_path_);
        QFile::rename(write_long_hex(new_image_, "build.hex"), old_path_);
        set_file_time(old_path_, QDateTime::currentDateTime().addSecs(5));
    }

    // Ticks until the action of in_the_next_load has come, in the load of
    // the new build.
    void tick_until_the_watcher_loads() {
        for (int n = 0; n < 4 && !acted_; ++n) tick();
    }

    // Clicks `button` as the user does in the next load; afterwards early_
    // tells whether the press did `effect` at once.
    void click_in_the_next_load(const QString& button, int index, std::function<bool()> effect) {
        in_the_next_load([this, button, index, effect] {
            testsupport::click_as_user(c(button, index).widget());
            early_ = effect();
        });
    }

    int dialogs_shown(platform::ScriptedDialogs::Shown::Kind kind) {
        int n = 0;
        for (const auto& shown : h_.dialogs.shown()) n += shown.kind == kind;
        return n;
    }

    const std::vector<std::uint8_t> old_image_ = test_image(1500, 31);
    const std::vector<std::uint8_t> new_image_ = test_image(1500, 32);
    QString old_path_;
    bool clicked_in_load_ = false;
    bool acted_ = false;
    bool early_ = false;
};

class EveryPress : public PressDuringALoad, public ::testing::WithParamInterface<LoadPress> {};

// Nothing goes to the line, and no dialog opens, before the new file is in
// the buffer; then the press runs as if clicked now.
TEST_P(EveryPress, WaitsForTheLoadAndThenRuns) {
    const LoadPress& row = GetParam();
    c("txt_Start_Address").set_text("0000");
    c("txt_length").set_text("0100");
    const std::function<bool()> effect = [this, &row] {
        switch (row.effect) {
            case Effect::Line:
                return !chip().received_bytes().isEmpty();
            case Effect::SaveDialog:
                return dialogs_shown(platform::ScriptedDialogs::Shown::Save) > 0;
            case Effect::OpenDialog:  // after the code file's own
                return dialogs_shown(platform::ScriptedDialogs::Shown::Open) > 1;
        }
        return false;
    };
    h_.dialogs.choose_file(write_long_hex(new_image_, "new.hex"));
    click_in_the_next_load(row.button, row.index, effect);
    within_deadline([this] { press("comLoadFile"); });

    ASSERT_TRUE(clicked_in_load_) << "the load never let the window run";
    EXPECT_FALSE(early_) << "the press ran before the file had loaded";
    EXPECT_TRUE(logged(QStringLiteral("A file is still loading: ") + row.caption +
                       " starts once it has loaded."))
        << log().toStdString();
    EXPECT_EQ(f().buffers.code_file_path, files_.filePath("new.hex"));

    // Ended by a Stop at its first frame: only whether it ran counts here.
    testsupport::when(&f().window, effect,
                      [this] { testsupport::click_as_user(c("comStop_Download").widget()); });
    within_deadline(
        [&] { EXPECT_TRUE(testsupport::pump_until(effect, testsupport::kPeerWaitMs)); });
    ASSERT_TRUE(
        testsupport::pump_until([this] { return !job_running(f()); }, testsupport::kPeerWaitMs));
    EXPECT_EQ(chips_programmed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, EveryPress, ::testing::ValuesIn(kLoadPresses),
                         [](const auto& info) { return std::string(info.param.label); });

// How the new build comes in while ISP Programming is clicked.
enum class Load { Dialog, Watcher, DialogWithReloadBox };

void PrintTo(Load load, std::ostream* out) {
    *out << (load == Load::Dialog    ? "Dialog"
             : load == Load::Watcher ? "Watcher"
                                     : "DialogWithReloadBox");
}

class IspProgrammingDuringALoad : public PressDuringALoad,
                                  public ::testing::WithParamInterface<Load> {};

// One click, one chip, and that chip holds the new build.
TEST_P(IspProgrammingDuringALoad, ProgramsOneChipWithTheNewImage) {
    const Load load = GetParam();
    if (load == Load::DialogWithReloadBox) c("cekReloadFile").set_value(1);
    const auto sent = [this] { return !chip().received_bytes().isEmpty(); };
    QString log_at_click;  // the chip's log replaces it
    bool enabled_at_click = false;
    in_the_next_load([&] {
        enabled_at_click = c("comDownload", 0).enabled();
        // As the window system gives it: the button takes the focus.
        QTest::mouseClick(c("comDownload", 0).widget(), Qt::LeftButton);
        early_ = sent();
        log_at_click = log();
    });
    if (load == Load::Watcher) {
        put_a_new_build_in_place();
        tick_until_the_watcher_loads();
    } else {
        h_.dialogs.choose_file(write_long_hex(new_image_, "new.hex"));
        within_deadline([this] { press("comLoadFile"); });
    }
    // The click that waited runs now; the watcher's load is its own ISP
    // Programming already, which programs the chip.
    within_deadline([this] {
        testsupport::pump_until([this] { return chips_programmed() > 0 && !job_running(f()); },
                                testsupport::kPeerWaitMs);
    });
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_) << "the load never let the window run";
    EXPECT_FALSE(early_) << "a frame went out while the file was still loading";
    if (load == Load::Watcher) {
        // The watcher's ISP Programming holds the window from its load on.
        EXPECT_FALSE(enabled_at_click);
        EXPECT_FALSE(log_at_click.contains("A file is still loading"))
            << log_at_click.toStdString();
    } else {
        EXPECT_TRUE(log_at_click.endsWith(
            "\r\nA file is still loading: ISP Programming starts once it has loaded."))
            << log_at_click.toStdString();
    }
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(new_image_));
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 1");
    expect_idle();
    // The press gave the button the focus, the loaded file's view took it,
    // and the job that waited gives it back.
    if (load != Load::Watcher) {
        EXPECT_EQ(QApplication::focusWidget(), c("comDownload", 0).widget());
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, IspProgrammingDuringALoad,
                         ::testing::Values(Load::Dialog, Load::Watcher, Load::DialogWithReloadBox),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Load::Dialog:
                                     return "Dialog";
                                 case Load::Watcher:
                                     return "Watcher";
                                 case Load::DialogWithReloadBox:
                                     return "DialogWithReloadBox";
                             }
                             return "";
                         });

// The file watcher's load of a build it programs is the start of its own
// ISP Programming, which holds the window from there on: a button clicked
// meanwhile is greyed, so the click starts nothing and says nothing, and the
// watcher's job programs the build.
class PressDuringTheWatchersLoad : public PressDuringALoad,
                                   public ::testing::WithParamInterface<LoadPress> {};

TEST_P(PressDuringTheWatchersLoad, IsHeldOff) {
    const LoadPress& row = GetParam();
    c("txt_Start_Address").set_text("0000");
    c("txt_length").set_text("0100");
    QString log_at_click;  // the chip's log replaces it
    bool enabled_at_click = true;
    in_the_next_load([&] {
        enabled_at_click = c(row.button, row.index).enabled();
        testsupport::click_as_user(c(row.button, row.index).widget());
        log_at_click = log();
    });
    put_a_new_build_in_place();
    tick_until_the_watcher_loads();
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_) << "the load never let the window run";
    EXPECT_FALSE(enabled_at_click);
    EXPECT_FALSE(log_at_click.contains("A file is still loading")) << log_at_click.toStdString();
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(new_image_));
    EXPECT_EQ(log_lines().back(), "Encrypt OK") << log().toStdString();
    EXPECT_FALSE(log().contains("re-connection will continue")) << log().toStdString();
    EXPECT_EQ(dialogs_shown(platform::ScriptedDialogs::Shown::Save), 0);
    EXPECT_EQ(dialogs_shown(platform::ScriptedDialogs::Shown::Open), 0);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Presses, PressDuringTheWatchersLoad, ::testing::ValuesIn(kLoadPresses),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(OpenButtons, PressDuringTheWatchersLoad,
                         ::testing::Values(LoadPress{"OpenCodeFile", "comLoadFile", -1,
                                                     "Open-Code-File", Effect::OpenDialog}),
                         [](const auto& info) { return std::string(info.param.label); });

// What the log says, once a press's job has ended, of a button refused
// while that press waited for a load.
QString refused_line(const QString& caption) {
    return caption + " was not started: a file was still loading.";
}

// Two buttons refused, one of them twice, while ISP Programming waits for
// the user's load: its job clears the log that refused them, so once the
// job has ended, however it ended, the log tells each once, in the order
// pressed, after what the job logged; nothing once the window has been
// closed in the job. A press stopped before its job cleared the log (in its
// own reload of the file) leaves the lines that refused them standing, and
// tells them no more. A later press tells them no more.
enum class JobEnd { Programmed, Stopped, StoppedInItsReload, WindowClosed };

void PrintTo(JobEnd end, std::ostream* out) {
    *out << (end == JobEnd::Programmed           ? "Programmed"
             : end == JobEnd::Stopped            ? "Stopped"
             : end == JobEnd::StoppedInItsReload ? "StoppedInItsReload"
                                                 : "WindowClosed");
}

class PressesRefusedWhileAPressWaits : public PressDuringALoad,
                                       public ::testing::WithParamInterface<JobEnd> {};

TEST_P(PressesRefusedWhileAPressWaits, AreToldOnceEachAfterItsJob) {
    const JobEnd end = GetParam();
    c("txt_Start_Address").set_text("0000");
    c("txt_length").set_text("0100");
    bool unloaded = false;
    f().on_unloaded = [&unloaded] { unloaded = true; };
    QString log_at_clicks;  // the chip's log replaces it
    in_the_next_load([&] {
        testsupport::click_as_user(c("comDownload", 0).widget());
        for (const char* button : {"comReadChipLock", "comStoreFile", "comReadChipLock"})
            testsupport::click_as_user(c(button).widget());
        log_at_clicks = log();
    });
    bool stopped_in_the_reload = false;
    if (end == JobEnd::StoppedInItsReload) {
        // The press reloads the file it waited for (its box ticked), a long
        // one: a Stop there ends it before its job.
        c("cekReloadFile").set_value(1);
        testsupport::when(
            &f().window, [this] { return f().shell.operation_running && f().buffers.load_running; },
            [&] {
                stopped_in_the_reload = true;
                testsupport::click_as_user(c("comStop_Download").widget());
            });
    } else if (end != JobEnd::Programmed) {
        // At the job's first frame, as the chip is being connected.
        testsupport::when(
            &f().window, [this] { return !chip().received_bytes().isEmpty(); },
            [this, end] {
                if (end == JobEnd::Stopped) {
                    testsupport::click_as_user(c("comStop_Download").widget());
                } else {
                    f().window.close();
                }
            });
    }
    h_.dialogs.choose_file(write_long_hex(new_image_, "new.hex"));
    within_deadline([this] { press("comLoadFile"); });
    within_deadline([&] {
        testsupport::pump_until(
            [&] {
                return (stopped_in_the_reload || !chip().received_bytes().isEmpty()) &&
                       !job_running(f());
            },
            testsupport::kPeerWaitMs);
    });
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_) << "the load never let the window run";
    ASSERT_TRUE(
        log_at_clicks.endsWith("\r\nA file is still loading: Save File is not started."
                               "\r\nA file is still loading: Test Option is not started."))
        << log_at_clicks.toStdString();
    EXPECT_EQ(dialogs_shown(platform::ScriptedDialogs::Shown::Save), 0);
    if (end == JobEnd::StoppedInItsReload) {
        ASSERT_TRUE(stopped_in_the_reload);
        EXPECT_TRUE(log().startsWith(log_at_clicks)) << log().toStdString();
        EXPECT_EQ(log_lines().last(), "Operation stopped. ");
        EXPECT_FALSE(log().contains("was not started")) << log().toStdString();
        EXPECT_TRUE(chip().received_bytes().isEmpty());
        expect_idle();
        return;
    }
    if (end == JobEnd::WindowClosed) {
        EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
        EXPECT_EQ(chips_programmed(), 0);
        EXPECT_FALSE(log().contains("was not started")) << log().toStdString();
        return;
    }
    EXPECT_EQ(chips_programmed(), end == JobEnd::Programmed ? 1 : 0) << log().toStdString();
    const QStringList lines = log_lines();
    const QStringList told = {refused_line("Test Option"), refused_line("Save File")};
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 2), told) << log().toStdString();
    if (end == JobEnd::Programmed) {
        EXPECT_EQ(lines[lines.size() - 3], "Encrypt OK");
    }
    EXPECT_EQ(lines_starting(told[0]), 1);
    expect_idle();

    if (end != JobEnd::Programmed) return;
    chip().power_on();
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(chips_programmed(), 2) << log().toStdString();
    EXPECT_FALSE(log().contains("was not started")) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, PressesRefusedWhileAPressWaits,
                         ::testing::Values(JobEnd::Programmed, JobEnd::Stopped,
                                           JobEnd::StoppedInItsReload, JobEnd::WindowClosed),
                         [](const auto& info) {
                             switch (info.param) {
                                 case JobEnd::Programmed:
                                     return "Programmed";
                                 case JobEnd::Stopped:
                                     return "Stopped";
                                 case JobEnd::StoppedInItsReload:
                                     return "StoppedInItsReload";
                                 case JobEnd::WindowClosed:
                                     return "WindowClosed";
                             }
                             return "";
                         });

// A Stop in the file watcher's load of a build it would program, on either
// page, with or without a greyed button clicked before it: the build is
// loaded and stays in the buffer, no chip hears anything, the log says so
// once, and the build waits for the user's press.
struct WatcherLoadStop {
    const char* label;
    const char* pressed_first;  // a button clicked in the load before the Stop, or none
    int index;
    const char* stop;
};

void PrintTo(const WatcherLoadStop& row, std::ostream* out) {
    *out << row.label;
}

class StopInTheWatchersLoad : public PressDuringALoad,
                              public ::testing::WithParamInterface<WatcherLoadStop> {};

TEST_P(StopInTheWatchersLoad, LeavesTheBuildForAPress) {
    const WatcherLoadStop& row = GetParam();
    const QString reloaded =
        "The code file changed and is reloaded; press ISP Programming to program it.";
    platform::reset_beep_count();
    in_the_next_load([this, &row] {
        if (row.pressed_first) testsupport::click_as_user(c(row.pressed_first, row.index).widget());
        testsupport::click_as_user(c(row.stop).widget());
    });
    put_a_new_build_in_place();
    tick_until_the_watcher_loads();
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_) << "the load never let the window run";
    EXPECT_TRUE(chip().received_bytes().isEmpty()) << "the build went to a chip after the Stop";
    EXPECT_TRUE(buffer_holds(new_image_));
    EXPECT_EQ(log_lines(), QStringList({"", "Operation stopped. ", reloaded}));
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
    EXPECT_FALSE(c("com_Demo_Stop").enabled());

    // Nothing on later ticks; the user's press programs the build.
    tick();
    tick();
    EXPECT_TRUE(chip().received_bytes().isEmpty());
    EXPECT_EQ(lines_starting(reloaded), 1);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(chips_programmed(), 1);
    EXPECT_TRUE(flash_holds(new_image_));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopInTheWatchersLoad,
    ::testing::Values(WatcherLoadStop{"DownloadPagesStop", nullptr, -1, "comStop_Download"},
                      WatcherLoadStop{"DownloadPagesStopAfterIspProgramming", "comDownload", 0,
                                      "comStop_Download"},
                      WatcherLoadStop{"IspDemoPagesStop", nullptr, -1, "com_Demo_Stop"},
                      WatcherLoadStop{"IspDemoPagesStopAfterTestOption", "comReadChipLock", -1,
                                      "com_Demo_Stop"}),
    [](const auto& info) { return std::string(info.param.label); });

// The press waits for one load: one that fails drops it.
TEST_F(PressDuringALoad, AFailedLoadDropsTheWaitingPress) {
    const auto sent = [this] { return !chip().received_bytes().isEmpty(); };
    // A record short of its bytes at the end: the file is refused once read.
    h_.dialogs.choose_file(write_long_hex(new_image_, "bad.hex", ":0400000001\r\n"));
    click_in_the_next_load("comDownload", 0, sent);
    within_deadline([this] { press("comLoadFile"); });
    testsupport::let_frames_arrive();
    ASSERT_TRUE(clicked_in_load_);
    EXPECT_EQ(log_lines().mid(log_lines().size() - 2),
              QStringList({"A file is still loading: ISP Programming starts once it has loaded.",
                           "The file did not load: ISP Programming is not started."}));
    EXPECT_EQ(f().buffers.code_file_path, old_path_);
    EXPECT_TRUE(chip().received_bytes().isEmpty()) << "the old image went to the chip";
}

// Either page's Stop, clicked while ISP Programming waits for a load,
// drops it; a button of the page pressed meanwhile is refused. The Stop took
// the focus and handed it on as it went grey: it is back on ISP Programming,
// so a Space typed while the file still loads presses ISP Programming again,
// which programs one chip once the file has loaded, and starts no
// Re-Programming run; the button refused in the dropped wait is not told
// after its job.
struct WaitingPressStop {
    const char* label;
    const char* page;   // the lower strip's tab shown
    const char* other;  // a button of that page, pressed after ISP Programming
    const char* other_caption;
    const char* stop;  // the Stop button pressed then
};

void PrintTo(const WaitingPressStop& row, std::ostream* out) {
    *out << row.label;
}

class StopWhileAPressWaits : public PressDuringALoad,
                             public ::testing::WithParamInterface<WaitingPressStop> {};

TEST_P(StopWhileAPressWaits, DropsItAndGivesTheFocusBack) {
    const WaitingPressStop& row = GetParam();
    platform::Control& strip = c("TabStrip1");
    strip.tab_bar()->setCurrentIndex(strip.tab_index(row.page));
    set_combo(c("comDalay_ReDownLoad"), "1");
    platform::reset_beep_count();
    QStringList log_at_stop;  // the chip's log replaces it
    int beeps_at_stop = 0;
    QWidget* focus_after_stop = nullptr;
    h_.dialogs.choose_file(write_long_hex(new_image_, "new.hex"));
    in_the_next_load([&] {
        // Clicks as the window system gives them: each takes the focus.
        for (QWidget* button :
             {c("comDownload", 0).widget(), c(row.other).widget(), c(row.stop).widget()})
            QTest::mouseClick(button, Qt::LeftButton);
        log_at_stop = log_lines();
        beeps_at_stop = platform::beep_count();
        focus_after_stop = QApplication::focusWidget();
        if (focus_after_stop) QTest::keyClick(focus_after_stop, Qt::Key_Space);
    });
    within_deadline([this] { press("comLoadFile"); });
    within_deadline([this] {
        testsupport::pump_until([this] { return chips_programmed() > 0 && !job_running(f()); },
                                testsupport::kPeerWaitMs);
    });
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_);
    EXPECT_EQ(
        log_at_stop,
        QStringList(
            {"", "A file is still loading: ISP Programming starts once it has loaded.",
             QStringLiteral("A file is still loading: %1 is not started.").arg(row.other_caption),
             "Operation stopped. "}));
    EXPECT_EQ(beeps_at_stop, 1);
    EXPECT_EQ(focus_after_stop, c("comDownload", 0).widget())
        << "the focus is on "
        << (focus_after_stop ? focus_after_stop->objectName().toStdString()
                             : std::string("nothing"));
    EXPECT_EQ(f().buffers.code_file_path, files_.filePath("new.hex"));
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(new_image_));
    EXPECT_FALSE(log().contains("re-connection will continue")) << log().toStdString();
    // The button refused went with the press the Stop dropped: the press
    // made again tells it no more.
    EXPECT_FALSE(log().contains("was not started")) << log().toStdString();
    expect_idle();
    EXPECT_FALSE(c("com_Demo_Stop").enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopWhileAPressWaits,
    ::testing::Values(WaitingPressStop{"DownloadPage", "CheckMCUoption", "comReadChipLock",
                                       "Test Option", "comStop_Download"},
                      WaitingPressStop{"IspDemoPage", "ISP_DEMO", "com_Demo_DownLoad", "Program",
                                       "com_Demo_Stop"}),
    [](const auto& info) { return std::string(info.param.label); });

// A press that reloads the file itself (the reload box) holds the window
// from the press on: Re-Programming is greyed while the file loads, so a
// click on it starts nothing and says nothing, and no run of it follows the
// one chip the press programs with the file it loaded.
TEST_F(PressDuringALoad, APressDuringAnotherPresssReloadIsHeldOff) {
    h_.dialogs.choose_file(write_long_hex(new_image_, "new.hex"));
    within_deadline([this] { press("comLoadFile"); });
    c("cekReloadFile").set_value(1);
    QString log_at_click;  // the chip's log replaces it
    bool enabled_at_click = true;
    in_the_next_load([&] {
        enabled_at_click = c("comDownload", 1).enabled();
        testsupport::click_as_user(c("comDownload", 1).widget());
        log_at_click = log();
    });
    within_deadline([this] { press("comDownload", 0); });
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_);
    EXPECT_FALSE(enabled_at_click);
    EXPECT_FALSE(log_at_click.contains("A file is still loading")) << log_at_click.toStdString();
    EXPECT_EQ(chips_programmed(), 1);
    EXPECT_TRUE(flash_holds(new_image_));
    EXPECT_EQ(log_lines().back(), "Encrypt OK") << log().toStdString();
    EXPECT_FALSE(log().contains("re-connection will continue"));
    expect_idle();
}

// The device tree left open when the file watcher starts a job: a model
// picked in it during the watcher's load is refused, so the build goes to
// the chip it was made for, and the tree keeps the applied model's node,
// which the settings store as the model.
TEST_F(PressDuringALoad, AModelPickedInTheWatchersLoadIsRefused) {
    testsupport::click_as_user(c("txtDevice").widget());
    ASSERT_TRUE(c("TreeViewDevice").visible());
    QString log_at_pick;  // the chip's log replaces it
    in_the_next_load([&] {
        click_tree_node("VRQ44N79");
        log_at_pick = log();
    });
    put_a_new_build_in_place();
    tick_until_the_watcher_loads();
    testsupport::let_frames_arrive();

    ASSERT_TRUE(clicked_in_load_) << "the load never let the window run";
    EXPECT_TRUE(log_at_pick.endsWith("\r\nA file is still loading: the model is not changed."))
        << log_at_pick.toStdString();
    EXPECT_EQ(c("txtDevice").text(), kSeries7.model);
    EXPECT_EQ(selected_tree_key(f()), kSeries7.model);
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(new_image_));
    expect_idle();
}

// Closing the window ends a waiting press as it ends a running one: without
// a word, and nothing runs once the file has loaded.
TEST_F(PressDuringALoad, AClosedWindowDropsTheWaitingPressSilently) {
    bool unloaded = false;
    f().on_unloaded = [&unloaded] { unloaded = true; };
    platform::reset_beep_count();
    h_.dialogs.choose_file(write_long_hex(new_image_, "new.hex"));
    in_the_next_load([this] {
        testsupport::click_as_user(c("comDownload", 0).widget());
        f().window.close();
    });
    within_deadline([this] { press("comLoadFile"); });
    ASSERT_TRUE(clicked_in_load_);
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
    EXPECT_EQ(
        log_lines(),
        QStringList({"", "A file is still loading: ISP Programming starts once it has loaded."}));
    EXPECT_EQ(platform::beep_count(), 0);
    EXPECT_TRUE(chip().received_bytes().isEmpty());
}

}  // namespace
}  // namespace vrq
