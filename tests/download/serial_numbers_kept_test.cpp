// Serial numbers that the settings file must keep: a number reaches a chip
// only once the file keeps it spent, whatever keeps the file from taking it
// (a read-only file, a full disk); one lock for every path to the file, and
// for a lock file that a clean-up removed; a value the file has lost
// costs no number; a value typed or opened while another copy held the
// numbers is asked about where that copy gave it out.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

#include "buffers/buffers_form.h"
#include "chipdb/model_rules.h"
#include "platform/settings_store.h"
#include "serial_jobs.h"
#include "support/other_writers.h"
#include "support/qt_printers.h"
#include "support/unwritable_file.h"

namespace {
// What this process has synced to the disk, by path, while a test records it.
std::vector<QString>* synced_paths = nullptr;
// While a test sets it, every sync of a folder fails, as on a failing disk.
bool folder_syncs_fail = false;
}  // namespace

// Every fsync of the process passes here (the program's too): where a test
// records them, the path of what was synced is noted, then the system's
// own fsync runs, unless the test makes a folder's fail.
extern "C" int fsync(int fd) {
    static const auto system_fsync = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat about {};
    if (folder_syncs_fail && ::fstat(fd, &about) == 0 && S_ISDIR(about.st_mode)) {
        errno = EIO;
        return -1;
    }
    if (synced_paths) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        synced_paths->push_back(size > 0 ? QFile::decodeName(QByteArray(target, size)) : "?");
    }
    return system_fsync(fd);
}

namespace vrq {
namespace {

using testsupport::kAnotherCopy;
using testsupport::moved_on;

// Two bytes of packed BCD.
Bytes bcd_2(int value) {
    return bytes_at(packed_bcd_4(value), 3, 2);
}

// The code field's two bytes in a chip.
Bytes number_in(const Bytes& flash) {
    return bytes_at(flash, kCodeFieldLast, 2);
}

// The box that refuses numbers the settings file `file` does not keep: one,
// naming the file and a reason.
void expect_not_stored(const QStringList& boxes, const QString& file) {
    ASSERT_EQ(boxes.size(), 1) << boxes.join("|").toStdString();
    const QString start =
        "The serial numbers can not be stored in the settings file " + file + " (";
    const QString end =
        "), so no chip is numbered: a number the file does not keep could be given to a second "
        "chip, after a restart or by another copy of the program.";
    EXPECT_TRUE(boxes[0].startsWith(start)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(end)) << boxes[0].toStdString();
    EXPECT_GT(boxes[0].size(), start.size() + end.size()) << "no reason given";
}

// The start of the log line that goes with it.
QString not_stored_line(const QString& file) {
    return "Auto increment (code file): the serial numbers can not be stored in the settings "
           "file " +
           file + " (";
}

// The Next Value the settings file holds, read as a new start reads it.
QString stored_next_value(const QString& settings_folder) {
    const platform::SettingsStore fresh(settings_folder);
    return fresh.get("Auto_Increase", "next_value", "(none)");
}

// ---- A settings file that cannot be written ----

enum class Unwritable { ReadOnlyFile, FullDisk };

struct UnwritableCase {
    const char* label;
    Unwritable how;
};

void PrintTo(const UnwritableCase& k, std::ostream* out) {
    *out << k.label;
}

class UnwritableSettings : public SerialJobs, public ::testing::WithParamInterface<UnwritableCase> {
  protected:
    void make_unwritable() {
        if (disk_) {
            disk_->fill();
        } else {
            read_only_ = std::make_unique<testsupport::ReadOnlyFile>(h_.settings.real_file_path());
        }
    }
    void make_writable() {
        if (disk_) disk_->make_room();
        read_only_.reset();
    }

    std::unique_ptr<testsupport::FullFileSystem> disk_;
    std::unique_ptr<testsupport::ReadOnlyFile> read_only_;
};

// One chip from 10 while the file takes the numbers; then the file keeps
// nothing: the next chip is refused before it gets 11, after a restart
// too, and so is another copy; once the file takes them again, the chips
// get 11 and 12.
TEST_P(UnwritableSettings, GiveNoChipANumberTwiceAndSayWhy) {
    if (GetParam().how == Unwritable::FullDisk) {
        disk_ = std::make_unique<testsupport::FullFileSystem>(h_.settings_dir.path());
        if (!disk_->ok()) GTEST_SKIP() << disk_->error().toStdString();
    }
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    std::vector<Bytes> numbers;
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    numbers.push_back(number_in(chip_flash(0)));

    make_unwritable();
    h_.dialogs.clear();
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(loader().erases().size(), 1u) << "a chip got a number the file does not keep";
    expect_not_stored(h_.dialogs.messages(), file);
    EXPECT_EQ(lines_starting(not_stored_line(file)), 1) << log().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0011");

    restart_program();
    open_code_file(kCodeImage);
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0011");
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    expect_not_stored(h_.dialogs.messages(), file);
    EXPECT_EQ(lines_starting(not_stored_line(file)), 1) << log().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0011") << "a refused tick changes no box";
    const QStringList refusal = h_.dialogs.messages();
    expect_refused([this] { press("comDownload", 0); }, refusal);
    EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed after the restart";

    // This copy lets go; another one takes the numbers, and is refused too.
    c("cheAuto_Increase").set_value(0);
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    b->open_code_file(path);
    b->harness().dialogs.clear();
    b->c("cheAuto_Increase").set_value(1);
    expect_not_stored(b->harness().dialogs.messages(), file);
    within_deadline(b->f(), [&b] { b->program_chip(); });
    EXPECT_TRUE(b->loader().erases().empty()) << "the other copy programmed a chip";
    b.reset();

    make_writable();
    // The chip's port as the user set it (a test's own entry, which the
    // failed writes dropped).
    use_chip(kSeries7);
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    numbers.push_back(number_in(chip_flash(0)));
    numbers.push_back(number_in(chip_flash(1)));
    EXPECT_EQ(numbers, (std::vector<Bytes>{bcd_2(10), bcd_2(11), bcd_2(12)}));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), "0013");
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, UnwritableSettings,
                         ::testing::Values(UnwritableCase{"ReadOnlyFile", Unwritable::ReadOnlyFile},
                                           UnwritableCase{"FullDisk", Unwritable::FullDisk}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.label);
                         });

// The full disk of a chip that was programmed: the number it took was in
// the file before the chip heard it, and the chip's end writes nothing, so
// it ends well; the next chip is refused, since its number cannot be kept.
TEST_F(SerialJobs, ADiskThatFillsDuringAChipKeepsTheNumberItTookSpent) {
    testsupport::FullFileSystem disk(h_.settings_dir.path());
    if (!disk.ok()) GTEST_SKIP() << disk.error().toStdString();
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    loader().on_erase = [&disk] { disk.fill(); };
    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(number_in(chip_flash(0)), bcd_2(10));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), "0011");
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(loader().erases().size(), 1u) << "a chip got a number the file does not keep";
    expect_not_stored(h_.dialogs.messages(), file);
    EXPECT_EQ(lines_starting(not_stored_line(file)), 1) << log().toStdString();
}

// The number a chip is about to hear is on the disk before the chip's first
// frame: the new file's data before it takes the old one's place, the
// folder's entry after it, then the lock file's record of the numbers given
// out. The other writes of the chip's turn (the success counter) sync no
// folder.
TEST_F(SerialJobs, TheNumberIsOnTheDiskBeforeTheChipHearsIt) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    const QString file = h_.settings.real_file_path();
    const QString folder = QFileInfo(file).absolutePath();
    const QString lock = serial_numbers_lock_path(f());
    std::vector<QString> synced;
    std::vector<QString> before_erase;
    synced_paths = &synced;
    loader().on_erase = [&] { before_erase = synced; };
    program_chip();
    synced_paths = nullptr;
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    const auto a_new_file = [&file](const QString& path) {
        return path.startsWith(file + ".") && !path.endsWith(".lock");
    };
    const auto shown = [](const std::vector<QString>& paths) {
        return QStringList(paths.begin(), paths.end()).join(" ").toStdString();
    };
    ASSERT_GE(before_erase.size(), 3u) << shown(before_erase);
    EXPECT_TRUE(a_new_file(before_erase[0])) << shown(before_erase);
    EXPECT_EQ(before_erase[1], folder) << shown(before_erase);
    EXPECT_EQ(before_erase[2], lock) << shown(before_erase);
    EXPECT_EQ(std::count(synced.begin(), synced.end(), folder), 1) << shown(synced);
    EXPECT_TRUE(std::all_of(synced.begin(), synced.end(), [&](const QString& p) {
        return p == folder || p == lock || a_new_file(p);
    })) << shown(synced);
    // A programmed chip's numbers are not written again: after its first
    // frame only the success counter is.
    EXPECT_EQ(std::count_if(synced.begin() + static_cast<std::ptrdiff_t>(before_erase.size()),
                            synced.end(), a_new_file),
              1)
        << shown(synced);
}

// The folder's sync fails (a failing disk, a network file system): the
// number is not known to outlast a power cut, so no chip hears it. Once the
// folder syncs again the chip gets that number, and the file's Next Value,
// in place all the same, counts as this copy's own.
TEST_F(SerialJobs, AFolderThatDoesNotSyncNumbersNoChip) {
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    h_.dialogs.clear();
    folder_syncs_fail = true;
    within_deadline([this] { press("comDownload", 0); });
    folder_syncs_fail = false;
    ASSERT_TRUE(loader().erases().empty()) << "a chip got a number the disk may not keep";
    expect_not_stored(h_.dialogs.messages(), file);
    EXPECT_TRUE(h_.dialogs.messages().value(0).contains("(Input/output error)"))
        << h_.dialogs.messages().join("|").toStdString();
    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(number_in(chip_flash(0)), bcd_2(10));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), "0011");
}

// A line edited by hand into the serial numbers' section that runs on over
// the lines after it (a quote left open): where it takes in the line of
// Next Value, the file holds none that can be read, and the tick and the
// press say which line hides it; where Next Value stands before it, the
// write that would put a line after it into it is refused, naming that
// line. Either way no chip is numbered and the file stays as it was; once
// the line is corrected, numbering goes on from the file's Next Value.
TEST_F(SerialJobs, ALineThatRunsOnOverTheSerialNumbersNumbersNoChipAndIsNamed) {
    const struct {
        const char* label;
        const char* by_hand;
        int next;        // the file's Next Value
        int quote_line;  // the line of the open quote, counted from the section's heading
        bool hides_next_value;
    } rows[] = {
        {"over Next Value",
         "[Auto_Increase]\ngiven_out=\nComment=\"batch 12\naddress=0FFF\nnext_value=0010\n", 10, 2,
         true},
        {"after Next Value",
         "[Auto_Increase]\nnext_value=0020\ngiven_out=\nComment=\"batch 12\naddress=0FFF\n", 20, 3,
         false},
    };
    ASSERT_TRUE(h_.settings.sync());
    const QString path = h_.settings.real_file_path();
    const QString file = QDir::toNativeSeparators(path);
    QFile settings(path);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QByteArray before = settings.readAll();
    settings.close();
    if (!before.isEmpty() && !before.endsWith('\n')) before += '\n';
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const int line = static_cast<int>(before.count('\n')) + 1 + row.quote_line;
        ASSERT_TRUE(platform::write_file_atomically(path, before + row.by_hand));
        restart_program();
        open_code_file(kCodeImage);
        h_.dialogs.clear();
        tick_code_field("0FFF", 2, QString::number(row.next), AutoIncrease::Decimal);
        if (row.hides_next_value) {
            EXPECT_EQ(h_.dialogs.messages(),
                      QStringList{QString("The settings file %1 holds no Next Value of the code "
                                          "file that can be read: its line %2 runs on over the "
                                          "lines after it, with a quote left open or a backslash "
                                          "at its end, and takes in the line of Next Value. "
                                          "Correct that line (close the quote, remove the "
                                          "backslash), then tick Enable again.")
                                      .arg(file)
                                      .arg(line)});
        } else {
            expect_not_stored(h_.dialogs.messages(), file);
            const QString why = QString(
                                    "(its line %1 runs on over the lines after it, with a quote "
                                    "left open or a backslash at its end: a value written there "
                                    "would not read back)")
                                    .arg(line);
            EXPECT_TRUE(h_.dialogs.messages().value(0).contains(why))
                << h_.dialogs.messages().join("|").toStdString();
        }
        const QStringList refusal = h_.dialogs.messages();
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, refusal);
        EXPECT_TRUE(loader().erases().empty()) << "a chip got a number the file does not keep";
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        const QByteArray kept = after.readAll();
        after.close();
        EXPECT_TRUE(kept.endsWith(row.by_hand)) << "the lines after it changed";

        // The quote closed: the numbers go on from the file's Next Value,
        // which is the box's.
        QByteArray corrected = kept;
        corrected.replace("\"batch 12\n", "\"batch 12\"\n");
        ASSERT_TRUE(platform::write_file_atomically(path, corrected));
        // The chip's port as the user set it (a test's own entry, which the
        // refused writes dropped).
        use_chip(kSeries7);
        c("cheAuto_Increase").set_value(0);
        h_.dialogs.clear();
        c("cheAuto_Increase").set_value(1);
        program_chip();
        EXPECT_TRUE(h_.dialogs.messages().isEmpty())
            << h_.dialogs.messages().join("|").toStdString();
        ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
        EXPECT_EQ(number_in(chip_flash(0)), bcd_2(row.next));
        c("cheAuto_Increase").set_value(0);
    }
}

// Settings other than the serial numbers that the file cannot keep are told
// once in the log; the success counter counts on all the same, from the
// number its box starts with.
TEST_F(SerialJobs, OtherSettingsTheFileCannotKeepAreToldOnce) {
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    open_code_file(kCodeImage);
    c("txtWrite_OK_Count").set_text("\t999999999999999");
    ASSERT_TRUE(h_.settings.sync());
    const QString count_kept =
        platform::SettingsStore(h_.settings_dir.path()).get("Settings", "Write_OK_Count", "(none)");
    const testsupport::ReadOnlyFile read_only(h_.settings.real_file_path());
    const QString told = "The settings can not be written to " + file + " (";
    program_chip();
    EXPECT_EQ(lines_starting(told), 1) << log().toStdString();
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 1000000000000000");
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    EXPECT_EQ(lines_starting(told), 0) << "told again: " << log().toStdString();
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 1000000000000001");
    const platform::SettingsStore fresh(h_.settings_dir.path());
    EXPECT_EQ(fresh.get("Settings", "Write_OK_Count", "(none)"), count_kept);
}

// ---- A Next Value the file no longer holds ----

// Removes the first line of the settings file that starts with `line`
// (the line of Next Value, by default), as an edit by hand does.
void remove_settings_line(const QString& file, const QByteArray& line = "next_value=") {
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QByteArray text = settings.readAll();
    settings.close();
    const qsizetype at = text.indexOf(line);
    ASSERT_GE(at, 0);
    text.remove(at, text.indexOf('\n', at) + 1 - at);
    ASSERT_TRUE(platform::write_file_atomically(file, text));
}

// Copies A and B on one file, B started once A had stored 10; A numbers 10
// to 12 and lets go; then the file loses Next Value (its line removed, the
// file emptied or replaced, a value no copy leaves). The record of the
// numbers given out is in the lock file as well: B, whose box still holds
// 0010, is asked about it at the tick and the press, and numbers no chip
// until the user sets Next Value; then it numbers from the value set.
// A's own 0013, which no chip holds, goes on without a question.
TEST_F(SerialJobs, ANextValueTheFileHasLostLeavesTheNumbersGivenOutKnown) {
    const QString file = h_.settings.real_file_path();
    const auto without_next_value = [](const QByteArray& text) {
        QByteArray out;
        for (const QByteArray& line : text.split('\n'))
            if (!line.startsWith("next_value=")) out += line + '\n';
        return out;
    };
    const struct {
        const char* label;
        std::function<QByteArray(const QByteArray&)> edit;
    } rows[] = {
        {"its line removed", without_next_value},
        {"the file emptied", [](const QByteArray&) { return QByteArray(); }},
        {"the file replaced", [](const QByteArray&) { return QByteArray("[Settings]\n"); }},
        {"a value no copy leaves",
         [](const QByteArray& text) {
             QByteArray out = text;
             const qsizetype at = out.indexOf("next_value=") + 11;
             return out.replace(at, out.indexOf('\n', at) - at, "zz");
         }},
    };
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    b->open_code_file(path);
    for (int chip = 0; chip < 3; ++chip) program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    int next = 13;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray text = row.edit(settings.readAll());
        settings.close();
        ASSERT_TRUE(platform::write_file_atomically(file, text));
        // The [Ports] entry of B's chip, as the user keeps it.
        b->chip().install(b->harness().settings, OtherCopy::kComm);
        const QString past = QString("%1").arg(next, 4, 10, QChar('0'));
        const QStringList asked{
            given_out("0010", "0010 to " + QString("%1").arg(next - 1, 4, 10, QChar('0')),
                      "0010 to " + QString("%1").arg(next - 1, 4, 10, QChar('0')), "up", past)};

        const std::size_t b_chips = b->loader().finished_chips().size();
        b->c("texAuto_Increase", 2).set_text("0010");
        b_boxes.clear();
        b->c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(b_boxes.messages(), asked);
        b_boxes.clear();
        within_deadline(b->f(), [&b] { b->program_chip(); });
        EXPECT_EQ(b_boxes.messages(), asked);
        EXPECT_EQ(b->loader().erases().size(), b_chips) << "a chip got a number given out";
        if (next == 13) {
            h_.dialogs.clear();
            b->c("cheAuto_Increase").set_value(0);
            c("cheAuto_Increase").set_value(1);
            EXPECT_TRUE(h_.dialogs.messages().isEmpty())
                << h_.dialogs.messages().join("|").toStdString();
            c("cheAuto_Increase").set_value(0);
        }

        // The user sets it, and numbering goes on. The EEPROM field, which
        // numbers nothing, is never asked for.
        b_boxes.clear();
        testsupport::tick_serial_field(b->f(), false, "0FFF", "2", QString::number(next), "1",
                                       AutoIncrease::Decimal);
        EXPECT_TRUE(b_boxes.messages().isEmpty()) << b_boxes.messages().join("|").toStdString();
        within_deadline(b->f(), [&b] { b->program_chip(); });
        ASSERT_EQ(b->loader().finished_chips().size(), b_chips + 1)
            << b->c("textMsg").text().toStdString();
        EXPECT_EQ(number_in(b->loader().finished_chips().back()), bcd_2(next));
        b->c("cheAuto_Increase").set_value(0);
        ++next;
    }
}

// Copy B is asked about its 0010, which copy A gave out, and its user
// types 0013. Before B ticks again, A numbers 0013 and 0014. B's value is
// asked about again: A gave it out meanwhile; set to the number past them,
// B numbers 0015.
TEST_F(SerialJobs, AValueSetAfterAQuestionIsAskedAboutAgainOnceAnotherCopyGaveItOut) {
    const QString file = h_.settings.real_file_path();
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    b->open_code_file(path);
    for (int chip = 0; chip < 3; ++chip) program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    remove_settings_line(file);

    b_boxes.clear();
    b->c("cheAuto_Increase").set_value(1);
    ASSERT_EQ(b_boxes.messages(),
              QStringList{given_out("0010", "0010 to 0012", "0010 to 0012", "up", "0013")});
    b->c("cheAuto_Increase").set_value(0);
    b->c("texAuto_Increase", 2).set_text("0013");

    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 5) << log().toStdString();
    c("cheAuto_Increase").set_value(0);

    b_boxes.clear();
    b->c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(b_boxes.messages(),
              QStringList{given_out("0013", "0010 to 0014", "0010 to 0014", "up", "0015")});
    testsupport::set_next_value_anew(b->f(), b_boxes, false, "0015");
    within_deadline(b->f(), [&b] { b->program_chip(); });
    ASSERT_EQ(b->loader().finished_chips().size(), 1u) << b->c("textMsg").text().toStdString();
    EXPECT_EQ(number_in(b->loader().finished_chips()[0]), bcd_2(15)) << "a number of A's";
}

// What happens to the settings file once copy A has numbered two chips and
// let go, while copy B, started before A stored any Next Value, waited.
enum class MeanwhileEdit { None, LineRemoved, MorningFilePutBack };

struct UnseenCase {
    const char* label;
    MeanwhileEdit edit;
    const char* asked;  // the fields asked for; nothing: B goes on from A's Next Value
};

void PrintTo(const UnseenCase& k, std::ostream* out) {
    *out << k.label;
}

class NextValueNeverSeen : public SerialJobs, public ::testing::WithParamInterface<UnseenCase> {};

// B never saw a Next Value in the file: still, a value A moved on is taken
// over, saying so, and where the file has lost it or the morning's file is
// put back, B's 0000 is asked about, so B gives no chip A's numbers.
TEST_P(NextValueNeverSeen, IsTakenOverWhenMovedOnAndAskedForWhenLostOrPutBack) {
    const UnseenCase& k = GetParam();
    const QString file = h_.settings.real_file_path();
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    ASSERT_EQ(b->c("texAuto_Increase", 2).text(), "0000");
    ASSERT_TRUE(h_.settings.sync());
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray morning = settings.readAll();
    settings.close();
    ASSERT_FALSE(morning.contains("next_value"));

    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0000", AutoIncrease::Decimal);
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    if (k.edit == MeanwhileEdit::LineRemoved) {
        remove_settings_line(file);
    } else if (k.edit == MeanwhileEdit::MorningFilePutBack) {
        ASSERT_TRUE(platform::write_file_atomically(file, morning));
    }

    b->open_code_file(path);
    b_boxes.clear();
    testsupport::tick_serial_field(b->f(), false, "0FFF", "2", "0000", "1", AutoIncrease::Decimal);
    within_deadline(b->f(), [&b] { b->program_chip(); });
    if (k.asked) {
        const QString asked = given_out("0000", "0000 to 0001", "0000 to 0001", "up", "0002");
        EXPECT_EQ(b_boxes.messages(), (QStringList{asked, asked}));
        EXPECT_TRUE(b->loader().erases().empty()) << "B gave a chip one of A's numbers";
    } else {
        EXPECT_EQ(b_boxes.messages(), QStringList{taken_over("0002")});
        ASSERT_EQ(b->loader().finished_chips().size(), 1u) << b->c("textMsg").text().toStdString();
        EXPECT_EQ(number_in(b->loader().finished_chips()[0]), bcd_2(2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, NextValueNeverSeen,
    ::testing::Values(UnseenCase{"MovedOn", MeanwhileEdit::None, nullptr},
                      UnseenCase{"LineRemoved", MeanwhileEdit::LineRemoved, "code file"},
                      UnseenCase{"MorningFilePutBack", MeanwhileEdit::MorningFilePutBack,
                                 "code file"}),
    [](const ::testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.label); });

// One copy numbers from 42; the settings file as it was after its first
// chip is put back after its third (a backup restored, a sync tool): the
// next press finds Next Value changed and numbers no chip; the one after
// goes on from this copy's own 0045, which no chip holds, without a
// question. No chip gets a number twice.
TEST_F(SerialJobs, ANextValuePutBackFromAnOlderFileCostsNoNumber) {
    const QString file = h_.settings.real_file_path();
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "42", AutoIncrease::Decimal);
    program_chip();
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray after_first = settings.readAll();
    settings.close();
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    ASSERT_TRUE(platform::write_file_atomically(file, after_first));

    h_.dialogs.clear();
    chip().power_on();
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(chips_programmed(), 3) << "a chip got a number the file no longer keeps";
    EXPECT_EQ(lines_starting("Auto increment (code file): the settings file "), 1)
        << log().toStdString();
    program_chip();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    ASSERT_EQ(chips_programmed(), 4) << log().toStdString();
    std::vector<Bytes> numbers;
    for (const Bytes& flash : loader().finished_chips()) numbers.push_back(number_in(flash));
    EXPECT_EQ(numbers, (std::vector<Bytes>{bcd_2(42), bcd_2(43), bcd_2(44), bcd_2(45)}));
}

// A model without an EEPROM buffer numbers its chips with the code field
// alone: an EEPROM Next Value the file has lost since the start is none of
// its business, and nothing asks for it.
TEST_F(SerialJobs, AModelWithoutAnEepromBufferIsNeverAskedForTheEepromValue) {
    for (const char* section : {"Auto_Increase", "Data_Auto_Increase"}) {
        h_.settings.put(section, "address", "0FFF");
        h_.settings.put(section, "Length", "2");
        h_.settings.put(section, "next_value", section[0] == 'A' ? "0042" : "0000");
        h_.settings.put(section, "Increase", "1");
        h_.settings.put(section, "numeral_system", "1");
        h_.settings.put(section, "given_out", "");
    }
    ASSERT_TRUE(h_.settings.sync());
    h_.form.reset();
    h_.create(true);
    f().timers.Timer12.set_enabled(false);
    use_chip(kSeries2);
    ASSERT_FALSE(has_EEPROM_buffer(f().chipdb.selected_model));
    // The EEPROM field's.
    remove_settings_line(h_.settings.real_file_path(), "next_value=0000\n");

    open_code_file(kCodeImage);
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    program_chip();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(number_in(chip_flash(0)), bcd_2(42));
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), "0043");
}

// A settings file that cannot be read for a while (its mode cleared) is
// told as a read that failed, with the reason: the tick and the press
// number no chip and ask nothing. Once it can be read again, numbering
// goes on from the Next Value it holds, without a question; unreadable
// again, the next press numbers no chip.
TEST_F(SerialJobs, ASettingsFileUnreadableForAWhileIsToldAsSuch) {
    store_code_field("0042", "1");
    restart_program();
    open_code_file(kCodeImage);
    const QString file = h_.settings.real_file_path();
    const QStringList unread{
        "The serial numbers can not be read from the file " + QDir::toNativeSeparators(file) +
        " (Permission denied), so no chip is numbered: the next serial number is not known until "
        "the file can be read again."};
    {
        const testsupport::UnreadableFile unreadable(file);
        h_.dialogs.clear();
        c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(h_.dialogs.messages(), unread);
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, unread);
        EXPECT_TRUE(loader().erases().empty()) << "a chip was numbered";
        c("cheAuto_Increase").set_value(0);
    }
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    program_chip();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(number_in(chip_flash(0)), bcd_2(42));

    // Unreadable again with the field written: the next chip's number is
    // not looked up in a file that cannot be read, and no chip gets it.
    {
        const testsupport::UnreadableFile unreadable(file);
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, unread);
    }
    EXPECT_EQ(chips_programmed(), 1) << "a chip was numbered";
}

// ---- Another copy of the program ----

// How this copy came to a Next Value of its own while the other held the
// numbers, and whether it was started before the other's chips.
struct MeanwhileCase {
    const char* label;
    bool project;  // opened from a project, else typed
    bool started_first;
};

void PrintTo(const MeanwhileCase& k, std::ostream* out) {
    *out << k.label;
}

class ValueSetMeanwhile : public SerialJobs, public ::testing::WithParamInterface<MeanwhileCase> {};

// Copy A saves a project at 10 and numbers 10; copy B opens the project,
// or types 10, while A holds the numbers; A lets go: B's press asks about
// 0010, whenever B was started, and numbers no chip until the user sets
// Next Value past A's numbers.
TEST_P(ValueSetMeanwhile, IsAskedAboutWhereTheOtherCopyGaveItOut) {
    const MeanwhileCase& k = GetParam();
    std::unique_ptr<OtherCopy> b;
    if (k.started_first) b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    const QString path = open_code_file(kCodeImage);
    const QString project = files_.filePath("line.VRQ");
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    if (k.project) {
        h_.dialogs.choose_file(project);
        press("comSaveBatchFile");
    }
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();

    if (!b) b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    b_boxes.clear();
    if (k.project) {
        b_boxes.choose_file(project);
        testsupport::press(b->f(), "comOpenBatchFile", 0);
        b->c("combCommPort").set_list_index(OtherCopy::kComm - 1);
    } else {
        b->open_code_file(path);
        testsupport::tick_serial_field(b->f(), false, "0FFF", "2", "0010", "1",
                                       AutoIncrease::Decimal);
    }
    EXPECT_TRUE(b_boxes.messages().contains(kAnotherCopy))
        << b_boxes.messages().join("|").toStdString();
    EXPECT_EQ(b->c("texAuto_Increase", 2).text(), "0010");

    c("cheAuto_Increase").set_value(0);
    testsupport::expect_serial_refusal(
        b->f(), b_boxes, [this, &b] { within_deadline(b->f(), [&b] { b->program_chip(); }); },
        QStringList{given_out("0010", "0010", "0010", "up", "0011")});
    EXPECT_TRUE(b->loader().erases().empty()) << "B gave a chip A's number";

    if (k.project) testsupport::press(b->f(), "comUnlockOptions");
    testsupport::set_next_value_anew(b->f(), b_boxes, false, "0011");
    within_deadline(b->f(), [&b] { b->program_chip(); });
    ASSERT_EQ(b->loader().finished_chips().size(), 1u) << b->c("textMsg").text().toStdString();
    EXPECT_EQ(number_in(chip_flash(0)), bcd_2(10));
    EXPECT_EQ(number_in(b->loader().finished_chips()[0]), bcd_2(11));
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, ValueSetMeanwhile,
                         ::testing::Values(MeanwhileCase{"ProjectStartedAfter", true, false},
                                           MeanwhileCase{"ProjectStartedFirst", true, true},
                                           MeanwhileCase{"TypedStartedAfter", false, false},
                                           MeanwhileCase{"TypedStartedFirst", false, true}),
                         [](const ::testing::TestParamInfo<MeanwhileCase>& info) {
                             return std::string(info.param.label);
                         });

// A copy whose settings file is a link to this one's meets this one's lock:
// it numbers no chip until this one lets go, then goes on after its numbers.
TEST_F(SerialJobs, ACopyReachingTheSettingsThroughALinkMeetsTheSameLock) {
    ASSERT_TRUE(h_.settings.sync());
    QTemporaryDir linked;
    const QString link = linked.filePath("VRQ_ISP.ini");
    ASSERT_TRUE(QFile::link(h_.settings.file_path(), link));
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    program_chip();

    auto b = std::make_unique<OtherCopy>(linked.path());
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    b->open_code_file(path);
    b_boxes.clear();
    b->c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(b_boxes.messages(), QStringList{kAnotherCopy});
    within_deadline(b->f(), [&b] { b->program_chip(); });
    EXPECT_TRUE(b->loader().erases().empty()) << "both copies number chips";

    c("cheAuto_Increase").set_value(0);
    within_deadline(b->f(), [&b] { b->program_chip(); });
    ASSERT_EQ(b->loader().finished_chips().size(), 1u) << b->c("textMsg").text().toStdString();
    EXPECT_EQ(number_in(b->loader().finished_chips()[0]), bcd_2(11));
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced by a file";
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), "0012");
}

// A lock file that a clean-up of the folder removes, or replaces, while
// this copy holds it: another copy may take a new one, and this copy's next
// press is refused; once the other lets go, this copy goes on after the
// other's numbers.
class LockFileGone : public SerialJobs, public ::testing::WithParamInterface<bool> {};

TEST_P(LockFileGone, LetsNoOtherCopyGiveTheSameNumbers) {
    const bool replaced = GetParam();
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    program_chip();
    const QString lock = serial_numbers_lock_path(f());
    ASSERT_TRUE(QFile::remove(lock));
    if (replaced) {
        QFile other(lock);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }

    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    b->open_code_file(path);
    b->c("cheAuto_Increase").set_value(1);
    within_deadline(b->f(), [&b] { b->program_chip(); });
    ASSERT_EQ(b->loader().finished_chips().size(), 1u) << b->c("textMsg").text().toStdString();
    EXPECT_EQ(number_in(b->loader().finished_chips()[0]), bcd_2(11));

    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{kAnotherCopy});
    EXPECT_EQ(loader().erases().size(), 1u) << "both copies number chips";

    b->c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    EXPECT_EQ(number_in(chip_flash(1)), bcd_2(12));
    EXPECT_EQ(h_.dialogs.messages(), QStringList{taken_over("0012")});
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, LockFileGone, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Replaced" : "Removed");
                         });

// During a chip of this copy's, a clean-up removes the lock file; another
// copy takes the numbers, goes on from this chip's reservation (and, in one
// case, numbers a chip of its own); then this chip is stopped. Its
// give-back leaves the other copy's Next Value alone (also where it is the
// one this chip reserved: this copy no longer holds the numbers), and this
// copy's presses are refused while the other holds them. Once it lets go,
// this copy goes on after the other's chip; where the other numbered none,
// the number its stopped chip did not take stays given out (the other copy
// could have given it again meanwhile): it is asked about, and the chip
// gets the next.
class GiveBackAfterAnotherCopyTookOver : public SerialJobs,
                                         public ::testing::WithParamInterface<bool> {};

TEST_P(GiveBackAfterAnotherCopyTookOver, LeavesThatCopysNextValueAlone) {
    const bool other_numbers = GetParam();
    const QString left = other_numbers ? "0013" : "0012";
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    program_chip();
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    b->open_code_file(path);
    bool taken_over_meanwhile = false;
    loader().on_erase = [this, &b, other_numbers, &taken_over_meanwhile] {
        if (std::exchange(taken_over_meanwhile, true)) return;
        ASSERT_TRUE(QFile::remove(serial_numbers_lock_path(f())));
        b->c("cheAuto_Increase").set_value(1);
        if (other_numbers) within_deadline(b->f(), [&b] { b->program_chip(); });
        press("comStop_Download");
    };
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(b->loader().finished_chips().size(), other_numbers ? 1u : 0u)
        << b->c("textMsg").text().toStdString();
    if (other_numbers) {
        EXPECT_EQ(number_in(b->loader().finished_chips()[0]), bcd_2(12));
    }
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), left);

    for (int press_again = 0; press_again < 2; ++press_again) {
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, QStringList{kAnotherCopy});
    }
    EXPECT_EQ(chips_programmed(), 1) << "both copies number chips";
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), left);

    b->c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    if (!other_numbers) {
        chip().power_on();
        expect_refused(
            [this] { press("comDownload", 0); },
            QStringList{given_out("0011", "0010 to 0011", "0010 to 0011", "up", "0012")});
        set_next_value_anew("0012");
    }
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    EXPECT_EQ(number_in(chip_flash(1)), bcd_2(other_numbers ? 13 : 12));
    if (other_numbers) {
        EXPECT_EQ(h_.dialogs.messages(), QStringList{taken_over("0013")});
    }
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, GiveBackAfterAnotherCopyTookOver,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ItNumberedAChip" : "ItOnlyTicked");
                         });

// The field alone that is ticked, whose Next Value the file changes.
struct HeldCase {
    const char* label;
    bool eeprom;
};

void PrintTo(const HeldCase& k, std::ostream* out) {
    *out << k.label;
}

class ChangedWhileHeld : public SerialJobs, public ::testing::WithParamInterface<HeldCase> {};

// While this copy holds the numbers, Next Value in the file is changed (an
// edit, a sync tool): the next chip's reservation finds it changed, no chip
// hears this copy's number and the file keeps the changed one; the press
// after goes on from it, saying so.
TEST_P(ChangedWhileHeld, NoChipHearsThisCopysNumberAndTheNextGoesOnFromTheFiles) {
    const HeldCase& k = GetParam();
    const char* section = k.eeprom ? "Data_Auto_Increase" : "Auto_Increase";
    const char* changed = k.eeprom ? "00005100" : "0050";
    open_code_file(kCodeImage);
    if (k.eeprom) {
        open_data_file(kDataImage);
        testsupport::tick_serial_field(f(), true, "01FF", "4", QString::number(kDataFirst), "1",
                                       AutoIncrease::Hex);
    } else {
        tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    }
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    {
        platform::SettingsStore edit(h_.settings_dir.path());
        edit.put(section, "next_value", changed);
        ASSERT_TRUE(edit.sync()) << edit.error().toStdString();
    }
    h_.dialogs.clear();
    chip().power_on();
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(chips_programmed(), 1) << "a chip heard a number the file does not keep";
    EXPECT_EQ(lines_starting(QString("Auto increment (%1): the settings file ")
                                 .arg(k.eeprom ? "EEPROM file" : "code file")),
              1)
        << log().toStdString();
    EXPECT_EQ(platform::SettingsStore(h_.settings_dir.path()).get(section, "next_value", "?"),
              changed);

    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    // An edit, which leaves the record as it was: not told as another copy's.
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{
                  moved_on(QDir::toNativeSeparators(h_.settings.real_file_path()),
                           QString("%1 %2").arg(k.eeprom ? "EEPROM file" : "code file", changed))});
    if (k.eeprom) {
        EXPECT_EQ(bytes_at(chip_flash(1), kDataFlashStart + kDataFieldLast), big_endian_4(5100));
    } else {
        EXPECT_EQ(number_in(chip_flash(1)), bcd_2(50));
    }
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, ChangedWhileHeld,
                         ::testing::Values(HeldCase{"CodeField", false},
                                           HeldCase{"EepromFieldAlone", true}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                             return std::string(info.param.label);
                         });

// A lock file that cannot be made leaves the numbers unguarded: the tick and
// every press are refused, naming the file and the reason.
TEST_F(SerialJobs, ALockFileThatCannotBeMadeRefusesTheTickAndEveryPress) {
    open_code_file(kCodeImage);
    const QString lock = serial_numbers_lock_path(f());
    ASSERT_TRUE(QDir().mkpath(lock));  // a folder where the file would be
    h_.dialogs.clear();
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    ASSERT_EQ(h_.dialogs.messages().size(), 1);
    const QString refusal = h_.dialogs.messages()[0];
    const QString start =
        "The serial numbers can not be kept to this copy of the program (" + lock + ": ";
    EXPECT_TRUE(refusal.startsWith(start)) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith("), so another copy could give chips the same numbers."))
        << refusal.toStdString();
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{refusal});
    EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed";
}

// Settings seen through a FUSE view, where a lock taken another way may not
// be seen: a box and the log say so once, when the numbers are taken.
TEST_F(SerialJobs, SettingsSeenThroughAFuseViewAreToldOnce) {
    QTemporaryDir dir;
    const testsupport::BindMount view(dir.path());
    if (!view.ok()) GTEST_SKIP() << view.skip_reason();
    const QString path = open_code_file(kCodeImage);
    auto b = std::make_unique<OtherCopy>(view.mount_point());
    b->open_code_file(path);
    const QString told =
        "The settings file lies on a file system shared with other machines or seen through "
        "another view (FUSE): a copy of the program there may not see this copy's hold on the "
        "serial numbers, so two copies there cannot be kept from giving chips the same numbers.";
    b->harness().dialogs.clear();
    for (int tick = 0; tick < 2; ++tick) {
        testsupport::tick_serial_field(b->f(), false, "0FFF", "2", "10", "1",
                                       AutoIncrease::Decimal);
        ASSERT_TRUE(b->f().buffers.code_auto_increase.valid);
    }
    EXPECT_EQ(b->harness().dialogs.messages(), QStringList{told});
    EXPECT_EQ(b->c("textMsg").text().split("\r\n").count(told), 1)
        << b->c("textMsg").text().toStdString();
}

// A settings file of two names (a hard link in another folder): a write
// would part them, and a copy of the program on the other name would go on
// from the numbers the file held then. Nothing is written while it has two
// names: the tick is refused, saying why, and the names stay one file.
TEST_F(SerialJobs, ASettingsFileOfTwoNamesIsNeverParted) {
    h_.settings.put("Settings", "fillbyte", "00");
    ASSERT_TRUE(h_.settings.sync()) << h_.settings.error().toStdString();
    const QString file = h_.settings.real_file_path();
    QTemporaryDir other;
    const QString second = other.filePath("VRQ_ISP.ini");
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()),
              0);
    open_code_file(kCodeImage);
    h_.dialogs.clear();
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    expect_not_stored(h_.dialogs.messages(), QDir::toNativeSeparators(file));
    EXPECT_TRUE(h_.dialogs.messages().value(0).contains(
        "(it has 2 names (hard links), which a write would part)"))
        << h_.dialogs.messages().join("|").toStdString();
    f().timers.Timer3.fire();
    struct stat first_name {};
    struct stat second_name {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &first_name), 0);
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &second_name), 0);
    EXPECT_EQ(first_name.st_ino, second_name.st_ino) << "the names were parted";
}

struct StoppedCase {
    const char* label;
    int format;
    int bytes;
    const char* next;  // as the box shows it
    Bytes field;       // what the chip's field holds
};

void PrintTo(const StoppedCase& k, std::ostream* out) {
    *out << k.label;
}

class StoppedChip : public SerialJobs, public ::testing::WithParamInterface<StoppedCase> {};

// A chip that fails (here: stopped) gives its number back, as its field
// wrote it: the file holds the box's Next Value again, so that a restart
// numbers from it, and the next chip gets that number without a question.
TEST_P(StoppedChip, GivesItsNumberBack) {
    const StoppedCase& k = GetParam();
    open_code_file(kCodeImage);
    tick_code_field("0FFF", k.bytes, "10", k.format);
    loader().on_erase = [this] { press("comStop_Download"); };
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(chips_programmed(), 0);
    EXPECT_EQ(c("texAuto_Increase", 2).text(), k.next);
    EXPECT_EQ(stored_next_value(h_.settings_dir.path()), k.next);

    loader().on_erase = nullptr;
    h_.dialogs.clear();
    chip().power_on();
    program_chip();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(bytes_at(chip_flash(0), kCodeFieldLast, static_cast<std::uint32_t>(k.bytes)),
              k.field);
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, StoppedChip,
    ::testing::Values(StoppedCase{"Decimal", AutoIncrease::Decimal, 2, "0010", {0x00, 0x10}},
                      StoppedCase{"Hex", AutoIncrease::Hex, 2, "000010", {0x00, 0x0A}},
                      StoppedCase{"Ascii", AutoIncrease::Ascii, 4, "0010", ascii("0010")}),
    [](const ::testing::TestParamInfo<StoppedCase>& info) {
        return std::string(info.param.label);
    });

}  // namespace
}  // namespace vrq
