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
// with a chip of its own on COM7.
class OtherCopy {
  public:
    static constexpr int kComm = 7;

    explicit OtherCopy(const QString& settings_folder) : h_(settings_folder) {
        h_.create(true);
        f().timers.Timer12.set_enabled(false);
        on_port_ = put_chip_on_port(f(), h_.settings, kSeries7, kComm);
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

  private:
    testsupport::FormHarness h_;
    ChipOnPort on_port_;
};

}  // namespace vrq
