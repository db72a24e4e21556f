// The file watcher against files that are still being written, rebuilt
// within one second, or changed while a job runs, through the real window,
// the real watch of the file's folder and the simulated boot loader. The
// watcher's timer is fired by hand (a writer's pause longer than a tick is
// two ticks) and every file time is set explicitly, so nothing sleeps.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "download_fixture.h"
#include "sim/user_program_sim.h"
#include "support/other_writers.h"
#include "support/qt_printers.h"
#include "support/watched_folder.h"

namespace vrq {
namespace {

class FileWatcher : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        // Whole seconds a little ahead, so a file time within one of them is
        // never the time the test wrote the file at.
        base_ = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 10);
    }

    // Writes `text` over the file and gives it the modification time `time`.
    static void write_file(const QString& path, const QByteArray& text, const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        set_file_time(path, time);
    }

    // Mounts the folder "backing" of the test's folder at "mount" through
    // FUSE (bindfs); false where no mount can be made, and the test skips,
    // giving mount_->skip_reason().
    bool mount_fuse() {
        mount_.emplace(files_.path());
        return mount_->ok();
    }

    // Opens `image` as the code file and lets the watcher take it.
    QString open_watched(const std::vector<std::uint8_t>& image) {
        return open_watched("code.hex", image);
    }

    // The same for a file of any name: raw bytes for a ".bin", else HEX.
    QString open_watched(const QString& name, const std::vector<std::uint8_t>& image) {
        const QString path = files_.filePath(name);
        write_file(path, build_text(name, image), base_.addSecs(-100));
        watch_file(path);
        return path;
    }

    // Opens the file at `path` as the code file and lets the watcher take it.
    void watch_file(const QString& path) {
        h_.dialogs.choose_file(path);
        press("comLoadFile");
        EXPECT_TRUE(f().buffers.file_loaded) << h_.dialogs.messages().join("|").toStdString();
        c("cekReloadFileWhileFileChange").set_value(1);
        tick();  // the baseline
    }

    // A writer's pause longer than a tick: nothing may be programmed.
    void pause(const char* where) {
        tick();
        tick();
        EXPECT_EQ(chip().sync_bytes(), 0) << "taken " << where << ", its writer busy";
    }

    static QByteArray build_text(const QString& name, const std::vector<std::uint8_t>& image) {
        if (!name.endsWith(".bin")) return intel_hex(image);
        return QByteArray(reinterpret_cast<const char*>(image.data()),
                          static_cast<qsizetype>(image.size()));
    }

    QDateTime base_;
    std::optional<testsupport::BindMount> mount_;
};

// The first `lines` lines of a HEX file: its first records, as a writer that
// has not finished leaves them.
QByteArray first_records(const QByteArray& hex, int lines) {
    qsizetype at = 0;
    for (int n = 0; n < lines; ++n) at = hex.indexOf('\n', at) + 1;
    return hex.left(at);
}

TEST_F(FileWatcher, AHexFileWithoutItsEndRecordIsStillBeingWritten) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> old_image = test_image(4000, 21);
    const QString path = open_watched(old_image);

    // The linker has written 100 of its 250 records: 1600 bytes, no end record.
    const std::vector<std::uint8_t> fresh = test_image(4000, 22);
    const QByteArray whole = intel_hex(fresh);
    write_file(path, first_records(whole, 100), base_);
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "a half-written file is not programmed";
    EXPECT_TRUE(buffer_holds(old_image)) << "nor reloaded";
    EXPECT_FALSE(logged("Encrypt OK"));

    // Written whole 3 s later, its end record in lower case between blanks.
    QByteArray done = whole;
    ASSERT_TRUE(done.endsWith(":00000001FF\r\n"));
    done.replace(":00000001FF\r\n", "  :00000001ff \r\n\r\n");
    write_file(path, done, base_.addSecs(3));
    tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "taken once it has stayed the same for a tick";
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(fresh)) << "the whole new image";
    EXPECT_TRUE(logged("Encrypt OK"));
    expect_idle();
}

TEST_F(FileWatcher, AFileStillChangingFromTickToTickIsTakenOnceItStaysTheSame) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 31));

    // Each write is a whole file; the last one changes only the size.
    struct Write {
        std::vector<std::uint8_t> image;
        int seconds;
    };
    const Write writes[] = {
        {test_image(2000, 32), 1}, {test_image(2000, 33), 2}, {test_image(2048, 34), 2}};
    for (const Write& w : writes) {
        write_file(path, intel_hex(w.image), base_.addSecs(w.seconds));
        tick();
        EXPECT_EQ(chip().sync_bytes(), 0) << "changed since the last tick: not taken yet";
    }
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(writes[2].image));

    chip().power_on();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "taken once";
}

// With both boxes off the watcher keeps the file and its time; a change
// made meanwhile, already settled, is taken on the first tick after a box
// is ticked again.
TEST_F(FileWatcher, AChangeMadeWhileBothBoxesWereOffIsTakenOnTheFirstTickAfter) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 71));
    c("cekReloadFileWhileFileChange").set_value(0);
    const std::vector<std::uint8_t> changed = test_image(2000, 72);
    write_file(path, intel_hex(changed), base_);
    tick();
    tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "no box ticked";

    c("cekReloadFileWhileFileChange").set_value(1);
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(changed));
}

// A build seen at one tick and due at the next, when the window closes in
// between: a binary build would be loaded and programmed, a HEX build with a
// damaged check sum would ask about it. Neither may happen once the window
// has gone.
class BuildSeenAsTheWindowCloses : public FileWatcher,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(BuildSeenAsTheWindowCloses, IsNotTaken) {
    const QString name = QString::fromLatin1(GetParam());
    use_chip(kSeries7);
    const std::vector<std::uint8_t> running = test_image(2000, 73);
    const QString path = open_watched(name, running);
    f().window.show();
    QByteArray build = build_text(name, test_image(2000, 74));
    if (!name.endsWith(".bin")) build = with_first_checksum_spoiled(build);
    write_file(path, build, base_);
    tick();  // seen: taken at the next tick if the file stays the same
    h_.dialogs.clear();
    bool unloaded = false;
    f().on_unloaded = [&] { unloaded = true; };

    f().window.close();
    tick();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_TRUE(buffer_holds(running));
    EXPECT_EQ(chip().sync_bytes(), 0);
    EXPECT_TRUE(testsupport::pump_until([&] { return unloaded; }, testsupport::kPeerWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildSeenAsTheWindowCloses,
                         ::testing::Values("damaged.hex", "code.bin"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "DamagedHex" : "Binary");
                         });

// Two builds whose file times lie within one second, or share the time and
// differ in size: both are seen and programmed.
struct QuickRebuild {
    const char* label;
    int size;      // bytes of the second build (the first has 2000)
    int later_ms;  // its time after the first build's
};

void PrintTo(const QuickRebuild& k, std::ostream* out) {
    *out << k.label;
}

class QuickRebuilds : public FileWatcher, public ::testing::WithParamInterface<QuickRebuild> {};

TEST_P(QuickRebuilds, BothBuildsAreProgrammed) {
    const QuickRebuild& k = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 41));
    const QDateTime first_time = base_.addMSecs(100);

    const std::vector<std::uint8_t> first = test_image(2000, 42);
    write_file(path, intel_hex(first), first_time);
    tick();
    tick();
    ASSERT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(first));

    chip().power_on();
    const std::vector<std::uint8_t> second = test_image(k.size, 43);
    write_file(path, intel_hex(second), first_time.addMSecs(k.later_ms));
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 2) << "the second build was seen";
    EXPECT_TRUE(flash_holds(second));
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, QuickRebuilds,
                         ::testing::Values(QuickRebuild{"SameSizeLaterInTheSecond", 2000, 600},
                                           QuickRebuild{"OtherSizeLaterInTheSecond", 2048, 600},
                                           QuickRebuild{"OtherSizeSameTime", 2048, 0}),
                         [](const ::testing::TestParamInfo<QuickRebuild>& info) {
                             return info.param.label;
                         });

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

constexpr const char* kReloadedLine =
    "The code file changed and is reloaded; press ISP Programming to program it.";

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

// A writer of the code file as build tools write one: it takes the file from
// the old build's bytes to the new build's, and pauses longer than a tick
// where it lets `pause` fall.
struct Writer {
    const char* label;
    const char* file_name;
    std::function<void(const QString& path, const QByteArray& old_build,
                       const QByteArray& new_build, const std::function<void()>& pause)>
        write;
};

void PrintTo(const Writer& k, std::ostream* out) {
    *out << k.label;
}

// Writes `bytes` at the file's position and hands them to the kernel.
void put(QFile& file, const QByteArray& bytes) {
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
}

// Opens the file at `path` for writing and closes it unwritten, giving it
// the time of now: touch.
void touch(const QString& path) {
    const int touch = ::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    ASSERT_GE(touch, 0);
    EXPECT_EQ(::futimens(touch, nullptr), 0);
    ::close(touch);
}

// Renames `from` to `to` in `root`, over whatever `to` is (a link too).
void move(const QDir& root, const QString& from, const QString& to) {
    ASSERT_EQ(::rename(QFile::encodeName(root.filePath(from)).constData(),
                       QFile::encodeName(root.filePath(to)).constData()),
              0)
        << from.toStdString();
}

// Writes `bytes` into the open `file` as a slow writer does: in three
// pieces, pausing longer than a tick after each; the file is closed only
// after the last pause.
void write_slowly(QFile& file, const QByteArray& bytes, const std::function<void()>& pause) {
    const qsizetype third = bytes.size() / 3;
    put(file, bytes.left(third));
    pause();
    put(file, bytes.mid(third, third));
    pause();
    put(file, bytes.mid(2 * third));
    pause();
    file.close();
}

const Writer kWriters[] = {
    // Opened for update, not truncated (dd conv=notrunc, rsync --inplace):
    // the old end record stays at the end until the new one lands on it.
    {"InPlaceUpdateWithPausesInsideOneOpen", "code.hex",
     [](const QString& path, const QByteArray&, const QByteArray& build,
        const std::function<void()>& pause) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         write_slowly(file, build, pause);
     }},
    // Emptied and closed (": > fw.bin"), then written in pieces.
    {"EmptiedBinThenWritten", "fw.bin",
     [](const QString& path, const QByteArray&, const QByteArray& build,
        const std::function<void()>& pause) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.close();
         pause();
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         put(file, build.left(700));
         pause();
         put(file, build.mid(700));
         pause();
     }},
    // A compiler's HEX output not named .hex: created empty, then holding
    // only a byte-order mark, then the build.
    {"EmptyIhxThenItsBuild", "app.ihx",
     [](const QString& path, const QByteArray&, const QByteArray& build,
        const std::function<void()>& pause) {
         for (const QByteArray& text : {QByteArray(), QByteArray("\xEF\xBB\xBF"), build}) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             put(file, text);
             file.close();
             if (text != build) pause();
         }
     }},
    // A copy that kept the old file's time (cp -p of a build made in the
    // same second): time and size as before.
    {"SameSizeWithTheOldTimeKept", "code.hex",
     [](const QString& path, const QByteArray& old_build, const QByteArray& build,
        const std::function<void()>&) {
         ASSERT_EQ(build.size(), old_build.size());
         const QDateTime old_time = QFileInfo(path).lastModified();
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         put(file, build);
         file.close();
         set_file_time(path, old_time);
     }},
    // An end record with an address, which a load by hand takes.
    {"EndRecordWithAnAddress", "code.hex",
     [](const QString& path, const QByteArray&, const QByteArray& build,
        const std::function<void()>&) {
         QByteArray text = build;
         ASSERT_TRUE(text.endsWith(":00000001FF\r\n"));
         text.replace(":00000001FF\r\n", ":00123401B9\r\n");
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         put(file, text);
     }},
};

class Writers : public FileWatcher, public ::testing::WithParamInterface<Writer> {};

TEST_P(Writers, TheLastBuildIsProgrammedOnceItsWriterHasLetGo) {
    const Writer& k = GetParam();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> old_build = test_image(2000, 81);
    const std::vector<std::uint8_t> new_build = test_image(2000, 82);
    const QString path = open_watched(k.file_name, old_build);

    int pauses = 0;
    const auto pause_here = [&] {
        ++pauses;
        pause(("at pause " + std::to_string(pauses)).c_str());
    };
    k.write(path, build_text(k.file_name, old_build), build_text(k.file_name, new_build),
            pause_here);
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(new_build)) << "the whole new build";
    EXPECT_TRUE(logged("Encrypt OK"));
    expect_idle();

    chip().power_on();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "taken once";
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, Writers, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             return info.param.label;
                         });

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

// Gives `folder` the mode `mode` and lets the window (this thread and the
// watcher's) look at files as "nobody" does, so the mode stops it as long
// as the object lives. 0311 lets it look at the folder's files but not
// list it, so its watch is refused by the kernel; 0 lets it not even look.
class FolderMode {
  public:
    FolderMode(const QString& folder, mode_t mode, platform::Worker& watcher)
        : folder_(QFile::encodeName(folder)) {
        ::chmod(folder_.constData(), mode);
        as_nobody_.emplace(watcher);
    }
    ~FolderMode() {
        as_nobody_.reset();
        ::chmod(folder_.constData(), 0700);
    }

  private:
    QByteArray folder_;
    std::optional<testsupport::AsNobody> as_nobody_;
};

constexpr const char* kUnwatchedLine = "The folder of the code file cannot be watched (";

// Where the folder cannot be watched the watcher goes by the file's time and
// size, as it always did, and says so once.
TEST_F(FileWatcher, AFolderThatCannotBeWatchedIsToldOnceAndGoesByTheFileTime) {
    use_chip(kSeries7);
    const QString path = open_code_file(test_image(2000, 95));
    {
        const FolderMode unlistable(files_.path(), 0311, f().file_watcher_thread);
        c("cekReloadFileWhileFileChange").set_value(1);  // the baseline, where the watch is refused
    }
    tick();
    tick();
    EXPECT_EQ(lines_starting(kUnwatchedLine), 1) << log().toStdString();
    EXPECT_TRUE(log_lines().last().endsWith(
        "): a change of the file is taken once its time or size has changed and then stayed "
        "the same for a second."))
        << log().toStdString();

    const std::vector<std::uint8_t> changed = test_image(2000, 96);
    write_file(path, intel_hex(changed), base_);
    tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "taken once it has stayed the same for a tick";
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(changed));
    tick();
    EXPECT_EQ(lines_starting(kUnwatchedLine), 0) << "said once";
}

// The path comes to lead into a folder that cannot be watched: told once,
// as for a file opened there, and the file it names now is programmed.
TEST_F(FileWatcher, AFolderThePathLeadsToLaterThatCannotBeWatchedIsTold) {
    use_chip(kSeries7);
    const QDir root(files_.path());
    ASSERT_TRUE(root.mkdir("tX"));
    ASSERT_TRUE(root.mkdir("tY"));
    write_file(root.filePath("tX/fw.hex"), intel_hex(test_image(2000, 97)), base_.addSecs(-9));
    write_file(root.filePath("tY/fw.hex"), intel_hex(test_image(2000, 98)), base_.addSecs(-9));
    ASSERT_TRUE(QFile::link("tX/fw.hex", root.filePath("fw.hex")));
    watch_file(root.filePath("fw.hex"));
    ASSERT_TRUE(QFile::link("tY/fw.hex", root.filePath("fw.hex.new")));
    move(root, "fw.hex.new", "fw.hex");
    // Others may pass through the test's folder to tY, whose files they may
    // read but which they may not list.
    ASSERT_TRUE(QFile::setPermissions(
        root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ExeGroup | QFileDevice::ExeOther));
    {
        const FolderMode unlistable(root.filePath("tY"), 0311, f().file_watcher_thread);
        tick();  // a change, so the next tick programs it
    }
    EXPECT_EQ(lines_starting(kUnwatchedLine), 1) << log().toStdString();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "the file the path names now";
    EXPECT_TRUE(flash_holds(test_image(2000, 98)));
}

// One line when the watched file cannot be looked at, one when it is back.
// A file that is there but cannot be read, or whose folder may not be
// searched, is told with the system's reason, not as missing.
TEST_F(FileWatcher, TheLogTellsOnceWhenTheFileIsGoneAndOnceWhenItIsBack) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 97));
    const QString native = QDir::toNativeSeparators(path);
    const QString away = path + ".away";
    const auto tick_twice = [this] {
        tick();
        tick();
    };
    c("textMsg").set_text(QString());

    ASSERT_TRUE(QFile::rename(path, away));
    tick_twice();
    ASSERT_TRUE(QDir().mkdir(path));
    tick_twice();
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(away, path));
    tick();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    {
        // Others may pass through the folder: the file's mode stops them.
        const FolderMode as_other_user(files_.path(), 0311, f().file_watcher_thread);
        tick_twice();
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    tick();
    {
        const FolderMode unsearchable(files_.path(), 0, f().file_watcher_thread);
        tick_twice();
    }
    tick();
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    EXPECT_EQ(log_lines(),
              (QStringList{"", "The watched code file cannot be found: " + native,
                           "The watched code file is a folder now: " + native,
                           "The watched code file is back: " + native,
                           "The watched code file cannot be read (" + denied + "): " + native,
                           "The watched code file is back: " + native,
                           "The watched code file cannot be read (" + denied + "): " + native,
                           "The watched code file is back: " + native}));
    EXPECT_EQ(chip().sync_bytes(), 0);
}

// What changes no build starts nothing: a file beside the code file
// written (a linker's map, an editor's backup), the code file opened for
// writing and closed unwritten. Nothing is programmed or reloaded.
TEST_F(FileWatcher, WhatChangesNoBuildStartsNothing) {
    struct NotAChange {
        const char* label;
        std::function<void(const QString& path)> act;
    };
    const NotAChange cases[] = {
        {"a map written beside it",
         [this](const QString& path) {
             write_file(QFileInfo(path).dir().filePath("code.map"), "map", base_);
         }},
        {"a backup written beside it",
         [this](const QString& path) { write_file(path + "~", "backup", base_); }},
        {"opened for writing and closed unwritten",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.close();
         }},
    };
    int n = 0;
    for (const NotAChange& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(kSeries7);
        const std::vector<std::uint8_t> image = test_image(2000, 23);
        const QString path = open_watched(QString("code%1.hex").arg(++n), image);
        k.act(path);
        for (int n = 0; n < 3; ++n) tick();
        EXPECT_EQ(chip().sync_bytes(), 0);
        EXPECT_TRUE(buffer_holds(image));
        EXPECT_FALSE(logged("Encrypt OK"));
    }
}

// The path comes to name another file: a link retargeted or replaced by a
// file, a folder link retargeted, a parent folder swapped. The file it names
// now is being saved slowly in place right then. Nothing is programmed
// while the writer holds it, then once the whole new build; a build written
// where the path led before starts nothing.
struct Switch {
    const char* label;
    const char* path;      // opened as the code file
    const char* old_file;  // the file it named until the switch
    std::function<void(const QDir& root)> flip;
};

void PrintTo(const Switch& k, std::ostream* out) {
    *out << k.label;
}

// A new link `name` to `target` renamed over the old one, as ln -sf does.
void relink(const QDir& root, const QString& name, const QString& target) {
    ASSERT_TRUE(QFile::link(target, root.filePath(name + ".new")));
    move(root, name + ".new", name);
}

const Switch kSwitches[] = {
    {"FileLinkRetargeted", "fw.hex", "tX/fw.hex",
     [](const QDir& root) { relink(root, "fw.hex", "tY/fw.hex"); }},
    // sed -i on the link's path: a file renamed over the link.
    {"FileLinkReplacedByAFile", "fw.hex", "tX/fw.hex",
     [](const QDir& root) {
         ASSERT_TRUE(QFile::copy(root.filePath("tY/fw.hex"), root.filePath("sedX1y2z3")));
         move(root, "sedX1y2z3", "fw.hex");
     }},
    {"FolderLinkRetargeted", "cur/fw.hex", "v1/fw.hex",
     [](const QDir& root) { relink(root, "cur", "v2"); }},
    {"ParentFolderSwapped", "P/sub/fw.hex", "P.old/sub/fw.hex",
     [](const QDir& root) {
         move(root, "P", "P.old");
         move(root, "P2", "P");
     }},
};

class Switches : public FileWatcher, public ::testing::WithParamInterface<Switch> {};

TEST_P(Switches, TheFileThePathNamesNowIsProgrammedOnceItsWriterHasLetGo) {
    const Switch& k = GetParam();
    use_chip(kSeries7);
    const QDir root(files_.path());
    const QByteArray old_build = intel_hex(test_image(2000, 101));
    const QByteArray stale = intel_hex(test_image(2000, 102));
    for (const char* folder : {"tX", "tY", "v1", "v2", "P/sub", "P2/sub"})
        ASSERT_TRUE(root.mkpath(folder));
    for (const char* file : {"tX/fw.hex", "v1/fw.hex", "P/sub/fw.hex"})
        write_file(root.filePath(file), old_build, base_.addSecs(-100));
    for (const char* file : {"tY/fw.hex", "v2/fw.hex", "P2/sub/fw.hex"})
        write_file(root.filePath(file), stale, base_.addSecs(-50));
    ASSERT_TRUE(QFile::link("tX/fw.hex", root.filePath("fw.hex")));
    ASSERT_TRUE(QFile::link("v1", root.filePath("cur")));
    const QString path = root.filePath(k.path);
    watch_file(path);

    const std::vector<std::uint8_t> fresh = test_image(2000, 103);
    k.flip(root);
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    int pauses = 0;
    write_slowly(writer, intel_hex(fresh),
                 [&] { pause(("at pause " + std::to_string(++pauses)).c_str()); });
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(fresh)) << "the whole new build";
    expect_idle();

    chip().power_on();
    write_file(root.filePath(k.old_file), intel_hex(test_image(2000, 104)), base_.addSecs(7));
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1) << "a build where the path no longer leads";
    EXPECT_TRUE(buffer_holds(fresh));
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, Switches, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<Switch>& info) {
                             return info.param.label;
                         });

// Where the kernel cannot be asked about the writers of the file a link
// comes to name (another user's file), the link retargeted is a change like
// any other whose close was not seen: taken only once the file's time and
// size have stayed the same for a tick, so a writer still at it is not.
TEST_F(FileWatcher, ARetargetToAFileOfAnotherUserWaitsUntilItStaysTheSame) {
    testsupport::ForeignFiles foreign(&f().file_watcher_thread);
    if (!foreign.ok()) GTEST_SKIP() << "needs root to give the file to another user";
    use_chip(kSeries7);
    const QDir root(files_.path());
    ASSERT_TRUE(root.mkdir("tX"));
    ASSERT_TRUE(root.mkdir("tY"));
    write_file(root.filePath("tX/fw.hex"), intel_hex(test_image(2000, 211)), base_.addSecs(-9));
    write_file(root.filePath("tY/fw.hex"), intel_hex(test_image(2000, 212)), base_.addSecs(-9));
    ASSERT_TRUE(QFile::link("tX/fw.hex", root.filePath("fw.hex")));
    watch_file(root.filePath("fw.hex"));
    ASSERT_TRUE(foreign.give(root.filePath("tY/fw.hex")));

    const std::vector<std::uint8_t> fresh = test_image(2000, 213);
    const QByteArray build = intel_hex(fresh);
    // Whole records: the file reads as a build, half new, half old.
    const qsizetype third = first_records(build, 40).size();
    QFile writer(root.filePath("tY/fw.hex"));
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    put(writer, build.left(third));
    relink(root, "fw.hex", "tY/fw.hex");
    tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "taken on the tick that saw the retarget";
    put(writer, build.mid(third, third));
    tick();
    EXPECT_EQ(chip().sync_bytes(), 0) << "taken while its writer was still at it";
    put(writer, build.mid(2 * third));
    writer.close();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(fresh));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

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

// The code file's folder removed and made again (make clean), while a shell
// still has it as its working folder or not, then a .bin written with
// pauses: nothing at a pause, the whole build once after the close. Also
// for a file of another user, where the kernel cannot be asked about its
// writers and the new folder's events alone tell.
struct Remade {
    const char* label;
    bool held;
    bool events_only;
};

void PrintTo(const Remade& k, std::ostream* out) {
    *out << k.label;
}

class FolderMadeAnew : public FileWatcher, public ::testing::WithParamInterface<Remade> {};

TEST_P(FolderMadeAnew, ABinWrittenWithPausesIsProgrammedOnceWhole) {
    const Remade& k = GetParam();
    std::optional<testsupport::ForeignFiles> foreign;
    if (k.events_only) {
        foreign.emplace(&f().file_watcher_thread);
        if (!foreign->ok()) GTEST_SKIP() << "needs root to give the file to another user";
    }
    use_chip(kSeries7);
    const QDir root(files_.path());
    ASSERT_TRUE(root.mkdir("build"));
    const QString path = open_watched("build/fw.bin", test_image(2000, 121));
    const QByteArray folder = QFile::encodeName(root.filePath("build"));
    const int holder = k.held ? ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;

    ASSERT_TRUE(QDir(root.filePath("build")).removeRecursively());
    tick();
    EXPECT_EQ(log_lines().last(),
              "The watched code file cannot be found: " + QDir::toNativeSeparators(path));
    ASSERT_TRUE(root.mkdir("build"));
    tick();
    const std::vector<std::uint8_t> fresh = test_image(2000, 122);
    const QByteArray build = build_text("fw.bin", fresh);
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    if (foreign) {
        ASSERT_TRUE(foreign->give(path));
    }
    put(writer, build.left(700));
    pause("half-way");
    put(writer, build.mid(700));
    pause("whole, still held");
    writer.close();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(fresh));
    if (holder >= 0) ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, FolderMadeAnew,
                         ::testing::Values(Remade{"Removed", false, false},
                                           Remade{"RemovedWhileHeld", true, false},
                                           Remade{"RemovedEventsOnly", false, true},
                                           Remade{"RemovedWhileHeldEventsOnly", true, true}),
                         [](const ::testing::TestParamInfo<Remade>& info) {
                             return info.param.label;
                         });

// More events than the kernel keeps come while the code file is written:
// its close is lost, and the build is taken all the same, even when it
// kept the time and size of the build before (cp -p of a build made in the
// same second): its write was seen.
TEST_F(FileWatcher, ABuildWhoseCloseWasLostInAFloodIsTaken) {
    for (const bool old_time_kept : {false, true}) {
        SCOPED_TRACE(old_time_kept ? "the old time and size kept" : "a new time");
        use_chip(kSeries7);
        const QString name = old_time_kept ? "kept.bin" : "fw.bin";
        const QString path = open_watched(name, test_image(2000, 131));
        const QDateTime old_time = QFileInfo(path).lastModified();
        const std::vector<std::uint8_t> fresh = test_image(2000, old_time_kept ? 133 : 132);
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        put(writer, build_text(name, fresh));
        testsupport::flood_events(files_.path());
        if (old_time_kept) set_file_time(path, old_time);
        writer.close();
        tick();
        tick();
        EXPECT_EQ(loader().exits(), 1);
        EXPECT_TRUE(flash_holds(fresh));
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

// Whether `flash` holds `image` from address 0 on.
bool holds(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& image) {
    return flash.size() >= image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

// A second writer opens the code file in place right after the watcher has
// read a new build, writes a third of the next one and pauses, then writes
// the rest. On either page, with the reload box ticked or not, every chip
// holds a whole build, and the last one the last build: what the watcher
// checked is what it programs, and a write that came while it read sends
// the build back to wait.
struct SecondWriterCase {
    const char* label;
    bool command_page;  // the Self-Defined page's watcher box
    bool reload_box;    // "Reload the target program file ... each time"
};

void PrintTo(const SecondWriterCase& k, std::ostream* out) {
    *out << k.label;
}

class SecondWriter : public FileWatcher, public ::testing::WithParamInterface<SecondWriterCase> {};

TEST_P(SecondWriter, EveryChipHoldsAWholeBuild) {
    const SecondWriterCase& k = GetParam();
    use_chip(kSeries7);
    std::unique_ptr<sim::BootEntryProgram> program;
    if (k.command_page) {
        program =
            std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34, 0xAB}, 19200);
        c("txtUserCode").set_text("12 34 AB");
        set_combo(c("cobUserCodeBaud"), "19200");
    }
    const std::vector<std::uint8_t> first = test_image(6000, 161);
    const std::vector<std::uint8_t> built = test_image(6000, 162);
    const std::vector<std::uint8_t> next = test_image(6000, 163);
    const QString path = files_.filePath("fw.hex");
    write_file(path, intel_hex(first), base_.addSecs(-100));
    h_.dialogs.choose_file(path);
    press("comLoadFile");
    c("cekReloadFile").set_value(k.reload_box ? 1 : 0);
    c(k.command_page ? "cekReloadFileWhileFileChange1" : "cekReloadFileWhileFileChange")
        .set_value(1);
    tick();  // the baseline

    write_file(path, intel_hex(built), base_);
    testsupport::FileReads reads(path);
    const QByteArray last = intel_hex(next);
    testsupport::WriterAfterARead writer(path, last.left(last.size() / 3),
                                         last.mid(last.size() / 3));
    ASSERT_TRUE(writer.armed());
    const auto next_chip = [&] {
        if (program) program->restart();
        chip().power_on();
    };
    std::size_t chips = 0;
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tick();
            if (loader().finished_chips().size() > chips) {
                chips = loader().finished_chips().size();
                next_chip();
            }
        }
    };
    ticks(2);
    ASSERT_TRUE(writer.wrote_first(testsupport::kPeerWaitMs)) << "the build was never read";
    ticks(4);  // the second writer pauses
    ASSERT_TRUE(writer.finish());
    set_file_time(path, base_.addSecs(5));
    ticks(3);

    const auto& flashes = loader().finished_chips();
    ASSERT_FALSE(flashes.empty());
    for (std::size_t n = 0; n < flashes.size(); ++n) {
        EXPECT_TRUE(holds(flashes[n], built) || holds(flashes[n], next))
            << "chip " << n << " holds no build";
    }
    EXPECT_TRUE(holds(flashes.back(), next)) << "the last build";
    // Once for each build: a job never reads the file again.
    EXPECT_EQ(reads.count(), 2);
    EXPECT_EQ(lines_starting("The checksum is incorrect"), 0);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, SecondWriter,
    ::testing::Values(SecondWriterCase{"DownloadPage", false, false},
                      SecondWriterCase{"DownloadPageReloadBox", false, true},
                      SecondWriterCase{"SelfDefinedPage", true, false},
                      SecondWriterCase{"SelfDefinedPageReloadBox", true, true}),
    [](const ::testing::TestParamInfo<SecondWriterCase>& info) { return info.param.label; });

// A second copy of the program, under the same user, opens another file and
// stores its path in the shared settings file. This window's watcher and
// its reload box go on loading the file this window opened.
TEST_F(FileWatcher, AnotherWindowsFileIsNeverWhatThisWindowPrograms) {
    use_chip(kSeries7);
    const QDir root(files_.path());
    ASSERT_TRUE(root.mkdir("w"));
    ASSERT_TRUE(root.mkdir("other"));
    const QString own = open_watched("w/fw.hex", test_image(2000, 171));
    const QString others = root.filePath("other/B.hex");
    write_file(others, intel_hex(test_image(2000, 172)), base_);
    // What the other window's load of B leaves in the shared settings.
    const auto other_window_opens_B = [&] { f().settings.put("Settings", "FilePath", others); };

    // The reload box at a press by hand.
    other_window_opens_B();
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> by_hand = test_image(2000, 173);
    write_file(own, intel_hex(by_hand), base_.addSecs(1));
    tick();
    other_window_opens_B();
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(by_hand)) << "the reload box's file";

    // The watcher, with the reload box ticked too.
    chip().power_on();
    other_window_opens_B();
    const std::vector<std::uint8_t> build = test_image(2000, 174);
    write_file(own, intel_hex(build), base_.addSecs(2));
    tick();
    other_window_opens_B();
    tick();
    ASSERT_EQ(loader().exits(), 2);
    EXPECT_TRUE(flash_holds(build)) << "the watcher's build";
    EXPECT_EQ(f().buffers.code_file_path, own);

    // And it still watches this window's file.
    chip().power_on();
    other_window_opens_B();
    const std::vector<std::uint8_t> later = test_image(2000, 175);
    write_file(own, intel_hex(later), base_.addSecs(3));
    tick();
    tick();
    ASSERT_EQ(loader().exits(), 3);
    EXPECT_TRUE(flash_holds(later));
}

// Another program holds the code file with a new build in it and does not
// let go: an editor that keeps it open for writing, or a file server's
// write lease that is not given back when asked (opening the file would
// wait for the kernel's 45 s). Each tick returns at once, nothing is
// programmed, the log says once after a few seconds that the build waits
// for another program, and once it lets go the build is programmed.
struct Holder {
    const char* label;
    bool lease;
};

void PrintTo(const Holder& k, std::ostream* out) {
    *out << k.label;
}

class HeldByAnotherProgram : public FileWatcher, public ::testing::WithParamInterface<Holder> {};

constexpr const char* kWaitsLine =
    "A new build of the code file waits for another program to close it: ";

TEST_P(HeldByAnotherProgram, TheWindowAnswersAndTheLogSaysOnceWhyNothingIsProgrammed) {
    const Holder& k = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched("fw.hex", test_image(2000, 181));
    const std::vector<std::uint8_t> build = test_image(2000, 182);
    std::unique_ptr<testsupport::WriteLeaseHolder> lease;
    QFile editor(path);
    if (k.lease) {
        write_file(path, intel_hex(build), base_);
        lease = std::make_unique<testsupport::WriteLeaseHolder>(path);
        ASSERT_TRUE(lease->ok());
    } else {
        ASSERT_TRUE(editor.open(QIODevice::WriteOnly | QIODevice::Truncate));
        put(editor, intel_hex(build));
    }
    c("textMsg").set_text(QString());
    const auto press_by_hand = [this] { within_deadline([this] { press("comDownload", 0); }); };
    for (int n = 1; n <= 8; ++n) {
        // A blocking open would take the kernel's lease-break-time, 45 s.
        EXPECT_LT(testsupport::elapsed_ms([this] { tick(); }), 20000) << "tick " << n;
        // The build settles on the first tick, and is held from then on:
        // five held ticks are a few seconds.
        EXPECT_EQ(lines_starting(kWaitsLine), n >= 6 ? 1 : 0) << "tick " << n;
    }
    EXPECT_EQ(chip().sync_bytes(), 0);
    EXPECT_EQ(log_lines().last(), kWaitsLine + QDir::toNativeSeparators(path));

    // A job by hand meanwhile, stopped by the user while the watcher ticks
    // by itself: the Stop ends it at once.
    chip().power_off();
    f().timers.Timer12.set_enabled(true);
    after(2500, [this] { press("comStop_Download"); });
    EXPECT_LT(testsupport::elapsed_ms(press_by_hand), 20000);
    EXPECT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    f().timers.Timer12.set_enabled(false);
    expect_idle();
    chip().power_on();
    if (k.lease) {
        // The reload box's read at a press by hand does not wait either.
        c("cekReloadFile").set_value(1);
        h_.dialogs.clear();
        EXPECT_LT(testsupport::elapsed_ms(press_by_hand), 20000);
        EXPECT_EQ(h_.dialogs.messages(),
                  QStringList{"Can not read the file:\r\n" + path +
                              "\r\nAnother program holds the file and has not let go of it "
                              "yet."});
        EXPECT_EQ(chip().sync_bytes(), 0);
        c("cekReloadFile").set_value(0);
    }
    press_by_hand();
    ASSERT_EQ(loader().exits(), 1) << "the buffer as it is, by hand";

    chip().power_on();
    lease.reset();
    editor.close();
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 2);
    EXPECT_TRUE(flash_holds(build));
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, HeldByAnotherProgram,
                         ::testing::Values(Holder{"AnEditorHoldsItOpen", false},
                                           Holder{"AWriteLeaseIsNotGivenBack", true}),
                         [](const ::testing::TestParamInfo<Holder>& info) {
                             return info.param.label;
                         });

// A file server holds a lease on the watched file, which nobody changes:
// the watcher looks at its time and size every second without opening it,
// and so never makes the server let go of it.
TEST_F(FileWatcher, AnUnchangedFileIsNotOpenedAtTheTicks) {
    use_chip(kSeries7);
    const QString path = open_watched("fw.hex", test_image(2000, 185));
    testsupport::WriteLeaseHolder lease(path);
    ASSERT_TRUE(lease.ok());
    for (int n = 0; n < 5; ++n) tick();
    // The holder looks every 5 ms.
    EXPECT_FALSE(lease.asked_to_let_go(300));
    EXPECT_EQ(chip().sync_bytes(), 0);
}

// An in-place save stopped half-way (its writer hangs, the file still
// open), then the build put in place as a hard link: rm fw.hex; ln
// build/fw.hex fw.hex. The linked build is programmed.
TEST_F(FileWatcher, AHardLinkPutInPlaceAfterAWriteStoppedHalfWayIsProgrammed) {
    use_chip(kSeries7);
    const QDir root(files_.path());
    ASSERT_TRUE(root.mkdir("build"));
    const QString path = open_watched("fw.hex", test_image(2000, 191));
    const std::vector<std::uint8_t> build = test_image(2000, 192);
    QFile hung(path);
    ASSERT_TRUE(hung.open(QIODevice::ReadWrite));
    put(hung, intel_hex(build).left(1000));
    pause("half-way");
    write_file(root.filePath("build/fw.hex"), intel_hex(build), base_);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::link(QFile::encodeName(root.filePath("build/fw.hex")).constData(),
                     QFile::encodeName(path).constData()),
              0);
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(build));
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
        testsupport::pump_until([] { return false; }, 2000);
        EXPECT_EQ(lines_starting(silent), 0) << "neither box ticked: the file is not looked at";
        c("cekReloadFileWhileFileChange").set_value(1);
        EXPECT_TRUE(
            testsupport::pump_until([&] { return logged(silent); }, testsupport::kPeerWaitMs))
            << log().toStdString();
        testsupport::pump_until([] { return false; }, 1000);
        EXPECT_EQ(lines_starting(silent), 1) << log().toStdString();
        chip().power_off();
        after(500, [this] { press("comStop_Download"); });
        within_deadline([this] { press("comDownload", 0); });
        EXPECT_TRUE(logged("Operation stopped. ")) << log().toStdString();
        EXPECT_LT(gap.ms(), 2000) << "ms without an event served, the daemon stopped";
    }
    EXPECT_TRUE(testsupport::pump_until([&] { return logged(answers); }, testsupport::kPeerWaitMs))
        << log().toStdString();
    // The job by hand began a new log.
    EXPECT_EQ(lines_starting(silent), 0) << log().toStdString();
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

// A build not worth taking, renamed into place (a HEX file without its end
// record, as a failed build leaves it for good; an empty file): it is read
// once, and then not opened again at the ticks, neither read nor asked
// about its writers, until the next build comes, which is programmed.
TEST_F(FileWatcher, ACopyNotWorthTakingIsReadOnceUntilTheFileChanges) {
    const QByteArray whole = intel_hex(test_image(2000, 242));
    const struct {
        const char* label;
        QByteArray text;
    } copies[] = {{"no end record", first_records(whole, 100)}, {"empty", QByteArray()}};
    int n = 0;
    for (const auto& k : copies) {
        SCOPED_TRACE(k.label);
        use_chip(kSeries7);
        const QString name = QString("fw%1.hex").arg(++n);
        const QString path = open_watched(name, test_image(2000, 241));
        write_file(path + ".tmp", k.text, base_);
        move(QDir(files_.path()), name + ".tmp", name);
        testsupport::FileReads opens(path);
        tick();
        tick();  // settled: read once
        const int opened = opens.opens();
        EXPECT_GT(opened, 0) << "the copy was read";
        for (int t = 0; t < 8; ++t) tick();
        EXPECT_EQ(opens.opens(), opened) << "opened again at the ticks after";
        EXPECT_EQ(chip().sync_bytes(), 0);

        write_file(path, whole, base_.addSecs(5));
        tick();
        tick();
        EXPECT_EQ(loader().exits(), 1) << "the next build";
        EXPECT_TRUE(flash_holds(test_image(2000, 242)));
    }
}

// A writer writes the next build whole, and closes it, while the watcher
// reads the build before: the copy read holds the start of the new build
// over the rest of the old one, whole HEX records and an end record. It is
// not programmed: the file, looked at again after the read, has changed,
// so the build waits another tick and the next build is programmed whole.
TEST_F(FileWatcher, ABuildWrittenDuringTheOneReadSendsTheCopyBack) {
    use_chip(kSeries7);
    const QString path = open_watched("fw.hex", test_image(3000, 231));
    const std::vector<std::uint8_t> built = test_image(3000, 232);
    const std::vector<std::uint8_t> next = test_image(3000, 233);
    write_file(path, intel_hex(built), base_);
    bool written = false;
    f().download.watcher.read_file = [&](const QString& file) {
        ImageFile copy = read_image_file_without_waiting(file);
        if (!written) {
            written = true;
            QFile writer(file);
            if (writer.open(QIODevice::WriteOnly | QIODevice::Truncate))
                writer.write(intel_hex(next));
            writer.close();
            const QByteArray start = first_records(intel_hex(next), 60);
            copy.content = start + copy.content.mid(start.size());
        }
        return copy;
    };
    std::size_t chips = 0;
    for (int t = 0; t < 4; ++t) {
        tick();
        if (loader().finished_chips().size() > chips) {
            chips = loader().finished_chips().size();
            chip().power_on();
        }
    }
    EXPECT_TRUE(written) << "the build was read";
    const auto& flashes = loader().finished_chips();
    ASSERT_FALSE(flashes.empty());
    for (std::size_t i = 0; i < flashes.size(); ++i) {
        EXPECT_TRUE(holds(flashes[i], built) || holds(flashes[i], next))
            << "chip " << i << " holds no build";
    }
    EXPECT_TRUE(holds(flashes.back(), next)) << "the last build";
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

// The watcher's reads take until the test lets them end: the window stops
// waiting for such a look, which ends late.
class HeldReads {
  public:
    explicit HeldReads(FileWatcherState& w) {
        w.read_file = [gate = gate_, reads = reads_](const QString& path) {
            ++*reads;
            ImageFile copy = read_image_file_without_waiting(path);
            gate.wait();
            return copy;
        };
    }
    ~HeldReads() { let_go(); }
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

    void let_go() {
        if (let_go_) return;
        let_go_ = true;
        release_.set_value();
    }
    int reads() const { return *reads_; }

  private:
    std::promise<void> release_;
    std::shared_future<void> gate_ = release_.get_future().share();
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
    bool let_go_ = false;
};

// Serves events until the watcher's thread has ended its look (a broken
// path gives up after two minutes).
::testing::AssertionResult look_ended(Form& form) {
    constexpr int kNeverMs = 120000;
    const QDeadlineTimer deadline(kNeverMs);
    QTimer wake;  // an event at the deadline
    wake.start(kNeverMs);
    if (form.file_watcher_thread.wait_serving_events([&] { return deadline.hasExpired(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the watcher's look never ended";
}

// A look reads a new build and ends only after the window has stopped
// waiting for it. The copy it read is programmed only while the file is
// still as that read left it, and then without reading the file again; a
// build written whole after the read is programmed instead, and the copy
// never is.
struct LateRead {
    const char* label;
    bool rebuilt_after_the_read;
};

void PrintTo(const LateRead& k, std::ostream* out) {
    *out << k.label;
}

class LateReads : public FileWatcher, public ::testing::WithParamInterface<LateRead> {};

TEST_P(LateReads, TheCopyIsTakenOnlyWhileTheFileIsAsItWasRead) {
    const LateRead& k = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 251));
    const std::vector<std::uint8_t> read_late = test_image(2000, 252);
    const std::vector<std::uint8_t> rebuilt = test_image(2000, 253);
    write_file(path, intel_hex(read_late), base_);
    tick();  // seen: read at the next tick
    HeldReads reads(f().download.watcher);
    f().download.watcher.answer_wait_ms = 1;
    tick();
    ASSERT_TRUE(f().file_watcher_thread.busy()) << "the read ended while the window waited";
    reads.let_go();
    ASSERT_TRUE(look_ended(f()));
    if (k.rebuilt_after_the_read) write_file(path, intel_hex(rebuilt), base_.addSecs(3));
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 3; ++n) {
        tick();
        if (loader().exits() > 0) chip().power_on();
    }
    const auto& flashes = loader().finished_chips();
    ASSERT_EQ(flashes.size(), 1u) << "chips programmed";
    EXPECT_TRUE(holds(flashes[0], k.rebuilt_after_the_read ? rebuilt : read_late));
    EXPECT_EQ(reads.reads(), k.rebuilt_after_the_read ? 2 : 1) << "reads of the file";
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, LateReads,
                         ::testing::Values(LateRead{"FileUnchanged", false},
                                           LateRead{"RebuiltAfterTheRead", true}),
                         [](const ::testing::TestParamInfo<LateRead>& info) {
                             return info.param.label;
                         });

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
        ASSERT_TRUE(f().file_watcher_thread.busy()) << "the look ended while the window waited";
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
        ASSERT_TRUE(f().file_watcher_thread.busy()) << "the look ended while the window waited";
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

INSTANTIATE_TEST_SUITE_P(
    FileWatcher, ChangeDuringAJob,
    ::testing::Values(JobEnding{"StopAfterTheWatcherSawTheChange", true, true, false},
                      JobEnding{"StopBeforeATickSawTheChange", false, true, false},
                      JobEnding{"JobSucceeded", true, false, false},
                      JobEnding{"JobFailed", true, false, true}),
    [](const ::testing::TestParamInfo<JobEnding>& info) { return info.param.label; });

}  // namespace
}  // namespace vrq
