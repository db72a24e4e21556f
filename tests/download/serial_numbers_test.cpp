// Serial numbers as chips receive them through ISP Programming: a field
// that is switched off, however that happens, leaves the image's own bytes
// for the chips programmed meanwhile, so no number reaches two chips; an
// ASCII field keeps one layout from its first chip on; a counter that
// outgrows its field stops the job instead of wrapping, and the number it
// stops at is refused, after a restart too, until the field is widened; an
// Inc. of 0 is refused wherever a job would start.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "buffers/buffers_form.h"
#include "buffers/buffers_state.h"
#include "download_fixture.h"
#include "serial_fields.h"
#include "serial_jobs.h"
#include "sim/user_program_sim.h"
#include "support/qt_printers.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

using testsupport::kAnotherCopy;
using testsupport::tick_serial_field;

// What switches the fields off after the first chip.
enum class SwitchOff {
    OpenEepromFile,      // a new build of the EEPROM file opened: both boxes untick
    OpenCodeFile,        // a new build of the code file opened: both boxes untick
    OpenShortCodeFile,   // a code file that ends below the field, merged into the image
    CodeBoxByHand,       // the code box unticked; the EEPROM field goes on
    ProjectAfterModify,  // a project saved with both on, Modify, both boxes unticked
};

struct SwitchOffCase {
    const char* label;
    SwitchOff how;
    bool code_off;
    bool data_off;
};

void PrintTo(const SwitchOffCase& k, std::ostream* out) {
    *out << k.label;
}

class SwitchedOffFields : public SerialJobs, public ::testing::WithParamInterface<SwitchOffCase> {
  protected:
    QStringList check_sums() {
        return {c("txtFileCheckSum").text(), c("txtDataFileCheckSum").text()};
    }
};

// Chip 1 with both fields on, chips 2 and 3 with the case's fields off,
// chip 4 with both ticked again.
TEST_P(SwitchedOffFields, ChipsProgrammedMeanwhileGetTheImagesBytesAndNoNumberTwice) {
    const SwitchOffCase& k = GetParam();
    const bool project = k.how == SwitchOff::ProjectAfterModify;
    open_code_file(kCodeImage);
    open_data_file(kDataImage);
    tick_both_fields();
    ASSERT_TRUE(f().buffers.code_auto_increase.valid);
    ASSERT_TRUE(f().buffers.data_auto_increase.valid);
    if (project) {
        // Saved with both fields on: its images carry 1006 and 5018.
        h_.dialogs.choose_file(files_.filePath("line.VRQ"));
        press("comSaveBatchFile");
        h_.dialogs.choose_file(files_.filePath("line.VRQ"));
        press("comOpenBatchFile", 0);
        ASSERT_TRUE(f().project.project_locked);
        ASSERT_EQ(c("cheAuto_Increase").value(), 1);
        ASSERT_EQ(c("cheData_Auto_Increase").value(), 1);
        c("combCommPort").set_list_index(kComm - 1);
    }
    h_.dialogs.clear();

    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 1u) << log().toStdString();
    const QStringList sums_before = check_sums();

    // The images the buffers hold from here on.
    Bytes code_image = kCodeImage;
    Bytes data_image = kDataImage;
    switch (k.how) {
        case SwitchOff::OpenEepromFile:
            data_image = test_image(kDataImage.size(), 73);
            open_data_file(data_image);
            break;
        case SwitchOff::OpenCodeFile:
            code_image = test_image(kCodeImage.size(), 74);
            open_code_file(code_image);
            break;
        case SwitchOff::OpenShortCodeFile: {
            // "Clear Buffer before" is unticked: the file goes into the image.
            ASSERT_EQ(c("cheClearAP_Buffer").value(), 0);
            const Bytes part = test_image(0x800, 75);
            open_code_file(part, "part.hex");
            std::copy(part.begin(), part.end(), code_image.begin());
            break;
        }
        case SwitchOff::CodeBoxByHand:
            c("cheAuto_Increase").set_value(0);
            break;
        case SwitchOff::ProjectAfterModify:
            press("comUnlockOptions");
            ASSERT_FALSE(f().project.project_locked);
            c("cheAuto_Increase").set_value(0);
            c("cheData_Auto_Increase").set_value(0);
            break;
    }
    ASSERT_EQ(c("cheAuto_Increase").value(), k.code_off ? 0 : 1);
    ASSERT_EQ(c("cheData_Auto_Increase").value(), k.data_off ? 0 : 1);
    const QStringList sums_after = check_sums();
    if (k.how == SwitchOff::CodeBoxByHand || project) {
        EXPECT_EQ(sums_after, sums_before);
    }
    program_chip();
    program_chip();
    c("cheAuto_Increase").set_value(1);
    c("cheData_Auto_Increase").set_value(1);
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 4u) << log().toStdString();

    // A project's image holds its own number under the field: erased instead.
    const Bytes code_off = project ? kErased : bytes_at(code_image, kCodeFieldLast);
    const Bytes data_off = project ? kErased : bytes_at(data_image, kDataFieldLast);
    ASSERT_NE(bytes_at(code_image, kCodeFieldLast), kErased);
    ASSERT_NE(bytes_at(data_image, kDataFieldLast), kErased);
    std::set<Bytes> code_numbers;
    std::set<Bytes> data_numbers;
    int code_next = kCodeFirst;
    int data_next = kDataFirst;
    for (std::size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE("chip " + std::to_string(n + 1));
        const Bytes& flash = chip_flash(n);
        const bool off = n == 1 || n == 2;
        const Bytes code = bytes_at(flash, kCodeFieldLast);
        const Bytes data = bytes_at(flash, kDataFlashStart + kDataFieldLast);
        if (off && k.code_off) {
            EXPECT_EQ(code, code_off);
        } else {
            EXPECT_EQ(code, packed_bcd_4(code_next++));
            EXPECT_TRUE(code_numbers.insert(code).second) << "a code number on two chips";
        }
        if (off && k.data_off) {
            EXPECT_EQ(data, data_off);
        } else {
            EXPECT_EQ(data, big_endian_4(data_next++));
            EXPECT_TRUE(data_numbers.insert(data).second) << "an EEPROM number on two chips";
        }
        // Around the fields every chip holds the image.
        const Bytes& code_around = n == 0 ? kCodeImage : code_image;
        const Bytes& data_around = n == 0 ? kDataImage : data_image;
        EXPECT_EQ(bytes_at(flash, kCodeFieldLast - 4), bytes_at(code_around, kCodeFieldLast - 4));
        EXPECT_EQ(bytes_at(flash, kDataFlashStart + kDataFieldLast - 4),
                  bytes_at(data_around, kDataFieldLast - 4));
    }
    EXPECT_EQ(code_next, kCodeFirst + (k.code_off ? 2 : 4));
    EXPECT_EQ(data_next, kDataFirst + (k.data_off ? 2 : 4));
    // Writing the numbers and taking them back leaves the check sums alone.
    EXPECT_EQ(check_sums(), sums_after);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

const SwitchOffCase kSwitchOffCases[] = {
    {"OpenEepromFile", SwitchOff::OpenEepromFile, true, true},
    {"OpenCodeFile", SwitchOff::OpenCodeFile, true, true},
    {"OpenShortCodeFileIntoTheImage", SwitchOff::OpenShortCodeFile, true, true},
    {"CodeBoxUntickedByHand", SwitchOff::CodeBoxByHand, true, false},
    {"ProjectAfterModify", SwitchOff::ProjectAfterModify, true, true},
};

INSTANTIATE_TEST_SUITE_P(SerialNumbers, SwitchedOffFields, ::testing::ValuesIn(kSwitchOffCases),
                         [](const ::testing::TestParamInfo<SwitchOffCase>& info) {
                             return std::string(info.param.label);
                         });

// A field moved (untick, new address, tick) and then shortened leaves none
// of its bytes at the places it covered before.
TEST_F(SerialJobs, AMovedOrShortenedFieldLeavesNothingBehind) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 4, "1006", AutoIncrease::Decimal);
    program_chip();

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 0).set_text("0F7F");
    c("cheAuto_Increase").set_value(1);
    program_chip();

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 1).set_text("2");
    c("cheAuto_Increase").set_value(1);
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 3u) << log().toStdString();

    EXPECT_EQ(bytes_at(chip_flash(0), 0x0FFF), packed_bcd_4(1006));
    EXPECT_EQ(bytes_at(chip_flash(1), 0x0F7F), packed_bcd_4(1007));
    EXPECT_EQ(bytes_at(chip_flash(1), 0x0FFF), bytes_at(kCodeImage, 0x0FFF)) << "old place";
    EXPECT_EQ(bytes_at(chip_flash(2), 0x0F7F, 2), bytes_at(packed_bcd_4(1008), 3, 2));
    EXPECT_EQ(bytes_at(chip_flash(2), 0x0F7D, 2), bytes_at(kCodeImage, 0x0F7D, 2))
        << "the bytes the longer field covered";
    EXPECT_EQ(bytes_at(chip_flash(2), 0x0FFF), bytes_at(kCodeImage, 0x0FFF)) << "old place";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

// Every chip of an ASCII field holds digits only, in one layout: the first
// number is padded to the field when the box is ticked.
TEST_F(SerialJobs, AnAsciiFieldKeepsOneLayoutFromTheFirstChipOn) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 6, "1006", AutoIncrease::Ascii);
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "001006");
    for (int n = 0; n < 3; ++n) program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 3u) << log().toStdString();

    EXPECT_EQ(bytes_at(chip_flash(0), 0x0FFF, 6), ascii("001006"));
    EXPECT_EQ(bytes_at(chip_flash(1), 0x0FFF, 6), ascii("001007"));
    EXPECT_EQ(bytes_at(chip_flash(2), 0x0FFF, 6), ascii("001008"));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "001009");
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

// Next Value led by white space (pasted, or from the settings) counts on
// from its own number.
TEST_F(SerialJobs, ANextValueLedByATabOrANoBreakBlankCountsOnFromItsNumber) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 4, "\t1006", AutoIncrease::Ascii);
    program_chip();
    program_chip();
    c("cheAuto_Increase").set_value(0);
    f().settings.put("Auto_Increase", "next_value", QStringLiteral("\u00A02006"));
    ASSERT_TRUE(f().settings.sync());
    load_auto_increase_settings(f());
    c("cheAuto_Increase").set_value(1);
    program_chip();
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 4u) << log().toStdString();

    EXPECT_EQ(bytes_at(chip_flash(0), 0x0FFF), ascii("1006"));
    EXPECT_EQ(bytes_at(chip_flash(1), 0x0FFF), ascii("1007"));
    EXPECT_EQ(bytes_at(chip_flash(2), 0x0FFF), ascii("2006"));
    EXPECT_EQ(bytes_at(chip_flash(3), 0x0FFF), ascii("2007"));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "2008");
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

// A Bytes slip (or a Length kept in the settings file) that makes the field
// wider than its box can show.
struct WideCase {
    const char* label;
    bool data;  // the EEPROM field, else the code field
    int format;
    const char* bytes;    // what the refused tick finds in Bytes
    const char* address;  // and in the address box, when the slip moved it too
    bool stored;          // Bytes read from "Length" of the settings file at a start
    const char* message;
};

void PrintTo(const WideCase& k, std::ostream* out) {
    *out << k.label;
}

class RefusedTicks : public SerialJobs, public ::testing::WithParamInterface<WideCase> {
  protected:
    const char* texts(const WideCase& k) { return testsupport::serial_field_texts(k.data); }
    const char* box(const WideCase& k) { return testsupport::serial_field_box(k.data); }
    // The field's two bytes in the last chip programmed.
    Bytes last_chips_number(const WideCase& k) {
        const Bytes& flash = loader().finished_chips().back();
        return k.data ? bytes_at(flash, kDataFlashStart + kDataFieldLast, 2)
                      : bytes_at(flash, kCodeFieldLast, 2);
    }
};

// Three chips from 0, a tick refused for Bytes the field can not have, the
// field put right, a fourth chip: the refused tick changes no box and
// stores nothing, and the four chips hold four numbers, 0 to 3.
TEST_P(RefusedTicks, LeaveNextValueAsItWasAndNoNumberIsGivenTwice) {
    const WideCase& k = GetParam();
    const QString section = k.data ? "Data_Auto_Increase" : "Auto_Increase";
    const QString address = k.data ? "01FF" : "0FFF";
    open_code_file(kCodeImage);
    if (k.data) open_data_file(kDataImage);
    tick_serial_field(f(), k.data, address, "2", "0", "1", k.format);
    std::vector<Bytes> numbers;
    for (int n = 0; n < 3; ++n) {
        program_chip();
        ASSERT_EQ(loader().finished_chips().size(), static_cast<std::size_t>(n + 1))
            << log().toStdString();
        numbers.push_back(last_chips_number(k));
    }
    const QString next = c(texts(k), 2).text();
    ASSERT_EQ(next.toInt(), 3);
    ASSERT_EQ(f().settings.get(section, "next_value", "?"), next);

    c(box(k)).set_value(0);
    if (k.stored) {
        // Edited into the file while the program was closed.
        h_.settings.put(section, "Length", QString::fromUtf8(k.bytes));
        restart_program();
        open_code_file(kCodeImage);
        if (k.data) open_data_file(kDataImage);
        ASSERT_EQ(c(texts(k), 1).text(), QString::fromUtf8(k.bytes));
    } else {
        c(texts(k), 1).set_text(k.bytes);
        if (k.address) c(texts(k), 0).set_text(k.address);
    }
    h_.dialogs.clear();
    c(box(k)).set_value(1);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{QString::fromLatin1(k.message)});
    EXPECT_EQ(c(texts(k), 2).text(), next) << "the refused tick changed Next Value";
    EXPECT_EQ(f().settings.get(section, "next_value", "?"), next) << "stored";

    c(box(k)).set_value(0);
    c(texts(k), 0).set_text(address);
    c(texts(k), 1).set_text("2");
    h_.dialogs.clear();
    c(box(k)).set_value(1);
    program_chip();
    ASSERT_FALSE(loader().finished_chips().empty()) << log().toStdString();
    numbers.push_back(last_chips_number(k));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();

    const bool ascii = k.format == AutoIncrease::Ascii;
    for (std::uint8_t n = 0; n < 4; ++n) {
        const Bytes expected =
            ascii ? Bytes{'0', static_cast<std::uint8_t>('0' + n)} : Bytes{0x00, n};
        EXPECT_EQ(numbers[n], expected) << "chip " << n + 1;
    }
}

// The many nines for the tables below, which hold C strings.
const QByteArray kManyNinesUtf8 = testsupport::kManyNines.toUtf8();

const char* const kCodeTooSmall =
    "The address of auto increament in the code buffer is too small or the number of bytes is too "
    "big.";

const WideCase kWideCases[] = {
    {"Decimal", false, AutoIncrease::Decimal, "99999", nullptr, false, kCodeTooSmall},
    {"Hex", false, AutoIncrease::Hex, "13597", nullptr, false, kCodeTooSmall},
    {"EepromField", true, AutoIncrease::Decimal, "16384", nullptr, false,
     "The address of auto increament in the EEPROM file buffer is too small or the number of "
     "bytes is too big."},
    // Placed where it fits, the field is refused by its value's check.
    {"EepromFieldThatFitsItsBuffer", true, AutoIncrease::Decimal, "16384", "D3FF", false,
     "The number of Bytes must be less than or equal to 10."},
    {"StoredLength", false, AutoIncrease::Decimal, "99999", nullptr, true, kCodeTooSmall},
    {"BytesOfManyDigits", false, AutoIncrease::Decimal, kManyNinesUtf8.constData(), nullptr, false,
     kCodeTooSmall},
    // The number survives the padding here, but the box changes no more.
    {"AsciiElevenBytes", false, AutoIncrease::Ascii, "11", nullptr, false,
     "The number of Bytes must be less than or equal to 10."},
    {"BytesNoNumber", false, AutoIncrease::Decimal, "\uFF12", nullptr, false,
     "The number of bytes is not a number: write it with the digits 0 to 9."},
};

INSTANTIATE_TEST_SUITE_P(SerialNumbers, RefusedTicks, ::testing::ValuesIn(kWideCases),
                         [](const ::testing::TestParamInfo<WideCase>& info) {
                             return std::string(info.param.label);
                         });

// A counter whose next number needs more than its field holds.
struct FullCase {
    const char* label;
    int format;
    int bytes;
    const char* first;
    Bytes chip1;
    Bytes chip2;
    const char* refused;  // what Next Value moves on to: shown, stored, never written
    Bytes widened;        // what the next chip gets once the field has one byte more
};

void PrintTo(const FullCase& k, std::ostream* out) {
    *out << k.label;
}

class FullCounters : public SerialJobs, public ::testing::WithParamInterface<FullCase> {};

// Two chips get the last two numbers, the second one leaves its boot loader
// (82h) as every good chip does; then the job stops. Next Value shows the
// number that does not fit, and every press refuses it, after a restart
// too, until the field is widened: then the next chip gets it.
TEST_P(FullCounters, StopAtTheNumberThatNoLongerFitsUntilTheFieldIsWidened) {
    const FullCase& k = GetParam();
    const QStringList too_small{"The number of bytes is too small."};
    const auto count = static_cast<std::uint32_t>(k.bytes);
    open_code_file(kCodeImage);
    tick_code_field("0FFF", k.bytes, k.first, k.format);
    program_chip();
    within_deadline([this] { press("comDownload", 0); });
    ASSERT_EQ(loader().finished_chips().size(), 2u) << log().toStdString();
    EXPECT_EQ(loader().exits(), 2) << "the last chip was left in its boot loader";
    EXPECT_EQ(bytes_at(chip_flash(0), 0x0FFF, count), k.chip1);
    EXPECT_EQ(bytes_at(chip_flash(1), 0x0FFF, count), k.chip2);
    EXPECT_EQ(lines_starting("Encrypt OK"), 1) << log().toStdString();
    EXPECT_TRUE(
        logged(QStringLiteral("Auto increment (code file): the next serial number %1 can not be "
                              "written (The number of bytes is too small.) Operation stopped.")
                   .arg(QLatin1String(k.refused))))
        << log().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), QLatin1String(k.refused));
    EXPECT_EQ(f().settings.get("Auto_Increase", "next_value", "?"), QLatin1String(k.refused));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(bytes_at(f().buffers.code_file.data, 0x0FFF, count),
              bytes_at(kCodeImage, 0x0FFF, count))
        << "the buffer keeps the last chip's number for a saved range or board image";
    expect_idle();

    // A chip on the line would be programmed by a press that is not refused.
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, too_small);
    EXPECT_EQ(loader().erases().size(), 2u) << "a third chip was programmed";

    restart_program();
    open_code_file(kCodeImage);
    EXPECT_EQ(c("texAuto_Increase", 2).text(), QLatin1String(k.refused));
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(h_.dialogs.messages(), too_small) << "ticked with it";
    expect_refused([this] { press("comDownload", 0); }, too_small);
    EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed after the restart";

    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 1).set_text(QString::number(k.bytes + 1));
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 1u) << log().toStdString();
    EXPECT_EQ(bytes_at(chip_flash(0), 0x0FFF, count + 1), k.widened);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

const FullCase kFullCases[] = {
    {"Decimal1Byte", AutoIncrease::Decimal, 1, "98", {0x98}, {0x99}, "100", {0x01, 0x00}},
    {"Ascii2Bytes", AutoIncrease::Ascii, 2, "98", {0x39, 0x38}, {0x39, 0x39}, "100", ascii("100")},
    {"Hex1Byte", AutoIncrease::Hex, 1, "254", {0xFE}, {0xFF}, "256", {0x01, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(SerialNumbers, FullCounters, ::testing::ValuesIn(kFullCases),
                         [](const ::testing::TestParamInfo<FullCase>& info) {
                             return std::string(info.param.label);
                         });

// Re-Programming: the chip that gets the last number leaves its boot loader
// (82h) as every good chip does; then the run stops, with no countdown.
TEST_F(SerialJobs, ReProgrammingEndsTheLastChipsExchangeAndStopsWithoutACountdown) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 1, "98", AutoIncrease::Decimal);
    set_combo(c("comDalay_ReDownLoad"), "1");
    // The next chip goes in as soon as one is done.
    loader().on_exit = [this] { after(20, [this] { chip().power_on(); }); };
    within_deadline([this] { press("comDownload", 1); });

    ASSERT_EQ(loader().finished_chips().size(), 2u) << log().toStdString();
    EXPECT_EQ(loader().exits(), 2);
    EXPECT_EQ(loader().erases().size(), 2u);
    EXPECT_EQ(bytes_at(chip_flash(0), 0x0FFF, 1), Bytes{0x98});
    EXPECT_EQ(bytes_at(chip_flash(1), 0x0FFF, 1), Bytes{0x99});
    EXPECT_EQ(log_lines().last(),
              "Auto increment (code file): the next serial number 100 can not be written (The "
              "number of bytes is too small.) Operation stopped.")
        << log().toStdString();
    EXPECT_FALSE(log().contains("re-connection will continue")) << log().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "100");
    expect_idle();
}

const QStringList kZeroStepRefusal{
    "Inc. of the automatic increment in the user code file must be a number other than 0: every "
    "chip would get the same serial number."};
const QStringList kHugeStepRefusal{
    "Inc. of the automatic increment in the user code file must lie between -2147483647 and "
    "2147483647: Next Value can not step by more than it can hold."};

const QStringList kNoNumberStepRefusal{
    "Inc. of the automatic increment in the user code file is not a number: write it with the "
    "digits 0 to 9."};

struct StepCase {
    const char* label;
    const char* inc;
    Start start;
    const QStringList& refusal;
    bool stored = false;  // the Inc. comes from the settings file, not the box
};

void PrintTo(const StepCase& k, std::ostream* out) {
    *out << k.label;
}

class StepsThatGoNowhere : public SerialJobs, public ::testing::WithParamInterface<StepCase> {};

// An Inc. that reads as 0, or one larger than any Next Value can step by,
// would put one number on every chip: the tick refuses it and writes
// nothing, and so does every way a job starts, before anything goes out on
// the line; a second press too.
TEST_P(StepsThatGoNowhere, AreRefusedAtTheTickAndWhereverAJobStarts) {
    const StepCase& k = GetParam();
    if (k.stored) {
        f().settings.put("Auto_Increase", "Increase", QString::fromUtf8(k.inc));
        load_auto_increase_settings(f());
        ASSERT_EQ(c("texAuto_Increase", 3).text(), QString::fromUtf8(k.inc));
    }
    // A running user program that sends the chip into its boot loader on its command.
    std::unique_ptr<sim::BootEntryProgram> program;
    if (k.start == Start::SelfDefinedSend) {
        program = std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34}, 38400);
        c("txtUserCode").set_text("12 34");
    }
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 4, "1006", AutoIncrease::Decimal,
                    k.stored ? c("texAuto_Increase", 3).text() : QString::fromUtf8(k.inc));
    EXPECT_EQ(h_.dialogs.messages(), k.refusal);
    EXPECT_FALSE(f().buffers.code_auto_increase.valid);
    EXPECT_EQ(bytes_at(f().buffers.code_file.data, kCodeFieldLast),
              bytes_at(kCodeImage, kCodeFieldLast))
        << "a number was written";

    // A chip on the line would be programmed by a start that is not refused;
    // ISP Programming is pressed twice.
    if (k.start == Start::IspProgramming) {
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, k.refusal);
    }
    expect_start_refused(k.start, path, k.refusal, program.get());
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "1006") << "a refused tick changes no box";
    expect_idle();
}

const StepCase kStepCases[] = {
    {"EmptyAtIspProgramming", "", Start::IspProgramming, kZeroStepRefusal},
    {"ZeroAtIspProgramming", "0", Start::IspProgramming, kZeroStepRefusal},
    {"EmptyAtReProgramming", "", Start::ReProgramming, kZeroStepRefusal},
    {"ZeroAtReProgramming", "0", Start::ReProgramming, kZeroStepRefusal},
    {"EmptyAtTheFileWatcher", "", Start::FileWatcher, kZeroStepRefusal},
    {"ZeroAtTheSelfDefinedSend", "0", Start::SelfDefinedSend, kZeroStepRefusal},
    {"HugeAtIspProgramming", "99999999999999999999", Start::IspProgramming, kHugeStepRefusal},
    {"StoredHugeAtIspProgramming", "99999999999999999999", Start::IspProgramming, kHugeStepRefusal,
     true},
    {"NegativeHugeAtReProgramming", "-9000000000000000000", Start::ReProgramming, kHugeStepRefusal},
    {"JustTooBigAtTheFileWatcher", "2147483648", Start::FileWatcher, kHugeStepRefusal},
    {"JustTooSmallAtTheSelfDefinedSend", "-2147483648", Start::SelfDefinedSend, kHugeStepRefusal},
    {"ManyDigitsAtReProgramming", kManyNinesUtf8.constData(), Start::ReProgramming,
     kHugeStepRefusal},
    {"FullWidthDigitAtIspProgramming", "\uFF12", Start::IspProgramming, kNoNumberStepRefusal},
    {"StoredFullWidthDigitAtTheFileWatcher", "\uFF12", Start::FileWatcher, kNoNumberStepRefusal,
     true},
};

INSTANTIATE_TEST_SUITE_P(SerialNumbers, StepsThatGoNowhere, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             return std::string(info.param.label);
                         });

// A field of no bytes, or fewer, would leave its chips without a number
// while it shows one: the tick refuses it as a number that does not fit,
// and so does the press, before any chip is programmed.
TEST_F(SerialJobs, AFieldOfNoBytesIsRefusedAtTheTickAndThePress) {
    const QStringList too_small{"The number of bytes is too small."};
    open_code_file(kCodeImage);
    for (const int bytes : {0, -1}) {
        SCOPED_TRACE(bytes);
        c("cheAuto_Increase").set_value(0);
        h_.dialogs.clear();
        tick_code_field("0FFF", bytes, "0", AutoIncrease::Decimal);
        EXPECT_EQ(h_.dialogs.messages(), too_small);
        EXPECT_FALSE(f().buffers.code_auto_increase.valid);
        chip().power_on();  // programmed by a press that is not refused
        expect_refused([this] { press("comDownload", 0); }, too_small);
        EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed";
        expect_idle();
    }
}

// A Bytes text beyond 16 bits is refused, not taken as the size the field
// had before: the chips would get a field the box does not show.
TEST_F(SerialJobs, AByteCountBeyondSixteenBitsIsRefusedNotTheOldSizeKept) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 4, "1006", AutoIncrease::Decimal);
    ASSERT_TRUE(f().buffers.code_auto_increase.valid);
    const struct {
        const char* bytes;
        const char* message;
    } rows[] = {
        {"99999",
         "The address of auto increament in the code buffer is too small or the number of bytes "
         "is too big."},
        {"-99999", "The number of bytes is too small."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        c("cheAuto_Increase").set_value(0);
        h_.dialogs.clear();
        c("texAuto_Increase", 1).set_text(row.bytes);
        c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(h_.dialogs.messages(), QStringList{row.message});
        EXPECT_FALSE(f().buffers.code_auto_increase.valid);
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, QStringList{row.message});
        EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed";
        expect_idle();
    }
}

// Each chip of Re-Programming takes the fields as they stand then: a field
// whose box changed between two chips (here its Inc. to 0) is checked and
// written again before the next, not programmed with the number left over.
TEST_F(SerialJobs, ReProgrammingChecksTheFieldsBeforeEveryChip) {
    open_code_file(kCodeImage);
    tick_code_field("0FFF", 4, "1006", AutoIncrease::Decimal);
    set_combo(c("comDalay_ReDownLoad"), "1");
    loader().on_exit = [this] {
        c("texAuto_Increase", 3).set_text("0");
        after(20, [this] { chip().power_on(); });
    };
    within_deadline([this] { press("comDownload", 1); });

    ASSERT_EQ(loader().finished_chips().size(), 1u) << log().toStdString();
    EXPECT_EQ(loader().erases().size(), 1u) << "a second chip was programmed";
    EXPECT_EQ(bytes_at(chip_flash(0), kCodeFieldLast), packed_bcd_4(1006));
    EXPECT_EQ(h_.dialogs.messages(), kZeroStepRefusal);
    EXPECT_EQ(log_lines().last(), testsupport::kCodeSerialNotWritten) << log().toStdString();
    expect_idle();
}

// ---- Two copies of the program on one settings file ----

// The two-socket station: copy A numbers chips from 10; copy B, started
// after A's first chip, may number none while A's field is ticked; once A
// lets go, B goes on from the number A stored, and A from B's once B quits.
TEST_F(SerialJobs, TwoCopiesOnOneSettingsFileNeverGiveTwoChipsOneNumber) {
    std::vector<Bytes> numbers;
    const auto take_number = [&numbers](const Bytes& flash) {
        numbers.push_back(bytes_at(flash, kCodeFieldLast, 2));
    };
    const QString path = open_code_file(kCodeImage);
    tick_code_field("0FFF", 2, "10", AutoIncrease::Decimal);
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 1u) << log().toStdString();
    take_number(chip_flash(0));

    auto b = std::make_unique<OtherCopy>(h_.settings_dir.path());
    platform::ScriptedDialogs& b_boxes = b->harness().dialogs;
    b->open_code_file(path);
    EXPECT_EQ(b->c("texAuto_Increase", 2).text(), "0011");
    b->c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(b_boxes.messages(), QStringList{kAnotherCopy});
    for (const int index : {0, 1}) {
        testsupport::expect_serial_refusal(
            b->f(), b_boxes,
            [this, &b, index] {
                within_deadline(b->f(),
                                [&b, index] { testsupport::press(b->f(), "comDownload", index); });
            },
            QStringList{kAnotherCopy});
    }
    EXPECT_TRUE(b->loader().erases().empty()) << "B programmed a chip";

    program_chip();
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 3u) << log().toStdString();
    take_number(chip_flash(1));
    take_number(chip_flash(2));

    // A lets go; B's press takes the numbers over from A's 0013.
    c("cheAuto_Increase").set_value(0);
    b_boxes.clear();
    within_deadline(b->f(), [&b] { b->program_chip(); });
    within_deadline(b->f(), [&b] { b->program_chip(); });
    ASSERT_EQ(b->loader().finished_chips().size(), 2u) << b->c("textMsg").text().toStdString();
    EXPECT_EQ(b_boxes.messages(), QStringList{taken_over("0013")});
    for (const Bytes& flash : b->loader().finished_chips()) take_number(flash);
    EXPECT_EQ(b->c("texAuto_Increase", 2).text(), "0015");

    // A's tick and press while B numbers: refused.
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kAnotherCopy});
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{kAnotherCopy});
    EXPECT_EQ(loader().erases().size(), 3u) << "A programmed a chip";

    // B quits: A goes on from B's 0015.
    b.reset();
    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 4u) << log().toStdString();
    EXPECT_EQ(h_.dialogs.messages(), QStringList{taken_over("0015")});
    take_number(chip_flash(3));

    const std::vector<Bytes> expected = {{0x00, 0x10}, {0x00, 0x11}, {0x00, 0x12},
                                         {0x00, 0x13}, {0x00, 0x14}, {0x00, 0x15}};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0016");
    EXPECT_EQ(f().settings.get("Auto_Increase", "next_value", "?"), "0016");
}

// Where a job starts in the copy that must wait.
struct WaitingPress {
    const char* label;
    Start start;
};

void PrintTo(const WaitingPress& k, std::ostream* out) {
    *out << k.label;
}

class WhileAnotherCopyNumbers : public SerialJobs,
                                public ::testing::WithParamInterface<WaitingPress> {};

// Every way a job starts with a ticked field refuses it while another copy
// numbers chips from the settings, before anything goes out on the line;
// once that copy has quit, the job goes on from the number typed here,
// which that copy did not give out.
TEST_P(WhileAnotherCopyNumbers, EveryStartIsRefusedUntilItQuits) {
    const WaitingPress& k = GetParam();
    std::unique_ptr<sim::BootEntryProgram> program;
    if (k.start == Start::SelfDefinedSend) {
        program = std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34}, 38400);
        c("txtUserCode").set_text("12 34");
    }
    const QString path = open_code_file(kCodeImage);
    auto other = std::make_unique<OtherCopy>(h_.settings_dir.path());
    tick_serial_field(other->f(), false, "0FFF", "4", "2006", "1", AutoIncrease::Decimal);
    ASSERT_TRUE(other->f().buffers.code_auto_increase.valid);

    tick_code_field("0FFF", 4, "1006", AutoIncrease::Decimal);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kAnotherCopy});
    EXPECT_EQ(bytes_at(f().buffers.code_file.data, kCodeFieldLast),
              bytes_at(kCodeImage, kCodeFieldLast))
        << "a number was written";
    expect_start_refused(k.start, path, QStringList{kAnotherCopy}, program.get());
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "1006") << "a refused tick changes no box";
    expect_idle();

    other.reset();
    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 1u) << log().toStdString();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(bytes_at(chip_flash(0), kCodeFieldLast), packed_bcd_4(1006));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "00001007");
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, WhileAnotherCopyNumbers,
                         ::testing::Values(WaitingPress{"IspProgramming", Start::IspProgramming},
                                           WaitingPress{"ReProgramming", Start::ReProgramming},
                                           WaitingPress{"FileWatcher", Start::FileWatcher},
                                           WaitingPress{"SelfDefinedSend", Start::SelfDefinedSend}),
                         [](const ::testing::TestParamInfo<WaitingPress>& info) {
                             return std::string(info.param.label);
                         });

// A copy in a process of its own, killed while its field is ticked, keeps
// nothing: the numbers pass to this copy, which goes on from the one the
// killed copy stored.
TEST_F(SerialJobs, AKilledCopyLeavesTheNumbersToTheNext) {
    store_code_field("40", "1");
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
                {"--other-copy", h_.settings_dir.path(), QString::fromLatin1(kSeries7.model)});
    ASSERT_TRUE(other.waitForStarted(testsupport::kPeerWaitMs));
    QByteArray said;
    ASSERT_TRUE(testsupport::pump_until(
        [&] {
            other.waitForReadyRead(10);
            said += other.readAllStandardOutput();
            return said.contains('\n');
        },
        testsupport::kPeerWaitMs))
        << "the other copy did not start";
    EXPECT_EQ(said, "ticked \n") << "its tick was refused";

    open_code_file(kCodeImage);
    h_.dialogs.clear();
    tick_code_field("0FFF", 2, "40", AutoIncrease::Decimal);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{kAnotherCopy});
    chip().power_on();
    expect_refused([this] { press("comDownload", 0); }, QStringList{kAnotherCopy});
    EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed";

    other.kill();
    ASSERT_TRUE(other.waitForFinished(testsupport::kPeerWaitMs));
    h_.dialogs.clear();
    program_chip();
    ASSERT_EQ(loader().finished_chips().size(), 1u) << log().toStdString();
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_EQ(bytes_at(chip_flash(0), kCodeFieldLast, 2), (Bytes{0x00, 0x40}));
}

}  // namespace
}  // namespace vrq
