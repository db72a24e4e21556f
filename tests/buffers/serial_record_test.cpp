// The record of the serial numbers given out as the window keeps it, with
// the serial-number steps of a press run without a chip: each chip's number
// recorded as the field counts, the user's choice to give numbers again
// covering what its question named, a record not known staying so when the
// other field writes it, and the question naming the runs around the
// number asked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "buffers/auto_increase.h"
#include "buffers/buffers_fixture.h"
#include "buffers/given_numbers.h"
#include "platform/system.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

class SerialRecord : public BuffersForm {
  protected:
    QString settings_file() { return h.settings.real_file_path(); }
    // The code field: 2 bytes of packed BCD at 2000h, from `next` by `inc`.
    void tick_code_at(const QString& next, const QString& inc) {
        testsupport::tick_serial_field(f(), false, "2000", "2", next, inc, AutoIncrease::Decimal);
    }
    QString lock_file() { return serial_numbers_lock_path(f()); }

    // The program started again on `settings` as its settings file, with
    // `lock` as the record in its lock file (none: the lock file removed).
    void start_on(const QByteArray& settings, const std::optional<QByteArray>& lock = {}) {
        h.form.reset();
        ASSERT_TRUE(platform::write_file_atomically(h.settings.real_file_path(), settings));
        const QString lock_path = h.settings.real_file_path() + ".serial-numbers.lock";
        if (lock) {
            ASSERT_TRUE(platform::write_file_atomically(lock_path, *lock));
        } else {
            QFile::remove(lock_path);
        }
        h.settings.sync();
        h.create();
        select_model("VRQ49M8K09D9");
        h.dialogs.clear();
    }

    // One chip's serial-number steps as a press of `window` takes them, with
    // no chip on a line: the number each ticked field wrote (two bytes of
    // packed BCD, code field at 2000h, EEPROM field at 0101h), -1 for none;
    // nothing where the press was refused.
    static std::optional<std::pair<int, int>> number_chip(Form& window) {
        if (!auto_increase_before_job(window)) return std::nullopt;
        const ChipSerialNumbers numbers(window);
        if (!numbers.kept()) return std::nullopt;
        const auto bcd = [](const std::vector<std::uint8_t>& data, std::size_t last) {
            return (data[last - 1] >> 4) * 1000 + (data[last - 1] & 15) * 100 +
                   (data[last] >> 4) * 10 + (data[last] & 15);
        };
        const AutoIncrease& code = window.buffers.code_auto_increase;
        const AutoIncrease& data = window.buffers.data_auto_increase;
        const std::pair<int, int> got{
            code.valid ? bcd(window.buffers.code_file.data, 0x2000) : -1,
            data.valid ? bcd(window.buffers.EEPROM_file.data, 0x101) : -1};
        auto_increase_after_chip(window);
        return got;
    }
    std::optional<std::pair<int, int>> number_chip() { return number_chip(f()); }
    // The code field's number of one chip, -1 where the press was refused.
    static int code_chip(Form& window) {
        const auto numbers = number_chip(window);
        return numbers ? numbers->first : -1;
    }
    int code_chip() { return code_chip(f()); }

    // The record of the field in the settings file, and in the lock file.
    QString settings_record(const char* section = "Auto_Increase") {
        return platform::SettingsStore(QFileInfo(settings_file()).absolutePath())
            .get(section, "given_out", "(none)");
    }
    FieldRecord lock_record(const char* section = "Auto_Increase") {
        QFile file(lock_file());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const GivenNumbers given = read_given_numbers(file.readAll());
        EXPECT_FALSE(given.damaged);
        const auto field = given.fields.find(section);
        return field == given.fields.end() ? FieldRecord{} : field->second.record;
    }

    QString question(const QString& asked, const QString& holding, const QString& ranges,
                     const QString& past) {
        return testsupport::given_out_question(
            settings_file(),
            {"Next Value " + asked + " of the code file", holding, ranges, "up", past});
    }
};

// The code field's settings: 2 bytes of packed BCD at 2000h, by `inc`,
// from `next`, with `more` lines.
QByteArray code_settings(const QByteArray& next, const QByteArray& more, const char* inc = "1") {
    QByteArray text = "[Auto_Increase]\naddress=2000\nIncrease=" + QByteArray(inc) +
                      "\nLength=2\nnumeral_system=1\n" + more;
    if (!next.isEmpty()) text += "next_value=" + next + "\n";
    return text;
}

QByteArray whole_lock_record(const QByteArray& body) {
    return "check=" + QByteArray::number(qChecksum(body), 16) + "\n" + body;
}

// Counting by 5 (up, or down), the chips' numbers make one run by 5 in both
// copies of the record, and a question about one of them names that run.
TEST_F(SerialRecord, AChipsNumberIsRecordedAsTheFieldCounts) {
    const struct {
        const char* inc;
        const char* from;
        std::vector<int> numbers;
        const char* asked;
        const char* past;
    } rows[] = {
        {"5", "1000", {1000, 1005, 1010}, "1005", "1011"},
        {"-5", "1010", {1010, 1005, 1000}, "1005", "1011"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.inc);
        start_on(code_settings("", "", row.inc));
        tick_code_at(row.from, row.inc);
        std::vector<int> numbers;
        for (int chip = 0; chip < 3; ++chip) numbers.push_back(code_chip());
        EXPECT_EQ(numbers, row.numbers);
        EXPECT_EQ(settings_record(), "decimal 1000-1010/5");
        EXPECT_EQ(lock_record().text(), "decimal 1000-1010/5");

        c("cheAuto_Increase").set_value(0);
        c("texAuto_Increase", 3).set_text("1");
        h.dialogs.clear();
        tick_code_at(row.asked, "1");
        EXPECT_EQ(messages(), QStringList{question(row.asked, "1000 to 1010 by 5",
                                                   "1000 to 1010 by 5", row.past)});
    }
}

// The choice to give numbers again covers the run its question named, while
// the field stays ticked: 0100 to 0102 go without another question, 0103
// is free; ticked anew, 0101 is asked about again. Where the record is not
// known, the choice covers the number asked and those after it, but not a
// run the record holds.
TEST_F(SerialRecord, GivingNumbersAgainCoversWhatTheQuestionNamed) {
    start_on(code_settings("0100", "given_out=decimal 100-102 200\n"));
    h.dialogs.answer(platform::Answer::Ok);
    c("cheAuto_Increase").set_value(1);
    const QString asked = question("0100", "0100 to 0102", "0100 to 0102 and 0200", "0201");
    EXPECT_EQ(messages(), QStringList{asked});
    std::vector<int> numbers;
    for (int chip = 0; chip < 4; ++chip) numbers.push_back(code_chip());
    EXPECT_EQ(numbers, (std::vector<int>{100, 101, 102, 103}));
    EXPECT_EQ(messages(), QStringList{asked}) << "asked again";

    h.dialogs.clear();
    tick_code_at("0101", "1");
    EXPECT_EQ(messages(),
              QStringList{question("0101", "0100 to 0103", "0100 to 0103 and 0200", "0201")});

    start_on(code_settings("0198", "given_out=unknown decimal 200-202\n"));
    h.dialogs.answer(platform::Answer::Ok);
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(messages(), QStringList{testsupport::not_known_question(
                              settings_file(), "code file", testsupport::record_marked_not_known(),
                              "Next Value 0198 of the code file")});
    numbers.clear();
    for (int chip = 0; chip < 3; ++chip) numbers.push_back(code_chip());
    EXPECT_EQ(numbers, (std::vector<int>{198, 199, -1}));
    EXPECT_EQ(messages().size(), 2) << messages().join("|").toStdString();
    EXPECT_EQ(messages().value(1), question("0200", "0198 to 0202", "0198 to 0202", "0203"))
        << "the question after the choice";
    EXPECT_EQ(settings_record(), "unknown decimal 198-202");
}

// A's choice to give 0100 to 0102 again lasts only while A holds the
// numbers: its lock file removed (a clean-up), B takes them and gives 0101
// by its own user's choice. A's next press lets go, takes the numbers anew
// and asks about 0101 again, which a chip now holds.
TEST_F(SerialRecord, AChoiceToGiveNumbersAgainEndsWhenTheNumbersAreLetGo) {
    start_on(code_settings("0100", "given_out=decimal 100-102\n"));
    h.dialogs.answer(platform::Answer::Ok);
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(code_chip(), 100);
    ASSERT_TRUE(QFile::remove(lock_file()));
    {
        testsupport::FormHarness b(h.settings_dir.path());
        b.create();
        b.form->c("txtDevice").set_text("VRQ49M8K09D9");
        set_MCU_type(*b.form);
        b.dialogs.answer(platform::Answer::Ok);
        testsupport::tick_serial_field(*b.form, false, "2000", "2", "0101", "1",
                                       AutoIncrease::Decimal);
        EXPECT_EQ(code_chip(*b.form), 101);
        EXPECT_EQ(b.dialogs.messages(),
                  QStringList{question("0101", "0100 to 0102", "0100 to 0102", "0103")});
    }
    h.dialogs.clear();
    EXPECT_EQ(code_chip(), -1) << "0101 given again without a question";
    EXPECT_EQ(messages(), QStringList{question("0101", "0100 to 0102", "0100 to 0102", "0103")});
}

// The lock file marks the code field's record not known (as an earlier
// build wrote it after a damage); the EEPROM field numbers a chip and writes
// the record: the mark stays in both copies, and with the settings file's
// copy gone, the code field's tick still asks.
TEST_F(SerialRecord, ARecordNotKnownStaysSoWhenTheOtherFieldWritesIt) {
    start_on(code_settings("", "") +
                 "[Data_Auto_Increase]\naddress=0101\nIncrease=1\nLength=2\nnext_value=0010\n"
                 "numeral_system=1\n",
             whole_lock_record("[Auto_Increase]\ndamaged=1\n"));
    c("cheData_Auto_Increase").set_value(1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    const auto chip = number_chip();
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->second, 10);
    EXPECT_EQ(lock_record().text(), "unknown");
    // Its settings' Next Value with no record read as an earlier build's.
    EXPECT_EQ(lock_record("Data_Auto_Increase").text(), "decimal 0-10");
    EXPECT_EQ(settings_record(), "unknown");
    c("cheData_Auto_Increase").set_value(0);

    QFile file(settings_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_EQ(text.count("given_out=unknown\n"), 1) << text.toStdString();
    text.replace("given_out=unknown\n", "");
    start_on(text, [this] {
        QFile lock(lock_file());
        EXPECT_TRUE(lock.open(QIODevice::ReadOnly));
        return lock.readAll();
    }());
    tick_code_at("0005", "1");
    EXPECT_EQ(messages(), QStringList{testsupport::not_known_question(
                              settings_file(), "code file", testsupport::record_marked_not_known(),
                              "Next Value 0005 of the code file")});
}

// A record of many runs: the question names the runs that hold the number
// asked and the five around it, and how many more come before and after;
// the hint names no Next Value the field cannot hold.
TEST_F(SerialRecord, TheQuestionNamesTheRunsAroundTheNumberAsked) {
    QByteArray many = "given_out=decimal";
    for (int run = 1; run <= 12; ++run) many += " " + QByteArray::number(run * 10);
    const struct {
        const char* label;
        QByteArray record;
        const char* next;
        const char* ranges;
        const char* past;
    } rows[] = {
        {"in the middle", many, "0070",
         "12 runs, of which the 5 around it are 0050, 0060, 0070, 0080 and 0090 (4 runs before "
         "those, 3 after them)",
         "0121"},
        {"the first", many, "0010",
         "12 runs, of which the 5 around it are 0010, 0020, 0030, 0040 and 0050 (0 runs before "
         "those, 7 after them)",
         "0121"},
        {"the last", many, "0120",
         "12 runs, of which the 5 around it are 0080, 0090, 0100, 0110 and 0120 (7 runs before "
         "those, 0 after them)",
         "0121"},
        // Numbers of a wider field before: none past them fits two bytes.
        {"past the field", "given_out=decimal 70 239990-239998", "0070",
         "0070 and 239990 to 239998", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        start_on(code_settings(row.next, row.record + "\n"));
        c("cheAuto_Increase").set_value(1);
        const QString asked = QString::fromLatin1(row.next);
        EXPECT_EQ(messages(), QStringList{question(asked, asked, row.ranges, row.past)});
    }
}

// Settings with a Next Value and no record beside it, whose Inc. tells no
// way the numbers went: which were given out is not known, and said so.
TEST_F(SerialRecord, AnEarlierBuildsSettingsWithNoWayAreNotKnown) {
    start_on(code_settings("0103", "", "0"));
    c("texAuto_Increase", 3).set_text("1");
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(messages(), QStringList{testsupport::not_known_question(
                              settings_file(), "code file", testsupport::no_record_kept(),
                              "Next Value 0103 of the code file")});
    EXPECT_FALSE(f().buffers.code_auto_increase.valid);
}

}  // namespace
}  // namespace vrq
