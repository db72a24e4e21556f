// The file watcher and the reload on file systems that answer slowly, or not
// at all (the tests' own FUSE pass-through, whose calls wait on demand, as
// NFS mounted noac, sshfs without its cache or a busy virtual machine's
// shared folder do): a look that ends after the window stopped waiting for
// it still leads to the build, a file system that hangs holds up no look at,
// or reload of, another file, and a press made while the watcher reads a
// build waits for it.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file_watcher_fixture.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

class SlowFileSystem : public FileWatcher {
  protected:
    void SetUp() override {
        FileWatcher::SetUp();
        if (!mount_slow_fuse()) GTEST_SKIP() << slow_->skip_reason();
        use_chip(kSeries7);
        // The window's own patience with a look, and the file dialogs' with
        // the place they start in, not the tests' long ones.
        f().download.watcher.answer_wait_ms = FileWatcherState{}.answer_wait_ms;
        f().dialog_start.answer_wait_ms = platform::DialogStart{}.answer_wait_ms;
    }

    // One tick by hand, then the events served until its look has ended.
    void tick_and_hear() {
        tick();
        ASSERT_TRUE(looks_heard());
    }
};

// Every call of the file system takes its time: each question of a file's
// attributes, or each open (a file fetched as it is opened). Every look then
// ends long after the window stopped waiting for it; the build is still
// programmed, once and whole, a tick or two after it has settled, the log
// says once after the job that the file system answers slowly (promising no
// build: none waits), and a look takes few calls.
struct Slowness {
    const char* label;
    int getattr_ms;
    int open_ms;
};

void PrintTo(const Slowness& row, std::ostream* out) {
    *out << row.label;
}

class SlowAnswers : public SlowFileSystem, public ::testing::WithParamInterface<Slowness> {};

TEST_P(SlowAnswers, ABuildIsProgrammedOnceWhole) {
    const Slowness& row = GetParam();
    const QString path = open_watched("mount/fw.hex", test_image(2000, 401));
    const QString slow_line = "The file system of the watched code file answers slowly: " +
                              QDir::toNativeSeparators(path);
    slow_->set_getattr_ms(row.getattr_ms);
    slow_->set_open_ms(row.open_ms);
    c("textMsg").set_text(QString());
    const std::vector<std::uint8_t> build = test_image(2000, 402);
    write_file(path, intel_hex(build), base_);

    tick_and_hear();  // the change seen
    const long long getattrs = slow_->getattrs();
    const long long opens = slow_->opens();
    for (int n = 0; n < 4 && loader().exits() == 0; ++n) tick_and_hear();
    EXPECT_EQ(loader().exits(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(build));
    // The look that read the build: the file looked at before and after
    // the read (a look-up and a question each), the kernel asked about
    // writers before and after it (an open each), the one open to read it.
    EXPECT_LE(slow_->getattrs() - getattrs, 10) << "calls for the look that read the build";
    EXPECT_LE(slow_->opens() - opens, 3) << "opens for the look that read the build";
    EXPECT_EQ(lines_starting(slow_line), 1) << log().toStdString();

    chip().power_on();
    for (int n = 0; n < 3; ++n) tick_and_hear();
    EXPECT_EQ(loader().exits(), 1) << "programmed once";
    EXPECT_EQ(lines_starting("The file system of the watched code file does not answer"), 0);
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, SlowAnswers,
                         ::testing::Values(Slowness{"EveryStatTakes30ms", 30, 0},
                                           Slowness{"EveryOpenTakes300ms", 0, 300}),
                         [](const ::testing::TestParamInfo<Slowness>& info) {
                             return std::string(info.param.label);
                         });

// A file system slow at every call (30 ms a question): a look that only
// looks the file up answers while the window waits, a look that reads a
// build is late. The log says once, after the first build's job, that the
// file system answers slowly, and not after the next build's job: the file
// system answers no faster in between.
TEST_F(SlowFileSystem, ASlowFileSystemIsToldOnceAcrossBuilds) {
    const QString path = open_watched("mount/fw.hex", test_image(2000, 441));
    const QString slow_line = "The file system of the watched code file answers slowly: " +
                              QDir::toNativeSeparators(path);
    slow_->set_getattr_ms(30);
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build == 0 ? "the first build" : "the next build");
        write_file(path, intel_hex(test_image(2000, 442 + build)), base_.addSecs(build));
        for (int n = 0; n < 5 && chips_programmed() == build; ++n) tick_and_hear();
        ASSERT_EQ(chips_programmed(), build + 1) << log().toStdString();
        EXPECT_TRUE(flash_holds(test_image(2000, 442 + build)));
        EXPECT_EQ(lines_starting(slow_line), build == 0 ? 1 : 0) << log().toStdString();
        chip().power_on();
        // Looks that only look the file up.
        for (int n = 0; n < 2; ++n) tick_and_hear();
    }
}

// Looks at the watched file that end late because its file system answers
// slowly, then one answered at once, then late ones again: the log says
// once for each spell of slow answers that the file system answers slowly,
// and promises a new build only where one waits (its writer still at it).
TEST_F(SlowFileSystem, EachSpellOfSlowAnswersIsToldOnce) {
    const QString path = open_watched("mount/fw.hex", test_image(2000, 411));
    const QString slow_line = "The file system of the watched code file answers slowly: " +
                              QDir::toNativeSeparators(path);
    const QString promising_line =
        "The file system of the watched code file answers slowly; a new build is programmed once "
        "it has answered: " +
        QDir::toNativeSeparators(path);
    c("textMsg").set_text(QString());
    const auto slow_spell = [&] {
        slow_->set_getattr_ms(300);
        for (int n = 0; n < 2; ++n) tick_and_hear();
        slow_->set_getattr_ms(0);
    };
    slow_spell();
    EXPECT_EQ(lines_starting(slow_line), 1) << log().toStdString();
    // Answered at once: the spell is over. A loaded machine may keep a look
    // waiting a while for the file system's daemon to run; the next one
    // answers at once.
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    constexpr int kMostLooks = 100;
    for (int n = 0; n < kMostLooks && !f().download.watcher.slow_told_path.isEmpty(); ++n)
        tick_and_hear();
    ASSERT_TRUE(f().download.watcher.slow_told_path.isEmpty()) << "no look answered at once";
    f().download.watcher.answer_wait_ms = FileWatcherState{}.answer_wait_ms;
    EXPECT_EQ(lines_starting(slow_line), 1) << log().toStdString();
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    put(writer, intel_hex(test_image(2000, 412)));
    slow_spell();
    EXPECT_EQ(lines_starting(promising_line), 1) << log().toStdString();
    EXPECT_EQ(lines_starting(slow_line), 1) << log().toStdString();
    EXPECT_EQ(chip().sync_bytes(), 0) << "taken while its writer is still at it";
}

// A file opened on a mount that takes 0.1 s a call, the watcher's box
// ticked: its looks end late, and the log says once that the file system
// answers slowly, promising no new build: none was saved.
TEST_F(SlowFileSystem, AFileJustOpenedPromisesNoBuild) {
    slow_->set_getattr_ms(100);
    const QString path = open_watched("mount/fw.hex", test_image(2000, 451));
    ASSERT_TRUE(looks_heard());
    for (int n = 0; n < 2; ++n) tick_and_hear();
    EXPECT_EQ(lines_starting("The file system of the watched code file answers slowly"), 1)
        << log().toStdString();
    EXPECT_EQ(lines_starting("The file system of the watched code file answers slowly: " +
                             QDir::toNativeSeparators(path)),
              1)
        << "a build promised\n"
        << log().toStdString();
    EXPECT_EQ(chip().sync_bytes(), 0);
}

// The watched code file's mount stops answering (the watcher's look at it
// hangs); the user opens a local file, and a build is saved over it before
// the watcher's first look at it. That build is programmed during the hang,
// and no line says that the local file's file system does not answer.
TEST_F(SlowFileSystem, BuildsOfAFileOpenedWhileAnotherMountHangsAreProgrammed) {
    open_watched("mount/fw.hex", test_image(2000, 411));
    const QString local = files_.filePath("local.hex");
    write_file(local, intel_hex(test_image(2000, 412)), base_.addSecs(-50));
    slow_->set_silent(true);
    tick();
    ASSERT_FALSE(f().download.watcher.looks_running.empty()) << "the look ended in the hang";
    h_.dialogs.choose_file(local);
    press("comLoadFile");
    ASSERT_TRUE(buffer_holds(test_image(2000, 412)));
    c("textMsg").set_text(QString());
    const std::vector<std::uint8_t> build = test_image(2000, 413);
    write_file(local, intel_hex(build), base_);
    for (int n = 0; n < 4 && loader().exits() == 0; ++n) tick();
    EXPECT_EQ(loader().exits(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(build));
    EXPECT_EQ(lines_starting("The file system of the watched code file does not answer"), 0)
        << log().toStdString();
    slow_->set_silent(false);
    ASSERT_TRUE(looks_heard());
}

// Code files on mounts of their own, each opened in turn and each mount
// hanging after its file was opened (its daemon stopped, as an sshfs whose
// server went away): however many hang, the file opened next is served at
// once, and the log names no file but the one it is about.
class HungMounts : public FileWatcher {
  protected:
    static constexpr int kMounts = 5;

    // How many mounts the test makes.
    virtual int mount_count() const { return kMounts; }

    void SetUp() override {
        FileWatcher::SetUp();
        for (int n = 0; n < mount_count(); ++n) {
            mounts_.push_back(
                std::make_unique<testsupport::BindMount>(files_.filePath(QString("m%1").arg(n))));
            if (!mounts_.back()->ok()) GTEST_SKIP() << mounts_.back()->skip_reason();
        }
        use_chip(kSeries7);
        // The window's own patience with a look; a short one of the file
        // dialogs' with the place they start in (the file opened last lies
        // on a hung mount, and a look there hangs however long it is waited
        // for).
        f().download.watcher.answer_wait_ms = FileWatcherState{}.answer_wait_ms;
        f().dialog_start.answer_wait_ms = 20;
    }
    void TearDown() override {
        // The daemons answer again, and whatever waited on them ends.
        stopped_.clear();
        if (!mounts_.empty() && mounts_.back()->ok()) {
            EXPECT_TRUE(looks_heard());
        }
        FileWatcher::TearDown();
    }

    // The code file's name on mount `n`.
    static QString on_mount(int n) { return QString("m%1/mount/fw.hex").arg(n); }
    // Mount `n` stops answering.
    void hang(int n) {
        stopped_.push_back(std::make_unique<testsupport::StoppedDaemon>(
            *mounts_[n], testsupport::kStoppedDaemonCapMs));
    }

    std::vector<std::unique_ptr<testsupport::BindMount>> mounts_;
    // Continued before the mounts go.
    std::vector<std::unique_ptr<testsupport::StoppedDaemon>> stopped_;
};

constexpr const char* kWatcherSilence =
    "The file system of the watched code file does not answer; the watcher waits for it: ";

// The watcher's look at each file hangs with its mount. The last one's
// silence is told, naming that file; then a local file is opened, and a
// build saved over it is programmed at once, with no line about a file
// system that does not answer while the local file is watched.
TEST_F(HungMounts, ALocalFileOpenedNextIsWatchedAndItsBuildsProgrammed) {
    QString last;
    for (int n = 0; n < kMounts; ++n) {
        last = open_watched(on_mount(n), test_image(2000, 440 + n));
        hang(n);
        tick();  // a look that waits on the hung mount
    }
    // Ticks until the last file's silence is told.
    const QDeadlineTimer deadline(testsupport::kPeerWaitMs);
    while (lines_starting(kWatcherSilence) == 0 && !deadline.hasExpired()) {
        testsupport::pump_until([] { return false; }, 100);
        tick();
    }
    EXPECT_EQ(lines_starting(kWatcherSilence), 1) << log().toStdString();
    EXPECT_TRUE(logged(kWatcherSilence + QDir::toNativeSeparators(last))) << log().toStdString();

    c("textMsg").set_text(QString());
    const QString local = open_watched("local.hex", test_image(2000, 450));
    const std::vector<std::uint8_t> build = test_image(2000, 451);
    write_file(local, intel_hex(build), base_);
    for (int n = 0; n < 4 && loader().exits() == 0; ++n) tick();
    EXPECT_EQ(loader().exits(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(build));
    // Looks at the local file while the others still hang, long after the
    // first of them was stuck.
    tick();
    tick();
    EXPECT_EQ(lines_starting(kWatcherSilence), 0) << log().toStdString();
    EXPECT_EQ(loader().exits(), 1) << "programmed once";
}

// Ticks until the log has a line starting `line` (or the peer wait has
// passed); whether it has.
bool tick_until_logged(const std::function<void()>& tick,
                       const std::function<int(const QString&)>& lines_starting,
                       const QString& line) {
    const QDeadlineTimer deadline(testsupport::kPeerWaitMs);
    while (lines_starting(line) == 0 && !deadline.hasExpired()) {
        testsupport::pump_until([] { return false; }, 100);
        tick();
    }
    return lines_starting(line) > 0;
}

constexpr const char* kWatcherAnswers = "The file system of the watched code file answers again: ";

// Two code files on mounts of their own, each hanging in turn while it is
// the one watched: the silence of each is told, naming it, the first's once
// while the second's is told, and once each mount answers again, so is
// that, for each file, whichever is open then.
class TwoHungMounts : public HungMounts {
  protected:
    int mount_count() const override { return 2; }
};

TEST_F(TwoHungMounts, EachFilesSilenceAndAnswerAreTold) {
    QString paths[2];
    for (int n = 0; n < 2; ++n) {
        paths[n] = QDir::toNativeSeparators(open_watched(on_mount(n), test_image(2000, 480 + n)));
        hang(n);
        ASSERT_TRUE(tick_until_logged([this] { tick(); },
                                      [this](const QString& l) { return lines_starting(l); },
                                      kWatcherSilence + paths[n]))
            << log().toStdString();
        // Told while the file before is still silent, and that one's silence
        // once.
        for (int m = 0; m < n; ++m) {
            EXPECT_EQ(lines_starting(kWatcherSilence + paths[m]), 1) << log().toStdString();
            EXPECT_EQ(lines_starting(kWatcherAnswers + paths[m]), 0) << log().toStdString();
        }
    }
    for (int n = 0; n < 2; ++n) {
        stopped_[n].reset();
        EXPECT_TRUE(tick_until_logged([this] { tick(); },
                                      [this](const QString& l) { return lines_starting(l); },
                                      kWatcherAnswers + paths[n]))
            << log().toStdString();
    }
}

// The watched file's mount hangs under a look, and the user unticks the
// watcher's box: once the mount answers, no line says that a new build is
// programmed once it has answered: nothing is watched.
TEST_F(HungMounts, AnUntickedWatcherTellsNoSlowAnswer) {
    open_watched(on_mount(0), test_image(2000, 490));
    c("textMsg").set_text(QString());
    hang(0);
    tick();
    ASSERT_TRUE(f().file_watcher_threads.busy(f().buffers.code_file_path));
    c("cekReloadFileWhileFileChange").set_value(0);
    // Long enough for the look to count as slow once it ends.
    testsupport::pump_until([] { return false; }, 500);
    stopped_.clear();
    ASSERT_TRUE(looks_heard());
    EXPECT_EQ(lines_starting("The file system of the watched code file answers slowly"), 0)
        << log().toStdString();
}

// The watched file's mount hangs and its silence is told; it answers again
// while a job runs, and hangs again right after the job: its answer is told
// once the job is over (not into its log), and so is the later hang.
class OneHungMount : public HungMounts {
  protected:
    int mount_count() const override { return 1; }
};

TEST_F(OneHungMount, AnAnswerDuringAJobIsToldAfterItAndALaterHangAgain) {
    const QString path = QDir::toNativeSeparators(open_watched(on_mount(0), test_image(2000, 496)));
    const auto told = [this](const QString& line) {
        return tick_until_logged([this] { tick(); },
                                 [this](const QString& l) { return lines_starting(l); }, line);
    };
    hang(0);
    ASSERT_TRUE(told(kWatcherSilence + path)) << log().toStdString();
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            stopped_.clear();
            EXPECT_TRUE(looks_heard_while_busy(f()));
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_EQ(loader().exits(), 1) << log().toStdString();
    ASSERT_TRUE(stopped_.empty()) << "answered during the job";
    EXPECT_EQ(lines_starting(kWatcherAnswers + path), 0) << "told into the job's log";
    chip().power_on();
    hang(0);
    EXPECT_TRUE(told(kWatcherSilence + path)) << log().toStdString();
    const QStringList lines = log_lines();
    EXPECT_EQ(lines.indexOf(kWatcherAnswers + path), lines.indexOf(kWatcherSilence + path) - 1)
        << log().toStdString();
}

// A look that reads a new build ends after the window stopped waiting for
// it: where its read waited for the file system (asleep here), the log says
// once that the file system answers slowly; where it kept the processor
// busy instead (a big file read from memory on a loaded machine), nothing.
class LateLooks : public FileWatcher, public ::testing::WithParamInterface<bool> {};

TEST_P(LateLooks, AreSlowAnswersOnlyWhereTheFileSystemWasWaitedFor) {
    const bool waits_for_the_file_system = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 498));
    f().download.watcher.read_file = [waits_for_the_file_system](const QString& name) {
        constexpr auto kReadTakes = std::chrono::milliseconds(300);
        if (waits_for_the_file_system) {
            std::this_thread::sleep_for(kReadTakes);
        } else {
            const auto until = std::chrono::steady_clock::now() + kReadTakes;
            volatile std::uint64_t spin = 0;
            while (std::chrono::steady_clock::now() < until) spin = spin + 1;
        }
        return read_image_file_without_waiting(name);
    };
    const std::vector<std::uint8_t> build = test_image(2000, 499);
    write_file(path, intel_hex(build), base_);
    tick();  // seen
    ASSERT_TRUE(tick_into_a_late_read(path));
    within_deadline([this] { ASSERT_TRUE(looks_heard()); });
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(build));
    EXPECT_EQ(lines_starting("The file system of the watched code file answers slowly"),
              waits_for_the_file_system ? 1 : 0)
        << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, LateLooks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ItsReadWaitedForTheFileSystem"
                                                           : "ItsReadKeptTheProcessorBusy");
                         });

// With the reload box ticked, ISP Programming waits for each file on a hung
// mount (one, or several in turn) and the user stops it; then a local file
// is opened, and the press reloads and programs it at once: no read left on
// a hung mount holds it up, and no line says that the local file's file
// system does not answer.
class ReloadsStoppedOnHungMounts : public HungMounts, public ::testing::WithParamInterface<int> {
  protected:
    int mount_count() const override { return GetParam(); }
};

TEST_P(ReloadsStoppedOnHungMounts, APressOnALocalFileRunsAtOnceAfterThem) {
    c("cekReloadFile").set_value(1);
    for (int n = 0; n < mount_count(); ++n) {
        open_code_file(test_image(2000, 460 + n), on_mount(n));
        hang(n);
        c("textMsg").set_text(QString());
        after(300, [this] { press("comStop_Download"); });
        within_deadline([this] { press("comDownload", 0); });
        ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    }
    const std::vector<std::uint8_t> local = test_image(2000, 470);
    open_code_file(local, "local.hex");
    ASSERT_TRUE(buffer_holds(local));
    c("textMsg").set_text(QString());
    // Where the press waits for another mount, it is stopped in a while.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [this] {
        if (chip().received_bytes().isEmpty()) press("comStop_Download");
    });
    guard.start(20000);
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(loader().exits(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(local));
    EXPECT_EQ(lines_starting("The file system of the code file does not answer"), 0)
        << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(HungMounts, ReloadsStoppedOnHungMounts, ::testing::Values(1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) +
                                    (info.param == 1 ? "Mount" : "Mounts");
                         });

// A job stopped by the user while a new build waits, where the first look
// after the Stop ends only after the window stopped waiting for it: that
// look still holds the build, which is only reloaded.
TEST_F(SlowFileSystem, AStopWhoseFirstLookEndsLateHoldsTheChangePendingThen) {
    const QString path = open_watched("mount/fw.hex", test_image(3000, 431));
    const std::vector<std::uint8_t> rebuilt = test_image(3000, 432);
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        after(0, [&] {
            write_file(path, intel_hex(rebuilt), base_);
            slow_->set_getattr_ms(400);
            press("comStop_Download");
        });
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_block = nullptr;
    ASSERT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    ASSERT_TRUE(looks_heard());
    slow_->set_getattr_ms(0);
    chip().power_on();
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(loader().exits(), 0) << "programmed by itself after the Stop";
    EXPECT_TRUE(buffer_holds(rebuilt));
    EXPECT_EQ(lines_starting(kReloadedLine), 1) << log().toStdString();
    expect_idle();
}

}  // namespace
}  // namespace vrq
