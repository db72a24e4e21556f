// The link's procedures on the window, one by one: the port control, the
// senders and their reply time-out, the waits, the receive event, and the
// services the handshake leans on.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "download/connect_services.h"
#include "download/link_limits.h"
#include "form_link_fixture.h"
#include "link/receive_event.h"
#include "link/senders.h"
#include "link/sync.h"
#include "options/option_states.h"
#include "platform/wait.h"
#include "shell/log.h"
#include "sim/hex_text.h"
#include "sim/pty_pair.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

// Records the time-out every wait asks for while it lives, so a test pins a
// wait's length without measuring it; `stretch` gives a wait a longer one
// than it asked for.
class WaitsAsked {
  public:
    explicit WaitsAsked(std::map<int, int> stretch = {}) {
        platform::set_timeout_hook([this, stretch](int ms) {
            asked.push_back(ms);
            const auto found = stretch.find(ms);
            return found == stretch.end() ? ms : found->second;
        });
    }
    ~WaitsAsked() { platform::set_timeout_hook(nullptr); }
    int count(int ms) const { return static_cast<int>(std::count(asked.begin(), asked.end(), ms)); }

    std::vector<int> asked;
};

TEST_F(FormLink, SettingsTextFollowsTheParity) {
    struct Case {
        const char* rate;
        bool parity_on;
        bool even;
        const char* settings;
    };
    const Case cases[] = {{"9600", false, true, "9600,n,8,1"},
                          {"9600", true, true, "9600,e,8,1"},
                          {"9600", true, false, "9600,o,8,1"},
                          {"115200", false, false, "115200,n,8,1"}};
    for (const Case& c : cases) {
        f().link.serial_parity_on = c.parity_on;
        f().link.serial_even_parity = c.even;
        EXPECT_TRUE(setMSCommSettings(f(), c.rate));
        EXPECT_EQ(f().port.settings(), c.settings);
    }
    // A text the port refuses leaves the settings in force.
    EXPECT_FALSE(setMSCommSettings(f(), "fast"));
    EXPECT_EQ(f().port.settings(), "115200,n,8,1");
}

TEST_F(FormLink, OpeningAndClosingShowTheState) {
    EXPECT_FALSE(close_ISP_port(f()));
    EXPECT_FALSE(port_shown_open(f()));

    ASSERT_TRUE(open_ISP_port(f()));
    EXPECT_TRUE(f().port.is_open());
    EXPECT_EQ(f().port.comm_port(), kComm);
    EXPECT_TRUE(port_shown_open(f()));

    EXPECT_FALSE(close_ISP_port(f()));
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));

    // reopen_ISP_port leaves the pictures alone.
    EXPECT_EQ(reopen_ISP_port(f()), 0);
    EXPECT_TRUE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));

    // The last list entry is port 16; a device that is not there fails.
    h_.settings.put("Ports", "COM16", "/dev/does-not-exist");
    f().c("combCommPort").set_list_index(15);
    EXPECT_GT(reopen_ISP_port(f()), 0);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_EQ(f().port.comm_port(), 16);
    EXPECT_FALSE(open_ISP_port(f()));
    EXPECT_FALSE(port_shown_open(f()));

    // No port chosen: nothing opens.
    f().c("combCommPort").set_list_index(-1);
    EXPECT_FALSE(open_ISP_port(f()));
}

TEST_F(FormLink, ResetLinkOnAClosedPort) {
    select("VRQ49M8274KT");
    f().link.current_baud = "2400";
    rates("2400", "115200");
    f().port.set_comm_port(kComm);
    reset_link(f());
    EXPECT_FALSE(f().port.is_open()) << "rates differ: closed again";

    f().link.current_baud = "115200";
    rates("115200", "115200");
    reset_link(f());
    EXPECT_TRUE(f().port.is_open()) << "equal rates: left open";
    EXPECT_FALSE(port_shown_open(f()));

    // A series-16 model's top rate is capped, so the rates differ again.
    f().port.close();
    select("VRQ48N974K");
    reset_link(f());
    EXPECT_FALSE(f().port.is_open());
}

TEST_F(FormLink, ResetLinkKeepsTheBytesButNotTheFrame) {
    f().link.reply_buffer[0] = 0x68;
    f().link.reply_buffer[1] = 0x00;
    f().link.reply_count = 2;
    f().link.reply_ready = true;
    f().link.sync1_seen = true;
    f().link.reply_error = true;
    f().link.reply_timeout = true;
    reset_link(f());
    EXPECT_EQ(f().link.reply_count, 0);
    EXPECT_FALSE(f().link.reply_ready);
    EXPECT_FALSE(f().link.sync1_seen);
    EXPECT_EQ(f().link.reply_buffer[0], 0x68);
    EXPECT_TRUE(f().link.reply_error) << "left to the senders";
    EXPECT_TRUE(f().link.reply_timeout);
}

// A connected series-6 chip for the sender tests (read-only handshake).
class ConnectedLink : public FormLink {
  protected:
    void SetUp() override {
        FormLink::SetUp();
        select("VRQ49M8974KT");  // series 6, code E161, 16-bit sums, even parity
        rates("9600", "115200");
        chip().profile().model_code = {0xE1, 0x61};
        chip().profile().letter = 'H';
        chip().profile().sum16 = true;
        ASSERT_EQ(connect(true), 0) << log().toStdString();
        ASSERT_TRUE(f().port.is_open());
    }
};

TEST_F(ConnectedLink, ReplyDisarmsTheTimeOut) {
    send_command_frame(f(), 0x50, 300, 0);
    EXPECT_TRUE(f().timers.Timer1.enabled());
    EXPECT_EQ(f().timers.Timer1.interval(), 300);
    ASSERT_TRUE(wait_command_reply(f(), 300));
    // The reply stopped the time-out's timer, whose event alone sets it: no
    // stale time-out ends a later wait.
    EXPECT_FALSE(f().timers.Timer1.enabled());
    EXPECT_FALSE(f().link.reply_timeout);
    const auto frames = chip().frames_with(0x50);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(sim::to_hex(frames.back().raw), "46 B9 6A 00 0D 50 06 00 36 01 E1 61 02 46 16");

    // Without an answer the time-out ends the wait.
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x50, 1);
    send_command_frame(f(), 0x50, 100, 0);
    EXPECT_FALSE(wait_command_reply(f(), 100));
    EXPECT_TRUE(f().link.reply_timeout);
    EXPECT_FALSE(f().link.reply_ready);
}

// The program sends its command and then does not run for longer than the
// reply's time-out (a busy machine), before its frame has left the PC or
// after; the chip answers as soon as it has the frame. The time-out counts
// from when the frame left, and an answer in by the time the program looks
// at its time-out counts, as in a wait with a time-out of its own.
TEST_F(ConnectedLink, AProgramThatStallsPastTheTimeOutStillTakesTheAnswer) {
    for (const bool before_it_left : {false, true}) {
        SCOPED_TRACE(before_it_left ? "stalled before the frame left" : "stalled after");
        bool stalled = false;
        const auto stall = [&stalled] {
            if (stalled) return;
            stalled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        };
        // The first wait of the send is the one for its frame to leave.
        if (before_it_left) {
            platform::set_timeout_hook([&stall](int ms) {
                stall();
                return ms;
            });
        }
        const std::size_t asked = chip().frames_with(0x50).size();
        send_command_frame(f(), 0x50, 100, 0);
        platform::set_timeout_hook(nullptr);
        stall();
        EXPECT_TRUE(wait_command_reply(f(), 100));
        EXPECT_EQ(f().link.reply_buffer[3], 0x8F);
        EXPECT_EQ(chip().frames_with(0x50).size(), asked + 1) << "asked once";
    }
}

TEST_F(ConnectedLink, Command80WaitEndsOnStop) {
    // A connected chip does not answer 80h: the wait runs its 200 ms.
    {
        const WaitsAsked waits;
        const qint64 start = platform::tick_ms();
        const testsupport::OwnTime own;
        send_command_80_and_wait(f(), 0);
        const qint64 waited = platform::tick_ms() - start;
        EXPECT_GE(waited, 190);
        EXPECT_LT(own.ms(), 2000);
        EXPECT_EQ(waits.count(200), 1) << ::testing::PrintToString(waits.asked);
    }

    after(50, [this] { f().download.stop_requested = true; });
    EXPECT_LT(testsupport::own_ms([this] { send_command_80_and_wait(f(), 5000); }), 1000);
}

TEST_F(ConnectedLink, ShortCommandFrames) {
    EXPECT_EQ(send_short_command(f(), 0x83), -1);
    const QByteArray frame = QByteArray::fromHex("FEFEFEFE46B96A00078200F316");
    const qsizetype before = chip().received_bytes().size();
    EXPECT_EQ(send_short_command(f(), 0x82), 0);
    ASSERT_TRUE(testsupport::pump_until(
        [&] { return chip().received_bytes().size() >= before + frame.size(); },
        testsupport::kPeerWaitMs));
    EXPECT_TRUE(chip().received_bytes().endsWith(frame));
    // On a closed port the command reopens it.
    f().port.close();
    EXPECT_EQ(send_short_command(f(), 0x82), 0);
    EXPECT_TRUE(f().port.is_open());
}

TEST_F(ConnectedLink, WaitReplyDropsAnEarlierReply) {
    send_command_frame(f(), 0x50, testsupport::kPeerWaitMs, 0);
    ASSERT_TRUE(wait_command_reply(f(), testsupport::kPeerWaitMs));
    // Short: no new reply is due, so the wait runs out.
    EXPECT_FALSE(wait_reply(f(), 150)) << "the reply in hand is not a new one";

    // report_connection_failed says nothing after a good reply.
    send_command_frame(f(), 0x50, testsupport::kPeerWaitMs, 0);
    ASSERT_TRUE(wait_command_reply(f(), testsupport::kPeerWaitMs));
    f().c("textMsg").set_text("");
    platform::reset_beep_count();
    report_connection_failed(f());
    EXPECT_EQ(log(), "");
    EXPECT_EQ(platform::beep_count(), 0);
}

TEST_F(ConnectedLink, ReplyInSmallPieces) {
    // The receive event takes every piece at once; the frame is whole in the end.
    chip().set_reply_chunking(2, 5);
    send_command_frame(f(), 0x50, testsupport::kPeerWaitMs, 0);
    EXPECT_TRUE(wait_command_reply(f(), testsupport::kPeerWaitMs));
    EXPECT_EQ(f().link.reply_buffer[3], 0x8F);
}

TEST_F(ConnectedLink, StopButtonEndsTheOperation) {
    f().timers.Timer9.arm(4000);
    const QString before = log();
    comStop_Download_click(f());
    EXPECT_EQ(log(), before) << "Stop itself writes nothing";
    EXPECT_TRUE(f().download.stop_requested);
    EXPECT_FALSE(f().download.connected);
    EXPECT_FALSE(f().timers.Timer9.enabled());
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
    EXPECT_EQ(f().shell.ui_state, 0);
    EXPECT_TRUE(check_stopped(f()));
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
}

// The ISP DEMO commands: their frame, and the wait that a DemoFrame reply
// ends (a raw peer plays the user program).
TEST_F(FormLink, DemoCommandAndItsReply) {
    sim::PtyPair peer;
    ASSERT_TRUE(peer.ok());
    h_.settings.put("Ports", "COM7", peer.slave_path());
    f().c("combCommPort").set_list_index(6);
    ASSERT_TRUE(open_ISP_port(f()));
    set_receive_mode(f().link, ReceiveMode::Demo);
    // The user program answers the command once it has it.
    QByteArray heard;
    testsupport::when(
        &f().window,
        [&] {
            heard += peer.read_all();
            return !heard.isEmpty();
        },
        [&peer] { peer.write(QByteArray::fromHex("5AA50008B001B716")); });

    // The reply ends the wait: its time-out of 200 ms, stretched here, is far
    // from over when the reply comes.
    {
        const WaitsAsked waits(std::map<int, int>{{200, 5000}});
        const testsupport::OwnTime own;
        send_demo_connect_and_wait(f());
        EXPECT_TRUE(f().link.demo_reply_ready);
        EXPECT_LT(own.ms(), 2000);
        EXPECT_EQ(waits.count(200), 1) << ::testing::PrintToString(waits.asked);
    }
    EXPECT_EQ(heard + peer.read_all(), QByteArray::fromHex("5AA50008B001B716"));

    // No reply: the wait runs its 200 ms.
    const qint64 second = platform::tick_ms();
    send_demo_connect_and_wait(f());
    EXPECT_FALSE(f().link.demo_reply_ready);
    EXPECT_GE(platform::tick_ms() - second, 190);
    set_receive_mode(f().link, ReceiveMode::BootLoader);
}

TEST_F(FormLink, CheckStoppedWithoutStop) {
    f().download.stop_requested = false;
    EXPECT_FALSE(check_stopped(f()));
    EXPECT_EQ(log(), "");
    EXPECT_EQ(platform::beep_count(), 0);
}

TEST_F(FormLink, SyncTimingsByTheLowestRate) {
    const struct {
        const char* rate;
        int period;
        int timeout;
    } cases[] = {{"1200", 180, 1500}, {"2400", 90, 1250},  {"4800", 40, 680},
                 {"9600", 20, 70},    {"14400", 10, 40},   {"19200", 140, 500},
                 {"38400", 140, 500}, {"115200", 140, 500}};
    for (const auto& c : cases) {
        set_combo(f().c("cobBaudMin"), c.rate);
        EXPECT_EQ(get_sync_period(f()), c.period) << c.rate;
        EXPECT_EQ(get_sync_reply_timeout(f()), c.timeout) << c.rate;
    }
}

TEST_F(FormLink, FillersGoOutInChunksOfTheLineTime) {
    ASSERT_TRUE(open_ISP_port(f()));
    chip().power_off();
    set_combo(f().c("cobBaudMin"), "1200");
    {
        const WaitsAsked waits;
        const qint64 start = platform::tick_ms();
        send_7F_filler(f(), 6);  // six chunks of one byte, 10 ms apart
        EXPECT_GE(platform::tick_ms() - start, 55);
        EXPECT_EQ(waits.asked, std::vector<int>(6, 10));
    }
    send_AA_filler(f(), 0);
    set_combo(f().c("cobBaudMin"), "9600");
    {
        const WaitsAsked waits;
        send_AA_filler(f(), 6);  // one chunk
        EXPECT_EQ(waits.asked, std::vector<int>{10});
    }
    ASSERT_TRUE(testsupport::pump_until([this] { return chip().received_bytes().size() >= 12; },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(chip().received_bytes(), QByteArray(6, '\x7F') + QByteArray(6, '\xAA'));
}

TEST_F(FormLink, MaxBaudCapsTheInternalRcSeries) {
    select("VRQ48N974K");
    set_combo(f().c("cobBaudMax"), "115200");
    f().c("Option1", 1).set_value(-1);  // 12 MHz download clock
    EXPECT_EQ(get_max_baud(f()), "38400");
    f().c("Option1", 0).set_value(-1);  // 24 MHz download clock
    EXPECT_EQ(get_max_baud(f()), "57600");
    set_combo(f().c("cobBaudMax"), "19200");
    EXPECT_EQ(get_max_baud(f()), "19200");
    select("VRQ49M8274KT");
    set_combo(f().c("cobBaudMax"), "115200");
    EXPECT_EQ(get_max_baud(f()), "115200");
}

TEST(ElapsedTime, MinutesAndSeconds) {
    EXPECT_EQ(elapsed_time_text(0), "[00:00]");
    EXPECT_EQ(elapsed_time_text(75), "[01:15]");
    EXPECT_EQ(elapsed_time_text(6000), "[00:00]");
    EXPECT_EQ(elapsed_time_text(12 * 60 + 5), "[12:05]");
}

TEST_F(FormLink, ClockReportByLetter) {
    struct Case {
        const char* letter;
        double clock;
        int doubled;
        bool double_speed;
        QStringList lines;
    };
    const Case cases[] = {
        {"D", 11059200, 0, false, {"MCU Clock:11.0592MHz."}},
        {"I", 11059200, 32, false, {"MCU Clock:22.1184MHz."}},
        {"B", 12000000, 0, false, {"Internal MCU Clock:12MHz."}},
        {"A",
         22118400,
         0,
         true,
         {"Internal MCU Clock:22.1184MHz.", "External MCU Clock:11.0592MHz."}},
        {"A", 12000000, 0, false, {"Internal MCU Clock:12MHz.", "External MCU Clock:12MHz."}},
        // Below 1 MHz the number has no zero before its point.
        {"D", 921600, 0, false, {"MCU Clock:.9216MHz."}},
        {"A", 921600, 0, true, {"Internal MCU Clock:.9216MHz.", "External MCU Clock:.4608MHz."}},
    };
    for (const Case& c : cases) {
        f().c("textMsg").set_text("");
        f().link.firmware_letter = c.letter;
        f().link.MCU_clock = c.clock;
        f().link.clock_doubled = c.doubled;
        f().link.chip_double_speed = c.double_speed;
        report_MCU_clock(f());
        EXPECT_EQ(log_lines().mid(1), c.lines) << c.letter;
    }
    // Letter "C" halves by the chip's Double_speed_YES state.
    f().c("textMsg").set_text("");
    f().link.firmware_letter = "C";
    f().link.MCU_clock = 22118400;
    f().link.clock_doubled = 0;
    f().link.chip_double_speed = false;
    const int index = option_state_index("Double_speed_YES");
    ASSERT_GE(index, 0);
    f().options.chip_option_states[static_cast<std::size_t>(index)] = "1";
    report_MCU_clock(f());
    EXPECT_EQ(log_lines().mid(1),
              (QStringList{"Internal MCU Clock:22.1184MHz.", "External MCU Clock:11.0592MHz."}));
}

TEST_F(FormLink, LogLinesFollowALineBreak) {
    append_log(f(), "one");
    append_log(f(), "two");
    append_log_text(f(), " )");
    EXPECT_EQ(log(), "\r\none\r\ntwo )");
    EXPECT_EQ(f().c("textMsg").sel_start(), log().size());
    EXPECT_TRUE(
        end_time_line("Connection failed. (End: ")
            .contains(QRegularExpression(R"(^Connection failed\. \(End: \d\d:\d\d:\d\d\)$)")));
}

}  // namespace
}  // namespace vrq
