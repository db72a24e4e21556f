// The ISP DEMO page end to end through its buttons, against a simulated user
// program with a loader of its own behind a pseudo-terminal.
#include <QRegularExpression>
#include <QTest>
#include <map>
#include <optional>
#include <utility>

#include "buffers/buffers_form.h"
#include "demo/demo_download.h"
#include "demo/self_defined_command.h"
#include "demo/user_command.h"
#include "demo/user_program_on_port.h"
#include "download/download_command.h"
#include "download/download_fixture.h"
#include "download/stop.h"
#include "link/port_control.h"
#include "platform/process_lock.h"
#include "shell/lifecycle.h"
#include "sim/hex_text.h"
#include "sim/user_program_sim.h"
#include "support/device_link.h"
#include "support/event_pump.h"
#include "support/press_endings.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

constexpr std::uint8_t kConnect = 0xB0;
constexpr std::uint8_t kFinish = 0xB1;
constexpr std::uint8_t kErase = 0xB2;
constexpr std::uint8_t kBlock = 0xB3;
constexpr std::uint8_t kRetry = 0xB4;
constexpr std::uint8_t kModel = 0xB5;

const QRegularExpression kTotalLine(R"(^Verify  OK \( Total: \d\d:\d\d \)$)");
const QString kOpenFailed = "Open COM port failed!";
const QString kOpenHint =
    "The COM port is opened by another Program or the COM port does not exist.";
// The third line of a port that will not open; "<device>" stands for the
// port and the device the test took away.
const QString kOpenReason = "<device>: No such file or directory";
const QString kStopped = "Operation stopped. ";
// The page's download format, which every connect attempt of a run talks at.
const char* const kDemoDownloadFormat[] = {"cob_DEMO_DownLoad_Baud", "cob_DEMO_DownLoad_Parity",
                                           "cob_DEMO_DownLoad_DataBits",
                                           "cob_DEMO_DownLoad_StopBits"};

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
    // The user program on the port, its loader at `rate`.
    void use_program(int rate = 38400) {
        program_ = put_user_program_on_port(f(), h_.settings, kComm, rate);
        ASSERT_TRUE(program_->ok());
    }
    sim::DemoLoaderSim& program() { return *program_; }
    // Lets the user program read what the run wrote last before the port closed.
    void settle(std::uint8_t command, std::size_t frames) {
        testsupport::pump_until([&] { return count(command) >= frames; }, testsupport::kPeerWaitMs);
    }

    std::size_t count(std::uint8_t command) { return program().frames_with(command).size(); }
    // The block frames as (command, address) in the order they came.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> block_sequence() {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> sequence;
        for (const auto& frame : program().frames()) {
            if (frame.command != kBlock && frame.command != kRetry) continue;
            const sim::Bytes& d = frame.data;
            sequence.emplace_back(frame.command,
                                  (std::uint32_t{d[0]} << 24) | (d[1] << 16) | (d[2] << 8) | d[3]);
        }
        return sequence;
    }
    // The log ends with `lines`; a line given up to "(End: " goes on with
    // the time of day and ")".
    ::testing::AssertionResult log_ends_with(const QStringList& lines) {
        const QStringList all = log_lines();
        if (all.size() < lines.size())
            return ::testing::AssertionFailure() << all.join("\n").toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            const QString& got = all[all.size() - lines.size() + i];
            const QString& want = lines[i];
            const bool ok = want.endsWith("(End: ")
                                ? QRegularExpression("^" + QRegularExpression::escape(want) +
                                                     R"(\d\d:\d\d:\d\d\)$)")
                                      .match(got)
                                      .hasMatch()
                                : got == want;
            if (!ok)
                return ::testing::AssertionFailure()
                       << "expected \"" << want.toStdString() << "\" in\n"
                       << all.join("\n").toStdString();
        }
        return ::testing::AssertionSuccess();
    }
    // The Step-3 port from now on names a device that is not there.
    void lose_the_device() {
        h_.settings.put("Ports", QStringLiteral("COM%1").arg(kComm), files_.filePath("no-tty"));
    }
    void expect_page_idle() {
        expect_idle();
        EXPECT_TRUE(c("com_Demo_DownLoad").enabled());
        EXPECT_TRUE(c("com_Demo_Re_DownLoad").enabled());
        EXPECT_FALSE(c("com_Demo_Stop").enabled());
        for (const char* format : kDemoDownloadFormat) EXPECT_TRUE(c(format).enabled()) << format;
        EXPECT_EQ(receive_mode(f().link), ReceiveMode::BootLoader);
    }
    // A press of `button` that the serial numbers refuse before the command
    // or any frame goes out.
    void expect_press_refused(const QString& button, const QStringList& refusal) {
        testsupport::expect_serial_refusal(
            f(), h_.dialogs,
            [this, &button] { within_deadline([this, &button] { press(button); }); }, refusal);
        EXPECT_TRUE(program().arrivals().empty()) << "bytes went out";
        expect_page_idle();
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
    std::size_t reply_bytes;  // of 00h, the model code and option byte 0
};

class ModelChecks : public DemoTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelChecks, AChipOfAnotherModelIsRefusedBeforeTheErase) {
    const ModelCase& k = GetParam();
    use_program();
    open_code_file(test_image(1000, 22));
    program().model_code = k.model_code;
    program().model_reply_bytes = k.reply_bytes;
    const bool short_reply = k.reply_bytes < 3;

    press("com_Demo_DownLoad");

    EXPECT_EQ(count(kErase), 0u);
    EXPECT_EQ(count(kBlock), 0u);
    EXPECT_TRUE(program().written(0) == false);
    const QString wrong =
        "MCU Type is incorrect. please select correct MCU type and open the file again.";
    if (short_reply) {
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
    EXPECT_EQ(platform::beep_count(), short_reply ? 4 : 3);
    expect_page_idle();
}

const ModelCase kModelCases[] = {
    {"AnotherModel", 0x4001, 4},
    {"UnlistedCode", 0x1234, 4},
    {"AnswerWithoutCode", 0x4002, 0},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, ModelChecks, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.label);
                         });

// The model code is all the run reads of that answer: an answer that ends
// after it still identifies the chip.
TEST_F(DemoTest, AModelCodeAnswerWithoutTheOptionByteIsEnough) {
    use_program();
    const std::vector<std::uint8_t> image = test_image(1000, 41);
    open_code_file(image);
    program().model_reply_bytes = 3;
    f().options.chip_option_bytes[0] = 0x33;

    press("com_Demo_DownLoad");
    settle(kFinish, 2);

    EXPECT_EQ(count(kModel), 1u);
    EXPECT_EQ(f().link.detected_model_name, "VRQ16M89SM");
    EXPECT_EQ(f().options.chip_option_bytes[0], 0x33) << "no option byte came";
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), program().flash().begin()));
    EXPECT_TRUE(kTotalLine.match(log_lines().last()).hasMatch()) << log().toStdString();
    expect_page_idle();
}

enum class Fault {
    PortAtConnect,
    PortAtCommand,
    PortLost,
    ThirdConfirmation,
    ModelCode,
    Erase,
    BlockFourTimes
};

struct FailureCase {
    const char* label;
    Fault fault;
    int beeps;
    QStringList tail;                                          // the last lines of the log
    std::vector<std::pair<std::uint8_t, std::size_t>> frames;  // command, how many came
    std::pair<int, int> waits;  // a time-out in ms the run asked for, and how often
};

class Failures : public DemoTest, public ::testing::WithParamInterface<FailureCase> {};

// Each way a run fails on this page: what the user hears and reads, what
// went out, and that the run ends idle with the port closed. The 200 ms,
// 2000 ms and 5000 ms waits are the confirmation's, the model code's and
// the erase's.
TEST_P(Failures, EndIdleWithTheirLines) {
    const FailureCase& k = GetParam();
    use_program(115200);
    open_code_file(test_image(1000, 42));
    // Only the wait that goes unanswered: a wait cut short would take the
    // late answer of its exchange for the next one's.
    if (k.waits.first > 0) shorten_waits({k.waits.first}, 50);
    QString tail_first = k.tail.first();
    std::unique_ptr<testsupport::DeviceLink> node;
    switch (k.fault) {
        case Fault::PortAtConnect:
            lose_the_device();
            break;
        case Fault::PortAtCommand:
            lose_the_device();
            c("che_Demo_DownLoad").set_value(1);
            c("txt_DEMO_UserCode").set_text("A5");
            break;
        case Fault::PortLost:
            // Named as udev names an adapter, and gone with it.
            node = std::make_unique<testsupport::DeviceLink>(program().device_path());
            ASSERT_TRUE(node->ok());
            node->install(h_.settings, kComm);
            tail_first = tail_first.arg(node->path());
            program().ignore(kConnect);
            program().on_frame = [this, &node](const sim::DemoFrameIn&) {
                // Pulled from the event loop, outside the simulator's own handler.
                if (count(kConnect) != 3) return;
                after(0, [this, &node] {
                    program().unplug();
                    node->remove();
                });
            };
            break;
        case Fault::ThirdConfirmation:
            program().on_frame = [this](const sim::DemoFrameIn& frame) {
                if (frame.command == kConnect && count(kConnect) == 3)
                    program().ignore(kConnect, 1);
            };
            break;
        case Fault::ModelCode:
            program().ignore(kModel);
            break;
        case Fault::Erase:
            program().ignore(kErase);
            break;
        case Fault::BlockFourTimes:
            program().spoil_echoes(4);
            break;
    }

    press("com_Demo_DownLoad");

    QStringList tail = k.tail;
    tail.first() = tail_first;
    tail.replaceInStrings("<device>",
                          QStringLiteral("COM%1 (%2)").arg(kComm).arg(files_.filePath("no-tty")));
    EXPECT_TRUE(log_ends_with(tail));
    EXPECT_EQ(platform::beep_count(), k.beeps);
    for (const auto& [command, n] : k.frames)
        EXPECT_EQ(count(command), n) << "command " << std::hex << int(command);
    EXPECT_EQ(count(kFinish), 0u);
    if (k.waits.first > 0) {
        EXPECT_EQ(waits_asked(k.waits.first), k.waits.second);
    }
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
    EXPECT_TRUE(f().buffers.file_loaded);
    expect_page_idle();
}

const FailureCase kFailureCases[] = {
    {"PortFailsAtConnect", Fault::PortAtConnect, 3, {kOpenFailed, kOpenHint, kOpenReason}, {}, {}},
    {"PortFailsForTheCommand",
     Fault::PortAtCommand,
     3 + 1,
     {kOpenFailed, kOpenHint, kOpenReason, kStopped},
     {},
     {}},
    {"DeviceLostWhileConnecting",
     Fault::PortLost,
     3 + 1,
     {"The serial port %1 was lost. (End: ", kStopped},
     {{kConnect, 3}, {kModel, 0}},
     {}},
    {"ThirdConfirmationUnanswered",
     Fault::ThirdConfirmation,
     3 + 1,
     {"Connection is failed. (End: ", kStopped},
     {{kConnect, 4}, {kModel, 0}},
     {200, 3}},
    {"ModelCodeUnanswered",
     Fault::ModelCode,
     3 + 1,
     {"Reading MCU Option failed. (End: ", kStopped},
     {{kModel, 3}, {kErase, 0}},
     {2000, 3}},
    {"EraseUnanswered",
     Fault::Erase,
     3 + 1,
     {"Erasing MCU flash failed. (End: ", kStopped},
     {{kErase, 3}, {kBlock, 0}},
     {5000, 3}},
    {"BlockFailsFourTimes",
     Fault::BlockFourTimes,
     3,
     {"Programing failed. (End: ", "Try to use the lower baud. "},
     {{kBlock, 1}, {kRetry, 3}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, Failures, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.label);
                         });

// A chip block is tried up to four times; only the first piece of a retried
// chip block says so (B4h), the pieces after it are sent as new (B3h).
TEST_F(DemoTest, ARetriedChipBlockStartsWithB4h) {
    use_program(115200);
    const std::vector<std::uint8_t> image = test_image(1000, 43);
    open_code_file(image);
    program().on_frame = [this](const sim::DemoFrameIn& frame) {
        // The second piece of the first chip block gets a wrong sum back.
        if (frame.command == kBlock && count(kBlock) == 1) program().spoil_echoes(1);
    };

    press("com_Demo_DownLoad");
    settle(kFinish, 2);

    const std::vector<std::pair<std::uint8_t, std::uint32_t>> expected = {
        {kBlock, 0},   {kBlock, 128}, {kRetry, 0},   {kBlock, 128}, {kBlock, 256},
        {kBlock, 384}, {kBlock, 512}, {kBlock, 640}, {kBlock, 768}, {kBlock, 896}};
    EXPECT_EQ(block_sequence(), expected);
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), program().flash().begin()));
    expect_page_idle();
}

enum class Spoil { None, EchoHighByte, FrameSumHighByte };

struct SumCase {
    const char* label;
    Spoil spoil;
};

class Sums : public DemoTest, public ::testing::WithParamInterface<SumCase> {};

// Data bytes of FFh give sums with a high byte: the block frame's own sum
// and the data sum the user program echoes are 16-bit, both bytes count.
// An echo or an answer's frame sum wrong only in its high byte is refused,
// and the chip block tried again.
TEST_P(Sums, AreSixteenBitsBothWays) {
    const SumCase& k = GetParam();
    use_program(115200);
    const std::vector<std::uint8_t> image(300, 0xFF);
    open_code_file(image);
    switch (k.spoil) {
        case Spoil::None:
            break;
        case Spoil::EchoHighByte:
            program().spoil_echoes(1, 0x100);  // 7F80h + 100h: the same low byte
            break;
        case Spoil::FrameSumHighByte:
            program().on_frame = [this](const sim::DemoFrameIn& frame) {
                if (frame.command == kErase) program().spoil_frame_sums(1);
            };
            // The answer to the first block is dropped, so the wait for it
            // runs out: that wait alone is cut short. Every other block's
            // answer is waited for as long as the program waits (4000 ms with
            // no chip clock measured), however slow the machine is.
            platform::set_timeout_hook([first = true](int ms) mutable {
                if (ms != 4000 || !first) return ms;
                first = false;
                return 50;
            });
            break;
    }

    press("com_Demo_DownLoad");
    settle(kFinish, 2);

    const auto blocks = program().frames_with(kBlock);
    ASSERT_FALSE(blocks.empty());
    // 2C0h from the head and 7F80h from 128 bytes of FFh.
    const std::string raw = sim::to_hex(blocks[0].raw);
    EXPECT_EQ(raw.substr(raw.size() - 8), "82 40 16");
    EXPECT_EQ(blocks[0].raw, expected_block(0, image, 128));
    const std::size_t retries = k.spoil == Spoil::None ? 0u : 1u;
    EXPECT_EQ(count(kRetry), retries);
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), program().flash().begin()));
    expect_page_idle();
}

const SumCase kSumCases[] = {
    {"Accepted", Spoil::None},
    {"EchoWrongInItsHighByte", Spoil::EchoHighByte},
    {"FrameSumWrongInItsHighByte", Spoil::FrameSumHighByte},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, Sums, ::testing::ValuesIn(kSumCases),
                         [](const ::testing::TestParamInfo<SumCase>& info) {
                             return std::string(info.param.label);
                         });

struct PacingCase {
    const char* baud;
    int interval_ms;
};

class Pacing : public DemoTest, public ::testing::WithParamInterface<PacingCase> {};

// Until the user program answers, B0h goes out again after 100 ms at 2400
// baud and after 50 ms at 4800 and above.
TEST_P(Pacing, OfTheConnectFollowsTheRate) {
    const PacingCase& k = GetParam();
    use_program(QString(k.baud).toInt());
    open_code_file(test_image(600, 44));
    program().ignore(kConnect, 3);
    // The waits asked for are counted. Until the model code is asked for,
    // those an answer ends (the fourth connect's, the confirmations') are
    // made long, so however late a busy machine hands the answer over it
    // ends them, and no extra connect or failed confirmation follows.
    std::map<int, int> requested;
    std::map<int, int> asked;
    platform::set_timeout_hook([&requested, &asked, &k](int ms) {
        ++requested[ms];
        const bool answered = ms == 200 || (ms == k.interval_ms && requested[ms] > 3);
        return asked.empty() && answered ? testsupport::kPeerWaitMs : ms;
    });
    program().on_frame = [&requested, &asked](const sim::DemoFrameIn& frame) {
        if (frame.command == kModel && asked.empty())
            for (const int ms : {50, 100, 200}) asked[ms] = requested[ms];
    };

    press("com_Demo_DownLoad");

    // Three unanswered, the fourth answered; then three confirmations of 200 ms.
    EXPECT_EQ(asked[k.interval_ms], 4);
    for (const int ms : {50, 100})
        if (ms != k.interval_ms) {
            EXPECT_EQ(asked[ms], 0) << ms;
        }
    EXPECT_EQ(asked[200], 3);
    settle(kFinish, 2);
    EXPECT_EQ(program().finished_chips().size(), 1u);
}

const PacingCase kPacingCases[] = {{"2400", 100}, {"4800", 50}, {"115200", 50}};

INSTANTIATE_TEST_SUITE_P(DemoDownload, Pacing, ::testing::ValuesIn(kPacingCases),
                         [](const ::testing::TestParamInfo<PacingCase>& info) {
                             return std::string("Baud") + info.param.baud;
                         });

// At 2400 baud the two finish commands take 73 ms on the line; the run's
// end closes the port only once they have left it, so the user program
// hears both whole at the rate they were sent.
TEST_F(DemoTest, TheFinishCommandsLeaveTheLineBeforeThePortCloses) {
    use_program(2400);
    set_combo(c("cob_DEMO_DownLoad_Parity"), "None");
    set_combo(c("cob_DEMO_DownLoad_StopBits"), "2");
    open_code_file(test_image(1000, 45));
    program().on_frame = [this](const sim::DemoFrameIn& frame) {
        // From the last block on, the bytes take their time on the line.
        if (frame.command == kBlock && count(kBlock) == 8) program().paced_line = true;
    };

    press("com_Demo_DownLoad");
    settle(kFinish, 2);

    EXPECT_EQ(program().garbled_bytes(), 0) << "cut by the close";
    ASSERT_EQ(count(kFinish), 2u);
    for (const auto& frame : program().frames_with(kFinish)) EXPECT_EQ(frame.line_rate, 2400);
    EXPECT_EQ(program().finished_chips().size(), 1u);
    EXPECT_FALSE(f().port.is_open());
}

struct LateStopCase {
    const char* label;
    const char* button;
    bool finished;
};

class LateStops : public DemoTest, public ::testing::WithParamInterface<LateStopCase> {};

// Stop right after the last block was answered. The page's Stop lets the
// finish commands go out and the result stand; the Download page's Stop
// closes the port, so the finish commands cannot go: the run ends stopped,
// without success lines, success beep or a new serial number.
TEST_P(LateStops, EndWithTheFinishCommandsOrStopped) {
    const LateStopCase& k = GetParam();
    use_program(115200);
    open_code_file(test_image(1000, 46));
    c("optBeepYes").set_value(-1);
    use_serial_numbers();
    bool pressed = false;
    c("textMsg").on(platform::Event::Change, [this, &k, &pressed] {
        if (pressed || !logged("Program OK ")) return;
        pressed = true;
        after(0, [this, &k] { press(k.button); });
    });

    press("com_Demo_DownLoad");
    if (k.finished) settle(kFinish, 2);

    ASSERT_TRUE(pressed);
    EXPECT_EQ(count(kFinish), k.finished ? 2u : 0u);
    EXPECT_EQ(logged("Program OK."), k.finished);
    if (k.finished) {
        EXPECT_TRUE(kTotalLine.match(log_lines().last()).hasMatch()) << log().toStdString();
        EXPECT_FALSE(logged(kStopped));
    } else {
        EXPECT_EQ(log_lines().last(), kStopped);
        EXPECT_EQ(c("texAuto_Increase", 2).text(), "100") << "no chip was finished";
    }
    EXPECT_EQ(platform::beep_count(), 1) << "the success beep or the stop's";
    expect_page_idle();
}

const LateStopCase kLateStopCases[] = {
    {"PageStop", "com_Demo_Stop", true},
    {"DownloadStop", "comStop_Download", false},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, LateStops, ::testing::ValuesIn(kLateStopCases),
                         [](const ::testing::TestParamInfo<LateStopCase>& info) {
                             return std::string(info.param.label);
                         });

class CountdownStops : public DemoTest, public ::testing::WithParamInterface<const char*> {};

// Stop while Re-Program counts down to the next chip: no further chip, the
// stop line after the countdown's lines.
TEST_P(CountdownStops, EndTheRunBeforeTheNextChip) {
    use_program(115200);
    open_code_file(test_image(1000, 47));
    c("optBeepYes").set_value(-1);
    set_combo(c("comDalay_ReDownLoad"), "3");
    shorten_waits({1000}, 100);  // the countdown's seconds
    const QString counting = "After a few seconds re-connect will continue.  ";
    testsupport::when(
        &f().window, [this, &counting] { return log().endsWith(counting + "2"); },
        [this] { press(GetParam()); });

    press("com_Demo_Re_DownLoad");

    EXPECT_EQ(program().finished_chips().size(), 1u);
    EXPECT_EQ(count(kConnect), 4u) << "no second chip";
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last(), kStopped);
    EXPECT_EQ(lines[lines.size() - 2], counting + "2");
    EXPECT_TRUE(logged("Program succeeded."));
    EXPECT_EQ(platform::beep_count(), 1 + 1) << "the success and the stop";
    expect_page_idle();
}

INSTANTIATE_TEST_SUITE_P(DemoDownload, CountdownStops,
                         ::testing::Values("com_Demo_Stop", "comStop_Download"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// A user program that never answers: the connect gives up at its limit,
// as a connection that failed.
TEST_F(DemoTest, TheConnectGivesUpAtItsLimit) {
    EXPECT_EQ(f().demo.connect_limit.interval(), 5 * 60 * 1000);
    use_program(115200);
    open_code_file(test_image(1000, 48));
    program().ignore(kConnect);
    testsupport::when(
        &f().window, [this] { return count(kConnect) >= 3; },
        [this] { f().demo.connect_limit.fire(); });
    // Should the limit not end it, Stop does, and the lines below tell.
    after(testsupport::kPeerWaitMs, [this] { press("com_Demo_Stop"); });

    press("com_Demo_DownLoad");

    EXPECT_TRUE(log_ends_with({"Connection is failed. (End: ", kStopped}));
    EXPECT_EQ(platform::beep_count(), 3 + 1);
    EXPECT_EQ(count(kModel), 0u);
    EXPECT_FALSE(f().demo.connect_limit.enabled());
    expect_page_idle();
}

// The user program runs its loader at 28800, the page says 38400, and the
// user turns the Baud box down to 28800 while the run tries to connect (a
// key on the box): the connect attempts that follow go at the rate the box
// shows. The download format is the run's: its four boxes are greyed while
// it runs, so the key changes nothing.
TEST_F(DemoTest, EveryConnectGoesAtTheRateTheBoxShows) {
    use_program(28800);
    platform::Control& baud = c("cob_DEMO_DownLoad_Baud");
    set_combo(baud, "38400");
    open_code_file(test_image(1000, 48));
    // Every byte the user program heard, with the rate of each.
    const auto heard = [this] {
        std::vector<int> rates;
        for (const sim::Arrival& arrival : program().arrivals())
            rates.insert(rates.end(), arrival.bytes.size(), arrival.line_rate);
        return rates;
    };
    const std::size_t kConnectBytes = 8;
    std::size_t at_the_turn = 0;
    testsupport::when(
        &f().window, [&] { return heard().size() >= 2 * kConnectBytes; },
        [&] {
            at_the_turn = heard().size();
            for (const char* format : kDemoDownloadFormat)
                EXPECT_FALSE(c(format).enabled()) << format << " during the run";
            QTest::keyClick(baud.widget(), Qt::Key_Down);
            testsupport::when(
                &f().window, [&] { return heard().size() >= at_the_turn + 3 * kConnectBytes; },
                [this] { f().demo.connect_limit.fire(); });
        });
    // Should the limit not end it, Stop does.
    after(testsupport::kPeerWaitMs, [this] { press("com_Demo_Stop"); });

    press("com_Demo_DownLoad");

    ASSERT_GT(at_the_turn, 0u);
    const std::vector<int> rates = heard();
    ASSERT_GT(rates.size(), at_the_turn);
    for (std::size_t i = at_the_turn; i < rates.size(); ++i)
        ASSERT_EQ(rates[i], baud.text().toInt()) << "byte " << i;
    EXPECT_EQ(baud.text(), "38400");
    expect_page_idle();
}

struct StopBitsCase {
    const char* label;
    const char* combo;
    bool with_command;
};

class OneAndAHalfStopBits : public DemoTest, public ::testing::WithParamInterface<StopBitsCase> {};

// The serial port cannot send 1.5 stop bits: such a format is refused with
// a message before anything goes out.
TEST_P(OneAndAHalfStopBits, AreRefusedBeforeAnythingIsSent) {
    const StopBitsCase& k = GetParam();
    use_program();
    open_code_file(test_image(1000, 49));
    c("che_Demo_DownLoad").set_value(k.with_command ? 1 : 0);
    c("txt_DEMO_UserCode").set_text("A5");
    set_combo(c(k.combo), "1.5");

    press("com_Demo_DownLoad");

    EXPECT_EQ(h_.dialogs.messages(),
              QStringList{"This serial port cannot send 1.5 stop bits. Please choose 1 or 2 "
                          "stop bits."});
    EXPECT_TRUE(program().arrivals().empty());
    EXPECT_EQ(platform::beep_count(), 0);
    expect_page_idle();
}

const StopBitsCase kStopBitsCases[] = {
    {"DownloadFormat", "cob_DEMO_DownLoad_StopBits", false},
    {"CommandFormat", "cob_DEMO_UserCode_StopBits", true},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, OneAndAHalfStopBits, ::testing::ValuesIn(kStopBitsCases),
                         [](const ::testing::TestParamInfo<StopBitsCase>& info) {
                             return std::string(info.param.label);
                         });

class CommandStops : public DemoTest, public ::testing::WithParamInterface<const char*> {};

// Stop while the command goes out ends the run there: no connect, no
// emptied log, the port not opened again.
TEST_P(CommandStops, EndTheRunBeforeTheConnect) {
    use_program(57600);
    const sim::Bytes command = {0xA5, 0x5A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    program().require_entry_command(command, 2400);
    set_combo(c("cob_DEMO_UserCode_Baud"), "2400");
    c("che_Demo_DownLoad").set_value(1);
    c("txt_DEMO_UserCode").set_text("A5 5A 01 02 03 04 05 06 07 08");
    open_code_file(test_image(1000, 50));
    c("textMsg").set_text("earlier lines");
    testsupport::when(
        &f().window, [this] { return !program().arrivals().empty(); },
        [this] { press(GetParam()); });

    press("com_Demo_DownLoad");

    EXPECT_EQ(log(), "earlier lines\r\n" + kStopped);
    ASSERT_EQ(program().arrivals().size(), 1u) << "nothing after the command";
    EXPECT_EQ(program().arrivals()[0].line_rate, 2400);
    EXPECT_EQ(platform::beep_count(), 1);
    expect_page_idle();
}

INSTANTIATE_TEST_SUITE_P(DemoDownload, CommandStops,
                         ::testing::Values("com_Demo_Stop", "comStop_Download"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// An Inc. of 0, or one beyond what Next Value can hold, would give every
// chip one number: refused at the tick, and at the press before the command
// or any frame goes out.
TEST_F(DemoTest, AnIncThatGoesNowhereIsRefusedBeforeTheCommandOrAnyFrame) {
    use_program(115200);
    open_code_file(test_image(1000, 51));
    c("che_Demo_DownLoad").set_value(1);
    c("txt_DEMO_UserCode").set_text("A5 5A");
    use_serial_numbers();
    const struct {
        const char* inc;
        const char* refusal;
    } cases[] = {
        {"0",
         "Inc. of the automatic increment in the user code file must be a number other than 0: "
         "every chip would get the same serial number."},
        {"99999999999999999999",
         "Inc. of the automatic increment in the user code file must lie between -2147483647 and "
         "2147483647: Next Value can not step by more than it can hold."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.inc);
        c("cheAuto_Increase").set_value(0);
        c("texAuto_Increase", 3).set_text(k.inc);
        const QStringList refusal{k.refusal};
        h_.dialogs.clear();
        c("cheAuto_Increase").set_value(1);
        EXPECT_EQ(h_.dialogs.messages(), refusal);

        expect_press_refused("com_Demo_Re_DownLoad", refusal);
        EXPECT_EQ(c("texAuto_Increase", 2).text(), "100");
    }
}

// While another copy of the program numbers chips from the same settings,
// the tick and Program are refused before any frame; once it has let go,
// Program numbers the chip.
TEST_F(DemoTest, AnotherCopyNumberingChipsRefusesProgramUntilItLetsGo) {
    use_program(115200);
    open_code_file(test_image(1000, 52));
    auto other_copy = std::make_unique<platform::ProcessLock>(serial_numbers_lock_path(f()));
    ASSERT_EQ(other_copy->take(), platform::ProcessLock::Take::Held);
    h_.dialogs.clear();
    use_serial_numbers();
    EXPECT_EQ(h_.dialogs.messages(), QStringList{testsupport::kAnotherCopy});

    expect_press_refused("com_Demo_DownLoad", QStringList{testsupport::kAnotherCopy});

    other_copy.reset();
    h_.dialogs.clear();
    press("com_Demo_DownLoad");
    settle(kFinish, 2);
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_EQ(serial_of(program().finished_chips()[0]), "100");
    EXPECT_TRUE(h_.dialogs.messages().isEmpty()) << h_.dialogs.messages().join("|").toStdString();
}

// A product's project, saved with its serial number at 100, numbers two
// chips; after a restart the project is opened again: Program asks about
// its 100 before any frame and numbers no chip, until Next Value is set to
// the number past those given out.
TEST_F(DemoTest, AProjectOpenedAgainAsksBeforeProgramGivesANumberTwice) {
    use_program(115200);
    open_code_file(test_image(1000, 53));
    use_serial_numbers();
    const QString project = files_.filePath("product.VRQ");
    h_.dialogs.choose_file(project);
    press("comSaveBatchFile");
    for (std::size_t chip = 1; chip <= 2; ++chip) {
        press("com_Demo_DownLoad");
        settle(kFinish, 2 * chip);
    }
    ASSERT_EQ(program().finished_chips().size(), 2u);

    h_.form.reset();
    h_.settings.sync();
    h_.create(true);
    f().timers.Timer12.set_enabled(false);
    use_program(115200);
    h_.dialogs.choose_file(project);
    press("comOpenBatchFile", 0);
    const QString asked = testsupport::given_out_question(
        h_.settings.real_file_path(),
        {"Next Value 100 of the code file", "100 to 101", "100 to 101", "up", "102"});
    testsupport::expect_serial_refusal(
        f(), h_.dialogs, [this] { within_deadline([this] { press("com_Demo_DownLoad"); }); },
        QStringList{asked});
    EXPECT_TRUE(program().arrivals().empty()) << "bytes went out";

    press("comUnlockOptions");
    testsupport::set_next_value_anew(f(), h_.dialogs, false, "102");
    press("com_Demo_DownLoad");
    settle(kFinish, 2);
    ASSERT_EQ(program().finished_chips().size(), 1u) << log().toStdString();
    EXPECT_EQ(serial_of(program().finished_chips()[0]), "102");
}

TEST_F(DemoTest, ReProgramGivesEachChipTheNextSerialNumber) {
    use_program(115200);
    const std::vector<std::uint8_t> image = test_image(2000, 23);
    open_code_file(image);
    c("optBeepYes").set_value(-1);
    set_combo(c("comDalay_ReDownLoad"), "1");
    use_serial_numbers();

    // The log as the countdown to the second chip shows it, however long
    // the first chip's end took.
    QString countdown;
    testsupport::when(
        &f().window, [this] { return log().contains("re-connect will continue."); },
        [this, &countdown] { countdown = log(); });
    program().on_frame = [this](const sim::DemoFrameIn& frame) {
        // Stop once the second chip is programmed: its finish still goes out.
        if (frame.command == kFinish && program().finished_chips().size() == 2 &&
            count(kFinish) == 3)
            press("com_Demo_Stop");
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

enum class Phase {
    Connecting,
    Confirming,
    Programming,
    // A Stop clicked while the program stalled comes in with the answer to
    // the fifth block.
    WithABlocksAnswer,
    // The same, the click still with the window system when the answer is
    // read: to the fifth block, or to the model's read (the erase, and its
    // line, would follow).
    WithABlocksAnswerHeldByTheWindowSystem,
    WithTheModelsAnswerHeldByTheWindowSystem,
};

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
    std::optional<testsupport::StopWithAnswer> stalled;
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
        case Phase::WithABlocksAnswer:
        case Phase::WithABlocksAnswerHeldByTheWindowSystem:
            stalled.emplace(
                f(), k.button,
                [this] {
                    return f().link.demo_reply_ready && count(kBlock) == 5 &&
                           program().frames().back().command == kBlock;
                },
                nullptr,
                k.phase == Phase::WithABlocksAnswer ? testsupport::ClickWaits::InTheToolkit
                                                    : testsupport::ClickWaits::InTheWindowSystem);
            break;
        case Phase::WithTheModelsAnswerHeldByTheWindowSystem:
            stalled.emplace(
                f(), k.button,
                [this] {
                    return f().link.demo_reply_ready && !program().frames().empty() &&
                           program().frames().back().command == kModel;
                },
                nullptr, testsupport::ClickWaits::InTheWindowSystem);
            break;
    }
    EXPECT_LT(testsupport::own_ms([this] { press("com_Demo_DownLoad"); }), 3000);
    testsupport::let_frames_arrive();  // anything late would show now

    if (k.phase == Phase::Confirming) {
        EXPECT_EQ(count(kConnect), 2u);
    }
    if (stalled) {
        ASSERT_TRUE(stalled->clicked()) << log().toStdString();
    }
    const bool programming = k.phase == Phase::Programming || k.phase == Phase::WithABlocksAnswer ||
                             k.phase == Phase::WithABlocksAnswerHeldByTheWindowSystem;
    const bool model_read =
        programming || k.phase == Phase::WithTheModelsAnswerHeldByTheWindowSystem;
    EXPECT_EQ(count(kModel), model_read ? 1u : 0u);
    EXPECT_EQ(count(kBlock), programming ? 5u : 0u);
    // The log tells the erase only when its frame went out.
    EXPECT_EQ(log().contains("We are erasing MCU flash..."), count(kErase) > 0)
        << log().toStdString();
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
    {"PageStopWithABlocksAnswer", "com_Demo_Stop", Phase::WithABlocksAnswer},
    {"DownloadStopWithABlocksAnswer", "comStop_Download", Phase::WithABlocksAnswer},
    {"PageStopWithABlocksAnswerHeldByTheWindowSystem", "com_Demo_Stop",
     Phase::WithABlocksAnswerHeldByTheWindowSystem},
    {"PageStopWithTheModelsAnswerHeldByTheWindowSystem", "com_Demo_Stop",
     Phase::WithTheModelsAnswerHeldByTheWindowSystem},
};

INSTANTIATE_TEST_SUITE_P(DemoDownload, Stops, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.label);
                         });

// Silently: the window is gone, so no beep and no line.
TEST_F(DemoTest, ClosingTheWindowEndsARun) {
    use_program(115200);
    open_code_file(test_image(1000, 28));
    program().ignore(kConnect);
    platform::reset_beep_count();
    // Closed while the program waits for the unanswered connect.
    testsupport::when(
        &f().window, [this] { return count(kConnect) > 0; },
        [this] { EXPECT_TRUE(form_query_unload(f())) << "the first close waits"; });
    press("com_Demo_DownLoad");
    EXPECT_FALSE(log_lines().contains("Operation stopped. "))
        << log_lines().join("|").toStdString();
    EXPECT_EQ(platform::beep_count(), 0);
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
    settle(kFinish, 2);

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
    // Every wait here that long ends with the user program's answer: made
    // longer still, an answer a busy machine hands over late is no reason
    // to ask again, so each command goes out as often as the run sends it.
    platform::set_timeout_hook(
        [](int ms) { return ms >= 200 ? std::max(ms, testsupport::kPeerWaitMs) : ms; });
    std::size_t frames_before = 0, frames_after = 0;
    bool waited_inside = false;
    program().on_frame = [&](const sim::DemoFrameIn& frame) {
        if (frame.command != kBlock || count(kBlock) != 1) return;
        frames_before = program().frames().size();
        // A run started inside would wait for an answer that never comes
        // (the program is busy with the run outside): a Stop ends its waits.
        waited_inside = testsupport::runs_event_loop(
            [this] {
                run_demo_download(f(), false);
                run_demo_download(f(), true);
                comSendUserCode_click(f());
                comDownload_click(f(), 0);
                comReadChipLock_click(f());
            },
            [this] { comStop_Download_click(f()); });
        frames_after = program().frames().size();
    };
    within_deadline([this] { press("com_Demo_DownLoad"); });
    settle(kFinish, 2);
    EXPECT_FALSE(waited_inside);
    EXPECT_EQ(frames_after, frames_before);
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
    ASSERT_EQ(program().finished_chips().size(), 1u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), program().flash().begin()));
    EXPECT_EQ(count(kModel), 1u);
    expect_page_idle();
}

}  // namespace
}  // namespace vrq
