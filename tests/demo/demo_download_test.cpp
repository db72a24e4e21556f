// The ISP DEMO page end to end through its buttons, against a simulated user
// program with a loader of its own behind a pseudo-terminal.
#include <QRegularExpression>

#include "demo/demo_download.h"
#include "demo/self_defined_command.h"
#include "demo/user_command.h"
#include "download/download_command.h"
#include "download/download_fixture.h"
#include "link/port_control.h"
#include "shell/lifecycle.h"
#include "sim/hex_text.h"
#include "sim/user_program_sim.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

constexpr std::uint8_t kConnect = 0xB0;
constexpr std::uint8_t kFinish = 0xB1;
constexpr std::uint8_t kErase = 0xB2;
constexpr std::uint8_t kBlock = 0xB3;
constexpr std::uint8_t kModel = 0xB5;

const QRegularExpression kTotalLine(R"(^Verify  OK \( Total: \d\d:\d\d \)$)");

// The data-block frame as the user program's author documents it.
sim::Bytes expected_block(std::uint32_t address, const std::vector<std::uint8_t>& image,
                          int count) {
    sim::Bytes frame = {0x5A, 0xA5, 0x00, static_cast<std::uint8_t>(count + 14), kBlock};
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(address >> shift));
    frame.push_back(0x00);
    frame.push_back(static_cast<std::uint8_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::size_t at = address + static_cast<std::size_t>(i);
        frame.push_back(at < image.size() ? image[at] : 0x00);
    }
    unsigned sum = 0;
    for (const std::uint8_t b : frame) sum += b;
    frame.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    frame.push_back(0x16);
    return frame;
}

class DemoTest : public DownloadTest {
  protected:
    // A chip of the VRQ16M89SM (model code F002) whose user program runs the
    // loader at `rate`; the page's download format at the same rate.
    void use_program(int rate = 38400) {
        program_ = std::make_unique<sim::DemoLoaderSim>(rate);
        ASSERT_TRUE(program_->ok());
        program_->install(h_.settings, kComm);
        c("txtDevice").set_text("VRQ16M89SM");
        ASSERT_EQ(set_MCU_type(f()), "VRQ16M89SM");
        c("combCommPort").set_list_index(kComm - 1);
        set_combo(c("cob_DEMO_DownLoad_Baud"), QString::number(rate));
    }
    sim::DemoLoaderSim& program() { return *program_; }
    // Lets the user program read what the run wrote last before the port closed.
    void settle(std::uint8_t command, std::size_t frames) {
        testsupport::pump_until([&] { return count(command) >= frames; }, 1000);
    }

    std::size_t count(std::uint8_t command) { return program().frames_with(command).size(); }
    void expect_page_idle() {
        expect_idle();
        EXPECT_TRUE(c("com_Demo_DownLoad").enabled());
        EXPECT_TRUE(c("com_Demo_Re_DownLoad").enabled());
        EXPECT_FALSE(c("com_Demo_Stop").enabled());
        EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    }

    std::unique_ptr<sim::DemoLoaderSim> program_;
};

TEST_F(DemoTest, ProgramWritesTheFileByteForByteAtThePagesFormat) {
    use_program(19200);
    set_combo(c("cob_DEMO_DownLoad_Parity"), "None");
    set_combo(c("cob_DEMO_DownLoad_StopBits"), "2");
    const std::vector<std::uint8_t> image = test_image(3000, 21);
    open_code_file(image);
    c("optBeepYes").set_value(-1);

    press("com_Demo_DownLoad");
    settle(kFinish, 2);

    // The flash holds the file, written once after the erase.
    for (std::size_t a = 0; a < image.size(); ++a) {
        ASSERT_TRUE(program().written(a)) << a;
        ASSERT_EQ(program().flash()[a], image[a]) << a;
    }
    ASSERT_EQ(program().finished_chips().size(), 1u);

    // On the wire: the connect (answered at once) and its three
    // confirmations, the model code, the erase, the blocks of 128 bytes over
    // whole 512-byte chip blocks, and the finish command twice.
    std::vector<std::uint8_t> commands;
    for (const auto& frame : program().frames()) {
        commands.push_back(frame.command);
        EXPECT_EQ(frame.line_rate, 19200);
        EXPECT_EQ(frame.stop_bits, 2);
    }
    std::vector<std::uint8_t> expected = {kConnect, kConnect, kConnect, kConnect, kModel, kErase};
    expected.insert(expected.end(), 24, kBlock);
    expected.insert(expected.end(), {kFinish, kFinish});
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(f().port.settings(), "19200,N,8,2");
    EXPECT_EQ(sim::to_hex(program().frames_with(kConnect)[0].raw), "5A A5 00 08 B0 01 B7 16");
    EXPECT_EQ(sim::to_hex(program().frames_with(kModel)[0].raw), "5A A5 00 08 B5 01 BC 16");
    EXPECT_EQ(sim::to_hex(program().frames_with(kErase)[0].raw), "5A A5 00 08 B2 01 B9 16");
    EXPECT_EQ(sim::to_hex(program().frames_with(kFinish)[0].raw), "5A A5 00 08 B1 01 B8 16");
    const auto blocks = program().frames_with(kBlock);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].raw, expected_block(static_cast<std::uint32_t>(128 * i), image, 128))
            << "block " << i;
    }

    EXPECT_EQ(f().link.detected_model_name, "VRQ16M89SM");
    EXPECT_EQ(f().options.chip_option_bytes[0], 0x5A);
    const QStringList lines = log_lines();
    for (const char* line : {"We are trying to connect to target MCU ... ", "Connection is OK...",
                             "We are reading MCU Firmware Version ...",
                             "We are erasing MCU flash...", "Program OK ", "Program OK."}) {
        EXPECT_TRUE(lines.contains(line)) << line;
    }
    EXPECT_TRUE(kTotalLine.match(lines.last()).hasMatch()) << lines.last().toStdString();
    EXPECT_FALSE(logged("Operation stopped. "));
    EXPECT_EQ(platform::beep_count(), 1) << "the success beep";
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    expect_page_idle();
}

struct ModelCase {
    const char* label;
    std::uint16_t model_code;
    bool short_reply;
};

class ModelChecks : public DemoTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelChecks, AChipOfAnotherModelIsRefusedBeforeTheErase) {
    const ModelCase& k = GetParam();
    use_program();
    open_code_file(test_image(1000, 22));
    program().model_code = k.model_code;
    program().short_model_reply = k.short_reply;

    press("com_Demo_DownLoad");

    EXPECT_EQ(count(kErase), 0u);
    EXPECT_EQ(count(kBlock), 0u);
    EXPECT_TRUE(program().written(0) == false);
    const QString wrong =
        "MCU Type is incorrect. please select correct MCU type and open the file again.";
    if (k.short_reply) {
        // An answer too short to carry a model code is no answer.
        EXPECT_EQ(count(kModel), 3u);
        const QStringList lines = log_lines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(QRegularExpression(R"(^Reading MCU Option failed\. \(End: \d\d:\d\d:\d\d\)$)")
                        .match(lines[lines.size() - 2])
                        .hasMatch())
            << lines.join("\n").toStdString();
        EXPECT_EQ(lines.last(), "Operation stopped. ");
        EXPECT_TRUE(f().buffers.file_loaded);
        EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    } else {
        EXPECT_EQ(count(kModel), 1u);
        EXPECT_EQ(log_lines().last(), wrong);
        EXPECT_EQ(h_.dialogs.messages(), QStringList{wrong + "\r\n"});
        EXPECT_FALSE(f().buffers.file_loaded) << "the file must be opened again";
    }
    EXPECT_EQ(platform::beep_count(), k.short_reply ? 4 : 3);
    expect_page_idle();
}

const ModelCase kModelCases[] = {
    {"AnotherModel", 0x4001, false},
    {"UnlistedCode", 0x1234, false},
    {"AnswerWithoutCode", 0x4002, true},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, ModelChecks, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(DemoTest, ReProgramGivesEachChipTheNextSerialNumber) {
    use_program(115200);
    const std::vector<std::uint8_t> image = test_image(2000, 23);
    open_code_file(image);
    c("optBeepYes").set_value(-1);
    set_combo(c("comDalay_ReDownLoad"), "1");
    use_serial_numbers();

    QString countdown;
    program().on_frame = [this, &countdown](const sim::DemoFrameIn& frame) {
        if (frame.command != kFinish) return;
        if (program().finished_chips().size() == 1 && countdown.isEmpty()) {
            after(500, [this, &countdown] { countdown = log(); });
        }
        // Stop once the second chip is programmed: its finish still goes out.
        if (program().finished_chips().size() == 2 && count(kFinish) == 3) press("com_Demo_Stop");
    };
    press("com_Demo_Re_DownLoad");
    settle(kFinish, 4);

    const auto& chips = program().finished_chips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(serial_of(chips[0]), "100");
    EXPECT_EQ(serial_of(chips[1]), "101");
    EXPECT_EQ(chips[1][0x0FF], image[0x0FF]);
    EXPECT_EQ(chips[1][0x103], image[0x103]);
    // The second chip holds 101 although Stop came after it: the next gets 102.
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "102");
    EXPECT_EQ(count(kErase), 2u);
    EXPECT_EQ(count(kFinish), 4u);
    EXPECT_TRUE(
        countdown.endsWith("\r\n\r\nProgram succeeded.\r\n\r\nAfter a few seconds "
                           "re-connect will continue.  1"))
        << countdown.toStdString();
    EXPECT_TRUE(kTotalLine.match(log_lines().last()).hasMatch()) << log().toStdString();
    EXPECT_FALSE(logged("Operation stopped. "));
    EXPECT_EQ(platform::beep_count(), 2) << "two successes";
    expect_page_idle();
}

enum class Phase { Connecting, Confirming, Programming };

struct StopCase {
    const char* label;
    const char* button;
    Phase phase;
};

class Stops : public DemoTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stops, EitherStopEndsTheRunAndNothingMoreGoesOut) {
    const StopCase& k = GetParam();
    use_program(115200);
    open_code_file(test_image(3000, 24));
    switch (k.phase) {
        case Phase::Connecting:
            program().ignore(kConnect);
            after(300, [this, &k] { press(k.button); });
            break;
        case Phase::Confirming:
            // The connect is answered; Stop comes with the first confirmation.
            program().on_frame = [this, &k](const sim::DemoFrameIn& frame) {
                if (frame.command == kConnect && count(kConnect) == 2) press(k.button);
            };
            break;
        case Phase::Programming:
            program().on_frame = [this, &k](const sim::DemoFrameIn& frame) {
                if (frame.command == kBlock && count(kBlock) == 5) press(k.button);
            };
            break;
    }
    const qint64 start = platform::tick_ms();
    press("com_Demo_DownLoad");
    EXPECT_LT(platform::tick_ms() - start, 3000);
    testsupport::pump_until([] { return false; }, 100);  // anything late would show now

    if (k.phase == Phase::Confirming) {
        EXPECT_EQ(count(kConnect), 2u);
    }
    EXPECT_EQ(count(kModel), k.phase == Phase::Programming ? 1u : 0u);
    EXPECT_EQ(count(kBlock), k.phase == Phase::Programming ? 5u : 0u);
    EXPECT_EQ(count(kFinish), 0u);
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(log_lines().count("Operation stopped. "), 1);
    EXPECT_EQ(platform::beep_count(), 1) << "the stop's beep alone";
    expect_page_idle();
}

const StopCase kStopCases[] = {
    {"PageStopWhileConnecting", "com_Demo_Stop", Phase::Connecting},
    {"DownloadStopWhileConnecting", "comStop_Download", Phase::Connecting},
    {"PageStopWhileConfirming", "com_Demo_Stop", Phase::Confirming},
    {"DownloadStopWhileConfirming", "comStop_Download", Phase::Confirming},
    {"PageStopWhileProgramming", "com_Demo_Stop", Phase::Programming},
    {"DownloadStopWhileProgramming", "comStop_Download", Phase::Programming},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, Stops, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(DemoTest, ClosingTheWindowEndsARun) {
    use_program(115200);
    open_code_file(test_image(1000, 28));
    program().ignore(kConnect);
    after(300, [this] { EXPECT_TRUE(form_query_unload(f())) << "the first close waits"; });
    press("com_Demo_DownLoad");
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(f().shell.operation_running);
    EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
}

TEST_F(DemoTest, WithoutACodeFileOnlyTheMessageShows) {
    use_program();
    press("com_Demo_DownLoad");
    press("com_Demo_Re_DownLoad");
    EXPECT_EQ(h_.dialogs.messages(),
              (QStringList{"  Please open code file. ", "  Please open code file. "}));
    EXPECT_TRUE(program().arrivals().empty());
    expect_page_idle();
}

TEST_F(DemoTest, TheCommandGoesFirstAtItsOwnFormat) {
    use_program(57600);
    program().require_entry_command({0xA5, 0x5A, 0x01}, 9600);
    set_combo(c("cob_DEMO_UserCode_Baud"), "9600");
    c("che_Demo_DownLoad").set_value(1);
    c("txt_DEMO_UserCode").set_text("A5 5A 01");
    const std::vector<std::uint8_t> image = test_image(1500, 25);
    open_code_file(image);

    press("com_Demo_DownLoad");

    ASSERT_FALSE(program().arrivals().empty());
    EXPECT_EQ(sim::to_hex(program().arrivals()[0].bytes), "A5 5A 01");
    EXPECT_EQ(program().arrivals()[0].line_rate, 9600);
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), program().flash().begin()));
    EXPECT_EQ(program().garbled_bytes(), 0);
    expect_page_idle();
}

TEST_F(DemoTest, AnEmptyCommandIsRefusedAndNothingIsSent) {
    use_program();
    open_code_file(test_image(1000, 26));
    c("che_Demo_DownLoad").set_value(1);
    for (const char* text : {"", "GZ"}) {
        h_.dialogs.clear();
        c("txt_DEMO_UserCode").set_text(text);
        press("com_Demo_DownLoad");
        EXPECT_EQ(h_.dialogs.messages(), QStringList{user_command_refusal()}) << text;
    }
    EXPECT_TRUE(program().arrivals().empty());
    expect_page_idle();
}

TEST_F(DemoTest, NoOtherCommandStartsInsideARun) {
    use_program(115200);
    const std::vector<std::uint8_t> image = test_image(1500, 27);
    open_code_file(image);
    std::size_t frames_before = 0, frames_after = 0;
    program().on_frame = [&](const sim::DemoFrameIn& frame) {
        if (frame.command != kBlock || count(kBlock) != 1) return;
        frames_before = program().frames().size();
        run_demo_download(f(), false);
        run_demo_download(f(), true);
        comSendUserCode_click(f());
        comDownload_click(f(), 0);
        comReadChipLock_click(f());
        frames_after = program().frames().size();
    };
    press("com_Demo_DownLoad");
    EXPECT_EQ(frames_after, frames_before);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), program().flash().begin()));
    EXPECT_EQ(count(kModel), 1u);
    expect_page_idle();
}

}  // namespace
}  // namespace vrq
