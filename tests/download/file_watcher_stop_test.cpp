// The file watcher and the user's Stop: the change pending at the Stop is
// only reloaded, a write finished after it is programmed as usual.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "file_watcher_fixture.h"
#include "sim/user_program_sim.h"
#include "support/other_writers.h"
#include "support/qt_printers.h"
#include "support/watched_folder.h"

namespace vrq {
namespace {

// The code file changes while a job programs the chip. When the user's Stop
// ends the job, the file is reloaded but nothing starts by itself; a job
// that ends otherwise is followed by the reload and a download, as always.
struct JobEnding {
    const char* label;
    bool ticks_during_job;  // the watcher looks at the file during the job
    bool stop;              // the user presses Stop after the change
    bool fails;             // the chip refuses the end of programming
};

void PrintTo(const JobEnding& k, std::ostream* out) {
    *out << k.label;
}

class ChangeDuringAJob : public FileWatcher, public ::testing::WithParamInterface<JobEnding> {};

TEST_P(ChangeDuringAJob, AStoppedJobIsFollowedByTheReloadAlone) {
    const JobEnding& k = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> running = test_image(3000, 51);
    const QString path = open_watched(running);
    if (k.fails) loader().end_reply_code = 0x80;

    const std::vector<std::uint8_t> rebuilt = test_image(3000, 52);
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            write_file(path, intel_hex(rebuilt), base_);
            if (k.ticks_during_job) {
                f().timers.Timer12.fire();
                f().timers.Timer12.fire();
                EXPECT_TRUE(f().download.watcher.change_pending) << "held while the job runs";
            }
            if (k.stop) press("comStop_Download");
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    expect_idle();
    EXPECT_TRUE(buffer_holds(running)) << "not reloaded under the job";
    const int exits = loader().exits();
    const std::size_t erases = loader().erases().size();

    chip().power_on();
    loader().end_reply_code = 0x8D;
    tick();
    tick();
    EXPECT_TRUE(buffer_holds(rebuilt)) << "reloaded after the job";
    if (k.stop) {
        EXPECT_EQ(loader().erases().size(), erases) << "no job started by itself";
        EXPECT_EQ(loader().exits(), exits);
        EXPECT_EQ(log_lines().last(), kReloadedLine) << log().toStdString();
        EXPECT_EQ(lines_starting(kReloadedLine), 1);
        expect_idle();

        // Nothing more on later ticks; the operator programs it by hand.
        tick();
        EXPECT_EQ(loader().erases().size(), erases);
        EXPECT_EQ(lines_starting(kReloadedLine), 1);
        within_deadline([this] { press("comDownload", 0); });
    }
    EXPECT_EQ(loader().exits(), exits + 1);
    EXPECT_TRUE(flash_holds(rebuilt));
    EXPECT_TRUE(logged("Encrypt OK"));
    EXPECT_EQ(lines_starting(kReloadedLine), 0) << "a new job's log";
    expect_idle();
}

// The user's Stop holds back only the change found after the stopped job:
// not one made once the watcher has found the file unchanged, nor one
// made during a later job that ends well.
TEST_F(FileWatcher, AStopHoldsBackOnlyTheChangeFoundAfterIt) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(3000, 61));
    std::function<void()> at_third_block;
    std::size_t blocks_before = 0;
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() == blocks_before + 3 && at_third_block)
            after(0, at_third_block);
    };
    const auto download = [&](std::function<void()> during) {
        at_third_block = std::move(during);
        blocks_before = loader().blocks().size();
        within_deadline([this] { press("comDownload", 0); });
        at_third_block = nullptr;
        chip().power_on();
    };
    const auto stop = [this] { press("comStop_Download"); };

    // Stopped with the file unchanged; the watcher then finds it unchanged.
    download(stop);
    ASSERT_EQ(loader().exits(), 0);
    tick();
    const std::vector<std::uint8_t> later = test_image(3000, 62);
    write_file(path, intel_hex(later), base_);
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "a change made later starts a download";
    EXPECT_TRUE(flash_holds(later));
    chip().power_on();

    // Stopped again; before any tick a new job runs and the file changes
    // during it; that job ends well.
    download(stop);
    const std::vector<std::uint8_t> during = test_image(3000, 63);
    download([&] {
        write_file(path, intel_hex(during), base_.addSecs(1));
        f().timers.Timer12.fire();
        f().timers.Timer12.fire();
    });
    ASSERT_EQ(loader().exits(), 2);
    tick();
    EXPECT_EQ(loader().exits(), 3) << "the change held during the good job is downloaded";
    EXPECT_TRUE(flash_holds(during));
    EXPECT_EQ(lines_starting(kReloadedLine), 0);
    expect_idle();
}

// A build under way when the user stops the job: a write that finishes
// after the Stop is programmed, whether the writer still held the file at
// the Stop or had left it cut short and a new build came later.
TEST_F(FileWatcher, AWriteFinishedAfterAStopIsProgrammed) {
    for (const bool left_open : {true, false}) {
        SCOPED_TRACE(left_open ? "left open" : "left cut short");
        use_chip(kSeries7);
        const QString path = open_watched(left_open ? "open.hex" : "cut.hex", test_image(3000, 91));
        const std::vector<std::uint8_t> rebuilt = test_image(3000, left_open ? 92 : 93);
        const QByteArray build = intel_hex(rebuilt);
        QFile writer(path);
        loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
            if (loader().blocks().size() != 3) return;
            after(0, [&] {
                ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
                put(writer, first_records(build, 50));
                if (!left_open) writer.close();
                press("comStop_Download");
            });
        };
        within_deadline([this] { press("comDownload", 0); });
        loader().on_block = nullptr;
        expect_idle();
        chip().power_on();
        tick();
        tick();
        EXPECT_EQ(loader().erases().size(), 1u) << "half a build is not programmed";

        if (left_open) {
            put(writer, build.mid(first_records(build, 50).size()));
            writer.close();
        } else {
            write_file(path, build, base_.addSecs(5));
        }
        tick();
        tick();
        EXPECT_EQ(loader().exits(), 1);
        EXPECT_TRUE(flash_holds(rebuilt));
        EXPECT_EQ(lines_starting(kReloadedLine), 0);
        expect_idle();
    }
}

// A job stopped by the user; then a build with the time and size of the one
// before (cp -p of a build made in the same second): it is programmed, not
// only reloaded.
TEST_F(FileWatcher, ABuildWithTheOldTimeAndSizeAfterAStopIsProgrammed) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(3000, 141));
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() == 3) after(0, [this] { press("comStop_Download"); });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_EQ(loader().exits(), 0);
    chip().power_on();
    tick();

    const std::vector<std::uint8_t> later = test_image(3000, 142);
    write_file(path, intel_hex(later), base_.addSecs(-100));
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(later));
    EXPECT_EQ(lines_starting(kReloadedLine), 0);
}

// The user stops a job after the watcher saw a change, then starts ISP
// Programming by hand before the next tick: that job is the user's answer,
// so the change is programmed after it, not only reloaded.
TEST_F(FileWatcher, AJobStartedByHandAfterAStopLetsTheChangeBeProgrammed) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> running = test_image(3000, 151);
    const QString path = open_watched(running);
    const std::vector<std::uint8_t> rebuilt = test_image(3000, 152);
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            write_file(path, intel_hex(rebuilt), base_);
            f().timers.Timer12.fire();
            f().timers.Timer12.fire();
            press("comStop_Download");
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_TRUE(f().download.watcher.change_pending) << "the change was seen";
    chip().power_on();

    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(running)) << "the buffer as it was";
    chip().power_on();
    tick();
    EXPECT_EQ(loader().exits(), 2);
    EXPECT_TRUE(flash_holds(rebuilt));
    EXPECT_EQ(lines_starting(kReloadedLine), 0);
}

// A new build written, and ISP Programming pressed (the reload box ticked)
// before the watcher takes it: the press reloads and programs that build,
// and the watcher, finding those very bytes, leaves them; a build written
// after it is programmed as usual.
TEST_F(FileWatcher, ABuildAPressReloadedIsNotProgrammedAgain) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(3000, 161));
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> rebuilt = test_image(3000, 162);
    write_file(path, intel_hex(rebuilt), base_);
    tick();  // seen, not yet settled
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(rebuilt));
    chip().power_on();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "the press's build programmed again";

    const std::vector<std::uint8_t> next = test_image(3000, 163);
    write_file(path, intel_hex(next), base_.addSecs(1));
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 2);
    EXPECT_TRUE(flash_holds(next));
}

// A new build written, then the code file's FUSE mount stops answering, the
// watcher's look waiting on it; the user starts a job by hand and stops it.
// Once the file system answers, the build is only reloaded: the Stop holds
// the change pending then, though the file could not be looked at.
TEST_F(FileWatcher, AStopWhileTheFileSystemIsSilentHoldsTheChangePendingThen) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    c("cekReloadFile").set_value(0);
    const QString path = open_watched("mount/fw.hex", test_image(3000, 281));
    const std::vector<std::uint8_t> rebuilt = test_image(3000, 282);
    write_file(path, intel_hex(rebuilt), base_);
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() == 3) after(0, [this] { press("comStop_Download"); });
    };
    {
        const testsupport::StoppedDaemon stopped(*mount_, testsupport::kStoppedDaemonCapMs);
        f().download.watcher.answer_wait_ms = 1;
        tick();
        ASSERT_TRUE(f().file_watcher_threads.busy(path))
            << "the look ended while the window waited";
        within_deadline([this] { press("comDownload", 0); });
        ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    }
    loader().on_block = nullptr;
    ASSERT_TRUE(look_ended(f()));
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    chip().power_on();
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(loader().exits(), 0) << "programmed by itself after the Stop";
    EXPECT_TRUE(buffer_holds(rebuilt));
    EXPECT_EQ(lines_starting(kReloadedLine), 1) << log().toStdString();
    expect_idle();
}

// A new build written; during a job by hand the code file's FUSE mount stops
// answering, and a look the watcher starts meanwhile (the window busy, so it
// may read nothing) waits on it. The job is stopped; ISP Programming pressed
// again while that look still hangs runs at once: it waits for no look that
// cannot read a build.
TEST_F(FileWatcher, APressDoesNotWaitForALookStartedWhileTheWindowWasBusy) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    c("cekReloadFile").set_value(0);
    const std::vector<std::uint8_t> first = test_image(3000, 291);
    const QString path = open_watched("mount/fw.hex", first);
    write_file(path, intel_hex(test_image(3000, 292)), base_);
    tick();  // seen
    std::optional<testsupport::StoppedDaemon> stopped;
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            stopped.emplace(*mount_, testsupport::kStoppedDaemonCapMs);
            f().download.watcher.answer_wait_ms = 1;
            f().timers.Timer12.fire();
            press("comStop_Download");
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_TRUE(stopped) << log().toStdString();
    ASSERT_TRUE(f().file_watcher_threads.busy(path)) << "the look ended while the window waited";
    chip().power_on();
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(lines_starting("A file is still loading: "), 0) << log().toStdString();
    EXPECT_EQ(loader().exits(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(first));
    stopped.reset();
    ASSERT_TRUE(looks_heard());
    expect_idle();
}

// The reload box and the watcher's box ticked. A press's reload takes the
// file as it is; what follows the press decides what the watcher does with
// that file: the same bytes written again after a good press (a rebuild
// with identical output) are programmed as any change; a new build whose
// press's chip failed is the press's, its failure left in the log for the
// user to read (the watcher trying it again would clear it), also where
// an earlier job was stopped; one whose press the user stopped is only
// reloaded, as after any Stop.
struct AfterAReloadingPress {
    const char* label;
    bool new_build;     // a new build waits at the press (else the file is unchanged)
    bool fails;         // the chip refuses the end of programming
    bool stopped;       // the user stops the press's job
    bool rewritten;     // after the press, the same bytes are written again
    bool programmed;    // the watcher programs the file afterwards
    bool earlier_stop;  // a job by hand was stopped before all this
};

void PrintTo(const AfterAReloadingPress& k, std::ostream* out) {
    *out << k.label;
}

class ReloadingPress : public FileWatcher,
                       public ::testing::WithParamInterface<AfterAReloadingPress> {};

TEST_P(ReloadingPress, LeavesTheWatcherOnlyWhatItsChipGot) {
    const AfterAReloadingPress& k = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(3000, 171);
    const QString path = open_watched(first);
    if (k.earlier_stop) {
        loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
            if (loader().blocks().size() == 3) after(0, [this] { press("comStop_Download"); });
        };
        within_deadline([this] { press("comDownload", 0); });
        ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
        ASSERT_TRUE(looks_heard());
        chip().power_on();
    }
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> build = k.new_build ? test_image(3000, 172) : first;
    if (k.new_build) {
        write_file(path, intel_hex(build), base_);
        tick();  // seen, not yet settled
    }
    if (k.fails) loader().end_reply_code = 0x80;
    if (k.stopped) {
        loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
            if (loader().blocks().size() == 3) after(0, [this] { press("comStop_Download"); });
        };
    }
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    loader().end_reply_code = 0x8D;
    EXPECT_TRUE(buffer_holds(build));
    const QString press_end = log_lines().last();
    const int chips = chips_programmed();
    chip().power_on();
    if (k.rewritten) write_file(path, intel_hex(build), base_.addSecs(2));
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chips_programmed(), chips + (k.programmed ? 1 : 0)) << log().toStdString();
    if (k.programmed) {
        EXPECT_TRUE(flash_holds(build));
    } else if (k.fails) {
        EXPECT_EQ(log_lines().last(), press_end) << "the failure cleared from the log";
    }
    EXPECT_EQ(lines_starting(kReloadedLine), k.stopped ? 1 : 0) << log().toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, ReloadingPress,
    ::testing::Values(AfterAReloadingPress{"SameBytesWrittenAgainAfterAGoodPress", false, false,
                                           false, true, true, false},
                      AfterAReloadingPress{"NewBuildWhosePressFailed", true, true, false, false,
                                           false, false},
                      AfterAReloadingPress{"NewBuildWhosePressFailedAfterAnEarlierStop", true, true,
                                           false, false, false, true},
                      AfterAReloadingPress{"NewBuildWhosePressWasStopped", true, false, true, false,
                                           false, false},
                      AfterAReloadingPress{"NewBuildAGoodPressProgrammed", true, false, false,
                                           false, false, false}),
    [](const ::testing::TestParamInfo<AfterAReloadingPress>& info) { return info.param.label; });

// Two builds of one time and size (a file system that keeps whole seconds or
// two-second steps, a copy that keeps the time): the reload box and the
// watcher's box ticked, ISP Programming's reload takes a build. A build saved
// while that press's chip is programmed, in the same time step and of the
// same size, reaches the next chip, once, also where it holds the press's
// bytes again; a press's build written with the
// time and size of the build before reaches no second chip.
struct OneTimeAndSize {
    const char* label;
    bool later_build;  // else the press's build has the time of the build before
    bool same_bytes;   // the later build holds the press's bytes again
};

void PrintTo(const OneTimeAndSize& k, std::ostream* out) {
    *out << k.label;
}

class BuildsOfOneTimeAndSize : public FileWatcher,
                               public ::testing::WithParamInterface<OneTimeAndSize> {};

TEST_P(BuildsOfOneTimeAndSize, EachReachesOneChip) {
    const OneTimeAndSize& k = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(3000, 191));  // its time: base_ - 100 s
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> build = test_image(3000, 192);
    const std::vector<std::uint8_t> later = k.same_bytes ? build : test_image(3000, 193);
    ASSERT_EQ(intel_hex(build).size(), intel_hex(later).size());
    const QDateTime step = k.later_build ? base_ : base_.addSecs(-100);
    write_file(path, intel_hex(build), step);
    if (k.later_build) {
        tick();  // seen, not yet settled
        loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
            if (loader().blocks().size() == 3)
                after(0, [&] { write_file(path, intel_hex(later), step); });
        };
    }
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    chip().power_on();
    for (int n = 0; n < 4; ++n) {
        const int chips = chips_programmed();
        tick();
        if (chips_programmed() > chips) chip().power_on();
    }
    ASSERT_EQ(chips_programmed(), k.later_build ? 2 : 1) << log().toStdString();
    if (k.later_build) {
        EXPECT_TRUE(holds(loader().finished_chips()[1], later));
    }
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, BuildsOfOneTimeAndSize,
    ::testing::Values(OneTimeAndSize{"LaterBuildInThePresssTimeStep", true, false},
                      OneTimeAndSize{"SameBytesAgainInThePresssTimeStep", true, true},
                      OneTimeAndSize{"PresssBuildWithTheTimeOfTheBuildBefore", false, false}),
    [](const ::testing::TestParamInfo<OneTimeAndSize>& info) { return info.param.label; });

// Both boxes ticked; a build with a bad record check sum is written, and ISP
// Programming pressed before the watcher takes it: its reload asks, and the
// user answers No. The watcher does not ask again about that very build,
// nor program it; a build written after it is programmed.
TEST_F(FileWatcher, TheUsersNoInAPresssReloadCoversTheSameBuildForTheWatcher) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 181));
    c("cekReloadFile").set_value(1);
    write_file(path, with_first_checksum_spoiled(intel_hex(test_image(2000, 182))), base_);
    tick();  // seen, not yet settled
    h_.dialogs.clear();
    within_deadline([this] { press("comDownload", 0); });  // No, the default
    ASSERT_EQ(checksum_questions(), 1) << h_.dialogs.messages().join("|").toStdString();
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(checksum_questions(), 1) << "asked again by the watcher";
    EXPECT_EQ(chip().sync_bytes(), 0);

    const std::vector<std::uint8_t> next = test_image(2000, 183);
    write_file(path, intel_hex(next), base_.addSecs(1));
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(next));
}

// The same where the watcher has never looked at the file when the press
// reloads it (both watcher boxes unticked until after the press): nothing
// counted the writes around that read, and the watcher knows the build by
// its bytes.
TEST_F(FileWatcher, TheUsersNoInAPresssReloadBeforeTheWatcherLookedCoversThatBuild) {
    use_chip(kSeries7);
    const QString path = files_.filePath("fw.hex");
    write_file(path, intel_hex(test_image(2000, 186)), base_.addSecs(-100));
    h_.dialogs.choose_file(path);
    press("comLoadFile");
    ASSERT_TRUE(f().buffers.file_loaded);
    c("cekReloadFile").set_value(1);
    write_file(path, with_first_checksum_spoiled(intel_hex(test_image(2000, 187))), base_);
    h_.dialogs.clear();
    within_deadline([this] { press("comDownload", 0); });  // No, the default
    ASSERT_EQ(checksum_questions(), 1) << h_.dialogs.messages().join("|").toStdString();
    c("cekReloadFileWhileFileChange").set_value(1);
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(checksum_questions(), 1) << "asked again by the watcher";
    EXPECT_EQ(chip().sync_bytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, ChangeDuringAJob,
    ::testing::Values(JobEnding{"StopAfterTheWatcherSawTheChange", true, true, false},
                      JobEnding{"StopBeforeATickSawTheChange", false, true, false},
                      JobEnding{"JobSucceeded", true, false, false},
                      JobEnding{"JobFailed", true, false, true}),
    [](const ::testing::TestParamInfo<JobEnding>& info) { return info.param.label; });

}  // namespace
}  // namespace vrq
