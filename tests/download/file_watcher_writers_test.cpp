// The file watcher against files that are still being written, rebuilt
// within one second, held by another program, or read while a writer comes
// back, and against looks that end after the window stopped waiting.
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
#include "shell/ui_state.h"
#include "sim/user_program_sim.h"
#include "support/other_writers.h"
#include "support/qt_printers.h"
#include "support/user_input.h"
#include "support/watched_folder.h"

namespace vrq {
namespace {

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
    testsupport::show_painted(f());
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
// A step that waited for the held file would take the kernel's
// lease-break time, 45 s; a busy machine may take long below that.
constexpr qint64 kBelowLeaseBreakMs = 40000;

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
        EXPECT_LT(testsupport::elapsed_ms([this] { tick(); }), kBelowLeaseBreakMs) << "tick " << n;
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
    EXPECT_LT(testsupport::elapsed_ms(press_by_hand), kBelowLeaseBreakMs);
    EXPECT_TRUE(logged("Operation stopped. ")) << log().toStdString();
    f().timers.Timer12.set_enabled(false);
    expect_idle();
    chip().power_on();
    if (k.lease) {
        // The reload box's read at a press by hand does not wait either.
        c("cekReloadFile").set_value(1);
        h_.dialogs.clear();
        EXPECT_LT(testsupport::elapsed_ms(press_by_hand), kBelowLeaseBreakMs);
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

// A look between two ticks (a watcher box ticked again half a second after
// the tick that saw a new build) finds the build as that tick did: its
// second counts from that tick, and the next tick takes it.
TEST_F(FileWatcher, ALookBetweenTicksDoesNotPutOffABuildsSecond) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 771));
    const std::vector<std::uint8_t> build = test_image(2000, 772);
    platform::Timer& ticks = f().timers.Timer12;
    ticks.hold_clock();
    write_file(path, intel_hex(build), base_);
    tick();  // seen
    ticks.pass(500);
    c("cekReloadFileWhileFileChange").set_value(0);
    c("cekReloadFileWhileFileChange").set_value(1);  // a look at once
    ASSERT_TRUE(looks_heard());
    ASSERT_EQ(chips_programmed(), 0);
    within_deadline([&ticks] { ticks.fire_after(500); });
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
}

// Build C saved, then build D 0.6 s after C: C never stood a second, and
// only D is programmed, whether C's write came while the watcher read the
// build before it (a large build on a slow file system: the read ends
// 0.2 s after C, and the next tick 0.3 s later) or with nothing being read
// (the tick 0.5 s after C sees it).
class BuildReplacedWithinItsSecond : public FileWatcher,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(BuildReplacedWithinItsSecond, IsNeverProgrammed) {
    const bool during_a_read = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 761));
    const std::vector<std::uint8_t> c = test_image(2000, 763);
    const std::vector<std::uint8_t> d = test_image(2000, 764);
    platform::Timer& ticks = f().timers.Timer12;
    ticks.hold_clock();
    std::optional<HeldReads> reads;
    if (during_a_read) {
        reads.emplace(f().download.watcher);
        ASSERT_TRUE(save_into_a_held_read(path, intel_hex(test_image(2000, 762)), *reads));
    }
    ticks.pass(500);
    write_file(path, intel_hex(c), base_.addSecs(1));
    if (reads) {
        ticks.pass(200);
        reads->let_go();
        ASSERT_TRUE(looks_heard());
        f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
        within_deadline([&ticks] { ticks.fire_after(300); });
    } else {
        within_deadline([&ticks] { ticks.fire_after(500); });
    }
    ticks.pass(100);
    write_file(path, intel_hex(d), base_.addSecs(2));
    for (int n = 0; n < 4 && chips_programmed() == 0; ++n) tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], d));
    chip().power_on();
    tick();
    tick();
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, BuildReplacedWithinItsSecond, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DuringARead" : "WithNothingRead");
                         });

// A look reads a new build and ends only after the window has stopped
// waiting for it; the window hears of its end while busy (a box, a wait),
// and cannot take the copy then. The copy it read is programmed only while
// the file is still as that read left it, and then without reading the file
// again; a build written whole after the read (or while the read was held)
// is programmed instead, and the copy never is.
struct LateRead {
    const char* label;
    bool rebuilt_after_the_read;
    bool while_held;  // the new build is written while the read is held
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
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(read_late), reads));
    if (k.while_held) write_file(path, intel_hex(rebuilt), base_.addSecs(3));
    reads.let_go();
    ASSERT_TRUE(looks_heard_while_busy(f()));
    if (k.rebuilt_after_the_read && !k.while_held)
        write_file(path, intel_hex(rebuilt), base_.addSecs(3));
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
                         ::testing::Values(LateRead{"FileUnchanged", false, false},
                                           LateRead{"RebuiltAfterTheRead", true, false},
                                           LateRead{"RebuiltWhileTheReadIsHeld", true, true}),
                         [](const ::testing::TestParamInfo<LateRead>& info) {
                             return info.param.label;
                         });

// A press of ISP Programming made while the watcher reads a new build (its
// look ended after the window stopped waiting for it) waits for that look
// and the load of the build, then programs it: the first chip gets the new
// build, not the one before, and the watcher does not program it again. A
// Stop ends the wait: nothing is programmed, and the build is only reloaded.
class PressDuringTheWatchersRead : public FileWatcher,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(PressDuringTheWatchersRead, WaitsForItAndProgramsTheNewBuild) {
    const bool stopped = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 441));
    const std::vector<std::uint8_t> build = test_image(2000, 442);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_TRUE(chip().received_bytes().isEmpty()) << "a chip was programmed before the read";
    EXPECT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
    if (stopped) press("comStop_Download");
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    within_deadline([this, stopped] {
        testsupport::pump_until(
            [this, stopped] { return stopped || (chips_programmed() == 1 && !job_running(f())); },
            testsupport::kJobWaitMs);
    });
    if (stopped) {
        EXPECT_TRUE(chip().received_bytes().isEmpty());
    } else {
        ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
        EXPECT_TRUE(flash_holds(build));
        chip().power_on();
    }
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chips_programmed(), stopped ? 0 : 1) << "programmed again by the watcher";
    EXPECT_TRUE(buffer_holds(build));
    EXPECT_EQ(lines_starting(kReloadedLine), stopped ? 1 : 0) << log().toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, PressDuringTheWatchersRead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Stopped" : "Programmed");
                         });

// ISP Programming pressed near the watcher's read of a new build, the
// reload box ticked: while the read is held, or once it has ended on the
// watcher's thread but before the window has heard of it. The press waits
// for the read, and programs the very copy the watcher read, not the image
// from before, without reading the file again; nothing programs the build a
// second time; a button refused while it waited is told again after its
// job.
struct NearTheRead {
    const char* label;
    bool end_heard_late;  // the press comes after the read's end, before the window heard of it
};

void PrintTo(const NearTheRead& k, std::ostream* out) {
    *out << k.label;
}

class PressNearTheWatchersRead : public FileWatcher,
                                 public ::testing::WithParamInterface<NearTheRead> {};

TEST_P(PressNearTheWatchersRead, ProgramsTheCopyReadAndNothingTwice) {
    const NearTheRead& k = GetParam();
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 461));
    const std::vector<std::uint8_t> build = test_image(2000, 462);
    c("cekReloadFile").set_value(1);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
    testsupport::FileReads read_again(path);
    if (k.end_heard_late) {
        reads.let_go();
        // Its end comes to the window as an event, not served yet.
        ASSERT_TRUE(f().file_watcher_threads.wait(path, 120000));
    }
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_TRUE(chip().received_bytes().isEmpty()) << "a chip was programmed before the read";
    EXPECT_EQ(lines_starting("A file is still loading: "), 1) << log().toStdString();
    // Refused while the press waits: told again after the press's own job.
    within_deadline([this] { press("comReadChipLock"); });
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    within_deadline([this] {
        testsupport::pump_until([this] { return chips_programmed() == 1 && !job_running(f()); },
                                testsupport::kJobWaitMs);
    });
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    chip().power_on();
    for (int n = 0; n < 3; ++n) tick();
    // Whatever is still to run (a press run again) runs to its end.
    within_deadline([this] {
        testsupport::pump_until([this] { return !job_running(f()) && !f().shell.press_after_load; },
                                testsupport::kJobWaitMs);
    });
    EXPECT_EQ(chips_programmed(), 1) << "programmed again";
    EXPECT_EQ(read_again.count(), 0) << "the file read again for the press";
    EXPECT_EQ(reads.reads(), 1) << "reads of the watcher";
    EXPECT_EQ(lines_starting("Test Option was not started: a file was still loading."), 1)
        << log().toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, PressNearTheWatchersRead,
                         ::testing::Values(NearTheRead{"DuringTheRead", false},
                                           NearTheRead{"AfterTheReadBeforeItsEndIsHeard", true}),
                         [](const ::testing::TestParamInfo<NearTheRead>& info) {
                             return info.param.label;
                         });

// ISP Programming waits for the copy of a new build that the watcher read
// and keeps for its next look: the read ended while an EEPROM file loaded,
// and nothing could be taken then. Then the watch ends: the user unticks the
// watcher's box, or picks another model (which empties the buffers). No look
// will come and no build load for it, so the press is dropped at once, no
// Stop needed, with a line that says the file did not load: it does not run
// on the buffer from before. No button is held off by a load any more.
enum class WatchEnd { BoxesOff, ModelPicked };

class PressWaitingForTheCopyKept : public FileWatcher,
                                   public ::testing::WithParamInterface<WatchEnd> {};

TEST_P(PressWaitingForTheCopyKept, IsDroppedWhenTheWatchEnds) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> before = test_image(2000, 481);
    const QString path = open_watched(before);
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> build = test_image(2000, 482);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));

    // Inside a long load of an EEPROM file: the press comes, then the read
    // ends and is heard.
    const QString data = files_.filePath("data.hex");
    {
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(repeated_intel_hex(test_image(256, 483), 21600));
    }
    bool in_load = false;
    testsupport::when(
        &f().window, [this] { return f().buffers.load_running; },
        [&] {
            in_load = f().buffers.load_running;
            press("comDownload", 0);
            reads.let_go();
            testsupport::pump_until([this] { return f().download.watcher.looks_running.empty(); },
                                    testsupport::kPeerWaitMs);
        });
    h_.dialogs.choose_file(data);
    within_deadline([this] { press("comLoadDataFile"); });
    ASSERT_TRUE(in_load) << "the load never let the window run";
    ASSERT_TRUE(f().buffers.EEPROM_file.loaded) << h_.dialogs.messages().join("|").toStdString();
    // Run again after the load, the press waits for the copy kept.
    ASSERT_TRUE(
        testsupport::pump_until([this] { return lines_starting("A file is still loading: ") == 2; },
                                testsupport::kPeerWaitMs))
        << log().toStdString();
    ASSERT_TRUE(f().shell.press_after_load);
    ASSERT_TRUE(window_activity(f()).has(WindowActivity::WatcherReads));
    EXPECT_TRUE(buffer_holds(before));

    const bool boxes_off = GetParam() == WatchEnd::BoxesOff;
    if (boxes_off) {
        c("cekReloadFileWhileFileChange").set_value(0);
        ASSERT_EQ(c("cekReloadFileWhileFileChange1").value(), 0);
    } else {
        show_active_window();
        testsupport::click_as_user(c("txtDevice").widget());
        ASSERT_TRUE(c("TreeViewDevice").visible());
        click_tree_node("VRQ44N79");
        ASSERT_EQ(c("txtDevice").text(), "VRQ44N79") << log().toStdString();
    }
    within_deadline([this] {
        testsupport::pump_until([this] { return !f().shell.press_after_load && !job_running(f()); },
                                testsupport::kPeerWaitMs);
    });
    ASSERT_FALSE(f().shell.press_after_load) << "the press still waits\n" << log().toStdString();
    EXPECT_FALSE(window_activity(f()).has(WindowActivity::WatcherReads));
    EXPECT_EQ(lines_starting("The file did not load: "), 1) << log().toStdString();
    // Nothing posted runs it later.
    testsupport::pump_until([] { return false; }, 20);
    EXPECT_EQ(chip().sync_bytes(), 0) << log().toStdString();
    EXPECT_FALSE(h_.dialogs.messages().contains("    Please open code file.   "));
    if (boxes_off) {
        EXPECT_TRUE(buffer_holds(before));
        EXPECT_EQ(reads.reads(), 1) << "reads of the watcher";
    }
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, PressWaitingForTheCopyKept,
                         ::testing::Values(WatchEnd::BoxesOff, WatchEnd::ModelPicked),
                         [](const ::testing::TestParamInfo<WatchEnd>& info) {
                             return std::string(info.param == WatchEnd::BoxesOff ? "BoxesOff"
                                                                                 : "ModelPicked");
                         });

// The user answers No to the check-sum question of a build the watcher read
// for a waiting press: the press is dropped, and that very build is asked
// about no more; the next build is programmed.
TEST_F(FileWatcher, TheUsersNoForAWaitingPresssBuildCoversThatBuild) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 471));
    {
        HeldReads reads(f().download.watcher);
        ASSERT_TRUE(save_into_a_held_read(
            path, with_first_checksum_spoiled(intel_hex(test_image(2000, 472))), reads));
        within_deadline([this] { press("comDownload", 0); });
        h_.dialogs.clear();
        reads.let_go();
        ASSERT_TRUE(looks_heard());  // No, the default
    }
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    ASSERT_EQ(checksum_questions(), 1) << h_.dialogs.messages().join("|").toStdString();
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(checksum_questions(), 1) << "asked again by the watcher";
    EXPECT_EQ(chip().sync_bytes(), 0);

    const std::vector<std::uint8_t> next = test_image(2000, 473);
    write_file(path, intel_hex(next), base_.addSecs(1));
    tick();
    tick();
    EXPECT_EQ(loader().exits(), 1);
    EXPECT_TRUE(flash_holds(next));
}

// An open button is no press that waits for the watcher's read: what that
// read would load is left behind, and on a file system that no longer
// answers the user could open no other file. Only while another press waits
// for the read is an open refused, as during a load; once Stop has ended
// that wait, the open runs at once, and the late read programs nothing.
TEST_F(FileWatcher, AnOpenDuringTheWatchersReadWaitsOnlyForAPressWaitingThere) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 451));
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(test_image(2000, 452)), reads));
    const std::vector<std::uint8_t> other = test_image(2000, 453);
    const QString other_path = files_.filePath("other.hex");
    write_file(other_path, intel_hex(other), base_.addSecs(-50));

    within_deadline([this] { press("comDownload", 0); });
    h_.dialogs.choose_file(other_path);
    within_deadline([this] { press("comLoadFile"); });
    EXPECT_EQ(f().buffers.code_file_path, path) << "opened while a press waited for the read";
    EXPECT_EQ(lines_starting("A file is still loading: "), 2) << log().toStdString();

    press("comStop_Download");
    h_.dialogs.choose_file(other_path);
    within_deadline([this] { press("comLoadFile"); });
    EXPECT_EQ(f().buffers.code_file_path, other_path) << log().toStdString();
    EXPECT_TRUE(buffer_holds(other));
    EXPECT_TRUE(f().file_watcher_threads.busy(path)) << "the open waited for the read";

    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chips_programmed(), 0);
    EXPECT_TRUE(buffer_holds(other));
    expect_idle();
}

// The user opens another file while the watcher's late read of a new build
// is held, then this file again: it loads that build. The read's late end
// belongs to the watch from before the other file: it programs nothing, and
// the file is watched anew as the open loaded it; the next build is
// programmed.
TEST_F(FileWatcher, ALateReadOfAFileLeftAndOpenedAgainProgramsNothing) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 491));
    const std::vector<std::uint8_t> build = test_image(2000, 492);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;

    const QString other = files_.filePath("other.hex");
    write_file(other, intel_hex(test_image(2000, 493)), base_.addSecs(-50));
    watch_file(other);
    h_.dialogs.choose_file(path);
    press("comLoadFile");
    ASSERT_TRUE(buffer_holds(build));

    reads.let_go();
    ASSERT_TRUE(looks_heard());
    for (int n = 0; n < 3; ++n) tick();
    EXPECT_EQ(chips_programmed(), 0) << "the build as opened programmed\n" << log().toStdString();

    const std::vector<std::uint8_t> next = test_image(2000, 494);
    write_file(path, intel_hex(next), base_.addSecs(1));
    tick();
    tick();
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(flash_holds(next));
    expect_idle();
}

}  // namespace
}  // namespace vrq
