// The window's file dialogs as Qt shows them: which files each filter lets
// through, what the user reads in the list of filters, and where each starts
// while the file system of its remembered place does not answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "buffers/buffers_form.h"
#include "platform/dialog_start.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "project/project_commands.h"
#include "shell/model_selection.h"
#include "support/event_pump.h"
#include "support/form_fixture.h"
#include "support/other_writers.h"
#include "support/qt_printers.h"

namespace {

using platform::FileDialogRequest;
using platform::ScriptedDialogs;

// A window whose program folder is a folder of the test's own.
class WindowDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder(folder.path());
        h.real_boxes = real_dialogs;
        h.create();
        h.form->timers.Timer12.set_enabled(false);
        // A model with an EEPROM buffer, so Open-EEPROM-File is enabled.
        ASSERT_TRUE(vrq::apply_model(*h.form, "VRQ49M8974KT"));
        // A range for Save File.
        h.form->c("txt_Start_Address").set_text("0");
        h.form->c("txt_length").set_text("10");
    }
    void TearDown() override { platform::set_program_folder(QString()); }

    // The request of the dialog that pressing `button` shows (the dialog is
    // cancelled).
    std::optional<FileDialogRequest> request_of(const QString& button, int index = -1) {
        h.dialogs.clear();
        testsupport::press(*h.form, button, index);
        for (const ScriptedDialogs::Shown& s : h.dialogs.shown()) {
            if (s.kind != ScriptedDialogs::Shown::Message) return s.request;
        }
        return std::nullopt;
    }

    // A code file loaded, as Save Project File asks for one.
    void load_code_file() {
        QFile file(folder.filePath("code.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16, '\x5A'));
        file.close();
        h.dialogs.choose_file(file.fileName());
        testsupport::press(*h.form, "comLoadFile");
        ASSERT_TRUE(h.form->buffers.file_loaded);
    }

    // A file of the test's folder, `bytes` long.
    QString make_file(const QString& name, int bytes = 16) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, '\x5A'));
        return file.fileName();
    }

    // The window's own patience with a look at where a dialog starts, not
    // the tests' long one.
    void use_the_windows_own_wait() {
        h.form->dialog_start.answer_wait_ms = platform::DialogStart{}.answer_wait_ms;
    }

    bool real_dialogs = false;  // Qt's own dialogs, not scripted ones
    QTemporaryDir folder;
    testsupport::FormHarness h;
};

// A real file dialog, not the desktop's own, set up as the window asks.
struct QtFileDialog {
    explicit QtFileDialog(const FileDialogRequest& request) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        platform::prepare_file_dialog(dialog, request);
        model = dialog.findChild<QFileSystemModel*>();
        view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    }
    // The patterns the dialog matches names with, under each of its filters.
    std::vector<QStringList> patterns() {
        std::vector<QStringList> seen;
        const QStringList filters = dialog.nameFilters();
        for (const QString& filter : filters) {
            dialog.selectNameFilter(filter);
            seen.push_back(model->nameFilters());
        }
        return seen;
    }
    QStringList descriptions() const {
        QStringList texts;
        for (int i = 0; i < types->count(); ++i) texts << types->itemText(i);
        return texts;
    }
    // The names the dialog lists in its folder.
    QStringList listed() const {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            names << model->index(r, 0, root).data().toString();
        names.sort();
        return names;
    }

    QFileDialog dialog;
    QFileSystemModel* model = nullptr;
    QListView* view = nullptr;
    QComboBox* types = nullptr;
};

struct DialogCase {
    const char* label;
    const char* button;
    int index;
    bool needs_code_file;
    QStringList descriptions;           // what the user reads, first filter chosen
    std::vector<QStringList> patterns;  // what Qt matches, filter by filter
};

TEST_F(WindowDialogs, EachFilterMatchesItsOwnPatterns) {
    const QStringList images = {"(*.hex, *.bin)", "(*.bin)", "(*.hex)", "All Files (*.*)"};
    const std::vector<QStringList> image_patterns = {
        {"*.hex", "*.bin"}, {"*.bin"}, {"*.hex"}, {"*"}};
    const QStringList projects = {"*.VRQ", "All Files (*.*)"};
    const std::vector<QStringList> project_patterns = {{"*.VRQ"}, {"*"}};
    const QStringList binaries = {"(*.bin)", "All Files (*.*)"};
    const std::vector<QStringList> binary_patterns = {{"*.bin"}, {"*"}};
    const DialogCase kCases[] = {
        {"Open-Code-File", "comLoadFile", -1, false, images, image_patterns},
        {"Open-EEPROM-File", "comLoadDataFile", -1, false, images, image_patterns},
        {"Open Project File", "comOpenBatchFile", 0, false, projects, project_patterns},
        {"Open Project File in Step 2", "comOpenBatchFile", 1, false, projects, project_patterns},
        {"Save Project File", "comSaveBatchFile", -1, true, projects, project_patterns},
        {"Save File", "comStoreFile", -1, false, binaries, binary_patterns},
    };
    for (const DialogCase& k : kCases) {
        SCOPED_TRACE(k.label);
        if (k.needs_code_file) load_code_file();
        const std::optional<FileDialogRequest> request = request_of(k.button, k.index);
        ASSERT_TRUE(request.has_value());
        ASSERT_EQ(request->filter_index, 1);

        QtFileDialog shown(*request);
        ASSERT_NE(shown.model, nullptr);
        ASSERT_NE(shown.types, nullptr);
        EXPECT_EQ(shown.descriptions(), k.descriptions);
        EXPECT_EQ(shown.types->currentIndex(), 0);
        EXPECT_EQ(shown.model->nameFilters(), k.patterns.front()) << "the filter it opens with";
        EXPECT_EQ(shown.patterns(), k.patterns);
    }
}

// The code dialog opens listing both kinds of image file; "All Files"
// lists every file, names without a dot too (Save File writes such names).
TEST_F(WindowDialogs, TheOpenDialogListsHexAndBinFilesFromTheStart) {
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    const QStringList names = {"NOTES", "app.hex", "data.bin", "readme.txt"};
    for (const QString& name : names) {
        QFile file(QDir(images.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::optional<FileDialogRequest> request = request_of("comLoadFile");
    ASSERT_TRUE(request.has_value());
    request->initial_dir = images.path();
    request->file_name.clear();

    QtFileDialog shown(*request);
    ASSERT_NE(shown.view, nullptr);
    shown.dialog.show();
    EXPECT_TRUE(testsupport::pump_until(
        [&] {
            return shown.listed() == QStringList{"app.hex", "data.bin"};
        },
        testsupport::kPeerWaitMs))
        << shown.listed().join(' ').toStdString();

    shown.dialog.selectNameFilter(shown.dialog.nameFilters().last());
    EXPECT_TRUE(
        testsupport::pump_until([&] { return shown.listed() == names; }, testsupport::kPeerWaitMs))
        << shown.listed().join(' ').toStdString();
    shown.dialog.close();
}

TEST(Dialogs, FilterPairsBecomeQtFiltersWithTheirOwnPatterns) {
    EXPECT_EQ(platform::qt_name_filters("HEX file (*.hex)|*.hex|All files (*.*)|*.*"),
              (QStringList{"HEX file (*.hex) (*.hex)", "All files (*.*) (*)"}));
    EXPECT_EQ(platform::qt_name_filters("Binary|*.bin;*.BIN|*.VRQ |*.VRQ"),
              (QStringList{"Binary (*.bin *.BIN)", "*.VRQ (*.VRQ)"}));
}

// Shows the window's open dialog for `request` and cancels it as soon as it
// is up; `on_show` runs then.
void show_and_cancel(platform::Dialogs& dialogs, const FileDialogRequest& request,
                     const std::function<void()>& on_show = {}) {
    QTimer::singleShot(0, [on_show] {
        if (on_show) on_show();
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    dialogs.open_file(request);
}

// Qt remembers the folder of the last file dialog, and a dialog made without
// a folder looks at it. Once that folder's file system stops answering (an
// sshfs whose server went away), a dialog asked to start elsewhere still
// comes up at once.
TEST(Dialogs, TheFolderQtRemembersIsNeverLookedAtWhereAnotherIsAskedFor) {
    QTemporaryDir folder;
    const testsupport::BindMount mount(folder.path());
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    platform::QtDialogs dialogs;
    FileDialogRequest request;
    request.title = "Open";
    request.initial_dir = mount.mount_point();
    show_and_cancel(dialogs, request);
    // A folder with no mount point in it: the dialog's listing never meets
    // the silent mount there.
    const QTemporaryDir elsewhere;
    request.initial_dir = elsewhere.path();
    bool shown_while_silent = false;
    {
        const testsupport::StoppedDaemon stopped(mount, testsupport::kStoppedDaemonCapMs);
        show_and_cancel(dialogs, request, [&] { shown_while_silent = stopped.stopped(); });
    }
    EXPECT_TRUE(shown_while_silent);
}

// How long a test keeps a mount's daemon stopped at most: far beyond what a
// dialog that starts at home takes, a loaded run's too, and short enough
// that a window that waits for the daemon fails the test soon.
constexpr int kSilenceCapMs = 15000;

// The place a dialog would start in, remembered on a FUSE mount.
enum class Place { CodeFile, Project };

struct SilentPlaceCase {
    const char* label;
    const char* button;
    int index;
    Place place;
};

// Qt's own dialogs, as the user meets them.
class SilentPlaceDialogs : public WindowDialogs {
  protected:
    void SetUp() override {
        real_dialogs = true;
        WindowDialogs::SetUp();
    }
};

// Save File, Open and Save Project File while the file system of the place
// each would start in does not answer (an sshfs whose server went away):
// the dialog comes at once in the home folder, and the window serves its
// events meanwhile, many timer ticks while the mount is still silent.
TEST_F(SilentPlaceDialogs, TheDialogStartsAtHomeAndTheWindowServesEvents) {
    const testsupport::BindMount mount(folder.path());
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    make_file("backing/fw.hex");
    make_file("backing/p.VRQ");
    const QString on_mount = mount.mount_point() + "/";
    // Save Project File asks for a loaded code file.
    ASSERT_EQ(vrq::load_file_into_buffer(*h.form, make_file("code.bin"), h.form->buffers.code_file),
              vrq::LoadResult::Loaded);

    const SilentPlaceCase kCases[] = {
        {"Save File", "comStoreFile", -1, Place::CodeFile},
        {"Open Project File", "comOpenBatchFile", 0, Place::Project},
        {"Save Project File", "comSaveBatchFile", -1, Place::Project},
    };
    for (const SilentPlaceCase& k : kCases) {
        SCOPED_TRACE(k.label);
        if (k.place == Place::CodeFile) {
            h.settings.put("Settings", "FilePath", on_mount + "fw.hex");
        } else {
            h.form->c("texBatchFileName").set_text(on_mount + "p.VRQ");
        }
        use_the_windows_own_wait();
        // Ticks served while the mount is silent and the dialog is up.
        constexpr int kTicks = 10;
        int ticks = 0;
        std::optional<QString> shown_in;
        {
            const testsupport::StoppedDaemon stopped(mount, kSilenceCapMs);
            QTimer meter;
            QObject::connect(&meter, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                if (!shown_in) shown_in = dialog->directory().absolutePath();
                if (stopped.stopped()) ++ticks;
                // A window that waited for the mount shows the dialog only
                // once the daemon runs again: it is closed at once then.
                if (ticks >= kTicks || !stopped.stopped()) dialog->reject();
            });
            meter.start(10);
            testsupport::press(*h.form, k.button, k.index);
        }
        EXPECT_GE(ticks, kTicks) << "ticks served with the dialog up, the mount silent";
        ASSERT_TRUE(shown_in.has_value()) << "no dialog";
        EXPECT_EQ(*shown_in, QDir::homePath());
    }
}

// A look at the place of one dialog that waits on a silent mount holds up
// no dialog that starts elsewhere, however many places on the mount wait; a
// dialog at the same place does not wait for it again, nor leaves another
// look waiting there.
TEST_F(WindowDialogs, ALookWaitingOnASilentMountHoldsUpNoOtherDialog) {
    const testsupport::BindMount mount(folder.path());
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    make_file("backing/fw.hex");
    const QString local = make_file("local.hex");
    const QString on_mount = mount.mount_point() + "/";
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    };
    const testsupport::StoppedDaemon stopped(mount, kSilenceCapMs);

    h.settings.put("Settings", "FilePath", on_mount + "fw.hex");
    use_the_windows_own_wait();
    std::optional<FileDialogRequest> request = request_of("comLoadFile");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->initial_dir, QDir::homePath());

    // The tests' long patience: a dialog that waited for the same look
    // again would come only once the daemon runs again.
    h.form->dialog_start.answer_wait_ms = testsupport::kPeerWaitMs;
    request = request_of("comStoreFile");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->initial_dir, QDir::homePath());
    EXPECT_TRUE(stopped.stopped()) << "the dialog waited for the silent mount";

    h.settings.put("Settings", "FilePath", local);
    request = request_of("comLoadFile");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->initial_dir, folder.path()) << "a local file, the mount still silent";
    EXPECT_EQ(request->file_name, "local.hex");

    // Each place of its own on the silent mount, each tried twice: a short
    // patience, as a look that hangs hangs however long it is waited for.
    constexpr int kPlaces = 12;
    h.form->dialog_start.answer_wait_ms = 20;
    const int before = threads();
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < kPlaces; ++n) {
            h.settings.put("Settings", "FilePath", on_mount + QString("fw%1.hex").arg(n));
            request = request_of("comStoreFile");
            ASSERT_TRUE(request.has_value());
            EXPECT_EQ(request->initial_dir, QDir::homePath());
        }
    }
    EXPECT_LE(threads() - before, kPlaces) << "threads left waiting: one a place at most";

    h.form->dialog_start.answer_wait_ms = testsupport::kPeerWaitMs;
    h.settings.put("Settings", "FilePath", local);
    request = request_of("comLoadFile");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->initial_dir, folder.path()) << "a local file, many places still silent";
    EXPECT_EQ(request->file_name, "local.hex");
    EXPECT_TRUE(stopped.stopped());
}

// Save Project File makes the project folder before its dialog, apart from
// the look at where the dialog starts: a last project on a silent mount
// leaves the folder made at each press, and a program folder on a silent
// mount holds up no dialog that starts at the last project's folder
// elsewhere.
TEST_F(WindowDialogs, TheProjectFolderIsMadeApartFromTheLookAtWhereTheDialogStarts) {
    const testsupport::BindMount mount(folder.path());
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    make_file("backing/p.VRQ");
    ASSERT_TRUE(QDir(folder.path()).mkdir("local"));
    make_file("local/p.VRQ");
    load_code_file();
    use_the_windows_own_wait();
    const QString made = vrq::project_folder();
    ASSERT_TRUE(made.startsWith(folder.path()));
    const testsupport::StoppedDaemon stopped(mount, kSilenceCapMs);

    h.form->c("texBatchFileName").set_text(mount.mount_point() + "/p.VRQ");
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(QDir(made).removeRecursively());
        const std::optional<FileDialogRequest> request = request_of("comSaveBatchFile");
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->initial_dir, QDir::homePath());
        EXPECT_TRUE(QFileInfo(made).isDir()) << "the project folder, the last project silent";
    }

    platform::set_program_folder(mount.mount_point());
    h.form->c("texBatchFileName").set_text(folder.filePath("local/p.VRQ"));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        const std::optional<FileDialogRequest> request = request_of("comSaveBatchFile");
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->initial_dir, folder.filePath("local")) << "the program folder silent";
        EXPECT_EQ(request->file_name, "p.VRQ");
    }
    EXPECT_TRUE(stopped.stopped());
}

// Where the remembered place is a file (or a folder that is gone), each
// dialog starts in the folder that holds it; an open dialog offers that
// file's name, a save dialog its own: Save File no name at all (the user is
// not to write a range over the code file by accident), Save Project File
// the project's name, not that of its folder.
struct OfferedNameCase {
    const char* label;
    const char* button;
    int index;
    const char* code_file;  // the last code file, or the last EEPROM file
    const char* data_file;
    const char* project;  // the project name box
    const char* folder;   // where the dialog starts
    const char* name;     // the name it offers
};

TEST_F(WindowDialogs, EachDialogOffersTheNameItsRequestKeepsOrThatOfTheFile) {
    make_file("fw.hex");
    make_file("ee.hex");
    ASSERT_TRUE(QDir(folder.path()).mkdir("projects"));
    make_file("projects/p.VRQ");
    const OfferedNameCase kCases[] = {
        {"Open-Code-File", "comLoadFile", -1, "fw.hex", "", "", "", "fw.hex"},
        {"Open-EEPROM-File", "comLoadDataFile", -1, "fw.hex", "ee.hex", "", "", "ee.hex"},
        {"Save File", "comStoreFile", -1, "fw.hex", "", "", "", ""},
        {"Open Project File, its folder gone", "comOpenBatchFile", 0, "", "", "gone/p.VRQ", "",
         "p.VRQ"},
        {"Save Project File, its folder gone", "comSaveBatchFile", -1, "", "", "gone/p.VRQ", "",
         "p.VRQ"},
        {"Save Project File", "comSaveBatchFile", -1, "", "", "projects/p.VRQ", "projects",
         "p.VRQ"},
    };
    load_code_file();  // Save Project File asks for one
    for (const OfferedNameCase& k : kCases) {
        SCOPED_TRACE(k.label);
        const QDir dir(folder.path());
        if (*k.code_file) h.settings.put("Settings", "FilePath", dir.filePath(k.code_file));
        if (*k.data_file) h.settings.put("Settings", "DataFilePath", dir.filePath(k.data_file));
        if (*k.project) h.form->c("texBatchFileName").set_text(dir.filePath(k.project));
        const std::optional<FileDialogRequest> request = request_of(k.button, k.index);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->initial_dir, QDir::cleanPath(dir.filePath(k.folder)));
        EXPECT_EQ(request->file_name, k.name);
    }
}

}  // namespace
