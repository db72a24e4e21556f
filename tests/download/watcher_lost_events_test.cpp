// The file watcher where its watch cannot tell whether the code file is
// still a build it knows: events lost beside it (more than the kernel
// keeps), a build saved before its first look, a read that failed, a folder
// that cannot be watched. The bytes decide then; a build is never taken as
// the same for a time and size that a new one may share.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "file_watcher_fixture.h"
#include "platform/system.h"
#include "sim/sim_download_commands.h"
#include "support/capability.h"
#include "support/watched_folder.h"

namespace vrq {
namespace {

// What the watcher took the code file as last, before the flood.
enum class TakenAs {
    Opened,  // as the user opened it, the watcher not yet looking at it since
    BuildTheWatcherProgrammed,
    BuildAPressProgrammed,  // the press's reload took it; the watcher looked at it since
};

struct Flood {
    const char* label;
    TakenAs taken;
};

void PrintTo(const Flood& row, std::ostream* out) {
    *out << row.label;
}

class FloodBesideAnUnchangedFile : public FileWatcher,
                                   public ::testing::WithParamInterface<Flood> {};

// More events than the kernel keeps come beside the code file (a build
// writing its objects next to the HEX file), the code file itself left as
// it is: the watcher reads it, its bytes tell it unchanged, and nothing is
// programmed or reloaded.
TEST_P(FloodBesideAnUnchangedFile, ProgramsNothing) {
    const Flood& row = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(2000, 651);
    const std::vector<std::uint8_t> build = test_image(2000, 652);
    QString path = files_.filePath("fw.hex");
    switch (row.taken) {
        case TakenAs::Opened:
            write_file(path, intel_hex(first), base_.addSecs(-100));
            h_.dialogs.choose_file(path);
            press("comLoadFile");
            c("cekReloadFileWhileFileChange").set_value(1);  // the first look
            break;
        case TakenAs::BuildTheWatcherProgrammed:
            path = open_watched("fw.hex", first);
            write_file(path, intel_hex(build), base_);
            tick();
            tick();
            break;
        case TakenAs::BuildAPressProgrammed:
            path = open_watched("fw.hex", first);
            c("cekReloadFile").set_value(1);
            write_file(path, intel_hex(build), base_);
            tick();  // seen, not yet settled
            within_deadline([this] { press("comDownload", 0); });
            ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
            chip().power_on();
            tick();  // the press's build, looked at
            break;
    }
    const int chips = chips_programmed();
    ASSERT_EQ(chips, row.taken == TakenAs::Opened ? 0 : 1) << log().toStdString();
    if (chips > 0) chip().power_on();
    const int syncs = chip().sync_bytes();
    const int reloaded = lines_starting(kReloadedLine);

    testsupport::flood_events(files_.path());
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chips_programmed(), chips) << log().toStdString();
    EXPECT_EQ(chip().sync_bytes(), syncs) << "a job started by itself";
    EXPECT_EQ(lines_starting(kReloadedLine), reloaded);
    EXPECT_TRUE(buffer_holds(row.taken == TakenAs::Opened ? first : build));

    // A build written after the flood is programmed as ever.
    const std::vector<std::uint8_t> later = test_image(2000, 653);
    write_file(path, intel_hex(later), base_.addSecs(5));
    tick();
    tick();
    ASSERT_EQ(chips_programmed(), chips + 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips().back(), later));
    expect_idle();
}

const Flood kFloods[] = {
    {"TheFileAsOpened", TakenAs::Opened},
    {"ABuildTheWatcherProgrammed", TakenAs::BuildTheWatcherProgrammed},
    {"ABuildAPressProgrammed", TakenAs::BuildAPressProgrammed},
};

INSTANTIATE_TEST_SUITE_P(FileWatcher, FloodBesideAnUnchangedFile, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<Flood>& info) {
                             return std::string(info.param.label);
                         });

// What comes after a Stop that held a new build back.
struct AfterAStop {
    const char* label;
    bool read_at_the_stop_fails;  // the held build is not known by its bytes
    bool same_second_build;       // then a build of its time and size is written
    // Once the held build is reloaded, its very bytes are written again in
    // its second (a rebuild with the same output).
    bool rebuilt_after_its_reload;
};

void PrintTo(const AfterAStop& row, std::ostream* out) {
    *out << row.label;
}

class FloodAfterAStop : public FileWatcher, public ::testing::WithParamInterface<AfterAStop> {};

// A build is written while a job runs, and the user stops the job: that
// build is held. Then more events than the kernel keeps come beside the
// file: the build held is only reloaded, whether its bytes were read at the
// Stop or not (nothing the user stopped starts by itself); a build of its
// time and size written after the flood is another build by its bytes, and
// programmed; so is a rebuild of the same bytes after the reload: the
// reload's line has ended the hold.
TEST_P(FloodAfterAStop, TheHeldBuildIsOnlyReloadedAndANewOneProgrammed) {
    const AfterAStop& row = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(3000, 661));
    const std::vector<std::uint8_t> held = test_image(3000, 662);
    const std::vector<std::uint8_t> later = test_image(3000, 663);
    if (row.read_at_the_stop_fails) f().download.watcher.read_file = first_reads_failing(1);
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            write_file(path, intel_hex(held), base_);
            f().timers.Timer12.fire();
            f().timers.Timer12.fire();
            press("comStop_Download");
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    ASSERT_TRUE(looks_heard());
    ASSERT_TRUE(f().download.stop_hold.build()) << "the build held at the Stop";
    EXPECT_EQ(f().download.stop_hold.build()->bytes.has_value(), !row.read_at_the_stop_fails);
    chip().power_on();
    const std::size_t erases = loader().erases().size();

    testsupport::flood_events(files_.path());
    if (row.same_second_build) write_file(path, intel_hex(later), base_);
    for (int n = 0; n < 3; ++n) {
        tick();
        if (loader().exits() > 0) chip().power_on();
    }
    if (row.same_second_build) {
        ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
        EXPECT_TRUE(holds(loader().finished_chips()[0], later));
        EXPECT_EQ(lines_starting(kReloadedLine), 0) << log().toStdString();
    } else {
        EXPECT_EQ(loader().erases().size(), erases) << "a job started by itself";
        EXPECT_EQ(chips_programmed(), 0);
        EXPECT_TRUE(buffer_holds(held));
        EXPECT_EQ(lines_starting(kReloadedLine), 1) << log().toStdString();
    }
    if (row.rebuilt_after_its_reload) {
        write_file(path, intel_hex(held), base_);
        tick();
        tick();
        ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
        EXPECT_TRUE(holds(loader().finished_chips()[0], held));
        EXPECT_EQ(lines_starting(kReloadedLine), 0) << log().toStdString();
    }
    expect_idle();
}

const AfterAStop kAfterStops[] = {
    {"TheBuildHeld", false, false, false},
    {"TheBuildHeldUnread", true, false, false},
    {"ABuildOfItsTimeAndSizeAfterIt", false, true, false},
    {"TheSameBytesAgainInItsSecondAfterItsReload", false, false, true},
};

INSTANTIATE_TEST_SUITE_P(FileWatcher, FloodAfterAStop, ::testing::ValuesIn(kAfterStops),
                         [](const ::testing::TestParamInfo<AfterAStop>& info) {
                             return std::string(info.param.label);
                         });

// A build saved over the code file after it was opened and before the
// watcher first looked at it (both boxes off meanwhile), with the time and
// size of the build opened (a file system with whole- or two-second times,
// a copy that keeps times): the watcher's first look knows the file as
// loaded by its bytes, not by a watch that counted nothing then, and the
// build is programmed.
TEST_F(FileWatcher, ABuildSavedBeforeTheFirstLookWithTheOpenedTimeAndSizeIsProgrammed) {
    use_chip(kSeries7);
    const QString path = files_.filePath("fw.hex");
    const std::vector<std::uint8_t> build = test_image(2000, 672);
    write_file(path, intel_hex(test_image(2000, 671)), base_.addSecs(-100));
    h_.dialogs.choose_file(path);
    press("comLoadFile");
    ASSERT_TRUE(f().buffers.file_loaded);
    write_file(path, intel_hex(build), base_.addSecs(-100));
    c("cekReloadFileWhileFileChange").set_value(1);
    tick();
    tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    chip().power_on();
    tick();
    EXPECT_EQ(chips_programmed(), 1) << "programmed again";
    expect_idle();
}

// A new build whose reads fail (an I/O error, as a share's hiccup gives):
// it waits, read again at every look, the reason told once; once a read
// works it is programmed.
TEST_F(FileWatcher, ABuildWhoseReadFailsIsProgrammedOnceAReadWorks) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 681));
    const std::vector<std::uint8_t> build = test_image(2000, 682);
    f().download.watcher.read_file = first_reads_failing(2);
    c("textMsg").set_text(QString());
    write_file(path, intel_hex(build), base_);
    tick();  // seen
    tick();  // read: it fails
    tick();  // and again
    EXPECT_EQ(chip().sync_bytes(), 0);
    EXPECT_EQ(log_lines(), (QStringList{"", "The watched code file cannot be read (" +
                                                platform::system_error_text(EIO) +
                                                "): " + QDir::toNativeSeparators(path)}));
    tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    expect_idle();
}

// A read that fails once, of a file that never went away: once a read
// works, no line says that the file is back (a copy not worth taking, so no
// job clears the log); a later failure is told again.
TEST_F(FileWatcher, AFailedReadOfAFileNeverGoneIsNotFollowedByItsReturn) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 685));
    const QString cannot_read = "The watched code file cannot be read (" +
                                platform::system_error_text(EIO) +
                                "): " + QDir::toNativeSeparators(path);
    f().download.watcher.read_file = first_reads_failing(1);
    c("textMsg").set_text(QString());
    const QByteArray unfinished = first_records(intel_hex(test_image(2000, 686)), 40);
    write_file(path, unfinished, base_);
    tick();  // seen
    tick();  // read: it fails
    tick();  // read: not worth taking
    tick();
    EXPECT_EQ(log_lines(), (QStringList{"", cannot_read}));

    f().download.watcher.read_file = first_reads_failing(1);
    write_file(path, unfinished + ":00", base_.addSecs(1));
    for (int n = 0; n < 4; ++n) tick();
    EXPECT_EQ(log_lines(), (QStringList{"", cannot_read, cannot_read}));
    EXPECT_EQ(chip().sync_bytes(), 0);
}

// A build a press programmed at one path is saved over another code file,
// opened since, with the same time and size: at that path it is a build as
// any other, programmed.
TEST_F(FileWatcher, ABuildAPressDealtWithAtAnotherPathIsAChangeHere) {
    use_chip(kSeries7);
    const QString one = open_watched("one.hex", test_image(2000, 691));
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> build = test_image(2000, 692);
    write_file(one, intel_hex(build), base_);
    tick();  // seen, not yet settled
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    chip().power_on();

    const QString two = files_.filePath("two.hex");
    write_file(two, intel_hex(test_image(2000, 693)), base_.addSecs(-50));
    h_.dialogs.choose_file(two);
    press("comLoadFile");
    ASSERT_EQ(f().buffers.code_file_path, two);
    write_file(two, intel_hex(build), base_);
    tick();  // the first look at it
    tick();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[1], build));
    expect_idle();
}

// The user answers No to the check-sum question of a new build in a
// press's reload; right after, a press with the reload box off programs the
// buffer as it was: the No still covers that build for the watcher, which
// asks nothing and programs nothing.
TEST_F(FileWatcher, APressOnTheBufferKeepsTheUsersNoForTheBuildOnDisk) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(2000, 711);
    const QString path = open_watched(first);
    c("cekReloadFile").set_value(1);
    write_file(path, with_first_checksum_spoiled(intel_hex(test_image(2000, 712))), base_);
    tick();  // seen, not yet settled
    h_.dialogs.clear();
    within_deadline([this] { press("comDownload", 0); });  // No, the default
    ASSERT_EQ(checksum_questions(), 1) << h_.dialogs.messages().join("|").toStdString();
    c("cekReloadFile").set_value(0);
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(first));
    chip().power_on();
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(checksum_questions(), 1) << "asked again by the watcher";
    EXPECT_EQ(chips_programmed(), 1);
    expect_idle();
}

// While it lives the code file's folder may be passed through but not
// listed by other users, and the watcher's thread looks at files as the
// user "nobody": the kernel refuses to watch the folder. The test's own
// thread writes the file as ever.
class UnlistableForTheWatcher {
  public:
    UnlistableForTheWatcher(const QString& folder, testsupport::RunOnThread watcher)
        : folder_(QFile::encodeName(folder)), watcher_(std::move(watcher)) {
        ::chmod(folder_.constData(), 0311);
        if (::geteuid() == 0) watcher_([] { ::setfsuid(testsupport::kNobody); });
    }
    ~UnlistableForTheWatcher() {
        if (::geteuid() == 0) watcher_([] { ::setfsuid(0); });
        ::chmod(folder_.constData(), 0700);
    }
    UnlistableForTheWatcher(const UnlistableForTheWatcher&) = delete;
    UnlistableForTheWatcher& operator=(const UnlistableForTheWatcher&) = delete;

  private:
    QByteArray folder_;
    testsupport::RunOnThread watcher_;
};

// The code file's folder cannot be watched: the watcher goes by the file's
// time and size. A copy of a new build that its late read kept for the next
// look is taken only once the file is read again, the counts telling
// nothing: a build of the same time and size written meanwhile is
// programmed, never the copy.
TEST_F(FileWatcher, WhereTheFolderCannotBeWatchedACopyKeptIsReadAgain) {
    use_chip(kSeries7);
    const QString path = files_.filePath("fw.hex");
    write_file(path, intel_hex(test_image(2000, 701)), base_.addSecs(-100));
    h_.dialogs.choose_file(path);
    press("comLoadFile");
    const UnlistableForTheWatcher unlistable(files_.path(), watcher_thread(path));
    c("cekReloadFileWhileFileChange").set_value(1);
    tick();
    ASSERT_EQ(lines_starting("The folder of the code file cannot be watched ("), 1)
        << log().toStdString();

    const std::vector<std::uint8_t> copied = test_image(2000, 702);
    const std::vector<std::uint8_t> build = test_image(2000, 703);
    {
        HeldReads reads(f().download.watcher);
        ASSERT_TRUE(save_into_a_held_read(path, intel_hex(copied), reads));
        reads.let_go();
        ASSERT_TRUE(looks_heard_while_busy(f()));
    }
    ASSERT_TRUE(f().download.watcher.copy_in_hand) << "a copy kept for the next look";
    write_file(path, intel_hex(build), base_);
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 3; ++n) {
        tick();
        if (loader().exits() > 0) chip().power_on();
    }
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
}

}  // namespace
}  // namespace vrq
