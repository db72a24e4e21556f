#pragma once
// The window of the serial-number tests with a series-7 chip on its port,
// the image its code field is ticked on, and another copy of the program
// on the same settings file with a chip of its own.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "download_fixture.h"
#include "serial_fields.h"
#include "sim/user_program_sim.h"
#include "support/form_fixture.h"
#include "support/serial_number_texts.h"

namespace vrq {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes kCodeImage = test_image(0x1400, 71);
inline const Bytes kDataImage = test_image(0x300, 72);
inline const Bytes kErased(4, 0xFF);

// The code field's two bytes of packed BCD in each flash, as numbers.
inline std::vector<int> code_numbers_in(const std::vector<Bytes>& flashes) {
    std::vector<int> numbers;
    for (const Bytes& flash : flashes) {
        const Bytes two = bytes_at(flash, kCodeFieldLast, 2);
        numbers.push_back((two[0] >> 4) * 1000 + (two[0] & 15) * 100 + (two[1] >> 4) * 10 +
                          (two[1] & 15));
    }
    return numbers;
}

inline Bytes ascii(const char* digits) {
    return Bytes(digits, digits + std::char_traits<char>::length(digits));
}

// Where a job starts.
enum class Start { IspProgramming, ReProgramming, FileWatcher, SelfDefinedSend };

class SerialJobs : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        use_chip(kSeries7);
    }

    // The repro's two fields, both ticked: code Decimal 4 bytes at 0FFFh
    // from 1006, EEPROM HEX 4 bytes at 01FFh from 5018, step 1.
    void tick_both_fields() {
        testsupport::tick_serial_field(f(), false, "0FFF", "4", QString::number(kCodeFirst), "1",
                                       AutoIncrease::Decimal);
        testsupport::tick_serial_field(f(), true, "01FF", "4", QString::number(kDataFirst), "1",
                                       AutoIncrease::Hex);
    }

    // Only the code field, ticked.
    void tick_code_field(const QString& address, int bytes, const QString& next, int format,
                         const QString& inc = "1") {
        testsupport::tick_serial_field(f(), false, address, QString::number(bytes), next, inc,
                                       format);
    }

    // Next Value set as a question about it names, in the code field or
    // the EEPROM one: the tick asks nothing now.
    void set_next_value_anew(const QString& next, bool eeprom = false) {
        testsupport::set_next_value_anew(f(), h_.dialogs, eeprom, next);
    }

    // One press of ISP Programming; the next chip goes in afterwards.
    void program_chip() {
        within_deadline([this] { press("comDownload", 0); });
        chip().power_on();
    }

    // Quits and starts the program again on the same settings, with a chip
    // on the line. The end writes what is pending, the start reads the file.
    void restart_program() {
        h_.form.reset();
        h_.settings.sync();
        h_.create(true);
        f().timers.Timer12.set_enabled(false);
        use_chip(kSeries7);
    }

    // The message of a take that goes on from the code field's Next Value
    // `code_next`, which another copy (or an edit) moved on in the file.
    QString taken_over(const char* code_next) {
        return testsupport::moved_on(h_.settings.real_file_path(),
                                     QStringLiteral("code file ") + code_next);
    }

    // Save Project File, and Open Project File, of `name` in the test's
    // folder, with the dialogs of `harness`.
    QString save_project(testsupport::FormHarness& harness, const QString& name) {
        const QString project = files_.filePath(name);
        harness.dialogs.choose_file(project);
        testsupport::press(*harness.form, "comSaveBatchFile");
        return project;
    }
    void open_project(testsupport::FormHarness& harness, const QString& project) {
        harness.dialogs.choose_file(project);
        testsupport::press(*harness.form, "comOpenBatchFile", 0);
    }

    // A start that must start no job: its refusal and the log line.
    void expect_refused(const std::function<void()>& start, const QStringList& refusal) {
        testsupport::expect_serial_refusal(
            f(), h_.dialogs, [this, &start] { within_deadline(start); }, refusal);
    }

    // The code field's tick, and then a press of ISP Programming with a
    // chip on the line, each asked `asked` and numbering no chip.
    void expect_tick_and_press_asked(const QString& asked) {
        h_.dialogs.clear();
        c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(h_.dialogs.messages(), QStringList{asked});
        chip().power_on();
        expect_refused([this] { press("comDownload", 0); }, QStringList{asked});
    }

    // A start of each kind refused, with a chip on the line. The file
    // watcher watches `path`; the self-defined Send's `program` hears no
    // command.
    void expect_start_refused(Start start, const QString& path, const QStringList& refusal,
                              const sim::BootEntryProgram* program) {
        chip().power_on();
        switch (start) {
            case Start::IspProgramming:
                expect_refused([this] { press("comDownload", 0); }, refusal);
                break;
            case Start::ReProgramming:
                expect_refused([this] { press("comDownload", 1); }, refusal);
                break;
            case Start::FileWatcher:
                c("cekReloadFileWhileFileChange").set_value(1);
                f().timers.Timer12.fire();  // the baseline
                rewrite_code_file(path, kCodeImage, 5);
                f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
                expect_refused([this] { f().timers.Timer12.fire(); }, refusal);
                c("cekReloadFileWhileFileChange").set_value(0);
                break;
            case Start::SelfDefinedSend:
                expect_refused([this] { press("comSendUserCode"); }, refusal);
                EXPECT_EQ(program->entries(), 0) << "the command went out";
                break;
        }
        EXPECT_TRUE(loader().erases().empty()) << "a chip was programmed";
    }

    const Bytes& chip_flash(std::size_t n) { return loader().finished_chips().at(n); }
    // The code field's number (two bytes of packed BCD) in each chip this
    // window programmed.
    std::vector<int> numbers() { return code_numbers_in(loader().finished_chips()); }

    // The code field's settings as this build stores them before any chip:
    // 2 bytes of packed BCD at 0FFFh, `next` and `inc`, no number given out.
    void store_code_field(const QString& next, const QString& inc) {
        const char* section = "Auto_Increase";
        h_.settings.put(section, "address", "0FFF");
        h_.settings.put(section, "Length", "2");
        h_.settings.put(section, "next_value", next);
        h_.settings.put(section, "Increase", inc);
        h_.settings.put(section, "numeral_system", "1");
        h_.settings.put(section, "given_out", "");
        ASSERT_TRUE(h_.settings.sync()) << h_.settings.error().toStdString();
    }

    // The question about Next Value `asked` of the code field (four
    // digits), among the numbers `holding`, all given out being `ranges`;
    // counting `way`, `past` is past them all.
    QString given_out(const QString& asked, const QString& holding, const QString& ranges,
                      const QString& way, const QString& past) {
        return testsupport::given_out_question(
            h_.settings.real_file_path(),
            {"Next Value " + asked + " of the code file", holding, ranges, way, past});
    }

    // Each chip programmed holds the next numbers of both fields in turn,
    // from their first: none twice, none left out.
    void expect_both_fields_numbered_in_turn() {
        for (std::size_t chip = 0; chip < loader().finished_chips().size(); ++chip) {
            const int n = static_cast<int>(chip);
            EXPECT_EQ(bytes_at(chip_flash(chip), kCodeFieldLast), packed_bcd_4(kCodeFirst + n))
                << "chip " << n;
            EXPECT_EQ(bytes_at(chip_flash(chip), kDataFlashStart + kDataFieldLast),
                      big_endian_4(kDataFirst + n))
                << "chip " << n;
        }
    }
};

// Another copy of the program on this window's settings file, started now,
// with a chip of its own on COM7 (or COM`comm`).
class OtherCopy {
  public:
    static constexpr int kComm = 7;

    explicit OtherCopy(const QString& settings_folder, int comm = kComm) : h_(settings_folder) {
        h_.create(true);
        f().timers.Timer12.set_enabled(false);
        on_port_ = put_chip_on_port(f(), h_.settings, kSeries7, comm);
    }

    Form& f() { return *h_.form; }
    platform::Control& c(const QString& name, int index = -1) { return f().c(name, index); }
    testsupport::FormHarness& harness() { return h_; }
    sim::BootLoaderSim& chip() { return *on_port_.chip; }
    sim::DownloadCommands& loader() { return *on_port_.loader; }

    void open_code_file(const QString& path) {
        h_.dialogs.choose_file(path);
        testsupport::press(f(), "comLoadFile");
        EXPECT_TRUE(f().buffers.file_loaded);
    }
    // One press of ISP Programming with a chip on the line.
    void program_chip() {
        chip().power_on();
        testsupport::press(f(), "comDownload", 0);
    }
    // The code field's number in each chip it programmed.
    std::vector<int> numbers() { return code_numbers_in(on_port_.loader->finished_chips()); }

  private:
    testsupport::FormHarness h_;
    ChipOnPort on_port_;
};

}  // namespace vrq
