// ISP Programming pressed while the file watcher reads a change of the code
// file: the press waits for that read, and runs only on a build that loaded
// whole (a newer one once it has settled), or on the buffer where the file
// holds just what it was loaded from; else it is dropped, with a line that
// says the file did not load. It never runs on the buffer from before a
// build it waited for.
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "file_watcher_fixture.h"
#include "platform/system.h"
#include "shell/ui_state.h"
#include "support/watched_folder.h"

namespace vrq {
namespace {

// The line that drops a press (its button's caption follows).
constexpr const char* kNotLoaded = "The file did not load: ";

// What the watcher's read finds, with ISP Programming waiting for it.
enum class TheRead {
    SpoiledByANewerBuild,   // a newer build saved over the file during the read
    Failing,                // the read fails once (an I/O error)
    OfACopyNotWorthTaking,  // the file left without its end record
    OfTheFileAsLoaded,      // events lost beside it: the file read, unchanged
};

struct WaitedRead {
    const char* label;
    TheRead read;
    bool waits_on;  // the press waits on after the read, for the build to settle
    int chips;      // chips programmed, each with the file's last build
    bool dropped;   // the press is dropped with a line
};

void PrintTo(const WaitedRead& row, std::ostream* out) {
    *out << row.label;
}

class PressWaitingForTheWatchersRead : public FileWatcher,
                                       public ::testing::WithParamInterface<WaitedRead> {};

TEST_P(PressWaitingForTheWatchersRead, RunsOnlyOnABuildThatLoadedWhole) {
    const WaitedRead& row = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> loaded = test_image(2000, 631);
    const QString path = open_watched(loaded);
    const std::vector<std::uint8_t> build = test_image(2000, 632);
    const std::vector<std::uint8_t> newer = test_image(2000, 633);
    HeldReads reads(f().download.watcher, row.read == TheRead::Failing ? 1 : 0);
    std::vector<std::uint8_t> last = loaded;  // what every chip is to hold
    switch (row.read) {
        case TheRead::SpoiledByANewerBuild:
            last = newer;
            ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
            break;
        case TheRead::Failing:
            last = build;
            ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
            break;
        case TheRead::OfACopyNotWorthTaking:
            ASSERT_TRUE(save_into_a_held_read(path, first_records(intel_hex(build), 60), reads));
            break;
        case TheRead::OfTheFileAsLoaded:
            testsupport::flood_events(QFileInfo(path).path());
            tick();  // seen: its counts tell nothing
            ASSERT_TRUE(tick_into_a_late_read(path));
            ASSERT_TRUE(reads.made(1));
            break;
    }
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
    if (row.read == TheRead::SpoiledByANewerBuild)
        write_file(path, intel_hex(newer), base_.addSecs(2));
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    if (row.read == TheRead::Failing) {
        EXPECT_EQ(lines_starting("The watched code file cannot be read (" +
                                 platform::system_error_text(EIO) +
                                 "): " + QDir::toNativeSeparators(path)),
                  1)
            << log().toStdString();
    }
    EXPECT_EQ(lines_starting(kNotLoaded), row.dropped ? 1 : 0) << log().toStdString();
    EXPECT_EQ(f().shell.press_after_load != nullptr, row.waits_on);

    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 4; ++n) {
        tick();
        within_deadline([this, &row] {
            testsupport::pump_until(
                [this, &row] { return chips_programmed() >= row.chips && !job_running(f()); },
                testsupport::kPeerWaitMs);
        });
        if (loader().exits() > 0) chip().power_on();
    }
    ASSERT_EQ(chips_programmed(), row.chips) << log().toStdString();
    for (const std::vector<std::uint8_t>& flash : loader().finished_chips()) {
        EXPECT_TRUE(holds(flash, last)) << "a chip holds a build from before";
    }
    EXPECT_FALSE(f().shell.press_after_load);
    expect_idle();
}

const WaitedRead kWaitedReads[] = {
    {"ANewerBuildSavedDuringTheRead", TheRead::SpoiledByANewerBuild, true, 1, false},
    {"TheReadFailingOnce", TheRead::Failing, true, 1, false},
    {"ACopyNotWorthTaking", TheRead::OfACopyNotWorthTaking, false, 0, true},
    {"TheFileAsLoadedReadAfterLostEvents", TheRead::OfTheFileAsLoaded, false, 1, false},
};

INSTANTIATE_TEST_SUITE_P(FileWatcher, PressWaitingForTheWatchersRead,
                         ::testing::ValuesIn(kWaitedReads),
                         [](const ::testing::TestParamInfo<WaitedRead>& info) {
                             return std::string(info.param.label);
                         });

// The watcher loads the build it read for a waiting press, whose button is
// greyed before its click comes again: the press does not run, and the
// build is left to the watcher, which programs it.
TEST_F(FileWatcher, ABuildLoadedForAPressThatDoesNotRunIsTheWatchersAgain) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 641));
    const std::vector<std::uint8_t> build = test_image(2000, 642);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_TRUE(f().shell.press_after_load) << log().toStdString();
    c("comDownload", 0).set_enabled(false);
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    ASSERT_TRUE(buffer_holds(build)) << "loaded for the press";
    // Its click has come, and gone.
    testsupport::pump_until([] { return false; }, 20);
    EXPECT_EQ(chip().sync_bytes(), 0) << "the greyed button ran";
    c("comDownload", 0).set_enabled(true);

    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 3; ++n) {
        tick();
        if (loader().exits() > 0) chip().power_on();
    }
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    expect_idle();
}

}  // namespace
}  // namespace vrq
