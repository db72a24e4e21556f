// The ways a download or a Test Option run leaves its main road, against the
// simulated boot loader: erase tries and refusals, what the chip is asked to
// erase, a connection whose information frame names no model, the size
// limits of the older boot loaders, an EEPROM file beside the code, and Test
// Option stopped, on an older boot loader and on a chip of another model.
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <vector>

#include "download_fixture.h"

namespace vrq {
namespace {

using Fault = sim::BootLoaderSim::Fault;

// An in-application-programmable model of series 7: its code file may run on
// into the data flash, which it has no EEPROM file for.
const ChipCase kSeries7Yxo{"Series7Yxo", "YXO49M8K71D9", 7,     {0xD1, 0x63}, 0x61,   'I',    true,
                           true,         false,          false, 22118400,     "9600", "57600"};

const QString kEraseFailed = QStringLiteral(R"(Erasing MCU failed\. \(End: \d\d:\d\d:\d\d\))");

// The frames the chip received with `command` after its last frame with
// `after` (the whole record when it has none).
int frames_after(const sim::BootLoaderSim& chip, std::uint8_t command, std::uint8_t after) {
    const auto& frames = chip.frames();
    auto from = frames.begin();
    for (auto it = frames.begin(); it != frames.end(); ++it)
        if (it->command == after) from = it + 1;
    return static_cast<int>(std::count_if(
        from, frames.end(), [command](const auto& f) { return f.command == command; }));
}

// The lowest and the highest address the chip was sent in data blocks.
std::pair<std::uint32_t, std::uint32_t> programmed_span(const sim::DownloadCommands& loader) {
    std::uint32_t low = 0xFFFFFFFF;
    std::uint32_t high = 0;
    for (const auto& block : loader.blocks()) {
        low = std::min(low, block.address);
        high = std::max(high, block.address + static_cast<std::uint32_t>(block.count) - 1);
    }
    return {low, high};
}

class DownloadErrors : public DownloadTest {
  protected:
    // The file replaces whatever an earlier case loaded.
    void open_code_file_alone(const std::vector<std::uint8_t>& bytes) {
        c("cheClearAP_Buffer").set_value(1);
        open_code_file(bytes);
    }
};

// ---- Erase ----------------------------------------------------------------

// The older boot loaders get three tries of five seconds each, and any
// complete reply counts; the newer ones one try, and only when the
// connection left them ready (reply code 84h).
TEST_F(DownloadErrors, EraseTriesAndRefusals) {
    struct Case {
        const char* label;
        ChipCase chip;
        int unanswered;           // erase frames the chip lets pass
        std::uint8_t ready_code;  // the code of the reply that ends the connection
        int erase_frames;
        bool erased;
    };
    const Case cases[] = {
        {"older, answered on the third try", kSeries4, 2, 0x84, 3, true},
        {"older, three tries unanswered", kSeries4, 3, 0x84, 3, false},
        {"newer, not ready for the erase", kSeries7, 0, 0x8F, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(k.chip);
        chip().profile().baud_set_code = k.ready_code;
        chip().inject(Fault::NoAnswer, 0x84, k.unanswered);
        const std::vector<std::uint8_t> image = test_image(900, 31);
        open_code_file_alone(image);
        shorten_waits({5000});
        platform::reset_beep_count();

        press("comDownload", 0);

        EXPECT_EQ(loader().erases().size(), static_cast<std::size_t>(k.erase_frames));
        if (!k.chip.newer_loader) {
            EXPECT_EQ(waits_asked(5000), k.erase_frames) << "5 s a try";
        }
        const QStringList lines = log_lines();
        const int erase = lines.indexOf(QRegularExpression(R"(We are erasing MCU flash\.\.\..*)"));
        ASSERT_GT(erase, 0) << log().toStdString();
        if (k.erased) {
            EXPECT_TRUE(
                matches(R"(We are erasing MCU flash\.\.\. \( \[\d\d:\d\d\] \))", lines[erase]))
                << lines[erase].toStdString();
            EXPECT_TRUE(flash_holds(image));
            EXPECT_TRUE(logged("Encrypt OK"));
        } else {
            EXPECT_EQ(lines.mid(erase).size(), 3) << log().toStdString();
            EXPECT_EQ(lines[erase], "We are erasing MCU flash...");
            EXPECT_TRUE(matches(kEraseFailed, lines.value(erase + 1)))
                << lines.value(erase + 1).toStdString();
            EXPECT_EQ(lines.value(erase + 2), "Try to use the lower baud.");
            EXPECT_TRUE(loader().blocks().empty());
            EXPECT_EQ(platform::beep_count(), 3);
        }
        expect_idle();
    }
}

// A newer boot loader's erase reply may carry the chip's serial number; it
// is shown from firmware 6.3 on, when the reply is longer than 13 bytes.
TEST_F(DownloadErrors, TheFactorySerialNumberFollowsALongEraseReply) {
    struct Case {
        const char* label;
        std::uint8_t version;
        std::size_t reply_data;  // data bytes of the erase reply
        bool shown;
    };
    const Case cases[] = {
        {"6.3, 14-byte reply", 0x63, 7, true},
        {"6.3, 13-byte reply", 0x63, 6, false},
        {"6.1, 14-byte reply", 0x61, 7, false},
    };
    const sim::Bytes serial = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        ChipCase chip_case = kSeries7;
        chip_case.version = k.version;
        use_chip(chip_case);
        loader().erase_reply_data = sim::Bytes(serial.begin(), serial.begin() + k.reply_data);
        open_code_file_alone(test_image(900, 32));

        press("comDownload", 0);

        const QStringList lines = log_lines();
        const int erase = lines.indexOf(QRegularExpression(R"(We are erasing MCU flash\.\.\..*)"));
        ASSERT_GT(erase, 0) << log().toStdString();
        EXPECT_TRUE(matches(R"(We are erasing MCU flash\.\.\. \( \[\d\d:\d\d\] \))", lines[erase]));
        EXPECT_EQ(lines.value(erase + 1) == "MCU factory serial number: 123456789ABCDE", k.shown)
            << lines.value(erase + 1).toStdString();
        EXPECT_EQ(lines_starting("MCU factory serial number: "), k.shown ? 1 : 0);
        EXPECT_TRUE(logged("Encrypt OK"));
        expect_idle();
    }
}

// What the chip is asked to erase follows the plan: the code area's unused
// rest when the file ends inside it, the data flash unless the chip's
// keep-EEPROM bit is set; boot loaders before letter D get six 33h bytes and
// a sector count instead.
TEST_F(DownloadErrors, TheChipIsAskedToEraseWhatThePlanSays) {
    struct Case {
        const char* label;
        ChipCase chip;
        std::size_t file_size;
        int keep_byte;  // where the chip reports its byte 8 (option_bytes index)
        bool keep;      // its bit 1: keep the data flash
        int sector_count;
        bool with_range;
        std::uint32_t start, end;
        std::size_t frame_size;
    };
    // VRQ49M8K71D9 and YXO49M8K71D9: code to 1FFFh, data flash 2000h to
    // F3FFh; the long frame.
    // VRQ49M8274KT under letter E 5.6: code to 3FFh, data flash 1000h to
    // 6FFFh for the boot loader; its byte 8 in the newer layout.
    const Case cases[] = {
        {"file inside the code area, data flash erased", kSeries7, 3000, 4, false, 255, true, 3000,
         0xF3FF, 142},
        {"file inside the code area, data flash kept", kSeries7, 3000, 4, true, 255, true, 3000,
         0x2000, 142},
        {"file into the data flash, its rest erased", kSeries7Yxo, 0x2100, 4, false, 255, true,
         0x2100, 0xF3FF, 142},
        {"file into the data flash, its rest kept", kSeries7Yxo, 0x2100, 4, true, 255, true, 0x2100,
         0x2100, 142},
        {"letter E, data flash kept", kSeries4, 800, 10, true, 255, true, 800, 0x1000, 15},
        {"letter C: sectors of the file", kSeries2, 3000, 0, true, 6, false, 0, 0, 15},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(k.chip);
        chip().profile().option_bytes[static_cast<std::size_t>(k.keep_byte)] = k.keep ? 0xFF : 0xFD;
        open_code_file_alone(test_image(k.file_size, 33));
        // What follows the erase is not this test's business.
        loader().on_erase = [this] { press("comStop_Download"); };

        press("comDownload", 0);

        ASSERT_EQ(loader().erases().size(), 1u) << log().toStdString();
        const auto& erase = loader().erases()[0];
        EXPECT_EQ(erase.sector_count, k.sector_count);
        EXPECT_EQ(erase.with_range, k.with_range);
        if (k.with_range) {
            EXPECT_EQ(erase.start, k.start);
            EXPECT_EQ(erase.end, k.end);
        }
        EXPECT_EQ(erase.frame_size, k.frame_size);
        expect_idle();
    }
}

// ---- A connection whose information frame names no model -----------------

// The frame carries the clock counts only: the options are read (up to four
// times), and the chip is then identified and programmed by them.
TEST_F(DownloadErrors, AConnectionWithoutAModelCodeReadsTheOptions) {
    struct Case {
        const char* label;
        int unanswered;  // read-options frames the chip lets pass after the connection
        bool connected;
    };
    const Case cases[] = {
        {"answered at once", 0, true},
        {"answered by the fourth reading", 9, true},
        {"never answered", 12, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(kSeries7);
        chip().profile().info_data_bytes = 16;  // bytes 4 to 19
        // The link check before the rate change is answered; the readings
        // after it as the case says.
        const sim::BootLoaderSim::Handler baud_set = chip().handler(0x8E);
        chip().set_handler(
            0x8E, [baud_set, &k](sim::BootLoaderSim& chip, const sim::ReceivedFrame& frame) {
                chip.inject(Fault::NoAnswer, 0x50, k.unanswered);
                return baud_set(chip, frame);
            });
        const std::vector<std::uint8_t> image = test_image(2000, 34);
        open_code_file_alone(image);
        shorten_waits({900});
        platform::reset_beep_count();

        press("comDownload", 0);

        const int readings = std::min(k.unanswered + 1, 12);
        EXPECT_EQ(frames_after(chip(), 0x50, 0x8E), readings);
        EXPECT_EQ(waits_asked(900), readings) << "900 ms a reading";
        const QStringList lines = log_lines();
        // The connection's report comes from the options reply alone.
        const QStringList connection =
            lines.mid(0, lines.indexOf(QRegularExpression("Current Baud is: .*")));
        EXPECT_EQ(connection.filter(QRegularExpression("^MCU Firmware Version: ")).size(),
                  k.connected ? 1 : 0)
            << log().toStdString();
        if (k.connected) {
            EXPECT_EQ(lines_starting("Current Baud is: "), 1);
            ASSERT_EQ(loader().erases().size(), 1u) << log().toStdString();
            EXPECT_TRUE(flash_holds(image));
            EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
        } else {
            EXPECT_TRUE(matches(R"(Connection failed\. \(End: \d\d:\d\d:\d\d\))", lines.last()))
                << lines.last().toStdString();
            EXPECT_EQ(lines_starting("Current Baud is: "), 0);
            EXPECT_TRUE(loader().erases().empty());
            EXPECT_EQ(platform::beep_count(), 3);
        }
        expect_idle();
    }
}

// ---- Size limits and the EEPROM file ----------------------------------------

// An older boot loader of series 2 takes only as much code as its flags
// byte allows: the top of the range comes down to the data-flash end + 1 K -
// the limit, with two beeps and the two lines naming the kilobytes.
TEST_F(DownloadErrors, AFirmwareSizeLimitShortensTheRange) {
    struct Case {
        const char* label;
        std::uint8_t flags;  // bits 1-0: 1024, 1536, 2048 or 2560 bytes
        std::uint32_t top;
        int kilobytes;  // 0: no limit lines
    };
    // VRQ16M89SM: data flash up to 37FFh; the file reaches 36AFh.
    const Case cases[] = {
        {"1024 bytes: no limit", 0x00, 0x37FF, 0},
        {"2560 bytes", 0x03, 0x31FF, 12},
    };
    const std::vector<std::uint8_t> image = test_image(14000, 35);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(kSeries2);
        chip().profile().flags = k.flags;
        open_code_file_alone(image);
        c("optBeepYes").set_value(-1);
        platform::reset_beep_count();

        press("comDownload", 0);

        EXPECT_EQ(programmed_span(loader()), std::make_pair(std::uint32_t{0}, k.top));
        const std::size_t held = std::min<std::size_t>(image.size(), k.top + 1);
        EXPECT_TRUE(flash_holds(std::vector<std::uint8_t>(image.begin(), image.begin() + held)));
        const QStringList lines = log_lines();
        if (k.kilobytes > 0) {
            const QString n = QString::number(k.kilobytes);
            const int first =
                lines.indexOf("Enable " + n + "K file size for this Version firmware.");
            ASSERT_GT(first, 0) << log().toStdString();
            EXPECT_EQ(lines.value(first + 1), "");
            EXPECT_EQ(
                lines.value(first + 2),
                "Enable " + n + "K file size for this Version firmware(program " + n + "K only).");
        }
        EXPECT_EQ(lines.filter(QRegularExpression(R"(^Enable \d+K file size)")).size(),
                  k.kilobytes > 0 ? 2 : 0);
        EXPECT_EQ(platform::beep_count(), (k.kilobytes > 0 ? 2 : 0) + 1) << "and the success beep";
        EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
        expect_idle();
    }
}

// Letter E up to version 5.0 takes code up to 2FFFh: a longer file is
// warned about, and the part above is left out.
TEST_F(DownloadErrors, AFileTooBigForTheBootLoaderIsWarnedAboutAndCut) {
    struct Case {
        const char* label;
        std::uint8_t version;
        bool too_big;
        std::uint32_t top;
    };
    const Case cases[] = {
        {"5.0", 0x50, true, 0x2FFF},
        {"5.6", 0x56, false, 0x31FF},
    };
    const std::vector<std::uint8_t> image = test_image(0x3100, 36);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        ChipCase chip_case = kSeries4;
        chip_case.version = k.version;
        use_chip(chip_case);
        open_code_file_alone(image);
        c("optBeepYes").set_value(-1);
        platform::reset_beep_count();

        press("comDownload", 0);

        EXPECT_EQ(programmed_span(loader()).second, k.top);
        const std::size_t held = std::min<std::size_t>(image.size(), k.top + 1);
        EXPECT_TRUE(flash_holds(std::vector<std::uint8_t>(image.begin(), image.begin() + held)));
        const QStringList lines = log_lines();
        const int rate = lines.indexOf(QRegularExpression("Current Baud is: .*"));
        ASSERT_GT(rate, 0) << log().toStdString();
        const QStringList warning = {"", "The Program Code and EEPROM data is too big.", "",
                                     "The exceeding part won't program."};
        EXPECT_EQ(lines.mid(rate + 1, 4) == warning, k.too_big) << log().toStdString();
        EXPECT_EQ(lines.count("The Program Code and EEPROM data is too big."), k.too_big ? 1 : 0);
        EXPECT_EQ(platform::beep_count(), (k.too_big ? 2 : 0) + 1) << "and the success beep";
        EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
        expect_idle();
    }
}

// With an EEPROM file the code area is programmed whole from the code file,
// then the EEPROM file from the data flash's start.
TEST_F(DownloadErrors, AnEepromFileGoesToTheDataFlash) {
    use_chip(kSeries7);  // code to 1FFFh, data flash from 2000h
    const std::vector<std::uint8_t> code = test_image(3000, 37);
    const std::vector<std::uint8_t> data = test_image(700, 38);
    open_code_file(code);
    open_data_file(data);
    ASSERT_TRUE(f().buffers.EEPROM_file.loaded);

    press("comDownload", 0);

    EXPECT_TRUE(flash_holds(code));
    EXPECT_TRUE(flash_holds(data, 0x2000));
    // The code area whole, then the data up to the end of its chip block.
    EXPECT_EQ(programmed_span(loader()), std::make_pair(std::uint32_t{0}, std::uint32_t{0x23FF}));
    std::vector<bool> sent(0x2400, false);
    for (const auto& block : loader().blocks())
        for (int i = 0; i < block.count; ++i) {
            const std::size_t at = block.address + static_cast<std::size_t>(i);
            if (at < sent.size()) sent[at] = true;
        }
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](bool b) { return b; }));
    EXPECT_GE(loader().blocks().back().address, 0x2000u) << "the data last";
    EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
    expect_idle();
}

// ---- Test Option beyond success ----------------------------------------------

TEST_F(DownloadErrors, TestOptionStoppedDuringTheSynchronisation) {
    use_chip(kSeries7);
    chip().power_off();
    // Stop once the synchronisation bytes are on their way, however slowly.
    std::function<void()> stop_while_synchronising = [&] {
        if (chip().received_bytes().count('\x7F') < 6) {
            after(50, stop_while_synchronising);
            return;
        }
        EXPECT_TRUE(f().port.is_open()) << "still synchronising";
        EXPECT_TRUE(c("comStop_Download").enabled());
        press("comStop_Download");
    };
    after(100, stop_while_synchronising);
    press("comReadChipLock");
    EXPECT_EQ(log_lines(), QStringList({"", "We are trying to connect to target MCU ... ",
                                        "Operation stopped. "}));
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

// Test Option reads and reports the chip, whichever it is: an older boot
// loader first gets its five 80h commands; a chip of another model than
// the selected one is shown as what it is, and the code file stays loaded.
TEST_F(DownloadErrors, TestOptionReportsTheChipThatAnswers) {
    struct Case {
        const char* label;
        ChipCase chip;
        sim::Bytes reported_code;
        const char* reported_model;
        int confirmations;  // 80h commands after the information frame
    };
    const Case cases[] = {
        {"older boot loader", kSeries4, {0xE0, 0x61}, "VRQ49M8274KT", 5},
        {"newer boot loader", kSeries7, {0xD1, 0x64}, "VRQ49M8K71D9", 0},
        {"another model", kSeries7, {0xD1, 0x68}, "VRQ49M8K43D9", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(k.chip);
        chip().profile().model_code = k.reported_code;
        open_code_file_alone(test_image(900, 39));
        h_.dialogs.clear();
        platform::reset_beep_count();

        press("comReadChipLock");

        EXPECT_TRUE(logged(QStringLiteral("MCU Type is: ") + k.reported_model))
            << log().toStdString();
        EXPECT_FALSE(logged(
            "MCU Type is incorrect. please select correct MCU type and open the file again."));
        EXPECT_EQ(static_cast<int>(chip().frames_with(0x80).size()), k.confirmations);
        EXPECT_TRUE(chip().frames_with(0x8F).empty()) << "the rate stays";
        EXPECT_TRUE(loader().erases().empty());
        EXPECT_TRUE(h_.dialogs.messages().isEmpty());
        EXPECT_TRUE(f().buffers.file_loaded);
        EXPECT_EQ(platform::beep_count(), 0);
        expect_idle();
    }
}

}  // namespace
}  // namespace vrq
