// Serial numbers across the program's own reloads of the code file: the
// reload before each job, the file watcher and the self-defined command's
// watcher. Each chip must receive the next number of every ticked field,
// never the file's own bytes and never a number another chip received.
#include <QStringList>
#include <memory>
#include <vector>

#include "download_fixture.h"
#include "serial_fields.h"
#include "sim/user_program_sim.h"

namespace vrq {
namespace {

// How the code file comes to be reloaded before a chip.
enum class Route {
    ReloadBeforeDownload,    // "Reload ... before ISP-Programming each time", one press a chip
    ReloadBeforeReDownload,  // the same box, one Re-Download press for every chip
    FileWatcher,             // the file changed: reload and ISP Programming
    CommandWatcher,          // the file changed: reload and the self-defined command
};

// Which serial-number fields are ticked.
enum Fields { kCode = 1, kEeprom = 2, kBoth = kCode | kEeprom };

struct ReloadCase {
    const char* label;
    Route route;
    int fields;
    int chips;
};

void PrintTo(const ReloadCase& k, std::ostream* out) {
    *out << k.label;
}

constexpr int kCodeStep = 3;
constexpr int kDataStep = 7;

// The code file for chip k: a new build every time, so a chip that received
// the reloaded image shows it outside the field.
std::vector<std::uint8_t> code_image(int k) {
    return test_image(0x1400, 60 + static_cast<unsigned>(k));
}
const std::vector<std::uint8_t> kEepromImage = test_image(0x300, 59);

class ReloadedSerials : public DownloadTest, public ::testing::WithParamInterface<ReloadCase> {
  protected:
    void tick_fields(int fields) {
        c("texAuto_Increase", 0).set_text("0FFF");
        c("texAuto_Increase", 1).set_text("4");
        c("texAuto_Increase", 2).set_text(QString::number(kCodeFirst));
        c("texAuto_Increase", 3).set_text(QString::number(kCodeStep));
        c("optAuto_Increase", 1).set_value(-1);
        c("texData_Auto_Increase", 0).set_text("01FF");
        c("texData_Auto_Increase", 1).set_text("4");
        c("texData_Auto_Increase", 2).set_text(QString::number(kDataFirst));
        c("texData_Auto_Increase", 3).set_text(QString::number(kDataStep));
        c("optData_Auto_Increase", 0).set_value(-1);
        if (fields & kCode) c("cheAuto_Increase").set_value(1);
        if (fields & kEeprom) c("cheData_Auto_Increase").set_value(1);
    }

    std::unique_ptr<sim::BootEntryProgram> program_;
};

TEST_P(ReloadedSerials, EveryChipGetsTheNextNumberOfEachTickedField) {
    const ReloadCase& k = GetParam();
    use_chip(kSeries7);
    if (k.route == Route::CommandWatcher) {
        program_ =
            std::make_unique<sim::BootEntryProgram>(chip(), sim::Bytes{0x12, 0x34, 0xAB}, 19200);
        c("txtUserCode").set_text("12 34 AB");
        set_combo(c("cobUserCodeBaud"), "19200");
    }
    const QString path = open_code_file(code_image(0));
    open_data_file(kEepromImage);
    c("txtWrite_OK_Count").set_text("0");
    tick_fields(k.fields);
    ASSERT_EQ(f().buffers.code_auto_increase.valid, (k.fields & kCode) != 0);
    ASSERT_EQ(f().buffers.data_auto_increase.valid, (k.fields & kEeprom) != 0);
    h_.dialogs.clear();

    switch (k.route) {
        case Route::ReloadBeforeDownload:
        case Route::ReloadBeforeReDownload:
            c("cekReloadFile").set_value(1);
            break;
        case Route::FileWatcher:
            c("cekReloadFileWhileFileChange").set_value(1);
            f().timers.Timer12.fire();  // the baseline
            break;
        case Route::CommandWatcher:
            c("cekReloadFileWhileFileChange1").set_value(1);
            f().timers.Timer12.fire();  // the baseline
            break;
    }

    if (k.route == Route::ReloadBeforeReDownload) {
        // One press: the file is reloaded once, then chip after chip.
        rewrite_code_file(path, code_image(1), 5);
        set_combo(c("comDalay_ReDownLoad"), "1");
        loader().on_exit = [this, &k] {
            if (loader().exits() < k.chips) {
                after(20, [this] { chip().power_on(); });
            } else {
                after(50, [this] { press("comStop_Download"); });
            }
        };
        within_deadline([this] { press("comDownload", 1); });
    } else {
        for (int n = 0; n < k.chips; ++n) {
            // The user rebuilds the file between two chips.
            rewrite_code_file(path, code_image(n + 1), 5 * (n + 1));
            if (k.route == Route::ReloadBeforeDownload) {
                within_deadline([this] { press("comDownload", 0); });
            } else {
                f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
                ASSERT_EQ(loader().exits(), n);
                within_deadline([this] { f().timers.Timer12.fire(); });
            }
            ASSERT_EQ(loader().exits(), n + 1) << "chip " << n << ":\n" << log().toStdString();
            // The next chip goes in.
            if (k.route == Route::CommandWatcher) {
                program_->restart();
            } else {
                chip().power_on();
            }
        }
    }

    const auto& chips = loader().finished_chips();
    ASSERT_EQ(chips.size(), static_cast<std::size_t>(k.chips)) << log().toStdString();
    for (int n = 0; n < k.chips; ++n) {
        const auto& flash = chips[static_cast<std::size_t>(n)];
        const std::vector<std::uint8_t> file =
            code_image(k.route == Route::ReloadBeforeReDownload ? 1 : n + 1);
        // The reloaded file is the one programmed.
        EXPECT_EQ(bytes_at(flash, kCodeFieldLast - 4), bytes_at(file, kCodeFieldLast - 4))
            << "chip " << n;
        EXPECT_EQ(bytes_at(flash, kCodeFieldLast + 4), bytes_at(file, kCodeFieldLast + 4))
            << "chip " << n;

        const std::vector<std::uint8_t> code_serial = packed_bcd_4(kCodeFirst + n * kCodeStep);
        ASSERT_NE(bytes_at(file, kCodeFieldLast), code_serial);
        EXPECT_EQ(bytes_at(flash, kCodeFieldLast),
                  (k.fields & kCode) ? code_serial : bytes_at(file, kCodeFieldLast))
            << "code field, chip " << n;

        const std::vector<std::uint8_t> data_serial =
            big_endian_4(static_cast<std::uint32_t>(kDataFirst + n * kDataStep));
        ASSERT_NE(bytes_at(kEepromImage, kDataFieldLast), data_serial);
        EXPECT_EQ(bytes_at(flash, kDataFlashStart + kDataFieldLast),
                  (k.fields & kEeprom) ? data_serial : bytes_at(kEepromImage, kDataFieldLast))
            << "EEPROM field, chip " << n;
    }

    // Both boxes as the user set them; each shows the number the next chip gets.
    EXPECT_EQ(c("cheAuto_Increase").value(), (k.fields & kCode) ? 1 : 0);
    EXPECT_EQ(c("cheData_Auto_Increase").value(), (k.fields & kEeprom) ? 1 : 0);
    if (k.fields & kCode) {
        EXPECT_EQ(c("texAuto_Increase", 2).text(),
                  QString::number(kCodeFirst + k.chips * kCodeStep).rightJustified(8, '0'));
    }
    if (k.fields & kEeprom) {
        EXPECT_EQ(c("texData_Auto_Increase", 2).text(),
                  QString::number(kDataFirst + k.chips * kDataStep).rightJustified(11, '0'));
    }
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " " + QString::number(k.chips));
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

const ReloadCase kReloadCases[] = {
    {"ReloadBeforeDownloadCode", Route::ReloadBeforeDownload, kCode, 3},
    {"ReloadBeforeDownloadEeprom", Route::ReloadBeforeDownload, kEeprom, 3},
    {"ReloadBeforeDownloadBoth", Route::ReloadBeforeDownload, kBoth, 3},
    {"ReloadBeforeReDownloadBoth", Route::ReloadBeforeReDownload, kBoth, 3},
    {"FileWatcherCode", Route::FileWatcher, kCode, 2},
    {"FileWatcherEeprom", Route::FileWatcher, kEeprom, 2},
    {"FileWatcherBoth", Route::FileWatcher, kBoth, 2},
    {"CommandWatcherCode", Route::CommandWatcher, kCode, 2},
    {"CommandWatcherEeprom", Route::CommandWatcher, kEeprom, 2},
    {"CommandWatcherBoth", Route::CommandWatcher, kBoth, 2},
};

INSTANTIATE_TEST_SUITE_P(SerialNumbers, ReloadedSerials, ::testing::ValuesIn(kReloadCases),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace vrq
