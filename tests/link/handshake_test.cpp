// The handshake through the real window against the simulated boot loader:
// synchronisation, information frame, clock, identification and the move to
// the negotiated rate, and every way it can fail.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "download/link_limits.h"
#include "form_link_fixture.h"
#include "link/senders.h"
#include "link/sync.h"
#include "options/rc_exchange.h"
#include "shell/lifecycle.h"
#include "sim/hex_text.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

// What a successful handshake on the download path must leave.
void expect_moved_to(Form& f, const sim::BootLoaderSim& chip, int rate, int newbaud) {
    EXPECT_EQ(newbaud, rate);
    EXPECT_TRUE(f.port.is_open());
    EXPECT_EQ(f.port.baud_rate(), rate);
    EXPECT_NEAR(chip.chip_rate(), rate, rate * 0.025);
    EXPECT_TRUE(port_shown_open(f));
    EXPECT_FALSE(f.timers.Timer9.enabled());
    // The duration ends the "again" line: "...again...[00:01] )".
    const QStringList lines = f.c("textMsg").text().split("\r\n");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(QRegularExpression(
                    R"(^We are trying to connect to target MCU again\.\.\.\[\d\d:\d\d\] \)$)")
                    .match(lines.last())
                    .hasMatch())
        << lines.last().toStdString();
}

// A classic chip: series 4, no parity, one-byte sums, no link check.
TEST_F(FormLink, ClassicSeries4ChipMovesTo115200) {
    select("VRQ49M8274KT");  // code E061
    rates("2400", "115200");
    auto& p = chip().profile();
    p.model_code = {0xE0, 0x61};
    p.version = 0x56;
    p.letter = 'E';
    p.clock_hz = 11059200;

    ASSERT_EQ(connect(), 0) << log().toStdString();
    expect_moved_to(f(), chip(), 115200, newbaud_);

    // The clock, within one step of the 2400-baud factor.
    EXPECT_NEAR(f().link.MCU_clock, 11059200.0, 2063.0);
    EXPECT_TRUE(logged(QStringLiteral("MCU Clock:") +
                       QString::number(f().link.MCU_clock / 1e6, 'g', 15) + "MHz."));
    EXPECT_EQ(f().link.current_baud, "2400");
    EXPECT_EQ(f().link.detected_model_name, "VRQ49M8274KT");
    EXPECT_EQ(f().chipdb.detected_model.MCU_code, "E061");
    EXPECT_EQ(f().link.chip_code_1, "E0");
    EXPECT_EQ(f().link.chip_code_2, "61");
    EXPECT_EQ(f().link.firmware_version, "5.6");
    EXPECT_EQ(f().link.firmware_letter, "E");
    EXPECT_TRUE(f().link.info_has_model_code);
    // 8-bit reload: mode C0h, 256 - 6.
    EXPECT_EQ(f().link.new_baud_TH, 0xC0);
    EXPECT_EQ(f().link.new_baud_TL, 250);

    // An older boot loader gets no link check; both baud frames go out at
    // the starting rate.
    EXPECT_TRUE(chip().frames_with(0x50).empty());
    const auto tests = chip().frames_with(0x8F);
    const auto sets = chip().frames_with(0x8E);
    ASSERT_EQ(tests.size(), 1u);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(tests[0].line_rate, 2400);
    EXPECT_EQ(sets[0].line_rate, 2400);
    EXPECT_EQ(tests[0].data[0], 0xC0);
    EXPECT_EQ(tests[0].data[1], 250);
}

// Series 7: even parity, 16-bit sums, the 50h link check of the newer
// boot loaders, option bytes by letter "I".
TEST_F(FormLink, Series7ChipChecksTheLinkAndMovesTo57600) {
    select("VRQ49M8K71D9");  // code D164
    rates("9600", "57600");
    auto& p = chip().profile();
    p.model_code = {0xD1, 0x64};
    p.version = 0x61;
    p.letter = 'I';
    p.sum16 = true;
    p.flags = 0x80 | 0x02;  // sync hunt, 2048-byte limit
    for (int i = 0; i < 16; ++i) p.option_bytes[i] = static_cast<std::uint8_t>(0x10 + i);
    p.clock_hz = 22118400;

    ASSERT_EQ(connect(), 0) << log().toStdString();
    expect_moved_to(f(), chip(), 57600, newbaud_);
    EXPECT_EQ(f().port.settings(), "57600,e,8,1");
    EXPECT_NEAR(f().link.MCU_clock, 22118400.0, 2068.0);
    EXPECT_EQ(f().link.detected_model_name, "VRQ49M8K71D9");
    EXPECT_EQ(f().shell.detected_option_class, 2);
    EXPECT_EQ(f().link.firmware_version, "6.1");
    EXPECT_EQ(f().link.firmware_letter, "I");
    EXPECT_TRUE(f().link.info_flags_valid);
    EXPECT_TRUE(f().link.sync_hunt_mode);
    EXPECT_EQ(f().link.firmware_size_limit, 2048);

    // Letter "I": entries 0..3 from bytes 26..29, 8 and 9 from 30 and 31.
    const auto& bytes = f().options.chip_option_bytes;
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[3], 0x13);
    EXPECT_EQ(bytes[8], 0x14);
    EXPECT_EQ(bytes[9], 0x15);

    const auto checks = chip().frames_with(0x50);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(sim::to_hex(checks[0].raw), "46 B9 6A 00 0D 50 07 00 36 01 D1 64 02 3A 16");
    EXPECT_FALSE(f().timers.Timer1.enabled()) << "the reply disarms its time-out";
    // 22118400 / (16 x 57600) = 24.
    EXPECT_EQ(f().link.new_baud_TH, 0xC0);
    EXPECT_EQ(f().link.new_baud_TL, 256 - 24);
}

// Series 16: the internal-RC family confirms an 80h reply before its
// information frame, measures the clock from four counts, and is held to
// 38400 by the 12 MHz download clock. Without RC trimming it negotiates
// like the others.
TEST_F(FormLink, Series16ChipConfirmsAndIsHeldTo38400) {
    select("VRQ48N974K");  // code F381
    rates("4800", "115200");
    f().c("Option1", 1).set_value(-1);  // 12 MHz download clock
    ASSERT_EQ(get_max_baud(f()), "38400");
    auto& p = chip().profile();
    p.model_code = {0xF3, 0x81};
    p.version = 0x63;
    p.letter = 'R';
    p.sum16 = true;
    p.ack80_first = true;
    p.four_counts = true;
    p.tail = {0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};
    p.clock_hz = 11059200;
    f().options.RC_adjust_mode = false;

    ASSERT_EQ(connect(), 0) << log().toStdString();
    expect_moved_to(f(), chip(), 38400, newbaud_);
    EXPECT_NEAR(f().link.MCU_clock, 11059200.0, 2 * 2066.0);
    EXPECT_EQ(f().link.detected_model_name, "VRQ48N974K");
    EXPECT_EQ(f().link.firmware_letter, "R");
    EXPECT_EQ(f().shell.detected_option_class, 4);
    EXPECT_EQ(f().link.baud_setup_bytes[3], 0x12);
    EXPECT_EQ(f().link.baud_setup_bytes[6], 0x78);

    const auto confirms = chip().frames_with(0x80);
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(sim::to_hex(confirms[0].raw), "46 B9 6A 00 07 80 00 F1 16");
    EXPECT_EQ(chip().frames_with(0x50).size(), 1u);
    // 11059200 / (16 x 38400) = 18.
    EXPECT_EQ(f().link.new_baud_TL, 256 - 18);
}

// With RC trimming on, series 16 moves by the internal-RC setting frame:
// the PC goes to the top rate and waits 2900 ms for the chip there; no baud
// test or set frames. Without the chip's reply at the new rate the
// connection fails.
TEST_F(FormLink, Series16WithTrimmingMovesByTheSettingFrame) {
    for (const bool answered : {true, false}) {
        FormLink::SetUp();
        series16_chip_trimmed_at_12MHz();
        take_target_RC_frequency(f());  // as every chip of a download does
        chip().power_on();
        if (!answered) chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8E, 1);
        const std::size_t measures = chip().frames_with(0x65).size();

        if (answered) {
            ASSERT_EQ(connect(), 0) << log().toStdString();
            expect_moved_to(f(), chip(), 38400, newbaud_);
            EXPECT_EQ(platform::beep_count(), 0);
        } else {
            EXPECT_EQ(connect(), 1);
            EXPECT_EQ(newbaud_, 38400);
            EXPECT_TRUE(log_lines().last().startsWith("Connection failed.(End: "));
            EXPECT_EQ(platform::beep_count(), 2);
            EXPECT_FALSE(f().port.is_open());
        }
        EXPECT_TRUE(chip().frames_with(0x8F).empty()) << "no negotiation on this way";
        EXPECT_EQ(chip().frames_with(0x65).size(), measures + 2) << "survey and refinement";
        f().options.RC_adjust_mode = false;
        TearDown();
    }
}

// The trimming target is taken once the chip has answered, after the box's
// own check; a text typed while the job waited gets that check's message,
// which runs the window. A Stop, or a close of the window, while it is open
// ends the chip there: no trimming exchange goes out, neither at the target
// typed nor at the one an earlier chip took. A Stop tells it in the log; a
// close, with the window gone, does not.
TEST_F(FormLink, AStopOrACloseAtTheTargetsCheckTrimsNothing) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Stop");
        h_.form.reset();
        FormLink::SetUp();
        series16_chip_trimmed_at_12MHz();
        platform::Control& target = f().c("com_RC_frequency", 5);
        target.set_text("11.0592");
        ASSERT_TRUE(take_target_RC_frequency(f()));  // an earlier chip's
        target.set_text("50");
        chip().power_on();
        h_.dialogs.clear();
        h_.dialogs.hold_messages_open(1000);
        testsupport::when(
            &f().window, [this] { return !h_.dialogs.messages().isEmpty(); },
            [this, close] {
                if (close) {
                    form_query_unload(f());
                } else {
                    f().c("comStop_Download").fire(platform::Event::Click);
                }
            });
        const std::size_t measures = chip().frames_with(0x65).size();

        EXPECT_EQ(connect(), -1);
        EXPECT_EQ(h_.dialogs.messages(), QStringList{"RC 振荡器频率必须小于等于 45MHz"});
        EXPECT_EQ(log_lines().contains("Operation stopped. "), !close)
            << log_lines().join("|").toStdString();
        EXPECT_EQ(chip().frames_with(0x65).size(), measures) << "a trimming exchange went out";
        EXPECT_TRUE(chip().frames_with(0x8E).empty());
        f().options.RC_adjust_mode = false;
        TearDown();
    }
}

// The Parts' worked examples of the clock, on the read-only path (which
// ends after the chip's facts).
TEST_F(FormLink, ClockFromTheCounts) {
    struct Case {
        const char* model;
        const char* rate;
        std::array<std::uint16_t, 8> counts;
        bool ack80;
        double clock;
    };
    const Case cases[] = {
        {"VRQ49M8274KT",
         "2400",
         {2688, 2688, 2688, 2688, 2688, 2688, 2688, 2688},
         false,
         11103066.0},
        {"VRQ48N974K", "4800", {1250, 1250, 1250, 1250, 0, 0, 0, 0}, true, 10342396.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        select(c.model);
        rates(c.rate, "115200");
        chip().power_on();
        chip().profile().clock_counts = c.counts;
        chip().profile().ack80_first = c.ack80;
        chip().profile().sum16 = f().chipdb.selected_model.checksum16;
        ASSERT_EQ(connect(true), 0) << log().toStdString();
        EXPECT_EQ(f().link.MCU_clock, c.clock);
        EXPECT_TRUE(f().download.options_ok);
        EXPECT_EQ(f().port.baud_rate(), QString(c.rate).toInt()) << "read-only: no move";
        f().port.close();
    }
}

// A clock that fits no rate: no baud-test frame is sent at all.
TEST_F(FormLink, ClockThatFitsNoRateSendsNoTestFrame) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    chip().profile().clock_counts = std::array<std::uint16_t, 8>{};  // (0 + 6) x 2063 Hz

    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(f().link.MCU_clock, 6.0 * 2063);
    EXPECT_TRUE(chip().frames_with(0x8F).empty());
    EXPECT_EQ(count_lines_starting("Connection failed. (End: "), 1);
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
}

// Three unanswered tests at the top rate: the next pass takes the next
// lower candidate.
TEST_F(FormLink, FailedBaudTestsStepDownOneCandidate) {
    select("VRQ49M8274KT");
    rates("9600", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8F, 3);

    ASSERT_EQ(connect(), 0) << log().toStdString();
    EXPECT_EQ(newbaud_, 57600);
    const auto tests = chip().frames_with(0x8F);
    ASSERT_EQ(tests.size(), 4u);
    EXPECT_EQ(tests[0].data[1], 256 - 6);   // 115200
    EXPECT_EQ(tests[3].data[1], 256 - 12);  // 57600
    EXPECT_EQ(f().port.baud_rate(), 57600);
}

// Equal lowest and highest rates, but the chip's clock cannot make that
// rate: the PC follows the chip to the lower rate it was moved to.
TEST_F(FormLink, EqualRatesStillFollowALowerChoice) {
    select("VRQ49M8274KT");
    rates("115200", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    chip().profile().clock_hz = 12000000;  // 115200 fits no divider; 57600 does

    ASSERT_EQ(connect(), 0) << log().toStdString();
    EXPECT_EQ(newbaud_, 57600);
    EXPECT_EQ(f().port.baud_rate(), 57600);
    EXPECT_NEAR(chip().chip_rate(), 57600, 57600 * 0.025);
    EXPECT_EQ(f().link.current_baud, "115200");
}

// A reply heard at the old rate, before the PC moved, is not the baud
// test's success: only the second test, answered at the new rate, counts.
TEST_F(FormLink, ReplyBeforeTheMoveDoesNotCount) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    int calls = 0;
    chip().set_handler(
        0x8F,
        [&calls](sim::BootLoaderSim& c,
                 const sim::ReceivedFrame& frame) -> std::optional<sim::Reply> {
            if (++calls == 1) return sim::Reply{0x8F, {}, 0, 0, false};  // at once, old rate
            return sim::Reply{
                0x8F, {}, 300, c.rate_for_reload(frame.data[0], frame.data[1]), false};
        });

    ASSERT_EQ(connect(), 0) << log().toStdString();
    EXPECT_EQ(chip().frames_with(0x8F).size(), 2u);
    EXPECT_EQ(newbaud_, 115200);
}

// No chip: 7Fh pairs until Stop, the hints once when Timer9 runs out, and
// Stop's line rather than the missing frame's.
TEST_F(FormLink, NoAnswerGivesHintsAndStopEndsIt) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    chip().power_off();
    bool hint_timer_was_on = false;
    testsupport::when(
        &f().window, [this] { return f().timers.Timer9.enabled(); },
        [this, &hint_timer_was_on] {
            hint_timer_was_on = f().timers.Timer9.enabled();
            EXPECT_EQ(f().timers.Timer9.interval(), 4000);
            f().timers.Timer9.fire();
        });
    // Stop after the hints, once the chip has heard at least ten pairs.
    testsupport::when(
        &f().window,
        [this, &hint_timer_was_on] {
            return hint_timer_was_on && chip().received_bytes().count('\x7F') >= 20;
        },
        [this] { f().c("comStop_Download").fire(platform::Event::Click); });

    EXPECT_EQ(connect(), -1);
    EXPECT_TRUE(hint_timer_was_on);
    const QStringList lines = log_lines();
    const int first = lines.indexOf("Connection is failed. Please try:");
    ASSERT_GE(first, 0);
    EXPECT_EQ(
        lines.mid(first, 16),
        (QStringList{"Connection is failed. Please try:",
                     " 1. Click ISP-Programmig button in Power-Down mode, ", "    then Power-Up",
                     " 2. Stop programming, choose another RS-232 port,",
                     "    check the connection line",
                     " 3. Connect P1.0/P1.1 to ground, then supply target", "    MCU power.",
                     " 4. Check external clock connection.", " 5. Update VRQ-ISP.exe software",
                     " 6. MCU might not have ISP code inside, ", "    or the MCU has been damaged.",
                     " 7. If using USB-to-RS232 line, it might not",
                     "    be compatible. We can help you buy a compatible",
                     "    USB-to-RS232 line.", "        It is still in connection state,",
                     "        please supply target MCU power..."}));
    EXPECT_EQ(lines.count("Connection is failed. Please try:"), 1);
    EXPECT_EQ(lines.last(), "Operation stopped. ");
    EXPECT_FALSE(lines.contains("Connection failed!"));
    EXPECT_EQ(platform::beep_count(), 2 + 1);

    // Pairs of 7Fh, about one every 10 ms, and nothing else.
    const QByteArray sent = chip().received_bytes();
    EXPECT_GE(sent.size(), 20);
    EXPECT_EQ(sent.count('\x7F'), sent.size());
    EXPECT_EQ(sent.size() % 2, 0);

    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
    EXPECT_FALSE(f().timers.Timer9.enabled());
    EXPECT_EQ(f().shell.ui_state, 0);
    EXPECT_TRUE(f().download.stop_requested);
}

// A synchronisation that ends without the information frame (the internal-
// RC chip does not answer its confirmation): "Connection failed!", result
// 1, the port closed by the handshake itself.
TEST_F(FormLink, ConfirmationUnansweredIsConnectionFailed) {
    select("VRQ48N974K");
    rates("9600", "115200");
    chip().profile().ack80_first = true;
    chip().profile().sum16 = true;
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x80, 1);
    f().download.stop_requested = false;
    int newbaud = 0;

    EXPECT_EQ(handshake(f(), newbaud, false), 1);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("Connection failed.(End: "));
    EXPECT_EQ(lines.last(), "Connection failed!");
    EXPECT_EQ(platform::beep_count(), 2);
}

// The link check of the newer boot loaders, its two failures.
TEST_F(FormLink, LinkCheckFailures) {
    struct Case {
        const char* name;
        std::function<void(sim::BootLoaderSim&)> spoil;
        const char* line;
        std::size_t checks;  // 50h frames sent
    };
    const Case cases[] = {
        {"a reply with another code",
         [](sim::BootLoaderSim& c) { c.profile().read_options_code = 0x80; },
         "Connection failed. (End: ", 1},
        // (Last: the simulator keeps a fault injected for every reply.)
        {"no reply to three 50h frames",
         [](sim::BootLoaderSim& c) { c.inject(sim::BootLoaderSim::Fault::NoAnswer, 0x50, -1); },
         "Connection failed.(End: ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select("VRQ49M8K71D9");
        rates("9600", "57600");
        chip().power_on();
        chip().profile().sum16 = true;
        chip().profile().model_code = {0xD1, 0x64};
        chip().profile().letter = 'I';
        c.spoil(chip());
        f().c("textMsg").set_text("");
        platform::reset_beep_count();
        const std::size_t checks_before = chip().frames_with(0x50).size();

        EXPECT_EQ(connect(), -1);
        EXPECT_EQ(chip().frames_with(0x50).size() - checks_before, c.checks);
        EXPECT_TRUE(log_lines().last().startsWith(c.line)) << log().toStdString();
        EXPECT_EQ(platform::beep_count(), 2);
        EXPECT_FALSE(f().link.reply_ready);
        EXPECT_TRUE(chip().frames_with(0x8F).empty());
        EXPECT_FALSE(f().port.is_open());
    }
}

// Three baud-set frames unanswered.
TEST_F(FormLink, UnansweredBaudSetFails) {
    select("VRQ49M8274KT");
    rates("9600", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8E, -1);

    EXPECT_EQ(connect(), -1);
    EXPECT_TRUE(log_lines().last().startsWith("Connection failed. (End: "));
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_EQ(chip().frames_with(0x8E).size(), 1u)
        << "the retries go out at the new rate, which the chip never took";
    EXPECT_FALSE(f().port.is_open());
}

// Stop while the rate is negotiated: the stop line, no failure line.
TEST_F(FormLink, StopDuringNegotiation) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8F, -1);
    // Clicked once the chip has the first baud test, however late a loaded
    // machine gets there.
    testsupport::when(
        &f().window, [this] { return chip().frames_with(0x8F).size() == 1; },
        [this] { f().c("imgOpen_sys").fire(platform::Event::Click); });

    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(count_lines_starting("Connection failed"), 0);
    EXPECT_EQ(chip().frames_with(0x8F).size(), 1u);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
}

// The frame's status says the boot loader could not read the chip's ID.
TEST_F(FormLink, IdReadErrorEndsTheHandshake) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    chip().profile().model_code = {0xE0, 0x61};
    chip().profile().letter = 'E';
    chip().profile().tail[0] = 0x01;

    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(log_lines().last(), "YXO read MCU ID is error!");
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_FALSE(f().port.is_open());
}

// A port that cannot be opened.
TEST_F(FormLink, PortThatCannotBeOpened) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    h_.settings.put("Ports", "COM6", "/dev/does-not-exist");
    f().c("combCommPort").set_list_index(5);

    EXPECT_EQ(connect(), -1);
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], "Open COM port failed!");
    EXPECT_EQ(lines[lines.size() - 2],
              "The COM port is opened by another Program or the COM port does not exist.");
    EXPECT_EQ(lines.last(), "COM6 (/dev/does-not-exist): No such file or directory");
    EXPECT_EQ(platform::beep_count(), 3);
    EXPECT_FALSE(f().port.is_open());
}

// Test Option with a frame too short to carry the options: they are read.
TEST_F(FormLink, ReadOnlyShortFrameReadsTheOptions) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    chip().profile().info_data_bytes = 18;  // L = 24: clock counts only
    chip().profile().version = 0x57;

    ASSERT_EQ(connect(true), 0) << log().toStdString();
    EXPECT_TRUE(logged("We are Reading options."));
    EXPECT_TRUE(f().download.options_ok);
    EXPECT_FALSE(f().link.info_has_model_code);
    EXPECT_EQ(f().link.detected_model_name, "");
    EXPECT_EQ(f().link.firmware_version, "5.7");
    EXPECT_EQ(chip().frames_with(0x50).size(), 1u);
    EXPECT_EQ(sim::to_hex(chip().frames_with(0x50)[0].raw), "46 B9 6A 00 06 50 C0 16");
}

// A frame too short for the clock counts: a failed measurement, not the
// previous chip's clock.
TEST_F(FormLink, FrameWithoutCountsIsAFailedMeasurement) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    f().link.MCU_clock = 24000000;
    chip().profile().info_data_bytes = 4;  // L = 10

    ASSERT_EQ(connect(true), 0) << log().toStdString();
    EXPECT_EQ(f().link.MCU_clock, 0);
    EXPECT_TRUE(logged("MCU clock measurement failed."));
    EXPECT_TRUE(f().download.options_ok) << "the options are read instead";
}

// The series-15-to-17 synchronisation takes a first reply that is not 80h
// as it is, without a confirmation.
TEST_F(FormLink, FirstReplyOtherThan80hNeedsNoConfirmation) {
    select("VRQ48N974K");
    rates("2400", "115200");
    chip().profile().sum16 = true;
    chip().profile().four_counts = true;
    chip().profile().model_code = {0xF3, 0x81};

    ASSERT_EQ(connect(true), 0) << log().toStdString();
    EXPECT_TRUE(chip().frames_with(0x80).empty());
    EXPECT_EQ(f().link.detected_model_name, "VRQ48N974K");
}

// A one-byte model code leaves no second byte of an earlier chip behind.
TEST_F(FormLink, OneByteCodeClearsTheSecondByte) {
    select("VRQ49M8274KT");
    rates("2400", "115200");
    f().link.chip_code_2 = "61";
    chip().profile().model_code = {0x58};
    chip().profile().letter = 'E';

    connect(true);
    EXPECT_EQ(f().link.chip_code_1, "58");
    EXPECT_EQ(f().link.chip_code_2, "");
}

}  // namespace
}  // namespace vrq

namespace vrq {
namespace {

// After a real handshake the log and the Test Option page report the chip
// the simulator played: its model, firmware and the options its bytes hold.
TEST_F(FormLink, ChipReportFollowsTheHandshake) {
    select("VRQ49M8K71D9");  // code D164, option table 6 by letter "I"
    rates("9600", "57600");
    auto& p = chip().profile();
    p.model_code = {0xD1, 0x64};
    p.version = 0x62;
    p.letter = 'I';
    p.sum16 = true;
    p.clock_hz = 22118400;
    // Information-frame bytes 26..31 carry chip option bytes 0..3, 8 and 9.
    p.option_bytes = {};
    p.option_bytes[1] = 0xFF;
    p.option_bytes[2] = 0x07;
    p.option_bytes[4] = 0x01;

    ASSERT_EQ(connect(), 0) << log().toStdString();
    const QStringList expected = {
        "MCU Type is: VRQ49M8K71D9",
        "MCU Firmware Version: 6.2I",
        "Next Power-Up-Reset, use External Crystal/Clock",
        "RESET/P4.7 is used as P4.7",
        "Power-Up do not add extra Reset-Delay-Time",
        "Oscillator Gain:                 High gain",
        "P1.0/P1.1 are not related to VRQ ISP Programming",
        "Next ISP Programming Code,erase EEPROM data to FF",
        // The panel's layout rewrote this summary for the 5 V model.
        "P4.6/RESET2 pin voltage <1.33V Reset",
        "WDT_CONTR be write-protected except CLR_WDT:YES",
        "WDT is enabled automatically during power-up:YES",
        "Stop WatchDog Timer counting in Idle mode:  YES",
        "Pre-scale time of WDT:               256",
    };
    const QStringList lines = log_lines();
    const int first = lines.indexOf(expected.first());
    ASSERT_GE(first, 0) << log().toStdString();
    EXPECT_EQ(lines.mid(first, expected.size()), expected) << log().toStdString();
    EXPECT_EQ(f().c("LabLock", 1).caption(), "  MCU:VRQ49M8K71D9  Firmware Version:6.2I");
    EXPECT_EQ(f().c("LabLock", 2).caption(), expected[2]);
    EXPECT_TRUE(f().c("LabLock", 2).visible());
}

}  // namespace
}  // namespace vrq
