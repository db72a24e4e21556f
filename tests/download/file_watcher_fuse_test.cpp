// The file watcher on a FUSE mount (bindfs, as ntfs-3g or sshfs): writers
// seen through the mount and not past it, a daemon that stops answering or
// dies, and the open dialog while the code file's mount is silent.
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

// The disk the code file lies on: the test's folder itself, or a FUSE
// mount of a folder beside it, as a local NTFS partition through ntfs-3g is:
// the programs of this computer write it through the mount, and the kernel
// sees them there too.
enum class Disk { Local, Fuse };

class OnEitherDisk : public FileWatcher, public ::testing::WithParamInterface<Disk> {
  protected:
    void SetUp() override {
        FileWatcher::SetUp();
        if (GetParam() == Disk::Local) return;
        if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    }

    // The name of a file of the test's folder on the case's disk.
    QString on_disk(const QString& name) const {
        return GetParam() == Disk::Local ? name : "mount/" + name;
    }
};

INSTANTIATE_TEST_SUITE_P(FileWatcher, OnEitherDisk, ::testing::Values(Disk::Local, Disk::Fuse),
                         [](const ::testing::TestParamInfo<Disk>& info) {
                             return std::string(info.param == Disk::Local ? "LocalDisk"
                                                                          : "FuseMount");
                         });

// Another process touches the file while a slow writer is half-way, and a
// second writer writes a whole build and closes while the first still holds
// the file: neither ends the first one's write.
TEST_P(OnEitherDisk, ATouchOrASecondWriterDoesNotEndAWriteStillHeld) {
    use_chip(kSeries7);
    const QString path = open_watched(on_disk("fw.bin"), test_image(2000, 111));
    const QByteArray last = build_text("fw.bin", test_image(2000, 112));

    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::WriteOnly | QIODevice::Truncate));
    put(first, last.left(700));
    pause("half-way");
    touch(path);
    pause("after a touch");
    write_file(path, build_text("fw.bin", test_image(2000, 113)), base_);
    pause("after a second writer closed the file");
    ASSERT_TRUE(first.seek(0));
    put(first, last);
    pause("whole, still held");
    first.close();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(test_image(2000, 112))) << "the last build";

    chip().power_on();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "taken once";
}

// The code file on a FUSE mount (an sshfs's case too: a writer on the
// other side, here of the folder behind the mount, cannot be seen). The log
// says so once, with what to do, in words true for a local FUSE disk too,
// and a build renamed into place behind the mount is programmed.
TEST_F(FileWatcher, AFileOnAFuseFileSystemIsToldOnce) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    c("textMsg").set_text(QString());
    open_watched("mount/fw.hex", test_image(2000, 201));
    for (int n = 0; n < 3; ++n) tick();
    const QString line =
        "The code file lies on a FUSE file system: a program writing it other than through this "
        "computer's mount (on another machine, where the file system shares another machine's "
        "files) cannot be seen, so a build written that way in place may be taken half-written. "
        "Write each build under another name and rename it into place.";
    EXPECT_EQ(lines_starting(line), 1) << log().toStdString();

    // Written on the other side, under another name, then renamed into place.
    const std::vector<std::uint8_t> build = test_image(2000, 202);
    const QDir root(files_.path());
    write_file(root.filePath("backing/fw.hex.tmp"), intel_hex(build), base_);
    move(root, "backing/fw.hex.tmp", "backing/fw.hex");
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(build));
    EXPECT_EQ(lines_starting(line), 0) << "a job's log";
}

constexpr const char* kSlowLine = "The file system of the watched code file answers slowly";

// The code file on a FUSE mount whose daemon stops answering (as an sshfs
// does whose server went away) for a while: first with neither box ticked,
// whose ticks do not touch the file, then with a box ticked (a click served
// at once), and a job started by hand and stopped. The window serves its
// events all along, never stepping away for a fraction of the stall. The
// log says once that the file system does not answer, once that it answers
// again, and a build is then programmed as ever.
TEST_F(FileWatcher, AFileSystemThatStopsAnsweringNeverHoldsTheWindowUp) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    const QString path = open_watched("mount/fw.hex", test_image(2000, 221));
    const QString native = QDir::toNativeSeparators(path);
    c("cekReloadFileWhileFileChange").set_value(0);
    // The window's own patience with a look, not the tests' long one.
    f().download.watcher.answer_wait_ms = FileWatcherState{}.answer_wait_ms;
    c("textMsg").set_text(QString());
    f().timers.Timer12.set_enabled(true);

    const testsupport::LongestEventGap gap;
    const QString silent =
        "The file system of the watched code file does not answer; the watcher waits for it: " +
        native;
    const QString answers = "The file system of the watched code file answers again: " + native;
    {
        const testsupport::StoppedDaemon stopped(*mount_, testsupport::kStoppedDaemonCapMs);
        // A look would hang with the daemon, and stay running.
        for (int n = 0; n < 3; ++n) tick();
        EXPECT_TRUE(f().download.watcher.looks_running.empty())
            << "neither box ticked, yet the file was looked at";
        EXPECT_FALSE(f().file_watcher_threads.busy(path));
        EXPECT_EQ(lines_starting(silent), 0) << log().toStdString();
        c("cekReloadFileWhileFileChange").set_value(1);
        EXPECT_TRUE(
            testsupport::pump_until([&] { return logged(silent); }, testsupport::kPeerWaitMs))
            << log().toStdString();
        // Further ticks find the look still hanging.
        for (int n = 0; n < 3; ++n) tick();
        EXPECT_EQ(lines_starting(silent), 1) << log().toStdString();
        chip().power_off();
        after(500, [this] { press("comStop_Download"); });
        within_deadline([this] { press("comDownload", 0); });
        EXPECT_TRUE(logged("Operation stopped. ")) << log().toStdString();
        EXPECT_LT(gap.ms(), 2000) << "ms without an event served, the daemon stopped";
    }
    EXPECT_TRUE(testsupport::pump_until([&] { return logged(answers); }, testsupport::kPeerWaitMs))
        << log().toStdString();
    // The job by hand began a new log; the end of the silence is no slow
    // answer.
    EXPECT_EQ(lines_starting(silent), 0) << log().toStdString();
    EXPECT_EQ(lines_starting(kSlowLine), 0) << log().toStdString();
    chip().power_on();
    const std::vector<std::uint8_t> build = test_image(2000, 222);
    write_file(path, intel_hex(build), base_);
    EXPECT_TRUE(testsupport::pump_until([this] { return loader().exits() == 1; },
                                        testsupport::kPeerWaitMs));
    EXPECT_TRUE(flash_holds(build));
    f().timers.Timer12.set_enabled(false);
    EXPECT_LT(gap.ms(), 2000) << "ms without an event served";
    expect_idle();
}

// The daemon of the code file's FUSE mount dies: the path is still there,
// its file system gone. The log gives the system's reason, not a missing
// file.
TEST_F(FileWatcher, AFileSystemWhoseDaemonDiedIsToldWithTheSystemsReason) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    const QString path = open_watched("mount/fw.hex", test_image(2000, 225));
    ASSERT_EQ(::kill(mount_->daemon(), SIGKILL), 0);
    const QByteArray name = QFile::encodeName(path);
    ASSERT_TRUE(testsupport::pump_until(
        [&] {
            struct stat about {};
            return ::stat(name.constData(), &about) != 0 && errno == ENOTCONN;
        },
        testsupport::kPeerWaitMs));
    tick();
    EXPECT_EQ(log_lines().last(), "The watched code file cannot be read (" +
                                      QString::fromLocal8Bit(std::strerror(ENOTCONN)) +
                                      "): " + QDir::toNativeSeparators(path));
}

// A writer holds the file open for writing before the program opens it and
// its box is ticked; it writes a third of the next build, another process
// touches the file, and the writer goes on and closes only later: nothing
// is programmed until then.
TEST_P(OnEitherDisk, AWriterThatHeldTheFileBeforeItWasWatchedIsSeen) {
    use_chip(kSeries7);
    const QString path = files_.filePath(on_disk("fw.bin"));
    write_file(path, build_text("fw.bin", test_image(2000, 271)), base_.addSecs(-100));
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    watch_file(path);
    const std::vector<std::uint8_t> next = test_image(2000, 272);
    const QByteArray build = build_text("fw.bin", next);
    put(writer, build.left(700));
    touch(path);
    pause("after a touch");
    put(writer, build.mid(700));
    pause("whole, still held");
    writer.close();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(next));
}

// The window stops waiting for a look at another file, whose FUSE mount does
// not answer; by the time the look ends (and moves the watch to that file)
// the window has the first file open again, and drops what it found. The
// watch follows the file open now: a build of it half written, its writer
// still at it, is not programmed.
TEST_F(FileWatcher, ALateLookAtAnotherFileLeavesTheWatchOnTheFileOpenNow) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    const QString own = open_watched("fw.bin", test_image(2000, 261));
    const QString other = files_.filePath("mount/other.bin");
    write_file(other, build_text("other.bin", test_image(2000, 262)), base_.addSecs(-100));
    h_.dialogs.choose_file(other);
    press("comLoadFile");
    {
        const testsupport::StoppedDaemon stopped(*mount_, testsupport::kStoppedDaemonCapMs);
        f().download.watcher.answer_wait_ms = 1;
        tick();
        ASSERT_TRUE(f().file_watcher_threads.busy(other))
            << "the look ended while the window waited";
    }
    ASSERT_TRUE(look_ended(f()));
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    h_.dialogs.choose_file(own);
    press("comLoadFile");
    tick();

    const std::vector<std::uint8_t> next = test_image(2000, 263);
    const QByteArray build = build_text("fw.bin", next);
    QFile writer(own);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    put(writer, build.left(700));
    pause("half-way");
    pause("half-way, later");
    put(writer, build.mid(700));
    writer.close();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(next));
}

// Behind a FUSE mount (as on another machine, where it shares its files)
// a build not worth taking is written, then a whole build with the same
// time and size: the whole one is programmed.
TEST_F(FileWatcher, BehindAMountAWholeBuildAfterACopyNotWorthTakingIsProgrammed) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    open_watched("mount/fw.hex", test_image(2000, 291));
    const std::vector<std::uint8_t> build = test_image(2000, 292);
    const QByteArray whole = intel_hex(build);
    QByteArray cut = whole;
    ASSERT_TRUE(cut.endsWith(":00000001FF\r\n"));
    cut.replace(":00000001FF", "           ");
    ASSERT_EQ(cut.size(), whole.size());
    const QString behind = files_.filePath("backing/fw.hex");
    write_file(behind, cut, base_);
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "a build without its end record";
    write_file(behind, whole, base_);
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(build));
}

// Open-Code-File while the code file's FUSE mount does not answer: the
// window goes on serving its events, the dialog starts in the home folder,
// and the file chosen there is loaded.
TEST_F(FileWatcher, TheOpenDialogStartsAtHomeWhileTheCodeFilesMountIsSilent) {
    if (!mount_fuse()) GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    open_code_file(test_image(2000, 296), "mount/fw.hex");
    const std::vector<std::uint8_t> local = test_image(2000, 297);
    const QString chosen = write_hex_file(local, "local.hex");
    // The window's own patience with a look, not the tests' long one.
    f().download.watcher.answer_wait_ms = FileWatcherState{}.answer_wait_ms;
    f().dialog_start.answer_wait_ms = platform::DialogStart{}.answer_wait_ms;
    h_.dialogs.clear();
    const testsupport::LongestEventGap gap;
    {
        const testsupport::StoppedDaemon stopped(*mount_, testsupport::kStoppedDaemonCapMs);
        h_.dialogs.choose_file(chosen);
        press("comLoadFile");
        EXPECT_LT(gap.ms(), 2000) << "ms without an event served, the file system silent";
    }
    ASSERT_EQ(h_.dialogs.shown().size(), 1u) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(h_.dialogs.shown()[0].request.initial_dir, QDir::homePath());
    EXPECT_TRUE(buffer_holds(local));
}

}  // namespace
}  // namespace vrq
