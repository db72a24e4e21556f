// A Next Value judged against all a copy knows of the numbers given out:
// what it stored itself, the record in the lock file, the settings file and
// its own Inc. A settings folder put back while a copy runs, two copies
// counting opposite ways, a damaged record and a crash between the two
// writes of a number never give two chips one number, and every question
// has a way on by doing what it says.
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
// test's action first, as a hand or another program acting just then.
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
using testsupport::taken_over;

// The code field's two bytes of packed BCD in a chip, and a number as
// they hold it.
Bytes code_number_in(const Bytes& flash) {
    return bytes_at(flash, kCodeFieldLast, 2);
}
Bytes bcd_2_of(int value) {
    return bytes_at(packed_bcd_4(value), 3, 2);
}
// Next Value as the code field's box shows it: four digits.
QString four_digits(int value) {
    return QString("%1").arg(value, 4, 10, QChar('0'));
}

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
// stored the third chip's Next Value itself, so the value put back lies
// behind numbers it gave out: asked as a lost value, never taken over as
// another copy's, counting up or down and across a power of ten. Once the
// user sets Next Value in its box, numbering goes on from it. No chip gets
// a number twice.
TEST_P(SettingsFolderPutBack, IsAskedAsALostValueAndNoChipGetsANumberTwice) {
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

    // Two presses number no chip, and what they ask is to check Next Value.
    const QString asked = testsupport::next_value_not_known(testsupport::NotKnown::SettingsLost,
                                                            settings, "code file");
    h_.dialogs.clear();
    for (int again = 0; again < 2; ++again) {
        chip().power_on();
        within_deadline([this] { press("comDownload", 0); });
    }
    EXPECT_FALSE(h_.dialogs.messages().isEmpty()) << "nothing was asked";
    for (const QString& box : h_.dialogs.messages()) EXPECT_EQ(box, asked);
    // Numbered, a chip holds a number another chip has: nothing to go on with.
    ASSERT_EQ(chips_programmed(), 3) << "a chip got a number another chip has";

    const int next = k.first + 3 * k.inc;
    set_next_value_anew(four_digits(next));
    program_chip();
    ASSERT_EQ(chips_programmed(), 4) << log().toStdString();
    std::vector<Bytes> numbers;
    for (const Bytes& flash : loader().finished_chips()) numbers.push_back(code_number_in(flash));
    EXPECT_EQ(numbers, (std::vector<Bytes>{bcd_2_of(k.first), bcd_2_of(k.first + k.inc),
                                           bcd_2_of(k.first + 2 * k.inc), bcd_2_of(next)}));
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
                      // No record: what this copy stored itself is all it knows.
                      PutBackCase{"SettingsWithTheLockFileRemovedCountingDown",
                                  PutBack::SettingsLockRemoved, 1001, -1}),
    [](const ::testing::TestParamInfo<PutBackCase>& info) {
        return std::string(info.param.label);
    });

// ---- Two copies counting opposite ways ----

struct OppositeCase {
    const char* label;
    bool b_started_first;  // else B starts once A has numbered and let go
    bool lock_removed;     // after A's chips: the record of the numbers given out is gone
    bool inc_set;          // B's way on: Inc. set to count up, else Next Value set in its box
};

void PrintTo(const OppositeCase& k, std::ostream* out) {
    *out << k.label;
}

class CountingOppositeWays : public SerialJobs,
                             public ::testing::WithParamInterface<OppositeCase> {};

// The settings hold Next Value 0100 and Inc. -1, and no record of numbers
// given out: the file's Inc. tells which way they went. Copy A, counting
// up, is asked about its Inc. and sets Next Value 0100 in its box; it
// numbers 0100 to 0102 and lets go (the file holds 0103 and Inc. 1). Copy
// B, started before A's chips or after them, counts with Inc. -1. Where
// the lock file was removed meanwhile (a clean-up of the folder), no record
// of A's numbers is left, and again the Inc. the file holds beside Next
// Value tells which way they went. B's tick and press would count back over
// A's numbers: both are asked about B's Inc., naming it, never told as a
// value put back. B goes on either way the box names: Inc. set to count up
// (from A's 0103, taken over where B had not seen it), or Next Value set in
// its box, counting down from it. After B's chips down, A's tick counting
// up is asked again and names where A's own numbers stopped, which the
// record no longer shows. No chip gets a number twice.
TEST_P(CountingOppositeWays, AreAskedAboutTheIncAndNoChipGetsANumberTwice) {
    const OppositeCase& k = GetParam();
    const char* section = "Auto_Increase";
    h_.settings.put(section, "address", "0FFF");
    h_.settings.put(section, "Length", "2");
    h_.settings.put(section, "next_value", "0100");
    h_.settings.put(section, "Increase", "-1");
    h_.settings.put(section, "numeral_system", "1");
    ASSERT_TRUE(h_.settings.sync()) << h_.settings.error().toStdString();
    restart_program();
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    std::unique_ptr<OtherCopy> b;
    if (k.b_started_first) {
        b = std::make_unique<OtherCopy>(h_.settings_dir.path());
        ASSERT_EQ(b->c("texAuto_Increase", 3).text(), "-1");
    }

    const QString path = open_code_file(kCodeImage);
    h_.dialogs.clear();
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal, "1");
    EXPECT_EQ(h_.dialogs.messages(), QStringList{testsupport::against_the_numbers_given_out(
                                         "1", "code file", "up", file, "0100")});
    set_next_value_anew("0100");
    for (int chip = 0; chip < 3; ++chip) program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    if (k.lock_removed) {
        ASSERT_TRUE(QFile::remove(serial_numbers_lock_path(f())));
    }
    if (!b) {
        b = std::make_unique<OtherCopy>(h_.settings_dir.path());
        b->c("texAuto_Increase", 3).set_text("-1");
    }
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;

    b->open_code_file(path);
    const QString asked =
        testsupport::against_the_numbers_given_out("-1", "code file", "down", file, "0103");
    b_boxes.clear();
    b->c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(b_boxes.messages(), QStringList{asked});
    for (int again = 0; again < 2; ++again) {
        testsupport::expect_serial_refusal(
            b->f(), b_boxes, [this, &b] { within_deadline(b->f(), [&b] { b->program_chip(); }); },
            QStringList{asked});
    }
    ASSERT_TRUE(b->loader().erases().empty()) << "B numbered against A's numbers";

    if (k.inc_set) {
        b->c("cheAuto_Increase").set_value(0);
        b->c("texAuto_Increase", 3).set_text("1");
        b_boxes.clear();
        b->c("cheAuto_Increase").set_value(1);
        // A value B saw before A's chips has moved on: taken over, saying so.
        QStringList told;
        if (k.b_started_first) {
            told << (k.lock_removed ? testsupport::moved_on(file, "code file 0103")
                                    : taken_over("0103"));
        }
        EXPECT_EQ(b_boxes.messages(), told);
    } else {
        testsupport::set_next_value_anew(b->f(), b_boxes, false, "0099");
    }
    for (int chip = 0; chip < 2; ++chip) within_deadline(b->f(), [&b] { b->program_chip(); });
    ASSERT_EQ(b->loader().finished_chips().size(), 2u) << b->c("textMsg").text().toStdString();
    std::vector<Bytes> numbers;
    for (const Bytes& flash : b->loader().finished_chips())
        numbers.push_back(code_number_in(flash));

    if (!k.inc_set) {
        // B counted down to 0097 and lets go; A counts up again.
        b->c("cheAuto_Increase").set_value(0);
        const QString asked_a = testsupport::against_the_numbers_given_out("1", "code file", "up",
                                                                           file, "0097", "0103");
        expect_tick_and_press_asked(asked_a);
        set_next_value_anew("0103");
        program_chip();
    }
    for (const Bytes& flash : loader().finished_chips()) numbers.push_back(code_number_in(flash));
    const std::vector<Bytes> expected =
        k.inc_set ? std::vector<Bytes>{bcd_2_of(103), bcd_2_of(104), bcd_2_of(100), bcd_2_of(101),
                                       bcd_2_of(102)}
                  : std::vector<Bytes>{bcd_2_of(99),  bcd_2_of(98),  bcd_2_of(100),
                                       bcd_2_of(101), bcd_2_of(102), bcd_2_of(103)};
    EXPECT_EQ(numbers, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, CountingOppositeWays,
    ::testing::Values(OppositeCase{"IncSetToCountUp", true, false, true},
                      OppositeCase{"NextValueSetInItsBox", true, false, false},
                      OppositeCase{"LockFileRemovedIncSetToCountUp", true, true, true},
                      OppositeCase{"LockFileRemovedStartedAfterNextValueSetInItsBox", false, true,
                                   false}),
    [](const ::testing::TestParamInfo<OppositeCase>& info) {
        return std::string(info.param.label);
    });

// Copy A numbers 0100 to 0102 counting up and quits; a clean-up removes
// the lock file. Copy B numbers chips with the EEPROM field alone while
// the code field's Inc. box, unticked, holds -1: a field that numbers
// nothing stores no Inc. beside the Next Value of numbers it did not give,
// so the file still tells that A's went up, and B's later tick of the code
// field is asked about its Inc. instead of counting back over A's numbers.
TEST_F(SerialJobs, AFieldThatNumbersNothingLeavesTheIncBesideAnotherCopysNextValue) {
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal, "1");
    for (int chip = 0; chip < 3; ++chip) program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    ASSERT_TRUE(QFile::remove(serial_numbers_lock_path(f())));
    restart_program();

    c("texAuto_Increase", 3).set_text("-1");
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    testsupport::tick_serial_field(f(), true, "01FF", "4", QString::number(kDataFirst), "1",
                                   AutoIncrease::Hex);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(code_number_in(chip_flash(0)), code_number_in(kCodeImage)) << "numbered unticked";

    const QString asked =
        testsupport::against_the_numbers_given_out("-1", "code file", "down", file, "0103");
    expect_tick_and_press_asked(asked);
    EXPECT_EQ(chips_programmed(), 1) << "B counted back over A's numbers";
}

// Both fields number chips; the code field is unticked, its Inc. turned
// to count down, and ticked again, while the EEPROM field keeps the numbers
// held. Ticked again, the field is judged again: its Inc. counts against
// the numbers it gave out itself, so the tick and the press are asked about
// it, and no chip gets a code number twice. Turned back, the numbers go on.
TEST_F(SerialJobs, AFieldTickedAgainIsJudgedAgainWhileTheOtherHoldsTheNumbers) {
    const QString file = QDir::toNativeSeparators(h_.settings.real_file_path());
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    tick_both_fields();
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 3).set_text("-1");
    const QString asked =
        testsupport::against_the_numbers_given_out("-1", "code file", "down", file, "00001008");
    expect_tick_and_press_asked(asked);
    ASSERT_EQ(chips_programmed(), 2) << "a chip was numbered counting down";

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 3).set_text("1");
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    expect_both_fields_numbered_in_turn();
}

// ---- The lock file replaced between two fields' ticks ----

// Both fields number chips. A clean-up replaces the lock file; the next
// press takes the numbers anew field by field, and the lock file is
// replaced again just as the code field's tick records its number, so the
// EEPROM field's tick takes them anew once more and the code field is left
// unwritten, its number only in the buffer. That press numbers no chip,
// saying which field is not written; the next one writes both and numbers
// the chip. No chip gets a number twice.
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
    action_file = QFile::encodeName(QFileInfo(lock).canonicalFilePath());
    action_before_write = replace_lock;
    action_armed = true;
    chip().power_on();
    c("textMsg").set_text("");
    within_deadline([this] { press("comDownload", 0); });
    const bool replaced_meanwhile = !action_armed.exchange(false);
    ASSERT_TRUE(replaced_meanwhile) << "no number was recorded at the press";
    ASSERT_EQ(chips_programmed(), 1) << "a chip got the code field's number left unwritten";
    EXPECT_TRUE(logged(testsupport::kCodeSerialNotWritten)) << log().toStdString();

    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    expect_both_fields_numbered_in_turn();
}

// ---- A damaged record ----

struct DamageCase {
    const char* label;
    std::function<QByteArray(const QByteArray&)> damage;
};

void PrintTo(const DamageCase& k, std::ostream* out) {
    *out << k.label;
}

const DamageCase kDamages[] = {
    // A digit of the recorded Next Value changed: 0044 becomes 0094.
    {"AByteChanged",
     [](const QByteArray& text) {
         QByteArray out = text;
         const qsizetype at = out.indexOf("next_value=0044");
         EXPECT_GE(at, 0) << text.toStdString();
         if (at >= 0) out[at + 13] = '9';
         return out;
     }},
    {"TheFileCutToHalf", [](const QByteArray& text) { return text.left(text.size() / 2); }},
};

class DamagedRecord : public SerialJobs, public ::testing::WithParamInterface<DamageCase> {};

// A copy numbers 0042 and 0043 and quits; the record in the lock file is
// damaged. The settings file holds 0044 as stored: the box names the lock
// file as what is damaged, and only the code field, which numbers chips
// (the EEPROM field is asked about once it is ticked). Set in its box,
// Next Value numbers the next chip.
TEST_P(DamagedRecord, IsToldNamingTheLockFileAndOnlyTheFieldThatNumbers) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0042", AutoIncrease::Decimal);
    const QString lock = serial_numbers_lock_path(f());
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    restart_program();
    write_in_place(lock, GetParam().damage(whole_file_of(lock)));

    open_code_file(kCodeImage);
    const QString asked =
        testsupport::next_value_not_known(testsupport::NotKnown::RecordDamaged, lock, "code file");
    expect_tick_and_press_asked(asked);
    ASSERT_TRUE(loader().erases().empty()) << "a chip was numbered";

    set_next_value_anew("0050");
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(code_number_in(chip_flash(0)), bcd_2_of(50));

    // The record told nothing of the EEPROM field either.
    open_data_file(kDataImage);
    h_.dialogs.clear();
    testsupport::tick_serial_field(f(), true, "01FF", "4", QString::number(kDataFirst), "1",
                                   AutoIncrease::Hex);
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{testsupport::next_value_not_known(testsupport::NotKnown::RecordDamaged,
                                                            lock, "EEPROM file")});
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, DamagedRecord, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.label);
                         });

// ---- Fields set one at a time ----

class AskedFieldsSetOneAtATime : public SerialJobs, public ::testing::WithParamInterface<bool> {};

// Both fields numbered 1006 and 5018, 1007 and 5019; then the record is cut
// short, or the settings file emptied. Each tick asks about its own field;
// the user sets the fields one at a time as the boxes name them, and each
// tick is taken once its field is set; the press then numbers a chip with
// both values set.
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

    const auto asked = [&](const char* field) {
        using testsupport::NotKnown;
        return settings_emptied
                   ? testsupport::next_value_not_known(NotKnown::SettingsLost, settings, field)
                   : testsupport::next_value_not_known(NotKnown::RecordDamaged, lock, field);
    };
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    h_.dialogs.clear();
    testsupport::tick_serial_field(f(), false, "0FFF", "4", "1008", "1", AutoIncrease::Decimal);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked("code file")});
    h_.dialogs.clear();
    testsupport::tick_serial_field(f(), true, "01FF", "4", "5020", "1", AutoIncrease::Hex);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked("EEPROM file")});
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{asked("code file")});
    ASSERT_TRUE(loader().erases().empty()) << "a chip was numbered";

    // The code field set: its tick is taken; the press asks for the other.
    set_next_value_anew("1008");
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked("EEPROM file")});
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

// A stopped chip gives its number back: the settings file and the record
// each get Next Value again. Here one of the two writes fails, as where
// the copy ends between them (a crash, a power cut). The log names the
// file that failed, never another copy's change, and the numbers stay
// this copy's: another copy is refused meanwhile. Whichever write it is,
// what is left reads as no lost value: a copy started next numbers on
// from the settings file without a question, and no number twice.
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
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    const Bytes number = code_number_in(chip_flash(0));
    EXPECT_TRUE(number == bcd_2_of(43) || number == bcd_2_of(44)) << "a number given twice";
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, GiveBackCutShort, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "RecordWriteFails"
                                                           : "SettingsWriteFails");
                         });

}  // namespace
}  // namespace vrq
