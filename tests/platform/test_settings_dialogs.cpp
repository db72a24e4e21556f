#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "platform/dialogs.h"
#include "platform/ini_text.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "support/other_writers.h"
#include "support/process_reads.h"
#include "support/unwritable_file.h"

using platform::SettingsStore;

namespace {
using testsupport::bytes_read_of_counted_file;
using testsupport::counted_file;
using testsupport::counting_reads;
using testsupport::failing_file;
using testsupport::failing_reads;
using testsupport::reads_of_failing_file;
}  // namespace

TEST(SettingsStoreTest, RoundTripThroughTheFile) {
    QTemporaryDir dir;
    {
        SettingsStore store(dir.path());
        EXPECT_EQ(store.get("Settings", "MainWidth", "12000"), "12000");
        store.put("Settings", "MainWidth", "9000");
        store.put("Settings", "UserCode", "5A,A5, 01");
        store.put("Auto_Increase", "next_value", "0000");
        store.put("Settings", "Empty", "");
    }
    SettingsStore again(dir.path());
    EXPECT_TRUE(again.file_path().endsWith("VRQ_ISP.ini"));
    EXPECT_EQ(again.get("Settings", "MainWidth", "12000"), "9000");
    EXPECT_EQ(again.get("Settings", "UserCode", ""), "5A,A5, 01");
    EXPECT_EQ(again.get("Auto_Increase", "next_value", "x"), "0000");
    EXPECT_EQ(again.get("Settings", "Empty", "default"), "");
    EXPECT_EQ(again.get("Other", "MainWidth", "none"), "none");
}

TEST(SettingsStoreTest, ACorruptFileReadsAsDefaults) {
    QTemporaryDir dir;
    QFile file(dir.path() + "/VRQ_ISP.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02garbage[[[\n=\n[Settings\nMainWidth\n\xff\xfe");
    file.close();
    SettingsStore store(dir.path());
    EXPECT_EQ(store.get("Settings", "MainWidth", "12000"), "12000");
}

// A value the file could not take (a read-only file) is dropped: it reads
// as the file has it, and no later write puts it there, over what another
// copy of the program may have stored meanwhile. Another store of the same
// file, as in another process, never sees it.
TEST(SettingsStoreTest, AValueTheFileCouldNotTakeIsDroppedNotWrittenLater) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Auto_Increase", "next_value", "0011");
    ASSERT_TRUE(store.sync());
    {
        const testsupport::ReadOnlyFile read_only(store.real_file_path());
        store.put("Auto_Increase", "next_value", "0012");
        EXPECT_FALSE(store.sync());
        EXPECT_FALSE(store.error().isEmpty());
        EXPECT_EQ(store.get("Auto_Increase", "next_value", "?"), "0011");
        const SettingsStore other(dir.path());
        EXPECT_EQ(other.get("Auto_Increase", "next_value", "?"), "0011");
    }
    store.put("Settings", "COM_port", "3");
    ASSERT_TRUE(store.sync()) << store.error().toStdString();
    const SettingsStore again(dir.path());
    EXPECT_EQ(again.get("Auto_Increase", "next_value", "?"), "0011");
    EXPECT_EQ(again.get("Settings", "COM_port", "?"), "3");
}

// What a write's condition puts, from the file as read under the lock, is
// written with the rest; a condition that does not hold writes nothing of
// either.
TEST(SettingsStoreTest, AWritesConditionPutsWhatItFindsTheFileHolds) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Auto_Increase", "next_value", "0011");
    ASSERT_TRUE(store.sync());
    SettingsStore other(dir.path());
    other.put("Auto_Increase", "next_value", "0020");
    ASSERT_TRUE(other.sync());
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds);
        store.put("Settings", "COM_port", holds ? "4" : "3");
        const SettingsStore::Written written = store.sync_if(
            [&store, holds] {
                const auto found = store.stored("Auto_Increase", "next_value").text();
                store.put("Data_Auto_Increase", "next_value", found.value_or("none"));
                return holds;
            },
            platform::Durability::Whole);
        EXPECT_EQ(written, holds ? SettingsStore::Written::Yes : SettingsStore::Written::Refused);
        const SettingsStore again(dir.path());
        EXPECT_EQ(again.get("Data_Auto_Increase", "next_value", "?"), holds ? "0020" : "?");
        EXPECT_EQ(again.get("Settings", "COM_port", "?"), holds ? "4" : "?");
    }
}

namespace {

QByteArray whole_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Lines the program never reads, whatever they hold (a lone surrogate, a
// list cut short by a NUL, a comment, an order of their own), neither stop
// a write of another key nor change by it: the write changes its own line.
TEST(SettingsStoreTest, AWriteChangesItsOwnLineAlone) {
    QTemporaryDir dir;
    const QByteArray before = QByteArray("; kept by hand\n[Other]\nnote=\\xd800\nx=a,") + '\0' +
                              "\n\n[Settings]\nz=1\nCOM_port=0\n";
    {
        QFile file(dir.filePath("VRQ_ISP.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    SettingsStore store(dir.path());
    store.put("Settings", "COM_port", "3");
    ASSERT_TRUE(store.sync()) << store.error().toStdString();
    QByteArray after = before;
    after.replace("COM_port=0", "COM_port=3");
    EXPECT_EQ(whole_file(store.real_file_path()), after);
}

// Another program writes the file: it holds the write lock, has read the
// file, and writes once this store's write has come to wait for the lock
// (it looks at the lock file then). The store's write goes after it, so
// that neither loses its value.
TEST(SettingsStoreTest, AWriteWaitsForAnotherProgramsWrite) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Settings", "COM_port", "3");
    ASSERT_TRUE(store.sync());
    const QString file = store.real_file_path();
    QLockFile lock(file + ".lock");
    ASSERT_TRUE(lock.tryLock(0));
    testsupport::FileReads looks(file + ".lock");
    std::thread other([&] {
        platform::IniText text(whole_file(file));
        // Far beyond a loaded machine's wait, for a store that waits for nothing.
        for (int waited = 0; looks.opens() == 0 && waited < 20000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        text.set("Auto_Increase", "next_value", "0042");
        platform::write_file_atomically(file, text.bytes());
        lock.unlock();
    });
    store.put("Settings", "Write_OK_Count", "41");
    const bool written = store.sync();
    other.join();
    EXPECT_TRUE(written) << store.error().toStdString();
    const SettingsStore again(dir.path());
    EXPECT_EQ(again.get("Auto_Increase", "next_value", "(lost)"), "0042");
    EXPECT_EQ(again.get("Settings", "Write_OK_Count", "(lost)"), "41");
}

// A write keeps the file's mode (a line PC's users share a 0664 file), and
// its owner where this user may give it (a write as root).
TEST(SettingsStoreTest, AWriteKeepsTheFilesModeAndOwner) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.put("Settings", "COM_port", "3");
    ASSERT_TRUE(store.sync());
    const QByteArray name = QFile::encodeName(store.real_file_path());
    ASSERT_EQ(::chmod(name.constData(), 0664), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(name.constData(), 4321, 4322), 0);
    }
    store.put("Settings", "COM_port", "4");
    ASSERT_TRUE(store.sync()) << store.error().toStdString();
    struct stat about {};
    ASSERT_EQ(::stat(name.constData(), &about), 0);
    EXPECT_EQ(about.st_mode & 07777, 0664u);
    if (root) {
        EXPECT_EQ(about.st_uid, 4321u);
        EXPECT_EQ(about.st_gid, 4322u);
    }
}

// The settings folder removed meanwhile (a clean-up): the next write makes
// it again and keeps the value.
TEST(SettingsStoreTest, AFolderRemovedMeanwhileIsMadeAgain) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config/VRQ_ISP");
    SettingsStore store(folder);
    store.put("Settings", "COM_port", "3");
    ASSERT_TRUE(store.sync());
    ASSERT_TRUE(QDir(dir.filePath("config")).removeRecursively());
    store.put("Settings", "COM_port", "5");
    EXPECT_TRUE(store.sync()) << store.error().toStdString();
    EXPECT_EQ(SettingsStore(folder).get("Settings", "COM_port", "(lost)"), "5");
}

namespace {

void write_whole_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace

// A write whose values would not read back, behind a line edited by hand
// that runs on over the lines after it, is not kept: it fails naming that
// line, and the file stays as it was. A last line without its line end
// gets one before a line is put after it.
TEST(SettingsStoreTest, AWriteThatWouldNotReadBackFailsNamingTheLine) {
    const struct {
        const char* label;
        QByteArray text;
        const char* section;
        const char* key;
        int line;  // 0: the write is kept
        QByteArray kept = {};
    } rows[] = {
        {"a quote left open above the key",
         "[Settings]\nBeepYesNo=True\nNote=\"station 2\n"
         "Write_OK_Count=41\ntxt_RC_frequency=128\n",
         "Settings", "Write_OK_Count", 3},
        {"a quote left open in the serial numbers' section",
         "[Auto_Increase]\r\nComment=\"batch 12\r\naddress=0FFF\r\nnext_value=0042\r\n",
         "Auto_Increase", "next_value", 2},
        {"a backslash at the end of the last line",
         "[Settings]\nBeepYesNo=True\nFilePath=C:\\hex\\", "Settings", "txt_RC_frequency", 3},
        {"a backslash and a line end at the end", "[Settings]\nFilePath=C:\\hex\\\n", "Settings",
         "txt_RC_frequency", 2},
        {"the key's own line runs on to the end",
         "[Settings]\ntexSendText=\"hello\nWrite_OK_Count=41\n", "Settings", "texSendText", 2},
        {"a quote closed on a later line is read as QSettings reads it",
         "[Settings]\nNote=\"station\n2\"\n", "Settings", "Write_OK_Count", 0,
         "[Settings]\nNote=\"station\n2\"\nWrite_OK_Count=42\n"},
        {"a last line without its line end gets one", "[Settings]\nBeepYesNo=True", "Settings",
         "Write_OK_Count", 0, "[Settings]\nBeepYesNo=True\nWrite_OK_Count=42\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QTemporaryDir dir;
        const QString path = dir.filePath("VRQ_ISP.ini");
        write_whole_file(path, row.text);
        SettingsStore store(dir.path());
        const QString before = store.get(row.section, row.key, "(none)");
        store.put(row.section, row.key, "42");
        if (row.line == 0) {
            EXPECT_TRUE(store.sync()) << store.error().toStdString();
            EXPECT_EQ(whole_file(path), row.kept);
            EXPECT_EQ(SettingsStore(dir.path()).get(row.section, row.key, "(none)"), "42");
            continue;
        }
        EXPECT_FALSE(store.sync()) << "said kept";
        EXPECT_EQ(store.error(),
                  QString("its line %1 runs on over the lines after it, with a quote left open or "
                          "a backslash at its end: a value written there would not read back")
                      .arg(row.line));
        EXPECT_FALSE(store.read_failed());
        EXPECT_EQ(whole_file(path), row.text);
        EXPECT_EQ(store.get(row.section, row.key, "(none)"), before);
    }
}

// A save of many keys reads the file through a few times, not once a key:
// forty keys into a file of a megabyte.
TEST(SettingsStoreTest, ASaveOfManyKeysReadsTheFileThroughAFewTimesNotOnceAKey) {
    QTemporaryDir dir;
    const QByteArray text = "[Settings]\ntexSendText=" + QByteArray(1 << 20, 'A') + "\n";
    write_whole_file(dir.filePath("VRQ_ISP.ini"), text);
    SettingsStore store(dir.path());
    for (int key = 0; key < 40; ++key)
        store.put("Settings", QString("texSpreadSend_%1").arg(key), "x");
    counted_file = QFile::encodeName(QFileInfo(dir.filePath("VRQ_ISP.ini")).canonicalFilePath());
    bytes_read_of_counted_file = 0;
    counting_reads = true;
    const bool kept = store.sync();
    counting_reads = false;
    ASSERT_TRUE(kept) << store.error().toStdString();
    EXPECT_GT(bytes_read_of_counted_file.load(), 0) << "no read of the file was counted";
    EXPECT_LE(bytes_read_of_counted_file.load(), 3 * text.size());
    EXPECT_EQ(SettingsStore(dir.path()).get("Settings", "texSpreadSend_39", "(none)"), "x");
}

// A read that fails part way (a failing disk, a FUSE file system) is no
// whole file: a write after it would drop every setting after the point it
// failed at, Next Value among them. It fails as a read, and the file stays;
// a store made meanwhile says it could not read the file.
TEST(SettingsStoreTest, AReadThatFailsPartWayIsNoWholeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("VRQ_ISP.ini");
    const QByteArray text = "[A_Notes]\nnote=" + QByteArray(3 * 8192, 'n') +
                            "\n[Auto_Increase]\nnext_value=0042\n[Settings]\nCOM_port=1\n";
    write_whole_file(path, text);
    SettingsStore store(dir.path());
    ASSERT_EQ(store.get("Auto_Increase", "next_value", "(none)"), "0042");
    failing_file = QFile::encodeName(store.real_file_path());
    reads_of_failing_file = 0;
    failing_reads = true;
    store.put("Settings", "COM_port", "3");
    const bool written = store.sync();
    reads_of_failing_file = 0;
    const SettingsStore meanwhile(dir.path());
    failing_reads = false;
    EXPECT_FALSE(written) << "a part of the file taken for the whole";
    EXPECT_TRUE(store.read_failed());
    EXPECT_EQ(store.error(), "Input/output error");
    EXPECT_EQ(store.stored("Auto_Increase", "next_value").state,
              SettingsStore::Stored::State::Unreadable);
    EXPECT_EQ(meanwhile.unread_at_start(), "Input/output error");
    EXPECT_EQ(whole_file(path), text);
}

TEST(Dialogs, ScriptedAnswersAndRecords) {
    platform::ScriptedDialogs d;
    d.answer(platform::Answer::Yes);
    EXPECT_EQ(d.message("Update the buffer ?", platform::Buttons::YesNo), platform::Answer::Yes);
    EXPECT_EQ(d.message("again?", platform::Buttons::YesNo), platform::Answer::No);
    EXPECT_EQ(d.message("    Please open code file.   "), platform::Answer::Ok);
    d.choose_file("/tmp/a.hex");
    platform::FileDialogRequest r;
    r.title = "Open";
    EXPECT_EQ(d.open_file(r), "/tmp/a.hex");
    EXPECT_EQ(d.open_file(r), "");
    EXPECT_EQ(d.messages(),
              (QStringList{"Update the buffer ?", "again?", "    Please open code file.   "}));
    EXPECT_EQ(d.shown()[0].title, "VRQ_ISP");
}

// Enter on a real message box presses its default button: the first one,
// unless a question names another.
TEST(Dialogs, EnterPressesTheDefaultButton) {
    using platform::Answer;
    using platform::Buttons;
    platform::QtDialogs d;
    struct Case {
        const char* label;
        std::function<Answer()> ask;
        Answer expected;
    };
    const Case cases[] = {
        {"OK box", [&d] { return d.message("Done."); }, Answer::Ok},
        {"plain Yes/No", [&d] { return d.message("Clear?", Buttons::YesNo); }, Answer::Yes},
        {"question, No", [&d] { return d.question("Update the buffer ?", Answer::No); },
         Answer::No},
        {"question, Yes", [&d] { return d.question("Go on?", Answer::Yes); }, Answer::Yes},
        // Only a click on the button named for what it does does it.
        {"choice", [&d] { return d.choice("Given out before.", "Give these numbers again"); },
         Answer::Cancel},
    };
    for (const Case& c : cases) {
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
        });
        EXPECT_EQ(c.ask(), c.expected) << c.label;
    }
}

// A click on a choice's named button answers Ok.
TEST(Dialogs, AChoicesNamedButtonDoesIt) {
    platform::QtDialogs d;
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
        const auto named = std::find_if(buttons.begin(), buttons.end(), [](QAbstractButton* b) {
            return b->text() == "Give these numbers again";
        });
        ASSERT_NE(named, buttons.end());
        (*named)->click();
    });
    EXPECT_EQ(d.choice("Given out before.", "Give these numbers again"), platform::Answer::Ok);
}

TEST(Dialogs, ScriptedDialogsRecordTheDefaultButton) {
    platform::ScriptedDialogs d;
    d.message("Done.");
    d.message("Clear?", platform::Buttons::YesNo);
    d.question("Update the buffer ?", platform::Answer::No);
    EXPECT_EQ(d.choice("Given out before.", "Give these numbers again"), platform::Answer::Cancel);
    ASSERT_EQ(d.shown().size(), 4u);
    EXPECT_EQ(d.shown()[0].default_answer, platform::Answer::Ok);
    EXPECT_EQ(d.shown()[1].default_answer, platform::Answer::Yes);
    EXPECT_EQ(d.shown()[2].default_answer, platform::Answer::No);
    EXPECT_EQ(d.shown()[2].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(d.shown()[3].default_answer, platform::Answer::Cancel);
    EXPECT_EQ(d.shown()[3].act, "Give these numbers again");
}

namespace {

// Message boxes that each run a step of the test inside their own loop, then
// close: a box opened in that step closes before the box around it.
class SteppedBoxes : public platform::Dialogs {
  public:
    std::map<QString, std::function<void()>> inside;

  protected:
    platform::Answer show_message(const QString& text, platform::Buttons, const QString&,
                                  platform::Icon, platform::Answer) override {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            if (const auto step = inside.find(text); step != inside.end()) step->second();
            loop.quit();
        });
        loop.exec();
        return platform::Answer::Ok;
    }
    QString show_open_file(const platform::FileDialogRequest&) override { return {}; }
    QString show_save_file(const platform::FileDialogRequest&) override { return {}; }
};

// Lets run whatever was posted before (a look at what waits for no box among
// it): events run in the order they were posted.
void run_what_was_posted() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// What waits for no box (a message due meanwhile) runs once, and only once
// no box is open, no hold lives and no wait is on the stack, however they
// nest and in whichever order they end.
TEST(Dialogs, WhatWaitsForNoBoxRunsOnceNothingHoldsItBack) {
    SteppedBoxes d;
    QObject window;
    int runs = 0;
    bool ran_held_back = false;
    std::unique_ptr<platform::Dialogs::Hold> hold;
    const auto ask = [&] {
        d.when_no_box(&window, [&] {
            ++runs;
            ran_held_back = d.open_boxes() > 0 || hold != nullptr || platform::wait_depth() > 0;
        });
    };
    struct Scene {
        const char* label;
        std::function<void()> play;  // asks, and ends with nothing held back
    };
    const Scene scenes[] = {
        {"a box opened and answered inside the box it came in",
         [&] {
             d.inside["outer"] = [&] {
                 ask();
                 d.message("inner");
                 run_what_was_posted();
             };
             d.message("outer");
         }},
        {"a box opened and answered while a hold lives",
         [&] {
             hold = std::make_unique<platform::Dialogs::Hold>(d);
             ask();
             d.message("plain");
             run_what_was_posted();
             EXPECT_EQ(runs, 0) << "ran with the hold alive";
             hold.reset();
         }},
        {"a wait right after the box it came in",
         [&] {
             d.inside["first"] = ask;
             d.message("first");
             bool posted_ran = false;
             QTimer::singleShot(0, &window, [&] { posted_ran = true; });
             platform::wait_until([&] { return posted_ran; }, 60000);
         }},
        {"a wait with no box at all: no box closes after it",
         [&] {
             bool asked = false;
             QTimer::singleShot(0, &window, [&] {
                 ask();
                 asked = true;
             });
             platform::wait_until([&] { return asked; }, 60000);
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.label);
        runs = 0;
        ran_held_back = false;
        d.inside.clear();
        scene.play();
        // What is posted may post again (the end of the outermost wait
        // does): a few rounds, then one more to see it ran once only.
        for (int round = 0; round < 10 && runs == 0; ++round) run_what_was_posted();
        run_what_was_posted();
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(ran_held_back);
    }
}

TEST(System, BeepsAreCountedAndTimeIsFormatted) {
    platform::reset_beep_count();
    platform::beep();
    platform::beep();
    EXPECT_EQ(platform::beep_count(), 2);
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(platform::time_of_day()).hasMatch());
    const qint64 a = platform::tick_ms();
    EXPECT_GE(platform::tick_ms(), a);
}

// A write that the disk cuts short (here the limit on a file's size, which
// refuses the rest of a write as a full disk does) fails, and leaves the old
// file and no temporary one.
TEST(System, AtomicWriteThatTheDiskCutsShortFails) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/project.VRQ";
    ASSERT_TRUE(platform::write_file_atomically(path, "first"));
    ::signal(SIGXFSZ, SIG_IGN);  // the refusal, not the signal that ends the process
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = platform::write_file_atomically(path, QByteArray(5000, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "first");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.VRQ"});
}

TEST(System, AtomicWriteKeepsTheOldFileOnFailure) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/image.bin";
    ASSERT_TRUE(platform::write_file_atomically(path, "first"));
    QString error;
    EXPECT_FALSE(platform::write_file_atomically(dir.path() + "/missing/x.bin", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(platform::write_file_atomically(path, "second"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
}
