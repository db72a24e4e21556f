// A job the file watcher starts by itself is one the user asks for at the
// moment it would start, not when the watcher began to read the build: its
// box ticked, no Stop holding the build. A Stop's hold on a build ends only
// with the watcher's line that the build is reloaded, or with a press that
// programs the code buffer.
#include <ostream>
#include <string>
#include <vector>

#include "file_watcher_fixture.h"

namespace vrq {
namespace {

// When the watcher's box is unticked, with a new build saved over the file.
enum class Untick {
    BeforeTheSave,
    DuringTheRead,               // the watcher reads the build
    DuringTheReadAPressWaiting,  // ISP Programming waits for that read
};

struct UntickedBox {
    const char* label;
    Untick when;
};

void PrintTo(const UntickedBox& row, std::ostream* out) {
    *out << row.label;
}

class WatcherBoxUnticked : public FileWatcher, public ::testing::WithParamInterface<UntickedBox> {
  protected:
    void click_watcher_box(int value) {
        press("cekReloadFileWhileFileChange");
        ASSERT_EQ(c("cekReloadFileWhileFileChange").value(), value);
    }
};

// Unticking the box is how the user stops automatic programming (before
// putting another board on the programmer): from the click on, the build
// is neither loaded nor programmed, a press that waited for its read is
// dropped with its line, and the build is programmed once the box is
// ticked again.
TEST_P(WatcherBoxUnticked, NothingIsProgrammedUntilTheBoxIsTickedAgain) {
    const UntickedBox& row = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(2000, 701);
    const QString path = open_watched(first);
    const std::vector<std::uint8_t> build = test_image(2000, 702);
    HeldReads reads(f().download.watcher);
    if (row.when == Untick::BeforeTheSave) {
        click_watcher_box(0);
        write_file(path, intel_hex(build), base_);
        reads.let_go();
    } else {
        ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
        if (row.when == Untick::DuringTheReadAPressWaiting) {
            within_deadline([this] { press("comDownload", 0); });
            ASSERT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
        }
        click_watcher_box(0);
        reads.let_go();
        within_deadline([this] { ASSERT_TRUE(looks_heard()); });
    }
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "a job with the box off\n" << log().toStdString();
    EXPECT_TRUE(buffer_holds(first)) << "the file loaded with the box off";
    EXPECT_EQ(lines_starting("The file did not load: "),
              row.when == Untick::DuringTheReadAPressWaiting ? 1 : 0)
        << log().toStdString();

    click_watcher_box(1);
    for (int n = 0; n < 3 && chips_programmed() == 0; ++n) tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    chip().power_on();
    tick();
    tick();
    EXPECT_EQ(chips_programmed(), 1) << "programmed again";
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, WatcherBoxUnticked,
    ::testing::Values(UntickedBox{"BeforeTheBuildIsSaved", Untick::BeforeTheSave},
                      UntickedBox{"WhileTheWatcherReadsIt", Untick::DuringTheRead},
                      UntickedBox{"WhileAPressWaitsForItsRead",
                                  Untick::DuringTheReadAPressWaiting}),
    [](const ::testing::TestParamInfo<UntickedBox>& info) {
        return std::string(info.param.label);
    });

// What the user's Stop stops while a new build waits.
enum class StopOf {
    AJob,                     // ISP Programming by hand, the build saved during it
    APressWaitingForTheRead,  // ISP Programming waiting for the watcher's read of the build
};

// The press that follows the Stop, before the watcher's next look.
// The off-line board's button stores the buffer in a board and programs
// no chip; here its port is gone, so the job ends at once.
enum class PressAfter { TestOption, OffLineBoard, IspProgramming };

struct PressAfterAStop {
    const char* label;
    StopOf stop;
    PressAfter then;
};

void PrintTo(const PressAfterAStop& row, std::ostream* out) {
    *out << row.label;
}

class HoldAfterAStop : public FileWatcher, public ::testing::WithParamInterface<PressAfterAStop> {};

constexpr const char* kSlowAnswerLine = "The file system of the watched code file answers slowly";
constexpr const char* kPromise =
    "The file system of the watched code file answers slowly; a new build is programmed";

// Test Option and the off-line board program no chip, so the build the Stop held is only
// reloaded, with its line, and read once on the way; the slow read's line
// promises no build. ISP Programming by hand programs the buffer: the hold
// ends with it, and the watcher then programs the build.
TEST_P(HoldAfterAStop, EndsOnlyWithAPressThatProgramsAChip) {
    const PressAfterAStop& row = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(3000, 711);
    const QString path = open_watched(first);
    const std::vector<std::uint8_t> build = test_image(3000, 712);
    HeldReads reads(f().download.watcher);
    if (row.stop == StopOf::AJob) {
        reads.let_go();
        loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
            if (loader().blocks().size() != 3) return;
            after(0, [&] {
                write_file(path, intel_hex(build), base_);
                press("comStop_Download");
            });
        };
        within_deadline([this] { press("comDownload", 0); });
        loader().on_block = nullptr;
        ASSERT_TRUE(looks_heard());
    } else {
        ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
        within_deadline([this] { press("comDownload", 0); });
        ASSERT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
        press("comStop_Download");
        // The read goes on long enough to count as a slow answer.
        testsupport::pump_until([] { return false; }, 150);
        reads.let_go();
        ASSERT_TRUE(looks_heard());
        EXPECT_EQ(lines_starting(kSlowAnswerLine), 1) << log().toStdString();
        EXPECT_EQ(lines_starting(kPromise), 0) << "a build promised after the Stop";
    }
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    ASSERT_EQ(chips_programmed(), 0);
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    chip().power_on();
    const std::size_t erases = loader().erases().size();

    if (row.then == PressAfter::TestOption) {
        within_deadline([this] { press("comReadChipLock"); });
        ASSERT_TRUE(chip().sync_bytes() > 0) << "Test Option read no chip";
    } else if (row.then == PressAfter::OffLineBoard) {
        const QString gone = files_.filePath("ttyGone");
        h_.settings.put("Ports", QStringLiteral("COM%1").arg(kComm), gone);
        h_.settings.sync();
        within_deadline([this] { press("comTJXZ"); });
        ASSERT_TRUE(
            logged(QStringLiteral("COM%1 (%2): No such file or directory").arg(kComm).arg(gone)))
            << log().toStdString();
        h_.settings.put("Ports", QStringLiteral("COM%1").arg(kComm), chip().device_path());
        h_.settings.sync();
    } else {
        within_deadline([this] { press("comDownload", 0); });
        ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
        EXPECT_TRUE(holds(loader().finished_chips()[0], first)) << "the buffer as it was";
    }
    chip().power_on();
    const int chips = chips_programmed();
    for (int n = 0; n < 3; ++n) {
        tick();
        if (chips_programmed() > chips) chip().power_on();
    }
    if (row.then != PressAfter::IspProgramming) {
        EXPECT_EQ(chips_programmed(), 0) << log().toStdString();
        EXPECT_EQ(loader().erases().size(), erases) << "a job started by itself";
        EXPECT_TRUE(buffer_holds(build));
        EXPECT_EQ(log_lines().last(), kReloadedLine) << log().toStdString();
        EXPECT_EQ(lines_starting(kReloadedLine), 1);
        EXPECT_EQ(reads.reads(), 1) << "the held build read again";
    } else {
        ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
        EXPECT_TRUE(holds(loader().finished_chips()[1], build));
        EXPECT_EQ(lines_starting(kReloadedLine), 0) << log().toStdString();
    }
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, HoldAfterAStop,
    ::testing::Values(
        PressAfterAStop{"JobStoppedThenTestOption", StopOf::AJob, PressAfter::TestOption},
        PressAfterAStop{"JobStoppedThenOffLineBoard", StopOf::AJob, PressAfter::OffLineBoard},
        PressAfterAStop{"JobStoppedThenIspProgramming", StopOf::AJob, PressAfter::IspProgramming},
        PressAfterAStop{"WaitingPressStoppedThenTestOption", StopOf::APressWaitingForTheRead,
                        PressAfter::TestOption},
        PressAfterAStop{"WaitingPressStoppedThenIspProgramming", StopOf::APressWaitingForTheRead,
                        PressAfter::IspProgramming}),
    [](const ::testing::TestParamInfo<PressAfterAStop>& info) {
        return std::string(info.param.label);
    });

}  // namespace
}  // namespace vrq
