// Downloads end to end through the window's buttons, against the simulated
// boot loader behind a pseudo-terminal: one model of each boot-loader family,
// Re-Download, Test Option, Stop, and the ways a download fails.
#include <QRegularExpression>

#include "download/download_command.h"
#include "download/link_limits.h"
#include "download_fixture.h"
#include "link/port_control.h"
#include "shell/ui_state.h"

namespace vrq {
namespace {

using Fault = sim::BootLoaderSim::Fault;

const ChipCase kSeries4{"Series4OlderLoader",
                        "VRQ49M8274KT",
                        {0xE0, 0x61},
                        0x56,
                        'E',
                        false,
                        false,
                        false,
                        false,
                        11059200,
                        "9600",
                        "115200"};
const ChipCase kSeries7{"Series7NewerLoader",
                        "VRQ49M8K71D9",
                        {0xD1, 0x64},
                        0x61,
                        'I',
                        true,
                        true,
                        false,
                        false,
                        22118400,
                        "9600",
                        "57600"};
const ChipCase kSeries2{
    "Series2Reload16", "VRQ16M89SM", {0xF0, 0x02}, 0x45, 'C', false, false, false, true,
    11059200,          "9600",       "115200"};
const ChipCase kSeries0{"Series0Letter128ByteBlocks",
                        "VRQ16M843ST",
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

bool matches(const QString& pattern, const QString& line) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(line).hasMatch();
}

// The lines of a good download, in order, as patterns.
void expect_success_log(const QStringList& lines, bool series_15_to_17, bool erase_timed,
                        int baud) {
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
    const QStringList tail = success_tail(series_15_to_17, erase_timed);
    ASSERT_EQ(lines.size(), erase + 4 + tail.size()) << lines.join("\n").toStdString();
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_TRUE(matches(tail[i], lines[erase + 4 + i])) << lines[erase + 4 + i].toStdString();
}

class Families : public DownloadTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(Families, AHexFileIsProgrammedByteForByte) {
    const ChipCase& k = GetParam();
    use_chip(k);
    const std::vector<std::uint8_t> image = test_image(f().chipdb.selected_model.AP_end - 40, 7);
    open_code_file(image);
    c("optBeepYes").set_value(-1);
    c("txtWrite_OK_Count").set_text("9");

    press("comDownload", 0);

    EXPECT_TRUE(flash_holds(image));
    ASSERT_EQ(loader().erases().size(), 1u);
    EXPECT_EQ(loader().erases()[0].with_range, k.letter >= 'D');
    EXPECT_EQ(loader().end_commands(), k.newer_loader ? 1 : 0);
    EXPECT_EQ(loader().exits(), 1) << "the exchange ends with 82h";
    for (const auto& block : loader().blocks()) EXPECT_FALSE(block.retry);
    const int top = get_max_baud(f()).toInt();
    expect_success_log(log_lines(), f().shell.series_15_to_17, k.newer_loader, top);
    EXPECT_EQ(c("txtWrite_OK_Count").text(), " 10");
    EXPECT_EQ(h_.settings.get("Settings", "Write_OK_Count", ""), "10");
    EXPECT_EQ(platform::beep_count(), 1) << "the success beep";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(DownloadFlow, Families,
                         ::testing::Values(kSeries4, kSeries7, kSeries2, kSeries17, kSeries0),
                         [](const ::testing::TestParamInfo<ChipCase>& info) {
                             return std::string(info.param.label);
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
    // Three ASCII digits whose last byte is at 0102h.
    c("texAuto_Increase", 0).set_text("0102");
    c("texAuto_Increase", 1).set_text("3");
    c("texAuto_Increase", 2).set_text("100");
    c("texAuto_Increase", 3).set_text("1");
    c("optAuto_Increase", 2).set_value(-1);
    c("cheAuto_Increase").set_value(1);

    QString countdown;
    qint64 stopped_at = 0;
    loader().on_exit = [this, &countdown, &stopped_at] {
        if (loader().exits() < 3) {
            // The next chip goes in and is powered.
            after(20, [this] { chip().power_on(); });
            return;
        }
        // A longer countdown after the third chip, stopped in its first second.
        set_combo(c("comDalay_ReDownLoad"), "3");
        after(300, [this, &countdown, &stopped_at] {
            countdown = log();
            stopped_at = platform::tick_ms();
            press("comStop_Download");
        });
    };
    press("comDownload", 1);
    EXPECT_LT(platform::tick_ms() - stopped_at, 500) << "Stop ends the countdown at once";

    ASSERT_EQ(loader().finished_chips().size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const auto& flash = loader().finished_chips()[static_cast<std::size_t>(k)];
        const QByteArray serial(reinterpret_cast<const char*>(&flash[0x100]), 3);
        EXPECT_EQ(serial, QByteArray::number(100 + k)) << "chip " << k;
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
    after(300, [this] {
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

TEST_F(DownloadTest, NoSecondRunStartsInsideARunningOne) {
    use_chip(kSeries7);
    open_code_file(test_image(3000, 13));
    int nested = 0;
    loader().on_block = [this, &nested](const sim::DownloadCommands::BlockRequest&) {
        if (loader().blocks().size() != 3) return;
        // The Stop ending has made the window idle while the run unwinds;
        // neither the button's handler nor the watcher may start inside it.
        press("comStop_Download");
        const int frames = static_cast<int>(chip().frames().size());
        comDownload_click(f(), 0);
        comReadChipLock_click(f());
        nested = static_cast<int>(chip().frames().size()) - frames;
    };
    press("comDownload", 0);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(log_lines().count("Operation stopped. "), 1);
    expect_idle();
}

}  // namespace
}  // namespace vrq

namespace vrq {
namespace {

// Series 15 and 16 trim their internal RC oscillator during the connection
// and move the link by the RC setting frame; without the trimming exchange
// in the program and in the simulated chip there is no way to the top rate.
TEST_F(DownloadTest, Series16TrimsAndProgramsIn64ByteFrames) {
    const ChipCase series16{"Series16", "VRQ48N974K", {0xF3, 0x81}, 0x63,     'R',    true,
                            true,       true,         false,        11059200, "4800", "115200"};
    use_chip(series16);
    c("Option1", 1).set_value(-1);  // 12 MHz download clock
    const std::vector<std::uint8_t> image = test_image(1000, 21);
    open_code_file(image);
    press("comDownload", 0);
    EXPECT_TRUE(flash_holds(image)) << log().toStdString();
    for (const auto& block : loader().blocks()) EXPECT_LE(block.count, 64);
    EXPECT_TRUE(logged("Encrypt OK"));
    EXPECT_EQ(f().download.pc_block_size, 64);
    expect_idle();
}

}  // namespace
}  // namespace vrq
