// The build a Stop holds is the code file as it stood at the click: the
// change waiting, being read or being loaded then. A build saved after the
// click is programmed as usual, however long a look begun before it reads or
// hangs; a line that a build is reloaded ends only the hold on that build.
#include <QDir>
#include <QFile>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "file_watcher_fixture.h"
#include "sim/sim_download_commands.h"

namespace vrq {
namespace {

// Where the watcher's read of the change pending at the Stop stands.
enum class ReadOfX {
    Held,     // it has read the file and is held
    Hanging,  // it hangs, and reads the file only once let go
};

// When build C is saved, after the Stop.
enum class SaveOfC {
    DuringTheRead,  // while that read, begun before the Stop, goes on
    AfterTheRead,   // once it has ended
};

// How build C comes to stand at the code file's path.
enum class PutC {
    InPlace,        // written over the file
    FolderSwapped,  // written into a fresh folder swapped in for the file's
                    // own, as a build that writes a new output folder does
};

struct SavedAfterAStop {
    const char* label;
    ReadOfX read;
    SaveOfC save;
    PutC put = PutC::InPlace;
};

void PrintTo(const SavedAfterAStop& row, std::ostream* out) {
    *out << row.label;
}

class BuildSavedAfterAStop : public FileWatcher,
                             public ::testing::WithParamInterface<SavedAfterAStop> {
  protected:
    // Puts `text` at "w/fw.hex" as the row says.
    void put_c(const QByteArray& text) {
        const QDir root(files_.path());
        if (GetParam().put == PutC::InPlace) {
            write_file(root.filePath("w/fw.hex"), text, base_.addSecs(1));
            return;
        }
        ASSERT_TRUE(root.mkdir("w.new"));
        write_file(root.filePath("w.new/fw.hex"), text, base_.addSecs(1));
        move(root, "w", "w.old");
        move(root, "w.new", "w");
    }
};

// Build X saved; ISP Programming pressed while the watcher reads it (the
// press waits); Stop. Build C saved after the Stop is programmed, whether
// the read from before the Stop still went on then or not, and whether C
// was written in place or came in a folder swapped in for the file's own
// (the watch loses the old folder then: its departure, seen after the
// click, tells C from the build of the click).
TEST_P(BuildSavedAfterAStop, IsProgrammed) {
    const SavedAfterAStop& row = GetParam();
    use_chip(kSeries7);
    ASSERT_TRUE(QDir(files_.path()).mkdir("w"));
    const QString path = open_watched("w/fw.hex", test_image(2000, 721));
    const std::vector<std::uint8_t> x = test_image(2000, 722);
    const std::vector<std::uint8_t> c = test_image(2000, 723);
    HeldReads reads(f().download.watcher, 0, row.read == ReadOfX::Hanging);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(x), reads));
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
    press("comStop_Download");
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();

    if (row.save == SaveOfC::DuringTheRead) put_c(intel_hex(c));
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    if (row.save == SaveOfC::AfterTheRead) put_c(intel_hex(c));
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 4 && chips_programmed() == 0; ++n) tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], c));
    EXPECT_EQ(lines_starting(kReloadedLine), 0) << log().toStdString();
    chip().power_on();
    tick();
    tick();
    EXPECT_EQ(chips_programmed(), 1) << "programmed again";
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, BuildSavedAfterAStop,
    ::testing::Values(SavedAfterAStop{"WhileAReadFromBeforeTheStopIsHeld", ReadOfX::Held,
                                      SaveOfC::DuringTheRead},
                      SavedAfterAStop{"WhileAReadFromBeforeTheStopHangs", ReadOfX::Hanging,
                                      SaveOfC::DuringTheRead},
                      SavedAfterAStop{"OnceTheReadFromBeforeTheStopHasEnded", ReadOfX::Held,
                                      SaveOfC::AfterTheRead},
                      SavedAfterAStop{"InAFolderSwappedInWhileTheReadIsHeld", ReadOfX::Held,
                                      SaveOfC::DuringTheRead, PutC::FolderSwapped},
                      SavedAfterAStop{"InAFolderSwappedInWhileTheReadHangs", ReadOfX::Hanging,
                                      SaveOfC::DuringTheRead, PutC::FolderSwapped},
                      SavedAfterAStop{"InAFolderSwappedInAfterTheRead", ReadOfX::Held,
                                      SaveOfC::AfterTheRead, PutC::FolderSwapped}),
    [](const ::testing::TestParamInfo<SavedAfterAStop>& info) {
        return std::string(info.param.label);
    });

// The same on a FUSE mount whose daemon has stopped: build X saved, the
// watcher's look hangs on the mount, ISP Programming waits for it, and the
// user stops it. Build C renamed into place through the mount meanwhile
// (the rename goes through once the mount answers) is programmed.
TEST_F(FileWatcher, ABuildRenamedIntoPlaceAfterAStopOnAHungMountIsProgrammed) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    const QString path = open_watched("mount/fw.hex", test_image(3000, 741));
    const std::vector<std::uint8_t> c = test_image(3000, 743);
    write_file(path, intel_hex(test_image(3000, 742)), base_);
    tick();  // seen
    std::optional<testsupport::StoppedDaemon> stopped;
    stopped.emplace(*mount_, testsupport::kStoppedDaemonCapMs);
    f().download.watcher.answer_wait_ms = 1;
    tick();
    ASSERT_TRUE(f().file_watcher_threads.busy(path)) << "the look ended while the window waited";
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
    press("comStop_Download");
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();

    const QString renamed = files_.filePath("mount/c.hex");
    std::thread rename_in([&] {
        QFile file(renamed);
        if (file.open(QIODevice::WriteOnly)) file.write(intel_hex(c));
        file.close();
        ::rename(QFile::encodeName(renamed).constData(), QFile::encodeName(path).constData());
    });
    stopped.reset();
    rename_in.join();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 4 && chips_programmed() == 0; ++n) tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], c));
    EXPECT_EQ(lines_starting(kReloadedLine), 0) << log().toStdString();
    expect_idle();
}

// Where the user's Stop falls in the watcher's own job of build B.
enum class StopIn {
    TheLoad,        // B is being loaded into the buffer
    TheThirdBlock,  // B is being programmed
};

struct StopOfTheWatchersJob {
    const char* label;
    StopIn stop;
    bool c_saved;  // build C is saved just before the Stop
};

void PrintTo(const StopOfTheWatchersJob& row, std::ostream* out) {
    *out << row.label;
}

class WatchersJobStopped : public FileWatcher,
                           public ::testing::WithParamInterface<StopOfTheWatchersJob> {};

// Build B, long enough that its load lets the window run, is saved, and the
// watcher starts ISP Programming of it; the user stops that job. Build C,
// saved just before the Stop, was pending at the click: it is only
// reloaded, however far B had got, and the line that B is reloaded leaves
// that hold standing. Without C, the line for B ends the hold, and a build
// saved later is programmed.
TEST_P(WatchersJobStopped, HoldsWhatWasPendingAtTheClick) {
    const StopOfTheWatchersJob& row = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 731));
    const std::vector<std::uint8_t> b = test_image(0xF000, 732);
    const std::vector<std::uint8_t> c = test_image(2000, 733);
    bool stopped_where_asked = false;
    const auto stop = [&] {
        stopped_where_asked = row.stop == StopIn::TheThirdBlock || f().buffers.load_running;
        if (row.c_saved) write_file(path, intel_hex(c), base_.addSecs(1));
        press("comStop_Download");
    };
    if (row.stop == StopIn::TheLoad) {
        testsupport::when(
            &f().window, [this] { return f().shell.operation_running && f().buffers.load_running; },
            stop, testsupport::kJobWaitMs);
    } else {
        loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
            if (loader().blocks().size() == 3) after(0, stop);
        };
    }
    write_file(path, repeated_intel_hex(b, 40), base_);
    tick();  // seen
    tick();  // read, loaded and programmed
    loader().on_block = nullptr;
    ASSERT_TRUE(stopped_where_asked) << log().toStdString();
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    ASSERT_TRUE(looks_heard());
    chip().power_on();
    const std::size_t erases = loader().erases().size();

    for (int n = 0; n < 4; ++n) tick();
    EXPECT_EQ(chips_programmed(), 0) << log().toStdString();
    EXPECT_EQ(loader().erases().size(), erases) << "a job started by itself";
    EXPECT_EQ(log_lines().last(), kReloadedLine) << log().toStdString();
    if (row.c_saved) {
        EXPECT_TRUE(buffer_holds(c));
        return;
    }
    const std::vector<std::uint8_t> later = test_image(2000, 734);
    write_file(path, intel_hex(later), base_.addSecs(2));
    tick();
    tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], later));
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, WatchersJobStopped,
    ::testing::Values(StopOfTheWatchersJob{"CSavedAndStoppedInTheLoadOfB", StopIn::TheLoad, true},
                      StopOfTheWatchersJob{"CSavedAndStoppedAtTheThirdBlockOfB",
                                           StopIn::TheThirdBlock, true},
                      StopOfTheWatchersJob{"StoppedInTheLoadOfB", StopIn::TheLoad, false}),
    [](const ::testing::TestParamInfo<StopOfTheWatchersJob>& info) {
        return std::string(info.param.label);
    });

// Build X saved, ISP Programming pressed while the watcher reads it (the
// press waits), Stop; more events than the kernel keeps come beside the file
// before the first look after the Stop (the read from before it still held).
// That look cannot tell from the counts whether the file is still X: the
// file as it finds it is held, only reloaded, never programmed by itself.
TEST_F(FileWatcher, EventsLostBeforeTheFirstLookAfterAStopHoldTheFileAsFound) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 781));
    const std::vector<std::uint8_t> x = test_image(2000, 782);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(x), reads));
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
    press("comStop_Download");
    testsupport::flood_events(files_.path());
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chips_programmed(), 0) << log().toStdString();
    EXPECT_TRUE(buffer_holds(x));
    EXPECT_EQ(lines_starting(kReloadedLine), 1) << log().toStdString();
}

// Build X saved during a job by hand, then Stop: the first look after the
// Stop reads X and is held there; build C is saved meanwhile. The click's
// counts are those the look took in as it counted, so C, written after the
// click, is programmed once, not held.
TEST_F(FileWatcher, ABuildSavedWhileTheStopsOwnLookReadsIsProgrammed) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 791));
    const std::vector<std::uint8_t> x = test_image(2000, 792);
    const std::vector<std::uint8_t> c = test_image(2000, 793);
    HeldReads reads(f().download.watcher);
    f().download.watcher.answer_wait_ms = 1;
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            write_file(path, intel_hex(x), base_);
            press("comStop_Download");
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    ASSERT_TRUE(reads.made(1)) << "the first look after the Stop reads";
    write_file(path, intel_hex(c), base_.addSecs(1));
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    chip().power_on();
    for (int n = 0; n < 4 && chips_programmed() == 0; ++n) tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], c));
    EXPECT_EQ(lines_starting(kReloadedLine), 0) << log().toStdString();
}

}  // namespace
}  // namespace vrq
