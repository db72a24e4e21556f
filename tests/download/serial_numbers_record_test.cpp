// The record of the serial numbers given out, as copies of the program on
// one settings file read and write it: settings of an earlier build read
// as its lock file is, the user's choice to give numbers again never making
// the record's unknown part free, a lock file made anew holding all its
// writer read, a field named twice read whole, and a number a chip holds
// (or its bytes) counted whatever the format or the width.
#include <QFile>
#include <memory>

#include "buffers/buffers_form.h"
#include "platform/settings_store.h"
#include "serial_jobs.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

QByteArray record_file_bytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The lock file's record as a build writes it whole: its check sum first.
QByteArray record_with_check(const QByteArray& body) {
    return "check=" + QByteArray::number(qChecksum(body), 16) + "\n" + body;
}

// The settings of the code field as this window's copy leaves them: 2
// bytes of packed BCD at 0FFFh, counting up by 1; `more` are further lines
// of its section.
QByteArray code_section(const QByteArray& more) {
    return "[Auto_Increase]\naddress=0FFF\nIncrease=1\nLength=2\n" + more + "numeral_system=1\n";
}

// Untick, set Next Value, tick: what a user does to number from `next`.
void type_next_value(Form& window, const QString& next) {
    window.c("cheAuto_Increase").set_value(0);
    window.c("texAuto_Increase", 2).set_text(next);
    window.c("cheAuto_Increase").set_value(1);
}

// ---- Settings of an earlier build, and a record not known ----

enum class RecordBefore {
    EarlierBuildsSettingsAndLockFile,  // next_value=0103, Increase=1; the lock's next_value form
    EarlierBuildsSettingsAlone,        // the same, the lock file gone (a clean-up)
    RecordDamagedWithNoOtherCopy,      // the lock's record a byte changed, the settings lost
};

struct RecordBeforeCase {
    const char* label;
    RecordBefore before;
};

void PrintTo(const RecordBeforeCase& k, std::ostream* out) {
    *out << k.label;
}

class RecordBeforeTheChoice : public SerialJobs,
                              public ::testing::WithParamInterface<RecordBeforeCase> {};

// Copy A starts on what the earlier build, or a damage, left, and numbers
// 0103 and 0104: where which numbers were given out is not known it is
// asked, and answers "Give these numbers again". Copy B then types 0100.
// An earlier build's settings read as its lock file does (every number
// below its Next Value given out), so A is asked nothing there and B is
// asked about 0100 among them; a record not known stays so after A's
// choice, so B is asked that. B's Cancel numbers no chip, at the tick or
// at either press.
TEST_P(RecordBeforeTheChoice, LeavesEveryEarlierNumberAskedAbout) {
    const RecordBeforeCase& k = GetParam();
    const QString settings = h_.settings.real_file_path();
    const QString lock = settings + ".serial-numbers.lock";
    h_.form.reset();
    const bool damaged = k.before == RecordBefore::RecordDamagedWithNoOtherCopy;
    ASSERT_TRUE(platform::write_file_atomically(settings,
                                                code_section(damaged ? "" : "next_value=0103\n")));
    if (k.before == RecordBefore::EarlierBuildsSettingsAndLockFile) {
        ASSERT_TRUE(platform::write_file_atomically(
            lock, record_with_check("[Auto_Increase]\ndirection=1\nnext_value=0103\n")));
    } else if (damaged) {
        QByteArray record = record_with_check("[Auto_Increase]\ngiven_out=100-102\n");
        record[record.indexOf("100-102")] = '7';
        ASSERT_TRUE(platform::write_file_atomically(lock, record));
    }
    restart_program();
    const QString path = open_code_file(kCodeImage);
    h_.dialogs.clear();
    if (damaged) {
        h_.dialogs.answer(platform::Answer::Ok);  // "Give these numbers again"
        type_next_value(f(), "0103");
        EXPECT_EQ(h_.dialogs.messages(),
                  QStringList{testsupport::not_known_question(
                      settings, "code file", testsupport::lock_record_damaged(lock),
                      "Next Value 0103 of the code file")});
    } else {
        c("cheAuto_Increase").set_value(1);
        EXPECT_TRUE(h_.dialogs.messages().isEmpty())
            << h_.dialogs.messages().join("|").toStdString();
    }
    program_chip();
    program_chip();
    ASSERT_EQ(numbers(), (std::vector<int>{103, 104})) << log().toStdString();
    c("cheAuto_Increase").set_value(0);

    OtherCopy b(h_.settings_dir.path());
    b.open_code_file(path);
    platform::ScriptedDialogs& b_boxes = b.harness().dialogs;
    const QString asked =
        damaged ? testsupport::not_known_question(settings, "code file",
                                                  testsupport::record_marked_not_known(),
                                                  "Next Value 0100 of the code file")
                : given_out("0100", "0000 to 0104", "0000 to 0104", "up", "0105");
    b_boxes.clear();
    type_next_value(b.f(), "0100");
    EXPECT_EQ(b_boxes.messages(), QStringList{asked});
    for (int press_again = 0; press_again < 2; ++press_again) {
        testsupport::expect_serial_refusal(
            b.f(), b_boxes, [this, &b] { within_deadline(b.f(), [&b] { b.program_chip(); }); },
            QStringList{asked});
    }
    EXPECT_TRUE(b.loader().erases().empty()) << "B numbered a chip without the user's choice";
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, RecordBeforeTheChoice,
    ::testing::Values(RecordBeforeCase{"EarlierBuildsSettingsAndLockFile",
                                       RecordBefore::EarlierBuildsSettingsAndLockFile},
                      RecordBeforeCase{"EarlierBuildsSettingsAlone",
                                       RecordBefore::EarlierBuildsSettingsAlone},
                      RecordBeforeCase{"RecordDamagedWithNoOtherCopy",
                                       RecordBefore::RecordDamagedWithNoOtherCopy}),
    [](const ::testing::TestParamInfo<RecordBeforeCase>& info) {
        return std::string(info.param.label);
    });

// ---- A lock file made anew ----

struct AnewCase {
    const char* label;
    bool removed;  // the lock file removed while H holds the numbers (else kept: the control)
    bool asked;    // H's presses asked about 0101 (else refused before any question)
    bool settings_first;  // the settings file put back before H's press, the lock file after
};

void PrintTo(const AnewCase& k, std::ostream* out) {
    *out << k.label;
}

class LockFileMadeAnew : public SerialJobs, public ::testing::WithParamInterface<AnewCase> {};

// A numbers 0100 to 0102 and quits; the settings file as it was before
// those chips is kept aside. H ticks with 0101, and is asked about it (or
// refused before any question: its Inc. is 0); with the lock file removed
// (a clean-up), H's next press makes it anew, numbering nothing. The
// settings file is then put back and H quits. C, typing 0101, is asked:
// the lock file H made holds all H read when it took the numbers. The
// other way round, the settings file put back before H's press, which is
// asked, then the lock file removed: the settings file holds all H read
// before the question.
TEST_P(LockFileMadeAnew, HoldsAllItsWriterRead) {
    const AnewCase& k = GetParam();
    const QString settings = h_.settings.real_file_path();
    const QString lock = settings + ".serial-numbers.lock";
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
    const QByteArray backup = record_file_bytes(settings);
    for (int chip = 0; chip < 3; ++chip) program_chip();
    ASSERT_EQ(numbers(), (std::vector<int>{100, 101, 102})) << log().toStdString();
    h_.form.reset();

    const QString asked = given_out("0101", "0100 to 0102", "0100 to 0102", "up", "0103");
    const QString refused =
        "Inc. of the automatic increment in the user code file must be a number other than 0: "
        "every chip would get the same serial number.";
    const QStringList boxes{k.asked ? asked : refused};
    {
        OtherCopy h(h_.settings_dir.path());
        h.open_code_file(path);
        platform::ScriptedDialogs& h_boxes = h.harness().dialogs;
        h_boxes.clear();
        testsupport::tick_serial_field(h.f(), false, "0FFF", "2", "0101", k.asked ? "1" : "0",
                                       AutoIncrease::Decimal);
        EXPECT_EQ(h_boxes.messages(), boxes);
        const auto press = [this, &h] { within_deadline(h.f(), [&h] { h.program_chip(); }); };
        testsupport::expect_serial_refusal(h.f(), h_boxes, press, boxes);
        const auto lose = [&](bool settings_file) {
            if (settings_file) {
                ASSERT_TRUE(platform::write_file_atomically(settings, backup));
            } else if (k.removed) {
                ASSERT_TRUE(QFile::remove(lock));
            }
        };
        lose(k.settings_first);
        testsupport::expect_serial_refusal(h.f(), h_boxes, press, boxes);
        lose(!k.settings_first);
        EXPECT_TRUE(h.loader().erases().empty());
    }

    restart_program();
    open_code_file(kCodeImage);
    h_.dialogs.clear();
    type_next_value(f(), "0101");
    EXPECT_EQ(h_.dialogs.messages(), QStringList{asked});
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{asked});
    EXPECT_TRUE(loader().erases().empty()) << "C numbered a chip with a number given out";
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, LockFileMadeAnew,
                         ::testing::Values(AnewCase{"RemovedAsked", true, true, false},
                                           AnewCase{"RemovedRefused", true, false, false},
                                           AnewCase{"SettingsPutBackFirst", true, true, true},
                                           AnewCase{"KeptAsked", false, true, false}),
                         [](const ::testing::TestParamInfo<AnewCase>& info) {
                             return std::string(info.param.label);
                         });

// ---- A field named twice ----

struct NamedTwiceCase {
    const char* label;
    QByteArray section;  // the settings file, Next Value 0100
};

void PrintTo(const NamedTwiceCase& k, std::ostream* out) {
    *out << k.label;
}

const NamedTwiceCase kNamedTwice[] = {
    {"OneLine", code_section("given_out=100-102 500-510\nnext_value=0100\n")},
    {"TwoLines", code_section("given_out=100-102\nnext_value=0100\ngiven_out=500-510\n")},
    {"TwoSections", code_section("given_out=100-102\nnext_value=0100\n") +
                        "[Other]\nkey=1\n[Auto_Increase]\ngiven_out=500-510\n"},
};

class FieldNamedTwice : public SerialJobs, public ::testing::WithParamInterface<NamedTwiceCase> {};

// The record of the field in the settings file, in one line or in two (a
// hand edit, a section pasted in), with no lock file: both lines count, the
// tick and the press ask about 0100. Set past them, the chip gets 0511,
// and every line that names the field holds the whole record from then on.
TEST_P(FieldNamedTwice, IsReadWhole) {
    const NamedTwiceCase& k = GetParam();
    const QString settings = h_.settings.real_file_path();
    h_.form.reset();
    ASSERT_TRUE(platform::write_file_atomically(settings, k.section));
    restart_program();
    open_code_file(kCodeImage);
    const QString asked =
        given_out("0100", "0100 to 0102", "0100 to 0102 and 0500 to 0510", "up", "0511");
    expect_tick_and_press_asked(asked);
    ASSERT_TRUE(loader().erases().empty()) << "a chip got a number given out";

    set_next_value_anew("0511");
    program_chip();
    EXPECT_EQ(numbers(), std::vector<int>{511});
    const QByteArray text = record_file_bytes(settings);
    EXPECT_EQ(text.count("given_out=decimal 100-102 500-511\n"), k.section.count("given_out="))
        << text.toStdString();
    EXPECT_FALSE(text.contains("given_out=100-102") || text.contains("given_out=500-510"))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, FieldNamedTwice, ::testing::ValuesIn(kNamedTwice),
                         [](const ::testing::TestParamInfo<NamedTwiceCase>& info) {
                             return std::string(info.param.label);
                         });

// ---- The format or the width changed ----

// The code field at 0FFFh as a user sets it: format, bytes, Next Value.
struct FieldSetting {
    int format;
    int bytes;
    const char* next;
};

struct FormatCase {
    const char* label;
    FieldSetting before;  // two chips numbered from here
    FieldSetting after;   // then ticked
    // The question the tick and the press ask: the runs it names, and the
    // Next Value past them; none for a number no chip holds.
    const char* holding;
    const char* past;
    std::vector<Bytes> chips;  // what each chip's field holds, the third's once past them
};

void PrintTo(const FormatCase& k, std::ostream* out) {
    *out << k.label;
}

const FieldSetting kDecimal2{AutoIncrease::Decimal, 2, "0100"};
const FieldSetting kAscii4{AutoIncrease::Ascii, 4, "0100"};
const FieldSetting kAscii6{AutoIncrease::Ascii, 6, "000100"};

// A serial number is given out once as the firmware reads it, whatever
// the width or the format: 100 in ASCII is "0100" in four digits and
// "000100" in six, 01 00 in packed BCD, 00 64 in HEX. And as the bytes a
// chip holds: Decimal 0100 and HEX 256 are both 01 00.
const FormatCase kFormatCases[] = {
    {"AsciiWidened",
     kAscii4,
     kAscii6,
     "0100 to 0101 (ASCII, 4 digits)",
     "000102",
     {ascii("0100"), ascii("0101"), ascii("000102")}},
    {"AsciiNarrowed",
     kAscii6,
     kAscii4,
     "000100 to 000101 (ASCII, 6 digits)",
     "0102",
     {ascii("000100"), ascii("000101"), ascii("0102")}},
    {"DecimalToAscii",
     kDecimal2,
     kAscii4,
     "100 to 101 (Decimal)",
     "0102",
     {{0x01, 0x00}, {0x01, 0x01}, ascii("0102")}},
    {"AsciiToDecimal",
     kAscii4,
     kDecimal2,
     "0100 to 0101 (ASCII, 4 digits)",
     "0102",
     {ascii("0100"), ascii("0101"), {0x01, 0x02}}},
    {"HexToAscii",
     {AutoIncrease::Hex, 2, "000100"},
     kAscii4,
     "100 to 101 (HEX)",
     "0102",
     {{0x00, 0x64}, {0x00, 0x65}, ascii("0102")}},
    {"DecimalToHexOfTheSameNumber",
     kDecimal2,
     {AutoIncrease::Hex, 2, "000100"},
     "100 to 101 (Decimal)",
     "000258",
     {{0x01, 0x00}, {0x01, 0x01}, {0x01, 0x02}}},
    // Asked before these rules too.
    {"DecimalWidened",
     kDecimal2,
     {AutoIncrease::Decimal, 3, "000100"},
     "000100 to 000101",
     "000102",
     {{0x01, 0x00}, {0x01, 0x01}, {0x00, 0x01, 0x02}}},
    {"DecimalToHexOfTheSameBytes",
     kDecimal2,
     {AutoIncrease::Hex, 2, "000256"},
     "100 to 101 (Decimal)",
     "000258",
     {{0x01, 0x00}, {0x01, 0x01}, {0x01, 0x02}}},
    {"DecimalGoingOn",
     kDecimal2,
     {AutoIncrease::Decimal, 2, "0102"},
     nullptr,
     nullptr,
     {{0x01, 0x00}, {0x01, 0x01}, {0x01, 0x02}}},
};

class FormatChanged : public SerialJobs, public ::testing::WithParamInterface<FormatCase> {};

// Two chips numbered from 100; the field unticked, its format or width
// changed and 100 typed again (or the count going on), then ticked: the
// tick and the press ask, and Cancel numbers no chip; set past them, the
// third chip gets the number the question names.
TEST_P(FormatChanged, GivesNoChipTheNumberOrTheBytesOfAnEarlierOne) {
    const FormatCase& k = GetParam();
    open_code_file(kCodeImage);
    tick_code_field("0FFF", k.before.bytes, k.before.next, k.before.format);
    program_chip();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    tick_code_field("0FFF", k.after.bytes, k.after.next, k.after.format);
    if (k.holding) {
        const QString asked = given_out(k.after.next, k.holding, k.holding, "up", k.past);
        EXPECT_EQ(h_.dialogs.messages(), QStringList{asked});
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, QStringList{asked});
        ASSERT_EQ(chips_programmed(), 2) << "a chip got the number of an earlier one";
        set_next_value_anew(k.past);
    } else {
        EXPECT_TRUE(h_.dialogs.messages().isEmpty())
            << h_.dialogs.messages().join("|").toStdString();
    }
    program_chip();
    ASSERT_EQ(chips_programmed(), 3) << log().toStdString();
    for (std::size_t n = 0; n < k.chips.size(); ++n) {
        EXPECT_EQ(
            bytes_at(chip_flash(n), kCodeFieldLast, static_cast<std::uint32_t>(k.chips[n].size())),
            k.chips[n])
            << "chip " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, FormatChanged, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.label);
                         });

// HEX 256 on a chip (01 00); Decimal 0100 (01 00 as well) ticked and given
// again on the user's choice, and its chip stopped: the chip gives back its
// own number, which leaves the record, while HEX 256 stays. So Decimal 0100
// counts no more as given: ASCII "0100", the same number as the firmware
// reads it, is asked nothing and goes to the next chip.
TEST_F(SerialJobs, AStoppedChipGivesBackItsOwnNumberWhereItsBytesAreGivenInAnotherFormat) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "000256", AutoIncrease::Hex);
    program_chip();
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    h_.dialogs.answer(platform::Answer::Ok);  // "Give these numbers again"
    tick_code_field("0FFF", 2, "0100", AutoIncrease::Decimal);
    ASSERT_EQ(h_.dialogs.messages().size(), 1);
    loader().on_erase = [this] { press("comStop_Download"); };
    within_deadline([this] { press("comDownload", 0); });
    loader().on_erase = nullptr;
    ASSERT_EQ(chips_programmed(), 1) << log().toStdString();
    EXPECT_EQ(platform::SettingsStore(h_.settings_dir.path()).get("Auto_Increase", "given_out", ""),
              "hex 256");

    chip().power_on();
    c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    tick_code_field("0FFF", 4, "0100", AutoIncrease::Ascii);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    program_chip();
    ASSERT_EQ(chips_programmed(), 2) << log().toStdString();
    EXPECT_EQ(bytes_at(chip_flash(1), kCodeFieldLast), ascii("0100"));
}

}  // namespace
}  // namespace vrq
