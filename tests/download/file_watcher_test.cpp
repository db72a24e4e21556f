// The file watcher against files that are still being written, rebuilt
// within one second, or changed while a job runs, through the real window,
// the real watch of the file's folder and the simulated boot loader. The
// watcher's timer is fired by hand (a writer's pause longer than a tick is
// two ticks) and every file time is set explicitly, so nothing sleeps.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <functional>

#include "download_fixture.h"
#include "support/qt_printers.h"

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

    // Opens `image` as the code file and lets the watcher take it.
    QString open_watched(const std::vector<std::uint8_t>& image) {
        return open_watched("code.hex", image);
    }

    // The same for a file of any name: raw bytes for a ".bin", else HEX.
    QString open_watched(const QString& name, const std::vector<std::uint8_t>& image) {
        const QString path = files_.filePath(name);
        write_file(path, build_text(name, image), base_.addSecs(-100));
        h_.dialogs.choose_file(path);
        press("comLoadFile");
        EXPECT_TRUE(f().buffers.file_loaded) << h_.dialogs.messages().join("|").toStdString();
        c("cekReloadFileWhileFileChange").set_value(1);
        tick();  // the baseline
        return path;
    }

    static QByteArray build_text(const QString& name, const std::vector<std::uint8_t>& image) {
        if (!name.endsWith(".bin")) return intel_hex(image);
        return QByteArray(reinterpret_cast<const char*>(image.data()),
                          static_cast<qsizetype>(image.size()));
    }

    void tick() {
        within_deadline([this] { f().timers.Timer12.fire(); });
    }

    // The code buffer holds `image` from address 0 on.
    ::testing::AssertionResult buffer_holds(const std::vector<std::uint8_t>& image) {
        const std::vector<std::uint8_t>& data = f().buffers.code_file.data;
        if (data.size() < image.size()) return ::testing::AssertionFailure() << "buffer too small";
        for (std::size_t i = 0; i < image.size(); ++i) {
            if (data[i] != image[i])
                return ::testing::AssertionFailure() << "differs at " << std::hex << i;
        }
        return ::testing::AssertionSuccess();
    }

    QDateTime base_;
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

const Writer kWriters[] = {
    // Opened for update, not truncated (dd conv=notrunc, rsync --inplace):
    // the old end record stays at the end until the new one lands on it.
    {"InPlaceUpdateWithPausesInsideOneOpen", "code.hex",
     [](const QString& path, const QByteArray&, const QByteArray& build,
        const std::function<void()>& pause) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         const qsizetype third = build.size() / 3;
         put(file, build.left(third));
         pause();
         put(file, build.mid(third, third));
         pause();
         put(file, build.mid(2 * third));
         pause();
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
    const auto pause = [&] {
        ++pauses;
        tick();
        tick();
        EXPECT_EQ(chip().sync_bytes(), 0) << "taken at pause " << pauses << ", its writer busy";
    };
    k.write(path, build_text(k.file_name, old_build), build_text(k.file_name, new_build), pause);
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

// Lets this thread look at `folder`'s files but not list it, so its watch
// is refused by the kernel: as root (whom no mode stops) through the
// identity "nobody" for file access, as long as the object lives.
class UnlistableFolder {
  public:
    explicit UnlistableFolder(const QString& folder) : folder_(QFile::encodeName(folder)) {
        ::chmod(folder_.constData(), 0311);
        if (::geteuid() == 0) ::setfsuid(65534);
    }
    ~UnlistableFolder() {
        if (::geteuid() == 0) ::setfsuid(0);
        ::chmod(folder_.constData(), 0700);
    }

  private:
    QByteArray folder_;
};

constexpr const char* kUnwatchedLine = "The folder of the code file cannot be watched (";

// Where the folder cannot be watched the watcher goes by the file's time and
// size, as it always did, and says so once.
TEST_F(FileWatcher, AFolderThatCannotBeWatchedIsToldOnceAndGoesByTheFileTime) {
    use_chip(kSeries7);
    const QString path = open_code_file(test_image(2000, 95));
    c("cekReloadFileWhileFileChange").set_value(1);
    {
        const UnlistableFolder unlistable(files_.path());
        tick();  // the baseline, where the watch is refused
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

// One line when the watched file cannot be looked at, one when it is back.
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
        const UnlistableFolder as_other_user(files_.path());  // the file's mode stops it then
        tick_twice();
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    tick();
    EXPECT_EQ(log_lines(), (QStringList{"", "The watched code file cannot be found: " + native,
                                        "The watched code file is a folder now: " + native,
                                        "The watched code file is back: " + native,
                                        "The watched code file cannot be read: " + native,
                                        "The watched code file is back: " + native}));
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
