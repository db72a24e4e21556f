// Every number is asked about before it is written, against the record of
// the numbers given out, whatever set Next Value or Inc.: a project opened
// again, an Inc. turned in the settings file, a lock file put back alone,
// another copy counting the other way. A number given out is written only
// on the user's choice, and the question names the Next Value past every
// number given out. A settings folder put back while a copy runs, a
// damaged record and a crash between the two writes of a number never give
// two chips one number.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <functional>
#include <memory>

#include "buffers/buffers_form.h"
#include "buffers/given_numbers.h"
#include "platform/settings_store.h"
#include "serial_jobs.h"
#include "support/qt_printers.h"
#include "support/unwritable_file.h"

namespace {
// While a test names it (its full path), every write into that file fails,
// as on a failing disk.
std::atomic<bool> failing_writes{false};
QByteArray failing_write_file;
// While a test arms it, the first write into the file it names runs the
// test's action first, as a hand or another program acting just then (the
// action may arm it again, for a later write).
std::atomic<bool> action_armed{false};
QByteArray action_file;
std::function<void()> action_before_write;

bool names_file(int fd, const QByteArray& path) {
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 && QByteArray(target, length) == path;
}
}  // namespace

// Every pwrite of the process passes here (the program's too): where a
// test names a file, a write into it fails with EIO, or runs the test's
// action first; otherwise the system's own pwrite runs.
extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    using Write = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto system_pwrite = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "pwrite"));
    if (failing_writes.load() && names_file(fd, failing_write_file)) {
        errno = EIO;
        return -1;
    }
    if (action_armed.load() && names_file(fd, action_file) && action_armed.exchange(false))
        action_before_write();
    return system_pwrite(fd, buffer, size, offset);
}

namespace vrq {
namespace {

using testsupport::kAnotherCopy;

QByteArray whole_file_of(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Writes `bytes` into the file where it stands (its inode kept), as cp
// onto it does.
void write_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Next Value as the code field's box shows it: four digits.
QString four_digits(int value) {
    return QString("%1").arg(value, 4, 10, QChar('0'));
}

const QString kProjectBox =
    "The project file has atomatic increment function. \r\nPlease check the next value whether "
    "it is correct or not(10 base).";

// ---- A project opened again ----

class ProjectOpenedAgain : public SerialJobs, public ::testing::WithParamInterface<bool> {};

// Ticked: one copy numbers 0100 and 0101, saves a project with the field
// on (at 0102), numbers 0102 and 0103 and opens the project again.
// Unticked: copy A saves a project with the field set but off, ticks it
// and numbers 0100 to 0102; copy B, started later, opens the project and
// ticks. The project's Next Value is asked about at the tick and at each
// press, naming the number past all given out; Cancel numbers no chip, and
// the number named goes on.
TEST_P(ProjectOpenedAgain, AsksAboutItsNextValueAndGivesNoNumberTwice) {
    const bool ticked = GetParam();
    open_code_file(kCodeImage);
    QString project;
    if (ticked) {
        tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
        program_chip();
        program_chip();
        project = save_project(h_, "line.VRQ");
        program_chip();
        program_chip();
    } else {
        tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
        c("cheAuto_Increase").set_value(0);
        project = save_project(h_, "line.VRQ");
        c("cheAuto_Increase").set_value(1);
        for (int chip = 0; chip < 3; ++chip) program_chip();
        c("cheAuto_Increase").set_value(0);
    }
    const std::vector<int> a_numbers = numbers();
    ASSERT_EQ(a_numbers.size(), ticked ? 4u : 3u) << log().toStdString();
    const QString last = four_digits(a_numbers.back());
    const QString past = four_digits(a_numbers.back() + 1);
    const QString asked =
        given_out(ticked ? "0102" : "0100", "0100 to " + last, "0100 to " + last, "up", past);

    std::unique_ptr<OtherCopy> b;
    if (!ticked) b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    testsupport::FormHarness& copy = b ? b->harness() : h_;
    Form& window = *copy.form;
    copy.dialogs.clear();
    open_project(copy, project);
    window.c("combCommPort").set_list_index((b ? OtherCopy::kComm : kComm) - 1);
    if (ticked) {
        EXPECT_EQ(copy.dialogs.messages(), (QStringList{asked, kProjectBox}));
    } else {
        EXPECT_EQ(copy.dialogs.messages(), QStringList{}) << "asked before the tick";
        copy.dialogs.clear();
        window.c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(copy.dialogs.messages(), QStringList{asked});
    }
    const auto press_once = [&] {
        if (b) {
            within_deadline(b->f(), [&b] { b->program_chip(); });
        } else {
            program_chip();
        }
    };
    for (int again = 0; again < 2; ++again) {
        testsupport::expect_serial_refusal(window, copy.dialogs, press_once, QStringList{asked});
    }

    // Modify, and the number the question names.
    testsupport::press(window, "comUnlockOptions");
    testsupport::set_next_value_anew(window, copy.dialogs, false, past);
    press_once();
    std::vector<int> all = numbers();
    if (b) {
        for (const int n : b->numbers()) all.push_back(n);
    }
    std::vector<int> expected;
    for (int n = 100; n <= a_numbers.back() + 1; ++n) expected.push_back(n);
    EXPECT_EQ(all, expected);
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, ProjectOpenedAgain, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SavedTicked"
                                                           : "SavedUntickedOpenedByAnotherCopy");
                         });

// ---- Inc. turned where no record stands beside Next Value ----

enum class Behind {
    HandEditWithTheLockFileRemoved,  // this build's files; the lock file gone, Inc. edited
    PreviousBuildsFiles,             // the settings and the record of the build before
    PreviousBuildsSettingsAlone,     // the same, the lock file gone
};

struct BehindCase {
    const char* label;
    Behind how;
};

void PrintTo(const BehindCase& k, std::ostream* out) {
    *out << k.label;
}

class IncTurnedInTheSettingsFile : public SerialJobs,
                                   public ::testing::WithParamInterface<BehindCase> {};

// The chips got 0100 to 0102 counting up; the settings file then holds
// Next Value 0103 and Inc. -1 (an edit by hand, or the build before, which
// stored the Inc. of a field that numbered nothing), or the build before
// left its settings alone, counting up, and Inc. is turned in the box.
// Counting down from 0103 gives 0103, then asks before 0102: an earlier
// build's settings read as its lock file does, every number before its
// Next Value given out.
TEST_P(IncTurnedInTheSettingsFile, GivesNoNumberTwiceWithoutTheUsersChoice) {
    const BehindCase& k = GetParam();
    const QString settings = h_.settings.real_file_path();
    const QString lock = settings + ".serial-numbers.lock";
    if (k.how == Behind::HandEditWithTheLockFileRemoved) {
        open_code_file(kCodeImage);
        tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
        for (int chip = 0; chip < 3; ++chip) program_chip();
        ASSERT_EQ(numbers(), (std::vector<int>{100, 101, 102})) << log().toStdString();
        h_.form.reset();
        ASSERT_TRUE(QFile::remove(lock));
        platform::SettingsStore edit(h_.settings_dir.path());
        edit.put("Auto_Increase", "Increase", "-1");
        ASSERT_TRUE(edit.sync());
    } else {
        // The earlier build alone counted up to here as its Inc. says; its
        // lock file records the same way.
        const bool alone = k.how == Behind::PreviousBuildsSettingsAlone;
        h_.form.reset();
        ASSERT_TRUE(platform::write_file_atomically(
            settings, QByteArray("[Auto_Increase]\naddress=0FFF\nIncrease=") +
                          (alone ? "1" : "-1") +
                          "\nLength=2\nnext_value=0103\nnumeral_system=1\n"));
        if (k.how == Behind::PreviousBuildsFiles) {
            const QByteArray body = "[Auto_Increase]\ndirection=1\nnext_value=0103\n";
            write_in_place(lock, "check=" + QByteArray::number(qChecksum(body), 16) + "\n" + body);
        }
    }
    restart_program();
    open_code_file(kCodeImage);
    const std::size_t before = loader().finished_chips().size();
    if (k.how == Behind::PreviousBuildsSettingsAlone) c("texAuto_Increase", 3).set_text("-1");
    ASSERT_EQ(c("texAuto_Increase", 3).text(), "-1");
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    program_chip();
    const QString asked = k.how == Behind::HandEditWithTheLockFileRemoved
                              ? given_out("0102", "0100 to 0103", "0100 to 0103", "down", "0099")
                              : given_out("0102", "0000 to 0103", "0000 to 0103", "down", "");
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{asked});
    std::vector<int> all = numbers();
    EXPECT_EQ(std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              std::vector<int>{103});
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, IncTurnedInTheSettingsFile,
    ::testing::Values(
        BehindCase{"HandEditWithTheLockFileRemoved", Behind::HandEditWithTheLockFileRemoved},
        BehindCase{"PreviousBuildsFiles", Behind::PreviousBuildsFiles},
        BehindCase{"PreviousBuildsSettingsAlone", Behind::PreviousBuildsSettingsAlone}),
    [](const ::testing::TestParamInfo<BehindCase>& info) { return std::string(info.param.label); });

// ---- The lock file put back alone ----

// Copy A numbers 0100 and 0101 counting up; the lock file is copied aside;
// A turns to Inc. -1 from 0500 and numbers 0500 to 0498, and lets go; the
// lock file's copy is put back alone. Copy B, with Inc. 1 from the file's
// 0497, numbers 0497 and is asked before 0498: the settings file's copy of
// the record holds A's numbers counting down.
TEST_F(SerialJobs, ALockFilePutBackAloneLosesNoNumberGivenOutSince) {
    const QString path = open_code_file(kCodeImage);
    const QString lock = serial_numbers_lock_path(f());
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
    program_chip();
    program_chip();
    const QByteArray aside = whole_file_of(lock);
    tick_code_field("0FFF", 2, "0500", AutoIncrease::Decimal, "-1");
    for (int chip = 0; chip < 3; ++chip) program_chip();
    ASSERT_EQ(numbers(), (std::vector<int>{100, 101, 500, 499, 498})) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    write_in_place(lock, aside);

    OtherCopy b(h_.settings_dir.path());
    platform::ScriptedDialogs& b_boxes = b.harness().dialogs;
    b.open_code_file(path);
    ASSERT_EQ(b.c("texAuto_Increase", 2).text(), "0497");
    b.c("texAuto_Increase", 3).set_text("1");
    b_boxes.clear();
    b.c("cheAuto_Increase").set_value(1);
    within_deadline(b.f(), [&b] { b.program_chip(); });
    EXPECT_TRUE(b_boxes.messages().isEmpty()) << b_boxes.messages().join("|").toStdString();
    const QString asked =
        given_out("0498", "0497 to 0500", "0100 to 0101 and 0497 to 0500", "up", "0501");
    testsupport::expect_serial_refusal(
        b.f(), b_boxes, [this, &b] { within_deadline(b.f(), [&b] { b.program_chip(); }); },
        QStringList{asked});
    EXPECT_EQ(b.numbers(), std::vector<int>{497});
}

// ---- The question's hint ----

// A (Inc. 1) numbers 0100 to 0102 and lets go; C (Inc. 1) numbers 0103 to
// 0105 and quits; B, started before A's chips, turns to Inc. -1 and is
// asked about its 0100, sets 0050 and numbers two chips, and quits; A
// ticks again. A's question names 0106, past every number given out, not
// the 0103 its own numbers stopped at; set as named, no chip gets a number
// twice.
TEST_F(SerialJobs, TheQuestionNamesTheNextValuePastEveryCopysNumbers) {
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    b->open_code_file(path);
    for (int chip = 0; chip < 3; ++chip) program_chip();
    c("cheAuto_Increase").set_value(0);
    {
        OtherCopy other(h_.settings_dir.path(), OtherCopy::kComm + 1);
        other.open_code_file(path);
        other.c("cheAuto_Increase").set_value(1);
        for (int chip = 0; chip < 3; ++chip)
            within_deadline(other.f(), [&other] { other.program_chip(); });
        EXPECT_EQ(other.numbers(), (std::vector<int>{103, 104, 105}));
    }

    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    b->chip().install(b->harness().settings, OtherCopy::kComm);
    b->c("texAuto_Increase", 3).set_text("-1");
    b_boxes.clear();
    b->c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(b_boxes.messages(),
              QStringList{given_out("0100", "0100 to 0105", "0100 to 0105", "down", "0099")});
    testsupport::set_next_value_anew(b->f(), b_boxes, false, "0050");
    for (int chip = 0; chip < 2; ++chip) within_deadline(b->f(), [&b] { b->program_chip(); });
    EXPECT_EQ(b->numbers(), (std::vector<int>{50, 49}));
    b.reset();

    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{given_out("0103", "0100 to 0105", "0049 to 0050 and 0100 to 0105", "up",
                                    "0106")});
    set_next_value_anew("0106");
    program_chip();
    program_chip();
    EXPECT_EQ(numbers(), (std::vector<int>{100, 101, 102, 106, 107}));
}

// ---- Numbers given again ----

// Next Value set to 0101, which a chip holds, and given again by the
// user's choice: the chip that gets it is stopped, and 0101 stays given
// out (the chip that had it first still holds it), asked about again once
// the field is ticked anew, while the EEPROM field keeps the numbers held.
TEST_F(SerialJobs, ANumberGivenAgainStaysGivenOutWhenItsChipFails) {
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    testsupport::tick_serial_field(f(), true, "01FF", "4", QString::number(kDataFirst), "1",
                                   AutoIncrease::Hex);
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
    program_chip();
    program_chip();
    const QString asked = given_out("0101", "0100 to 0101", "0100 to 0101", "up", "0102");
    h_.dialogs.answer(platform::Answer::Ok);
    h_.dialogs.clear();
    tick_code_field("0FFF", 2, "0101", AutoIncrease::Decimal);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked});
    loader().on_erase = [this] { press("comStop_Download"); };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_erase = nullptr;
    EXPECT_EQ(numbers(), (std::vector<int>{100, 101}));

    c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked});
}

// ---- Below 0 ----

// Counting down by 1 from 0001: the chip that gets 0000 is the last, the
// log says there is no number below 0, and Next Value stays at 0000, which
// the next press, and the tick after a restart, ask about as given out.
TEST_F(SerialJobs, ACountDownToZeroStopsSayingNoNumberLiesBelow) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0001", AutoIncrease::Decimal, "-1");
    program_chip();
    program_chip();
    EXPECT_EQ(numbers(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(
        logged("Auto increment (code file): Next Value 0000 counted down by Inc. -1 gives "
               "no next serial number: there is none below 0. Operation stopped."))
        << log().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0000");
    const QString asked = given_out("0000", "0000 to 0001", "0000 to 0001", "down", "");
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{asked});

    restart_program();
    open_code_file(kCodeImage);
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0000");
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked});
    EXPECT_EQ(chips_programmed(), 0);
}

// ---- The settings folder put back while a copy runs ----

enum class PutBack {
    BothRenamedOver,      // the settings file and the lock file renamed over
    LockCopiedOnto,       // the settings file renamed over, the lock file copied onto
    SettingsAlone,        // the settings file alone
    SettingsLockRemoved,  // the settings file, and the lock file removed (made anew)
};

struct PutBackCase {
    const char* label;
    PutBack how;
    int first;  // the first chip's number
    int inc;
};

void PrintTo(const PutBackCase& k, std::ostream* out) {
    *out << k.label;
}

class SettingsFolderPutBack : public SerialJobs,
                              public ::testing::WithParamInterface<PutBackCase> {};

// One copy numbers three chips; the settings folder as it was after the
// first (the morning's backup) is put back while the copy runs. The copy
// knows the numbers it gave out: it goes on from its own Next Value (a
// press that finds the file changed under it numbers no chip), counting up
// or down and across a power of ten, and the files get the numbers back.
// No chip gets a number twice, and nothing is asked.
TEST_P(SettingsFolderPutBack, LosesNoNumberGivenOutSince) {
    const PutBackCase& k = GetParam();
    const QString settings = h_.settings.real_file_path();
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, four_digits(k.first), AutoIncrease::Decimal, QString::number(k.inc));
    const QString lock = serial_numbers_lock_path(f());
    program_chip();
    const QByteArray morning_settings = whole_file_of(settings);
    const QByteArray morning_lock = whole_file_of(lock);
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();

    ASSERT_TRUE(platform::write_file_atomically(settings, morning_settings));
    switch (k.how) {
        case PutBack::BothRenamedOver:
            ASSERT_TRUE(platform::write_file_atomically(lock, morning_lock));
            break;
        case PutBack::LockCopiedOnto:
            write_in_place(lock, morning_lock);
            break;
        case PutBack::SettingsAlone:
            break;
        case PutBack::SettingsLockRemoved:
            ASSERT_TRUE(QFile::remove(lock));
            break;
    }

    h_.dialogs.clear();
    for (int press_again = 0; press_again < 2 && chips_programmed() == 3; ++press_again) {
        chip().power_on();
        within_deadline([this] { press("comDownload", 0); });
    }
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    std::vector<int> expected;
    for (int n = 0; n < 4; ++n) expected.push_back(k.first + n * k.inc);
    EXPECT_EQ(numbers(), expected);
    const int low = std::min(expected.front(), expected.back());
    EXPECT_EQ(platform::SettingsStore(h_.settings_dir.path()).get("Auto_Increase", "given_out", ""),
              QString("decimal %1-%2").arg(low).arg(low + 3));
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, SettingsFolderPutBack,
    ::testing::Values(PutBackCase{"BothRenamedOverCountingUp", PutBack::BothRenamedOver, 42, 1},
                      // 1000 put back behind 0998, counting down.
                      PutBackCase{"BothRenamedOverCountingDownPastAPowerOfTen",
                                  PutBack::BothRenamedOver, 1001, -1},
                      // 0099 put back behind 0101.
                      PutBackCase{"LockCopiedOntoCountingUpPastAPowerOfTen",
                                  PutBack::LockCopiedOnto, 98, 1},
                      PutBackCase{"LockCopiedOntoCountingDown", PutBack::LockCopiedOnto, 42, -1},
                      PutBackCase{"SettingsAlonePastAPowerOfTen", PutBack::SettingsAlone, 98, 1},
                      PutBackCase{"SettingsWithTheLockFileRemovedCountingDown",
                                  PutBack::SettingsLockRemoved, 1001, -1}),
    [](const ::testing::TestParamInfo<PutBackCase>& info) {
        return std::string(info.param.label);
    });

// ---- A field ticked again with its Inc. turned ----

// Both fields number chips; the code field is unticked, its Inc. turned to
// count down, and ticked again, while the EEPROM field keeps the numbers
// held. 00001008 is no number given out: the next chip gets it, and the
// press after asks before 1007, which a chip holds. Turned back, the
// numbers go on from the one past them.
TEST_F(SerialJobs, AFieldTickedAgainWithItsIncTurnedAsksBeforeANumberGivenOut) {
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    tick_both_fields();
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 3).set_text("-1");
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    const QString asked = testsupport::given_out_question(
        h_.settings.real_file_path(),
        {"Next Value 00001007 of the code file", "00001006 to 00001008", "00001006 to 00001008",
         "down", "00001005"});
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{asked});
    ASSERT_EQ(chips_programmed(), 3) << "a chip got a number given out";

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 3).set_text("1");
    testsupport::set_next_value_anew(f(), h_.dialogs, false, "00001009");
    program_chip();
    ASSERT_EQ(chips_programmed(), 4) << log().toStdString();
    EXPECT_EQ(bytes_at(chip_flash(2), kCodeFieldLast), packed_bcd_4(1008));
    EXPECT_EQ(bytes_at(chip_flash(3), kCodeFieldLast), packed_bcd_4(1009));
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_EQ(bytes_at(chip_flash(chip), kDataFlashStart + kDataFieldLast),
                  big_endian_4(kDataFirst + chip));
    }
}

// ---- A field that numbers nothing ----

// A field that is never ticked keeps its Next Value and Inc. across a
// restart, stored with the other field's. Where another copy has numbered
// with it meanwhile, the file keeps that copy's Next Value: this copy
// stores only over what it read itself.
TEST_F(SerialJobs, AFieldThatNumbersNothingKeepsItsValuesAndNoOtherCopys) {
    const QString path = open_code_file(kCodeImage);
    open_data_file(kDataImage);
    c("texAuto_Increase", 2).set_text("0777");
    c("texAuto_Increase", 3).set_text("-3");
    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    testsupport::tick_serial_field(f(), true, "01FF", "4", QString::number(kDataFirst), "1",
                                   AutoIncrease::Hex);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    restart_program();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0777");
    EXPECT_EQ(c("texAuto_Increase", 3).text(), "-3");

    // B numbers with the code field; this copy, still showing 0777 in the
    // code field's box, then numbers with the EEPROM field.
    b->open_code_file(path);
    testsupport::tick_serial_field(b->f(), false, "0FFF", "2", "0010", "1", AutoIncrease::Decimal);
    within_deadline(b->f(), [&b] { b->program_chip(); });
    b.reset();
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    c("cheData_Auto_Increase").set_value(1);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(
        platform::SettingsStore(h_.settings_dir.path()).get("Auto_Increase", "next_value", ""),
        "0011");
}

// ---- The lock file replaced between two fields' ticks ----

// Both fields number chips. A clean-up replaces the lock file; the next
// press takes the numbers anew field by field: the code field's tick
// writes the lock file made anew whole, then records its numbers there,
// and just then the lock file is replaced again. So the code field is
// written, its number in the buffer, and the EEPROM field's tick takes the
// numbers anew once more, which leaves the code field to be written again.
// That press numbers no chip, saying which field is not written; the next
// one writes both and numbers the chip. No chip gets a number twice.
TEST_F(SerialJobs, ALockFileReplacedBetweenTwoFieldsTicksLeavesNoStaleNumberForAChip) {
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    tick_both_fields();
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    const QString lock = serial_numbers_lock_path(f());
    const auto replace_lock = [&lock] {
        ASSERT_TRUE(QFile::remove(lock));
        QFile other(lock);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    };
    replace_lock();
    int lock_writes = 0;
    action_file = QFile::encodeName(QFileInfo(lock).canonicalFilePath());
    action_before_write = [&] {
        if (++lock_writes < 2) {
            action_armed = true;
            return;
        }
        replace_lock();
    };
    action_armed = true;
    chip().power_on();
    c("textMsg").set_text("");
    within_deadline([this] { press("comDownload", 0); });
    const bool replaced_meanwhile = !action_armed.exchange(false);
    ASSERT_TRUE(replaced_meanwhile) << "the code field's tick recorded nothing at the press";
    ASSERT_EQ(chips_programmed(), 1) << "a chip got the code field's number left unwritten";
    // The code field's tick went through: the field was left by the EEPROM
    // field's.
    EXPECT_EQ(log_lines(), QStringList({"", testsupport::kCodeSerialNotWritten}));

    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    expect_both_fields_numbered_in_turn();
}

// ---- A damaged record ----

// What the settings file loses of the field besides.
enum class AlsoLost {
    Nothing,
    Record,              // the line of its record: its Next Value stands in
    RecordAndNextValue,  // its lines of the record and Next Value
};

struct DamageCase {
    const char* label;
    std::function<QByteArray(const QByteArray&)> damage;
    AlsoLost lost;
};

void PrintTo(const DamageCase& k, std::ostream* out) {
    *out << k.label;
}

QByteArray a_byte_changed(const QByteArray& text) {
    QByteArray out = text;
    const qsizetype at = out.indexOf("given_out=decimal 42-43");
    EXPECT_GE(at, 0) << text.toStdString();
    if (at >= 0) out[at + 18] = '9';
    return out;
}

QByteArray cut_to_half(const QByteArray& text) {
    return text.left(text.size() / 2);
}

const DamageCase kDamages[] = {
    {"AByteChanged", a_byte_changed, AlsoLost::Nothing},
    {"TheFileCutToHalf", cut_to_half, AlsoLost::Nothing},
    {"TheFileCutToHalfAndTheSettingsRecordRemoved", cut_to_half, AlsoLost::Record},
    {"TheFileCutToHalfAndTheSettingsFieldRemoved", cut_to_half, AlsoLost::RecordAndNextValue},
};

class DamagedRecord : public SerialJobs, public ::testing::WithParamInterface<DamageCase> {};

// A copy numbers 0042 and 0043 and quits; the record in the lock file is
// damaged. The settings file's copy stands in for it, or, where its record
// is removed, its Next Value, read as an earlier build's (every number
// before it given out): the log says so and the next chip gets 0044, and
// the lock file is whole again. Where the settings file has lost the field
// too, which numbers were given out is not known: the tick and the press
// ask, naming the lock file, and only the user's choice numbers a chip.
TEST_P(DamagedRecord, IsToldAndItsOtherCopyStandsInForIt) {
    const DamageCase& k = GetParam();
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0042", AutoIncrease::Decimal);
    const QString lock = serial_numbers_lock_path(f());
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    h_.form.reset();
    write_in_place(lock, k.damage(whole_file_of(lock)));
    if (k.lost != AlsoLost::Nothing) {
        QByteArray text = whole_file_of(h_.settings.real_file_path());
        text.replace("given_out=decimal 42-43\n", "");
        if (k.lost == AlsoLost::RecordAndNextValue) text.replace("next_value=0044\n", "");
        ASSERT_TRUE(platform::write_file_atomically(h_.settings.real_file_path(), text));
    }
    restart_program();

    open_code_file(kCodeImage);
    if (k.lost == AlsoLost::RecordAndNextValue) {
        c("texAuto_Increase", 2).set_text("0044");
        const QString asked = testsupport::not_known_question(
            h_.settings.real_file_path(), "code file", testsupport::lock_record_damaged(lock),
            "Next Value 0044 of the code file");
        expect_tick_and_press_asked(asked);
        ASSERT_TRUE(loader().erases().empty()) << "a chip was numbered";
        h_.dialogs.answer(platform::Answer::Ok);
    } else {
        h_.dialogs.clear();
        c("cheAuto_Increase").set_value(1);
        EXPECT_TRUE(h_.dialogs.messages().isEmpty())
            << h_.dialogs.messages().join("|").toStdString();
        EXPECT_TRUE(
            logged("Auto increment (code file): the record of the serial numbers given "
                   "out in the file " +
                   QDir::toNativeSeparators(lock) +
                   " is damaged (it is not as this program wrote it): the numbers go by "
                   "the other copies of the record, and it is written anew."))
            << log().toStdString();
    }
    program_chip();
    EXPECT_EQ(numbers(), std::vector<int>{44});
    EXPECT_FALSE(read_given_numbers(whole_file_of(lock)).damaged);
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, DamagedRecord, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.label);
                         });

// ---- Fields asked about one at a time ----

class AskedFieldsSetOneAtATime : public SerialJobs, public ::testing::WithParamInterface<bool> {};

// Both fields numbered 1006 and 5018, 1007 and 5019; then the record in the
// lock file is cut short, or the settings file emptied: the other copy of
// the record stands in. Each tick of a number given out asks about its own
// field; the user sets the fields one at a time as the boxes name them, and
// each tick is taken once its field is set; the press then numbers a chip
// with both values set.
TEST_P(AskedFieldsSetOneAtATime, EachTickIsTakenOnceItsFieldIsSet) {
    const bool settings_emptied = GetParam();
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    tick_both_fields();
    const QString settings = h_.settings.real_file_path();
    const QString lock = serial_numbers_lock_path(f());
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    if (settings_emptied) {
        ASSERT_TRUE(platform::write_file_atomically(settings, QByteArray()));
    }
    restart_program();
    if (!settings_emptied) write_in_place(lock, whole_file_of(lock).left(20));

    // Numbers as the fields show them: 8 digits of Decimal, 11 of HEX.
    const QString code_asked = testsupport::given_out_question(
        settings, {"Next Value 00001006 of the code file", "00001006 to 00001007",
                   "00001006 to 00001007", "up", "00001008"});
    const QString data_asked = testsupport::given_out_question(
        settings, {"Next Value 00000005018 of the EEPROM file", "00000005018 to 00000005019",
                   "00000005018 to 00000005019", "up", "00000005020", "EEPROM file"});
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    h_.dialogs.clear();
    testsupport::tick_serial_field(f(), false, "0FFF", "4", "1006", "1", AutoIncrease::Decimal);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{code_asked});
    h_.dialogs.clear();
    testsupport::tick_serial_field(f(), true, "01FF", "4", "5018", "1", AutoIncrease::Hex);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{data_asked});
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{code_asked});
    ASSERT_TRUE(loader().erases().empty()) << "a chip was numbered";

    // The code field set: its tick is taken; the press asks for the other.
    set_next_value_anew("1008");
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(h_.dialogs.messages(), QStringList{data_asked});
    EXPECT_TRUE(
        logged("Auto increment (EEPROM file): the serial number is not written. Operation "
               "stopped."))
        << log().toStdString();
    ASSERT_TRUE(loader().erases().empty()) << "a chip was numbered";

    set_next_value_anew("00005020", true);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(bytes_at(chip_flash(0), kCodeFieldLast), packed_bcd_4(1008));
    EXPECT_EQ(bytes_at(chip_flash(0), kDataFlashStart + kDataFieldLast), big_endian_4(5020));
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, AskedFieldsSetOneAtATime, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SettingsFileEmptied"
                                                           : "RecordCutShort");
                         });

// ---- The two writes of a number given back ----

class GiveBackCutShort : public SerialJobs, public ::testing::WithParamInterface<bool> {};

// A stopped chip gives its number back: the lock file's record and then the
// settings file let go of it. Here one of the two writes fails, as where
// the copy ends between them (a crash, a power cut). The log names the
// file that failed, never another copy's change, and the numbers stay
// this copy's: another copy is refused meanwhile. Whichever write it is,
// what is left asks nothing: a copy started next numbers on from the
// settings file without a question, and no number twice.
TEST_P(GiveBackCutShort, LeavesNoFalseReasonToAskAbout) {
    const bool record_write_fails = GetParam();
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0042", AutoIncrease::Decimal);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    const QString settings = h_.settings.real_file_path();
    const QString lock = serial_numbers_lock_path(f());
    std::unique_ptr<testsupport::ReadOnlyFile> read_only;
    loader().on_erase = [&] {
        // The chip's number is stored and recorded: the give-back's writes follow.
        if (record_write_fails) {
            failing_write_file = QFile::encodeName(QFileInfo(lock).canonicalFilePath());
            failing_writes = true;
        } else {
            read_only = std::make_unique<testsupport::ReadOnlyFile>(settings);
        }
        press("comStop_Download");
    };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_erase = nullptr;
    failing_writes = false;
    read_only.reset();
    ASSERT_EQ(chips_programmed(), 1) << "the stopped chip was programmed";
    const QString failed_file = record_write_fails
                                    ? "file " + QDir::toNativeSeparators(lock)
                                    : "settings file " + QDir::toNativeSeparators(settings);
    EXPECT_EQ(lines_starting("Auto increment (code file): the numbers of this chip are not given "
                             "back: the serial numbers can not be stored in the " +
                             failed_file + " ("),
              1)
        << log().toStdString();
    EXPECT_EQ(lines_starting("Auto increment (code file): the settings file "), 0)
        << "told as another copy's change: " << log().toStdString();
    {
        OtherCopy b(h_.settings_dir.path());
        b.open_code_file(path);
        b.harness().dialogs.clear();
        b.c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(b.harness().dialogs.messages(), QStringList{kAnotherCopy});
    }
    restart_program();
    open_code_file(kCodeImage);
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    program_chip();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(numbers(), std::vector<int>{44});
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, GiveBackCutShort, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RecordWriteFails"
                                                           : "SettingsWriteFails");
                         });

// A chip's number that could not be given back (the lock file's write
// failed) is this copy's to give while it holds the numbers: the next chip
// takes it, and where that chip is not programmed either, gives it back
// then. Nothing is left recorded that no chip holds: a restart asks nothing
// about it. (The serial-number steps of a press, with no chip on the line.)
TEST_F(SerialJobs, ANumberNotGivenBackIsGivenBackByTheNextChipThatTakesIt) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0042", AutoIncrease::Decimal);
    const QByteArray lock =
        QFile::encodeName(QFileInfo(serial_numbers_lock_path(f())).canonicalFilePath());
    for (const bool write_fails : {true, false}) {
        ASSERT_TRUE(auto_increase_before_job(f()));
        {
            const ChipSerialNumbers numbers(f());
            ASSERT_TRUE(numbers.kept()) << log().toStdString();
            failing_write_file = lock;
            failing_writes = write_fails;
        }  // not programmed: given back
        failing_writes = false;
    }
    EXPECT_EQ(lines_starting("Auto increment (code file): the numbers of this chip are not given "
                             "back: "),
              1)
        << log().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0042");
    EXPECT_EQ(
        platform::SettingsStore(h_.settings_dir.path()).get("Auto_Increase", "given_out", "?"), "");
    restart_program();
    open_code_file(kCodeImage);
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

}  // namespace
}  // namespace vrq
