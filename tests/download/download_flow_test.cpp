// Downloads end to end through the window's buttons, against the simulated
// boot loader behind a pseudo-terminal: one model of each boot-loader family,
// Re-Download, Test Option, Stop, and the ways a download fails.
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "download/download_command.h"
#include "download/link_limits.h"
#include "download_fixture.h"
#include "link/port_control.h"
#include "options/option_exchange.h"
#include "shell/ui_state.h"
#include "support/device_link.h"

namespace vrq {
namespace {

using Fault = sim::BootLoaderSim::Fault;

const ChipCase kSeries0{"Series0Letter128ByteBlocks",
                        "VRQ16M843ST",
                        0,
                        {0xFF},
                        0x45,
                        'A',
                        false,
                        false,
                        false,
                        true,
                        11059200,
                        "9600",
                        "115200"};
const ChipCase kSeries17{"Series17InternalRC",
                         "VRQ48N79KT",
                         17,
                         {0xD4, 0x42},
                         0x63,
                         'S',
                         true,
                         true,
                         true,
                         false,
                         11059200,
                         "9600",
                         "38400"};

// The set-options exchange's line after a read-back that matched, as a pattern.
constexpr const char* kOptionsSet = "Setting options OK\\. ";

// The lines of a good download, in order, as patterns: the connection, the
// erase and the programming; the set-options exchange, which is the chip's
// report as it reads its options back and then `options_line`; the result
// lines; and `after` (the RC report of series 15 and 16). `readback` receives
// the report's lines.
void expect_success_log(const QStringList& lines, bool series_15_to_17, bool erase_timed, int baud,
                        const QString& options_line, QStringList* readback,
                        const QStringList& after = {}) {
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "We are trying to connect to target MCU ... ");
    const auto at = [&lines](const QString& text) { return lines.indexOf(text); };
    const int rate = at(QStringLiteral("Current Baud is: %1 bps.").arg(baud));
    ASSERT_GT(rate, 1);
    const int erase = rate + 1;
    ASSERT_LT(erase + 4, lines.size());
    EXPECT_TRUE(matches(R"(We are erasing MCU flash\.\.\. \( \[\d\d:\d\d\] \))", lines[erase]))
        << lines[erase].toStdString();
    EXPECT_TRUE(matches(R"(Programming\.\.\. \( Begin: \d\d:\d\d:\d\d \))", lines[erase + 1]))
        << lines[erase + 1].toStdString();
    EXPECT_EQ(lines[erase + 2], "Program OK ");
    EXPECT_TRUE(matches(R"(Verify  OK \( Total: \[\d\d:\d\d\] \))", lines[erase + 3]))
        << lines[erase + 3].toStdString();

    const QStringList tail = success_tail(series_15_to_17, erase_timed) + after;
    const int options = static_cast<int>(lines.size() - tail.size()) - 1;
    ASSERT_GT(options, erase + 4) << lines.join("\n").toStdString();
    EXPECT_TRUE(matches(options_line, lines[options])) << lines.join("\n").toStdString();
    *readback = lines.mid(erase + 4, options - erase - 4);
    // One read-back: its report names the firmware once.
    EXPECT_EQ(readback->filter(QRegularExpression("^MCU Firmware Version: ")).size(), 1)
        << readback->join("\n").toStdString();
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_TRUE(matches(tail[i], lines[options + 1 + i]))
            << tail[i].toStdString() << " / " << lines[options + 1 + i].toStdString();
}

// The option bytes a set-options frame carries (the chip stores these).
const std::vector<int> kAllSixteen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// One family's download: the chip and the option bytes it holds before it
// (by number; the others erased, FFh); one choice made on the panel before
// the press, and the line of the chip's report that shows it once the chip
// holds the new bytes ("" where the family's report shows no options); the
// set-options exchange's own last line; the option bytes its frame carries;
// and for series 0, whose one byte comes from the model name and the 6-clock
// choice rather than the encoder, that byte.
struct Family {
    ChipCase chip;
    std::vector<std::pair<int, int>> held;
    const char* control;
    int index;
    const char* readback;
    const char* options_line;
    std::vector<int> carried;
    int series_0_byte;
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.chip.label;
}

const Family kFamilies[] = {
    // Group C, older boot loader (80h, then a read-options command).
    {kSeries4,
     {},
     "Option2",
     0,
     "Next ISP Programming Clear Data Flash To 0:  YES",
     kOptionsSet,
     kAllSixteen,
     -1},
    // Group D, newer boot loader: the 50h answer carries the options.
    {kSeries7,
     {},
     "Option3",
     1,
     "Oscillator Gain:                  Low gain",
     kOptionsSet,
     kAllSixteen,
     -1},
    // Group B: byte 1 with the double-speed reload pair, and byte 8.
    {kSeries2,
     {},
     "Option0",
     0,
     "Double speed:                     YES, 6T",
     kOptionsSet,
     {1, 8},
     -1},
    // Group D, option class 4: all sixteen bytes compared.
    {kSeries17, {}, "Option2", 1, "", kOptionsSet, kAllSixteen, -1},
    // Group A: 40h for this name, 08h added for 6 clocks; the chip ran at 12.
    {kSeries0,
     {{0, 0x40}},
     "Option0",
     0,
     "Double speed: Yes",
     "Lock Chip, set 6 Clocks OK\\. \\(End: \\d\\d:\\d\\d:\\d\\d\\)",
     {0},
     0x48},
};

class Families : public DownloadTest, public ::testing::WithParamInterface<Family> {};

TEST_P(Families, AHexFileIsProgrammedByteForByte) {
    const Family& family = GetParam();
    const ChipCase& k = family.chip;
    use_chip(k);
    if (!family.held.empty()) {
        std::array<int, 16> held{};
        held.fill(-1);
        for (const auto& [n, value] : family.held) held[static_cast<std::size_t>(n)] = value;
        chip().option_commands().hold(held);
    }
    const std::vector<std::uint8_t> image = test_image(f().chipdb.selected_model.AP_end - 40, 7);
    open_code_file(image);
    c("optBeepYes").set_value(-1);
    c("txtWrite_OK_Count").set_text("9");

    // What the panel asks of the chip, before and after one choice.
    ASSERT_TRUE(encode_options(f()));
    const OptionByteTable defaults = f().options.option_byte_table;
    c(family.control, family.index).set_value(-1);
    ASSERT_TRUE(encode_options(f()));
    const OptionByteTable panel = f().options.option_byte_table;
    std::array<int, 16> expected{};
    expected.fill(-1);
    bool choice_counts = family.series_0_byte >= 0;
    for (const int n : family.carried) {
        const auto row = static_cast<std::size_t>(n);
        expected[row] = family.series_0_byte >= 0 ? family.series_0_byte : panel[row].value;
        choice_counts = choice_counts || panel[row].value != defaults[row].value;
    }
    ASSERT_TRUE(choice_counts) << "the choice changes a byte the frame carries";

    press("comDownload", 0);

    EXPECT_TRUE(flash_holds(image));
    ASSERT_EQ(loader().erases().size(), 1u);
    EXPECT_EQ(loader().erases()[0].with_range, k.letter >= 'D');
    EXPECT_EQ(loader().end_commands(), k.newer_loader ? 1 : 0);
    EXPECT_EQ(loader().exits(), 1) << "the exchange ends with 82h";
    for (const auto& block : loader().blocks()) EXPECT_FALSE(block.retry);

    // The chip took one set-options frame and holds the panel's bytes: as the
    // frame carried them, and as its own report shows them now.
    const sim::OptionCommands& options = chip().option_commands();
    ASSERT_EQ(options.writes.size(), 1u);
    EXPECT_TRUE(options.writes[0].stored);
    EXPECT_EQ(options.writes[0].bytes, expected);
    const std::array<int, 16> reported = options.reported_bytes();
    int reported_count = 0;
    for (std::size_t n = 0; n < 16; ++n) {
        if (reported[n] < 0) continue;
        ++reported_count;
        EXPECT_EQ(reported[n], expected[n]) << "option byte " << n;
    }
    EXPECT_GT(reported_count, 0);

    const int top = get_max_baud(f()).toInt();
    QStringList readback;
    expect_success_log(log_lines(), f().shell.series_15_to_17, k.newer_loader, top,
                       family.options_line, &readback);
    if (*family.readback) {
        // The chip reported otherwise when it connected.
        const QStringList lines = log_lines();
        const QStringList connection =
            lines.mid(0, lines.indexOf(QRegularExpression("Current Baud is: .*")));
        ASSERT_LT(connection.size(), lines.size());
        EXPECT_FALSE(connection.contains(family.readback)) << connection.join("\n").toStdString();
        EXPECT_TRUE(readback.contains(family.readback)) << readback.join("\n").toStdString();
    }
    EXPECT_FALSE(logged("Setting options failed!"));
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 10");
    EXPECT_EQ(h_.settings.get("Settings", "Write_OK_Count", ""), "10");
    EXPECT_EQ(platform::beep_count(), 1) << "the success beep";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, Families, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.chip.label);
                         });

TEST_F(DownloadTest, WithoutACodeFileOnlyTheMessageShows) {
    use_chip(kSeries7);
    press("comDownload", 0);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{"    Please open code file.   "});
    EXPECT_TRUE(chip().frames().empty());
    EXPECT_EQ(chip().sync_bytes(), 0);
    expect_idle();
}

TEST_F(DownloadTest, ReDownloadProgramsThreeChipsWithConsecutiveSerialNumbers) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> image = test_image(3000, 3);
    open_code_file(image);
    c("txtWrite_OK_Count").set_text("0");
    c("optBeepYes").set_value(-1);
    set_combo(c("comDalay_ReDownLoad"), "1");
    use_serial_numbers();

    QString countdown;
    testsupport::OwnTime since_stop;
    loader().on_exit = [this, &countdown, &since_stop] {
        if (loader().exits() < 3) {
            // The next chip goes in and is powered.
            after(20, [this] { chip().power_on(); });
            return;
        }
        // A longer countdown after the third chip, stopped once it shows.
        set_combo(c("comDalay_ReDownLoad"), "3");
        testsupport::when(
            &f().window, [this] { return log().endsWith("continue.  3"); },
            [this, &countdown, &since_stop] {
                countdown = log();
                since_stop.restart();
                press("comStop_Download");
            });
    };
    press("comDownload", 1);
    EXPECT_LT(since_stop.ms(), 500) << "Stop ends the countdown at once";

    ASSERT_EQ(loader().finished_chips().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto& flash = loader().finished_chips()[static_cast<std::size_t>(k)];
        EXPECT_EQ(serial_of(flash), QByteArray::number(100 + k)) << "chip " << k;
        EXPECT_EQ(flash[0x0FF], image[0x0FF]);
        EXPECT_EQ(flash[0x103], image[0x103]);
    }
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 3");
    EXPECT_EQ(h_.settings.get("Settings", "Write_OK_Count", ""), "3");
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "103");
    EXPECT_EQ(loader().erases().size(), 3u);
    EXPECT_TRUE(countdown.endsWith(
        "\r\nEncrypt OK\r\n\r\nProgram succeed.\r\n\r\nAfter a few seconds, re-connection will "
        "continue.  3"))
        << countdown.toStdString();
    // Stopped in the countdown: no fourth connection.
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(platform::beep_count(), 4) << "three successes and the stop";
    expect_idle();
}

TEST_F(DownloadTest, TestOptionReadsTheChipWithoutProgramming) {
    use_chip(kSeries7);
    press("comReadChipLock");
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], "We are trying to connect to target MCU ... ");
    EXPECT_TRUE(lines.contains("MCU Type is: VRQ49M8K71D9"));
    EXPECT_TRUE(lines.contains("MCU Firmware Version: 6.1I"));
    EXPECT_EQ(lines_starting("MCU Clock:"), 1);
    EXPECT_TRUE(loader().erases().empty());
    EXPECT_TRUE(loader().blocks().empty());
    EXPECT_TRUE(chip().frames_with(0x8F).empty()) << "the rate stays";
    EXPECT_EQ(platform::beep_count(), 0);
    expect_idle();
}

TEST_F(DownloadTest, StopInTheMiddleOfProgramming) {
    use_chip(kSeries7);
    open_code_file(test_image(6000, 5));
    loader().on_block = [this](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() == 10) press("comStop_Download");
    };
    press("comDownload", 0);
    EXPECT_EQ(loader().blocks().size(), 10u) << "no frame after Stop";
    EXPECT_EQ(log_lines().count("Operation stopped. "), 1);
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(lines_starting("Programing failed. (End: "), 0);
    EXPECT_FALSE(logged("Program OK "));
    EXPECT_EQ(loader().end_commands(), 0);
    EXPECT_EQ(loader().exits(), 0);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

TEST_F(DownloadTest, AChipOfAnotherModelIsRefused) {
    use_chip(kSeries7);
    chip().profile().model_code = {0xD1, 0x68};  // VRQ49M8K43D9
    open_code_file(test_image(2000, 9));
    press("comDownload", 0);
    const QString text =
        "MCU Type is incorrect. please select correct MCU type and open the file again.";
    EXPECT_EQ(log_lines().count(text), 1);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{text + "\r\n"});
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_TRUE(loader().erases().empty());
    EXPECT_FALSE(f().buffers.file_loaded);
    expect_idle();

    // The file must be opened again.
    h_.dialogs.clear();
    press("comDownload", 0);
    EXPECT_EQ(h_.dialogs.messages(), QStringList{"    Please open code file.   "});
}

TEST_F(DownloadTest, AChipThatNeverAnswersWaitsForStop) {
    use_chip(kSeries7);
    chip().power_off();
    open_code_file(test_image(2000, 2));
    // Stop once the chip has heard a few synchronisation pairs.
    testsupport::when(
        &f().window, [this] { return chip().received_bytes().count('\x7F') > 4; },
        [this] {
            EXPECT_TRUE(f().port.is_open()) << "still synchronising";
            EXPECT_EQ(f().shell.ui_state, 1);
            EXPECT_TRUE(c("comStop_Download").enabled());
            EXPECT_FALSE(c("comDownload", 0).enabled());
            press("comStop_Download");
        });
    press("comDownload", 0);
    EXPECT_GT(chip().received_bytes().count('\x7F'), 4);
    EXPECT_EQ(log_lines(), QStringList({"", "We are trying to connect to target MCU ... ",
                                        "Operation stopped. "}));
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

TEST_F(DownloadTest, ALostEchoIsRecoveredByARetry) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> image = test_image(2500, 4);
    open_code_file(image);
    chip().inject(Fault::NoAnswer, 0x00, 1);
    press("comDownload", 0);
    EXPECT_TRUE(flash_holds(image));
    const auto& blocks = loader().blocks();
    ASSERT_GE(blocks.size(), 2u);
    // The first frame went unanswered and was sent again as a retry.
    EXPECT_EQ(blocks[0].address, 0u);
    EXPECT_FALSE(blocks[0].retry);
    EXPECT_EQ(blocks[1].address, 0u);
    EXPECT_TRUE(blocks[1].retry);
    EXPECT_FALSE(blocks[2].retry) << "the block's later frames are first tries";
    EXPECT_TRUE(logged("Encrypt OK"));
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 1");
    expect_idle();
}

TEST_F(DownloadTest, AnEchoWrongFourTimesFailsTheProgramming) {
    use_chip(kSeries7);
    open_code_file(test_image(2500, 4));
    loader().spoil_echoes(4);
    press("comDownload", 0);
    ASSERT_EQ(loader().blocks().size(), 4u);
    EXPECT_FALSE(loader().blocks()[0].retry);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(loader().blocks()[static_cast<std::size_t>(i)].retry);
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(matches(R"(Programing failed\. \(End: \d\d:\d\d:\d\d\))", lines[lines.size() - 2]))
        << lines[lines.size() - 2].toStdString();
    EXPECT_EQ(lines.last(), "Try to use the lower baud. ");
    EXPECT_FALSE(logged("Program OK "));
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    EXPECT_EQ(loader().exits(), 0);
    expect_idle();
}

TEST_F(DownloadTest, TheEndOfProgrammingCountsOnlyWhenTheChipConfirmsIt) {
    struct Case {
        const char* label;
        bool answer;
        std::uint8_t code;
        int beeps;
        QString last_line;
    };
    const Case cases[] = {
        {"no answer", false, 0x8D, 3, "Try to use the lower baud. "},
        {"refused", true, 0x80, 2,
         "The code has already programed, but the Options haven't been modified."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        use_chip(kSeries7);
        open_code_file(test_image(1500, 6));
        c("txtWrite_OK_Count").set_text("0");
        platform::reset_beep_count();
        loader().end_reply_code = k.code;
        if (!k.answer) chip().inject(Fault::NoAnswer, 0x69, 1);
        press("comDownload", 0);
        EXPECT_EQ(loader().end_commands(), 1);
        EXPECT_EQ(log_lines().last(), k.last_line);
        EXPECT_FALSE(logged("Encrypt OK"));
        EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
        EXPECT_EQ(platform::beep_count(), k.beeps);
        expect_idle();
    }
}

TEST_F(DownloadTest, AnEraseTheChipRefusesEndsTheDownload) {
    use_chip(kSeries7);
    open_code_file(test_image(1500, 8));
    loader().erase_reply_code = 0x01;
    press("comDownload", 0);
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], "We are erasing MCU flash...");
    EXPECT_TRUE(
        matches(R"(Erasing MCU failed\. \(End: \d\d:\d\d:\d\d\))", lines[lines.size() - 2]));
    EXPECT_EQ(lines.last(), "Try to use the lower baud.");
    EXPECT_TRUE(loader().blocks().empty());
    EXPECT_EQ(platform::beep_count(), 3);
    expect_idle();
}

TEST_F(DownloadTest, AFirmwareBelowTheGateIsRefused) {
    ChipCase old = kSeries7;
    old.version = 0x49;
    use_chip(old);
    open_code_file(test_image(1500, 8));
    press("comDownload", 0);
    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{"Sorry, the current program does not support the MCU or Firmware "
                          "Version is too low."});
    EXPECT_TRUE(loader().erases().empty());
    expect_idle();
}

TEST_F(DownloadTest, AChangedFileIsReloadedAndDownloadedOnceTheWindowIsIdle) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(2000, 11);
    const QString path = open_code_file(first);
    c("cekReloadFileWhileFileChange").set_value(1);

    f().timers.Timer12.fire();  // the baseline
    EXPECT_TRUE(chip().frames().empty());
    f().timers.Timer12.fire();  // nothing changed
    EXPECT_TRUE(chip().frames().empty());

    const std::vector<std::uint8_t> second = test_image(2000, 12);
    rewrite_code_file(path, second, 5);
    // While another operation runs the change waits.
    set_ui_state(f(), 1);
    f().timers.Timer12.fire();
    EXPECT_TRUE(chip().frames().empty());
    EXPECT_EQ(chip().sync_bytes(), 0);
    set_ui_state(f(), 0);

    // A file that is gone for a moment is skipped, and the change kept.
    const QString away = path + ".away";
    ASSERT_TRUE(QFile::rename(path, away));
    f().timers.Timer12.fire();
    EXPECT_EQ(chip().sync_bytes(), 0);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    ASSERT_TRUE(QFile::rename(away, path));

    f().timers.Timer12.fire();  // renamed into place; taken once it stays so for a tick
    EXPECT_EQ(chip().sync_bytes(), 0);
    f().timers.Timer12.fire();
    EXPECT_TRUE(flash_holds(second));
    EXPECT_TRUE(logged("Encrypt OK"));
    EXPECT_EQ(loader().exits(), 1);
    expect_idle();

    // Taken once: the next tick does nothing.
    chip().power_on();
    f().timers.Timer12.fire();
    EXPECT_EQ(loader().exits(), 1);
}

// A code file that no longer loads is refused on the way to a download as
// it is at the open button: the buffer and its name stay, nothing is sent.
TEST_F(DownloadTest, AFileThatWentBadIsNeitherReloadedNorDownloaded) {
    use_chip(kSeries7);
    const std::vector<std::uint8_t> first = test_image(2000, 11);
    const QString path = open_code_file(first);
    const std::vector<std::uint8_t> loaded = f().buffers.code_file.data;
    const QString caption = c("Frame7").caption();
    const auto spoil = [&path](int seconds_later) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Whole, with its end record, but with a broken record before it.
        file.write(":0300100011223387\r\n:04002000112233\r\n:00000001FF\r\n");
        file.close();
        set_file_time(path, QDateTime::currentDateTime().addSecs(seconds_later));
    };
    const auto expect_unchanged = [&](const char* route) {
        EXPECT_EQ(h_.dialogs.messages().size(), 1) << route;
        EXPECT_TRUE(
            h_.dialogs.messages().value(0).startsWith("The file is not a valid Intel HEX file."))
            << route;
        EXPECT_EQ(chip().sync_bytes(), 0) << route;
        EXPECT_TRUE(f().buffers.code_file.data == loaded) << route;
        EXPECT_EQ(c("Frame7").caption(), caption) << route;
        EXPECT_TRUE(f().buffers.file_loaded) << route;
        expect_idle();
        h_.dialogs.clear();
    };

    // The file watcher.
    c("cekReloadFileWhileFileChange").set_value(1);
    f().timers.Timer12.fire();  // the baseline
    spoil(5);
    f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    f().timers.Timer12.fire();
    expect_unchanged("file watcher");
    f().timers.Timer12.fire();  // told once, not on every tick
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    c("cekReloadFileWhileFileChange").set_value(0);

    // The reload before a download.
    c("cekReloadFile").set_value(1);
    press("comDownload", 0);
    expect_unchanged("reload before download");

    // Mended, the file loads and programs again.
    rewrite_code_file(path, test_image(2000, 12), 10);
    press("comDownload", 0);
    EXPECT_TRUE(flash_holds(test_image(2000, 12)));
}

// The adapter is pulled during the programming and its node goes with it;
// the next Download finds no device (never another program's pty that took
// the freed number).
TEST_F(DownloadTest, APulledAdapterEndsTheRunAtOnce) {
    use_chip(kSeries7);
    testsupport::DeviceLink node(chip().device_path());
    ASSERT_TRUE(node.ok());
    node.install(h_.settings, kComm);
    open_code_file(test_image(3000, 13));
    loader().on_block = [this, &node](const sim::DownloadCommands::BlockRequest&) {
        // Pulled from the event loop, outside the simulator's own handler.
        if (loader().blocks().size() != 3) return;
        after(0, [this, &node] {
            chip().unplug();
            node.remove();
        });
    };
    press("comDownload", 0);
    const QString lost = "The serial port " + node.path() + " was lost. (End: ";
    EXPECT_EQ(lines_starting(lost), 1) << log().toStdString();
    EXPECT_FALSE(logged("Try to use the lower baud.")) << log().toStdString();
    EXPECT_FALSE(logged("Program OK"));
    EXPECT_EQ(platform::beep_count(), 3 + 1);  // the failure's three, the stop's one
    expect_idle();

    c("textMsg").set_text("");
    press("comDownload", 0);
    EXPECT_TRUE(
        logged(QStringLiteral("COM%1 (%2): No such file or directory").arg(kComm).arg(node.path())))
        << log().toStdString();
    expect_idle();
}

TEST_F(DownloadTest, NoSecondRunStartsInsideARunningOne) {
    use_chip(kSeries7);
    open_code_file(test_image(3000, 13));
    int nested = 0;
    bool waited_inside = false;
    loader().on_block = [&](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        // The Stop ending has made the window idle while the run unwinds;
        // neither the button's handler nor the watcher may start inside it.
        press("comStop_Download");
        const int frames = static_cast<int>(chip().frames().size());
        // A run started inside would wait for a chip that never answers it
        // (this one is busy with the run outside): a Stop ends its waits.
        waited_inside = testsupport::runs_event_loop(
            [this] {
                comDownload_click(f(), 0);
                comReadChipLock_click(f());
            },
            [this] { comStop_Download_click(f()); });
        nested = static_cast<int>(chip().frames().size()) - frames;
    };
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_FALSE(waited_inside);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(log_lines().count("Operation stopped. "), 1);
    expect_idle();
}

}  // namespace
}  // namespace vrq

namespace vrq {
namespace {

// Series 15 and 16 trim their internal RC oscillator during the connection
// and move the link to the top rate by the RC setting frame; after the
// programming the option bytes select the trimmed setting, and the log
// reports the frequency the chip will run at.
TEST_F(DownloadTest, Series16TrimsAndProgramsIn64ByteFrames) {
    const ChipCase series16{"Series16", "VRQ48N974K", 16,    {0xF3, 0x81}, 0x63,   'R',     true,
                            true,       true,         false, 11059200,     "4800", "115200"};
    use_chip(series16);
    c("Option1", 1).set_value(-1);  // 12 MHz download clock
    c("Option3", 0).set_value(-1);  // add the reset delay
    const double target_hz = 11059200;
    c("com_RC_frequency", 5).set_text("11.0592");
    const std::vector<std::uint8_t> image = test_image(1000, 21);
    open_code_file(image);
    c("txtWrite_OK_Count").set_text("0");
    c("optBeepYes").set_value(-1);
    // The panel's bytes; 3 and 4 wait for the trimming's choice.
    ASSERT_TRUE(encode_options(f()));
    const OptionByteTable panel = f().options.option_byte_table;

    press("comDownload", 0);

    EXPECT_TRUE(flash_holds(image)) << log().toStdString();
    EXPECT_EQ(f().download.pc_block_size, 64);
    ASSERT_GE(loader().blocks().size(), 16u);
    for (const auto& block : loader().blocks()) EXPECT_EQ(block.count, 64);

    // The survey of six settings, then a window of eleven consecutive trims.
    const sim::OptionCommands& rc = chip().option_commands();
    ASSERT_EQ(rc.measures.size(), 2u);
    EXPECT_EQ(rc.measures[0].points.size(), 6u);
    const auto& window = rc.measures[1].points;
    ASSERT_EQ(window.size(), 11u);
    for (std::size_t i = 1; i < window.size(); ++i) {
        EXPECT_EQ(window[i].frqs_code, window[0].frqs_code);
        EXPECT_EQ(window[i].trim, window[0].trim + static_cast<int>(i));
    }
    // The setting frame: the 12 MHz divider, and the chip moved to 38400 Bd.
    ASSERT_EQ(rc.settings.size(), 1u);
    EXPECT_EQ(rc.settings[0].divider_code, 0x83);
    EXPECT_NEAR(rc.settings[0].rate, 38400, 38400 * 0.045);

    // The option bytes: the panel's, with 3 and 4 selecting the setting of
    // the window nearest the target.
    ASSERT_EQ(rc.writes.size(), 1u);
    const sim::OptionWrite& written = rc.writes[0];
    EXPECT_TRUE(written.stored);
    for (std::size_t n = 0; n < 16; ++n) {
        if (n == 3 || n == 4) continue;
        EXPECT_EQ(written.bytes[n], panel[n].value) << "option byte " << n;
    }
    const auto chosen = std::find_if(window.begin(), window.end(), [&written](const auto& p) {
        return p.frqs_code == written.bytes[3] && p.trim == written.bytes[4];
    });
    ASSERT_NE(chosen, window.end()) << written.bytes[3] << " " << written.bytes[4];
    double nearest = 1e9;
    for (const auto& p : window)
        nearest = std::min(nearest, std::abs(rc.oscillator(p.frqs_code, p.trim) - target_hz));
    const double chosen_hz = rc.oscillator(chosen->frqs_code, chosen->trim);
    EXPECT_EQ(std::abs(chosen_hz - target_hz), nearest);
    EXPECT_LT(std::abs(chosen_hz - target_hz), target_hz * 0.0026);
    const std::array<int, 16> reported = rc.reported_bytes();
    EXPECT_EQ(reported, written.bytes) << "the chip reports what it holds";

    // The log: the chip's read-back, the result, and the next frequency.
    QStringList readback;
    expect_success_log(log_lines(), true, true, 38400, kOptionsSet, &readback,
                       {"", "   Next time the RC oscillator frequency: ",
                        R"( {17}\d+(\.\d+)?MHz \(For reference only\))",
                        R"(   Frequency error:[ -]\d*\.?\d+%   \(For reference only\))"});
    const QString delay_line = QStringLiteral("After Power-Up Reset,add extra Reset-Delay");
    EXPECT_TRUE(readback.contains(delay_line)) << readback.join("\n").toStdString();
    const QStringList lines = log_lines();
    EXPECT_EQ(lines.count(delay_line), 1) << "the chip reported otherwise when it connected";
    ASSERT_GE(lines.size(), 2);
    const double reported_mhz = lines[lines.size() - 2].trimmed().section("MHz", 0, 0).toDouble();
    EXPECT_NEAR(reported_mhz * 1e6, chosen_hz, target_hz * 0.001);
    const double error_percent =
        lines.last().section(':', 1).section('%', 0, 0).trimmed().toDouble();
    EXPECT_LT(std::abs(error_percent), 0.26);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 1");
    EXPECT_EQ(platform::beep_count(), 1) << "the success beep, no warning";
    expect_idle();
}

// Option bytes the chip does not keep: the 50h answer shows the old ones, the
// exchange reports the failure and the download ends uncounted.
TEST_F(DownloadTest, OptionsTheChipDoesNotKeepFailTheDownload) {
    use_chip(kSeries7);
    open_code_file(test_image(1500, 14));
    c("txtWrite_OK_Count").set_text("0");
    c("optBeepYes").set_value(-1);
    chip().option_commands().unstored_writes = 1;
    press("comDownload", 0);
    ASSERT_EQ(chip().option_commands().writes.size(), 1u);
    EXPECT_FALSE(chip().option_commands().writes[0].stored);
    EXPECT_TRUE(logged("Verify  OK ( Total: [00:00] )")) << log().toStdString();
    EXPECT_EQ(log_lines().last(), "Setting options failed!");
    EXPECT_FALSE(logged("Encrypt OK"));
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    EXPECT_EQ(platform::beep_count(), 3) << "the failure's beeps, no success beep";
    EXPECT_EQ(loader().exits(), 0) << "the Stop ending closes the port";
    expect_idle();
}

// A target that falls into a jump of the oscillator's curve cannot be met:
// the chip is programmed and gets its options, but the report warns and the
// run ends without counting the chip.
TEST_F(DownloadTest, AnRCTargetInTheOscillatorsBlindZoneIsNotCounted) {
    const ChipCase series16{"Series16", "VRQ48N974K", 16,    {0xF3, 0x81}, 0x63,   'R',     true,
                            true,       true,         false, 11059200,     "4800", "115200"};
    use_chip(series16);
    // Band 1 (FRQS 58h) jumps by 3 % between trims 99 and 100, where 11.0592
    // MHz would lie; the 24 MHz download clock runs in band 2.
    chip().option_commands().oscillator = [](int frqs_code, int trim) {
        const double hz = sim::OptionCommands::default_oscillator(frqs_code, trim);
        if ((frqs_code >> 6) != 1) return hz;
        return hz * (trim < 100 ? 0.985 : 1.015);
    };
    c("Option1", 0).set_value(-1);  // 24 MHz download clock
    c("com_RC_frequency", 5).set_text("11.0592");
    const std::vector<std::uint8_t> image = test_image(1000, 22);
    open_code_file(image);
    c("txtWrite_OK_Count").set_text("0");
    c("optBeepYes").set_value(-1);

    press("comDownload", 0);

    EXPECT_TRUE(flash_holds(image)) << log().toStdString();
    ASSERT_EQ(chip().option_commands().writes.size(), 1u);
    EXPECT_TRUE(chip().option_commands().writes[0].stored);
    EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(matches(R"(   Frequency error:[ -]\d*\.?\d+%   \(For reference only\))",
                        lines[lines.size() - 4]))
        << lines[lines.size() - 4].toStdString();
    const double error_percent =
        lines[lines.size() - 4].section(':', 1).section('%', 0, 0).trimmed().toDouble();
    EXPECT_GE(std::abs(error_percent), 0.26);
    EXPECT_EQ(lines[lines.size() - 3], "You set the frequency of the RC oscillator frequency");
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("may be blind in this MCU\uFF0C"));
    EXPECT_TRUE(matches(QStringLiteral("The frequency blind\uFF1A \\d+(\\.\\d+)?MHz ~ "
                                       "\\d+(\\.\\d+)?MHz"),
                        lines.last()))
        << lines.last().toStdString();
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    EXPECT_EQ(platform::beep_count(), 3) << "the warning's beeps, no success beep";
    expect_idle();
}

}  // namespace
}  // namespace vrq
