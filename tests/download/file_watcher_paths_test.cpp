// The file watcher when the path comes to name another file (links,
// folders swapped or made anew, another window's file) and when the file
// cannot be looked at: what the log tells, with the system's reason.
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

// Gives `folder` the mode `mode` and lets the window (this thread and the
// watcher's) look at files as "nobody" does, so the mode stops it as long
// as the object lives. 0311 lets it look at the folder's files but not
// list it, so its watch is refused by the kernel; 0 lets it not even look.
class FolderMode {
  public:
    FolderMode(const QString& folder, mode_t mode, testsupport::RunOnThread watcher)
        : folder_(QFile::encodeName(folder)) {
        ::chmod(folder_.constData(), mode);
        as_nobody_.emplace(std::move(watcher));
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
        const FolderMode unlistable(files_.path(), 0311, watcher_thread(path));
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
        const FolderMode unlistable(root.filePath("tY"), 0311,
                                    watcher_thread(root.filePath("fw.hex")));
        tick();  // a change, so the next tick programs it
    }
    EXPECT_EQ(lines_starting(kUnwatchedLine), 1) << log().toStdString();
    // The folder may be listed again: watched from this tick on, the file
    // is taken once it has stayed so for a tick.
    tick();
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
        const FolderMode as_other_user(files_.path(), 0311, watcher_thread(path));
        tick_twice();
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    tick();
    {
        const FolderMode unsearchable(files_.path(), 0, watcher_thread(path));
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
    testsupport::ForeignFiles foreign(watcher_thread(files_.filePath("fw.hex")));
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
        foreign.emplace(watcher_thread(files_.filePath("build/fw.bin")));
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

// The code file's folder moved away and back (mv build build.old; mv
// build.old build), the file untouched: the path names the same file again,
// no new build, and nothing is programmed; a build saved after is.
TEST_F(FileWatcher, AFolderMovedAwayAndBackIsNoNewBuild) {
    use_chip(kSeries7);
    const QDir root(files_.path());
    ASSERT_TRUE(root.mkdir("build"));
    const QString path = open_watched("build/fw.hex", test_image(2000, 131));
    move(root, "build", "build.old");
    tick();
    move(root, "build.old", "build");
    for (int n = 0; n < 3; ++n) tick();
    ASSERT_EQ(chips_programmed(), 0) << log().toStdString();

    const std::vector<std::uint8_t> next = test_image(2000, 132);
    write_file(path, intel_hex(next), base_);
    tick();
    tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], next));
}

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

// The code file is a link; a new build is written to the file it names, and
// while the watcher reads that build the link is retargeted to another file
// of the same time and size. The copy read is not taken (the path names
// another file after the read): the file the link names now is read and
// programmed, once, and the copy never is.
TEST_F(FileWatcher, ALinkRetargetedDuringTheReadSendsTheCopyBack) {
    use_chip(kSeries7);
    const QDir root(files_.path());
    const std::vector<std::uint8_t> first = test_image(2000, 481);
    write_file(root.filePath("a.hex"), intel_hex(first), base_.addSecs(-100));
    ASSERT_TRUE(QFile::link("a.hex", root.filePath("fw.hex")));
    const QString path = root.filePath("fw.hex");
    watch_file(path);
    const std::vector<std::uint8_t> built = test_image(2000, 482);
    const std::vector<std::uint8_t> other = test_image(2000, 483);
    write_file(root.filePath("b.hex"), intel_hex(other), base_);
    write_file(root.filePath("a.hex"), intel_hex(built), base_);
    ASSERT_EQ(QFileInfo(root.filePath("a.hex")).size(), QFileInfo(root.filePath("b.hex")).size());
    bool retargeted = false;
    f().download.watcher.read_file = [&](const QString& file) {
        ImageFile copy = read_image_file_without_waiting(file);
        if (!retargeted) {
            retargeted = true;
            QFile::link("b.hex", root.filePath("fw.hex.new"));
            move(root, "fw.hex.new", "fw.hex");
        }
        return copy;
    };
    for (int n = 0; n < 4; ++n) {
        const int chips = chips_programmed();
        tick();
        if (chips_programmed() > chips) chip().power_on();
    }
    EXPECT_TRUE(retargeted) << "the build was read";
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], other));
}

}  // namespace
}  // namespace vrq
