// The build a press programmed, as the file watcher sees it afterwards: the
// press's build reaches no second chip, whatever else the folder, the link
// or its writer does, and any later build reaches the next one, also where
// it shares the press's build's time and size and the watch could not count
// it.
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <optional>
#include <string>

#include "file_watcher_fixture.h"
#include "support/watched_folder.h"

namespace vrq {
namespace {

// What happens to the code file up to the press, which reloads it (the
// reload box ticked) before the watcher has looked at the new build.
enum class Before {
    Written,                 // the press's build written over the file
    KeptOpen,                // the same, its writer keeping the file open
    LinkRetargeted,          // written elsewhere, the file's link moved onto it
    LinkRetargetedInReload,  // the same, the link moved between the reload's look-up and read
    WrittenThroughMount,     // written through the FUSE mount the file lies on
    RewrittenInReload,       // a build of the same time and size finished during the reload's read
};

// What happens after the press.
enum class After {
    Nothing,
    Flood,                           // more events beside it than the kernel keeps
    FloodThenSameSecondBuild,        // the same, then a build of the same time and size
    WriterCloses,                    // the writer that kept it open closes it, writing nothing
    BuildBehindMount,                // a build written to the mount's backing folder (unseen)
    OpenedAgainThenSameSecondBuild,  // another file opened, this one again, then a build of
                                     // the same time and size
};

struct AfterThePress {
    const char* label;
    Before before;
    After after;
    bool next_build;  // a later build reaches the next chip
};

void PrintTo(const AfterThePress& k, std::ostream* out) {
    *out << k.label;
}

class PressesBuild : public FileWatcher, public ::testing::WithParamInterface<AfterThePress> {
  protected:
    // The code file of the case, opened and watched, holding `first`.
    QString open_case_file(Before before, const std::vector<std::uint8_t>& first) {
        if (before == Before::WrittenThroughMount) return open_watched("mount/fw.hex", first);
        if (before != Before::LinkRetargeted && before != Before::LinkRetargetedInReload)
            return open_watched("fw.hex", first);
        const QDir root(files_.path());
        EXPECT_TRUE(root.mkpath("b1") && root.mkpath("b2"));
        write_file(root.filePath("b1/fw.hex"), intel_hex(first), base_.addSecs(-100));
        EXPECT_EQ(::symlink("b1/fw.hex", QFile::encodeName(root.filePath("latest.hex"))), 0);
        watch_file(root.filePath("latest.hex"));
        return root.filePath("latest.hex");
    }

    // Points the link at b2/fw.hex at once (a new link renamed over it).
    void retarget_link() {
        const QDir root(files_.path());
        ASSERT_EQ(::symlink("b2/fw.hex", QFile::encodeName(root.filePath("next.hex"))), 0);
        move(root, "next.hex", "latest.hex");
    }
};

TEST_P(PressesBuild, ReachesOneChipAndALaterBuildTheNext) {
    const AfterThePress& k = GetParam();
    if (k.before == Before::WrittenThroughMount && !mount_fuse())
        GTEST_SKIP() << mount_->skip_reason();
    use_chip(kSeries7);
    const std::vector<std::uint8_t> build = test_image(3000, 601);
    const std::vector<std::uint8_t> later = test_image(3000, 602);
    ASSERT_EQ(intel_hex(build).size(), intel_hex(later).size());
    const QString path = open_case_file(k.before, test_image(3000, 600));
    c("cekReloadFile").set_value(1);

    QFile writer(path);
    switch (k.before) {
        case Before::Written:
        case Before::WrittenThroughMount:
            write_file(path, intel_hex(build), base_);
            break;
        case Before::KeptOpen:
            ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
            put(writer, intel_hex(build));
            break;
        case Before::LinkRetargeted:
            write_file(files_.filePath("b2/fw.hex"), intel_hex(build), base_);
            retarget_link();
            break;
        case Before::LinkRetargetedInReload:
            write_file(files_.filePath("b2/fw.hex"), intel_hex(build), base_);
            f().download.watcher.reload_file = [this, done = false](const QString& name) mutable {
                if (!std::exchange(done, true)) retarget_link();
                return read_image_file_without_waiting(name);
            };
            break;
        case Before::RewrittenInReload:
            write_file(path, intel_hex(build), base_);
            // The later build is finished while the reload's copy is in
            // hand, with the time and size of the copy's.
            f().download.watcher.reload_file = [this, later,
                                                done = false](const QString& name) mutable {
                ImageFile copy = read_image_file_without_waiting(name);
                if (!std::exchange(done, true)) write_file(name, intel_hex(later), base_);
                return copy;
            };
            break;
    }
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    chip().power_on();

    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).path();
    switch (k.after) {
        case After::Nothing:
            break;
        case After::Flood:
            testsupport::flood_events(folder);
            break;
        case After::FloodThenSameSecondBuild:
            testsupport::flood_events(folder);
            write_file(path, intel_hex(later), base_);
            break;
        case After::WriterCloses:
            writer.close();
            break;
        case After::BuildBehindMount:
            write_file(files_.filePath("backing/fw.hex"), intel_hex(later), base_.addSecs(1));
            break;
        case After::OpenedAgainThenSameSecondBuild:
            open_watched("other.hex", test_image(3000, 603));
            watch_file(path);
            write_file(path, intel_hex(later), base_);
            break;
    }
    for (int n = 0; n < 4; ++n) tick();
    ASSERT_EQ(chips_programmed(), k.next_build ? 2 : 1) << log().toStdString();
    if (k.next_build) {
        EXPECT_TRUE(holds(loader().finished_chips()[1], later));
    }
    expect_idle();
}

const AfterThePress kAfterThePress[] = {
    {"AFloodOfEventsBesideIt", Before::Written, After::Flood, false},
    {"ItsWriterClosingTheFileLater", Before::KeptOpen, After::WriterCloses, false},
    {"ALinkRetargetedToItJustBefore", Before::LinkRetargeted, After::Nothing, false},
    {"ALinkRetargetedToItDuringItsReload", Before::LinkRetargetedInReload, After::Nothing, false},
    {"ASameSecondBuildLostInAFlood", Before::Written, After::FloodThenSameSecondBuild, true},
    {"ABuildWrittenBehindItsMount", Before::WrittenThroughMount, After::BuildBehindMount, true},
    {"ASameSecondBuildFinishedDuringItsReload", Before::RewrittenInReload, After::Nothing, true},
    {"ASameSecondBuildAfterTheFileIsOpenedAgain", Before::Written,
     After::OpenedAgainThenSameSecondBuild, true},
};

INSTANTIATE_TEST_SUITE_P(FileWatcher, PressesBuild, ::testing::ValuesIn(kAfterThePress),
                         [](const ::testing::TestParamInfo<AfterThePress>& info) {
                             return info.param.label;
                         });

// A button that runs no job on a chip (Save File with a range filled in,
// Save Project File) pressed while the watcher reads a new build: it waits
// for the read, the build is loaded for it and it runs; afterwards the
// watcher programs that build, once.
class PressWithoutAChipJob : public FileWatcher,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(PressWithoutAChipJob, LeavesTheBuildItWaitedForToTheWatcher) {
    use_chip(kSeries7);
    const QString path = open_watched(test_image(2000, 611));
    c("txt_Start_Address").set_text("0000");
    c("txt_length").set_text("0100");
    const std::vector<std::uint8_t> build = test_image(2000, 612);
    HeldReads reads(f().download.watcher);
    ASSERT_TRUE(save_into_a_held_read(path, intel_hex(build), reads));
    press(GetParam());
    ASSERT_TRUE(f().shell.press_after_load) << log().toStdString();
    reads.let_go();
    ASSERT_TRUE(looks_heard());
    f().download.watcher.answer_wait_ms = testsupport::kPeerWaitMs;
    // It has run once its save dialog has been shown (and cancelled).
    const auto saves_shown = [this] {
        int n = 0;
        for (const auto& shown : h_.dialogs.shown())
            n += shown.kind == platform::ScriptedDialogs::Shown::Save;
        return n;
    };
    ASSERT_TRUE(
        testsupport::pump_until([&] { return saves_shown() == 1; }, testsupport::kPeerWaitMs))
        << log().toStdString();
    EXPECT_FALSE(f().shell.press_after_load);
    EXPECT_TRUE(buffer_holds(build));
    for (int n = 0; n < 3; ++n) tick();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(holds(loader().finished_chips()[0], build));
    tick();
    EXPECT_EQ(chips_programmed(), 1) << log().toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(FileWatcher, PressWithoutAChipJob,
                         ::testing::Values("comStoreFile", "comSaveBatchFile"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace vrq
