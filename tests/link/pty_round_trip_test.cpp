// The link end to end: the program's serial port on one side of a
// pseudo-terminal, the simulated boot loader on the other, the receiver fed
// by the port's receive event.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "link/baud.h"
#include "link/boot_frame.h"
#include "link/info_frame.h"
#include "link/receiver.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "platform/wait.h"
#include "sim/boot_loader_sim.h"
#include "sim/hex_text.h"
#include "sim/user_program_sim.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

constexpr int kComm = 5;

class PtyLink : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(chip_.ok());
        store_ = std::make_unique<platform::SettingsStore>(dir_.path());
        chip_.install(*store_, kComm);
        port_ = std::make_unique<platform::SerialPort>(*store_);
        port_->on_receive([this] {
            const Bytes chunk = from_qbytes(port_->take_input());
            const ReceiveResult result = receive_bytes(rx_, chunk, checksum16_);
            events_.insert(events_.end(), result.events.begin(), result.events.end());
            ++receive_events_;
            bytes_taken_ += chunk.size();
            largest_read_ = std::max(largest_read_, chunk.size());
        });
    }

    void open(const QString& settings) {
        ASSERT_TRUE(port_->set_comm_port(kComm));
        ASSERT_TRUE(port_->set_settings(settings));
        ASSERT_TRUE(port_->open()) << port_->error_text().toStdString();
    }

    // Moves the open port to other settings the way the program does it:
    // close, set, open.
    void reopen(const QString& settings) {
        port_->close();
        open(settings);
    }

    // reset_link's part here: nothing received counts any more.
    void reset_link() {
        port_->discard_input();
        reset_receive_state(rx_);
    }

    void send(const Bytes& bytes) { ASSERT_TRUE(port_->write(to_qbytes(bytes))); }

    // 7Fh 7Fh every 10 ms until a reply is complete, with a limit.
    bool synchronise(int max_pairs = 200) {
        rx_.ISP_receive_enabled = true;
        for (int i = 0; i < max_pairs && !rx_.reply_ready && !rx_.reply_error; ++i) {
            send({0x7F, 0x7F});
            platform::wait_until([this] { return rx_.reply_ready || rx_.reply_error; }, 10);
        }
        return rx_.reply_ready;
    }

    // A deadline, far from when the reply is due: it returns with the reply.
    bool wait_reply(int ms) {
        return platform::wait_until([this] { return rx_.reply_ready; }, ms);
    }

    // Whether the chip has taken a frame of `command`.
    bool chip_has(std::uint8_t command) {
        return testsupport::pump_until([&] { return !chip_.frames_with(command).empty(); },
                                       testsupport::kPeerWaitMs);
    }

    InfoFrame info() const {
        return parse_info_frame(rx_.reply_buffer.data(), static_cast<std::size_t>(rx_.reply_count));
    }

    QTemporaryDir dir_;
    std::unique_ptr<platform::SettingsStore> store_;
    sim::BootLoaderSim chip_;
    std::unique_ptr<platform::SerialPort> port_;
    ReceiveState rx_;
    bool checksum16_ = false;
    std::vector<ReceiveEvent> events_;
    int receive_events_ = 0;
    std::size_t bytes_taken_ = 0;
    std::size_t largest_read_ = 0;
};

TEST_F(PtyLink, SyncBytesBringTheInformationFrame) {
    chip_.profile().clock_hz = 11059200;
    open("2400,n,8,1");
    ASSERT_TRUE(synchronise());

    EXPECT_TRUE(chip_.connected());
    EXPECT_EQ(chip_.chip_rate(), 2400) << "the chip took the program's rate";
    EXPECT_GE(chip_.sync_bytes(), 2);
    ASSERT_EQ(chip_.replies().size(), 1u);
    const sim::Bytes& sent = chip_.replies()[0];
    EXPECT_EQ(Bytes(rx_.reply_buffer.begin(), rx_.reply_buffer.begin() + rx_.reply_count),
              Bytes(sent.begin() + 2, sent.end()));

    const InfoFrame frame = info();
    EXPECT_EQ(frame.length, 63);
    EXPECT_EQ(frame.chip_code_1(), "F4");
    EXPECT_EQ(frame.chip_code_2(), "49");
    EXPECT_EQ(frame.firmware_letter(), "H");
    EXPECT_EQ(frame.firmware_version(), "5.8");
    const auto clock = measure_MCU_clock(frame, false, 2400, 2063);
    ASSERT_TRUE(clock);
    EXPECT_NEAR(static_cast<double>(*clock), 11059200.0, 2063.0);
}

// A chip switched on after a job ended never hears that job's last sync
// pair, even when the pty hands it over only after the power-on.
TEST_F(PtyLink, SyncBytesSentBeforeThePowerOnAreNotHeard) {
    chip_.power_off();
    open("9600,n,8,1");
    send({0x7F, 0x7F});
    port_->flush_output();  // in the pty, and not yet read by the chip
    chip_.power_on();
    send({0x7F});
    port_->flush_output();
    ASSERT_TRUE(testsupport::pump_until([this] { return chip_.received_bytes().size() == 3; },
                                        testsupport::kPeerWaitMs));

    EXPECT_FALSE(chip_.connected());
    EXPECT_EQ(chip_.sync_bytes(), 1);
    EXPECT_TRUE(chip_.replies().empty());
}

// The peers judge a byte by the rate it was sent at, also when they read it
// only after the program has moved its port on (or closed it, which restores
// the rate it found).
TEST_F(PtyLink, BytesReadAfterARateChangeCountAtTheRateTheyWereSentAt) {
    open("2400,n,8,1");
    send({0x7F, 0x7F});
    port_->flush_output();  // in the pty, and not yet read by the chip
    ASSERT_TRUE(port_->set_settings("115200,n,8,1"));
    ASSERT_TRUE(
        testsupport::pump_until([this] { return chip_.connected(); }, testsupport::kPeerWaitMs));
    EXPECT_EQ(chip_.chip_rate(), 2400);

    sim::DemoLoaderSim program(38400);
    ASSERT_TRUE(program.ok());
    program.install(*store_, kComm);
    reopen("38400,n,8,2");
    const sim::Bytes connect = {0x5A, 0xA5, 0x00, 0x08, 0xB0, 0x01, 0xB7, 0x16};
    send(connect);
    port_->flush_output();
    ASSERT_TRUE(port_->set_settings("9600,n,8,1"));
    ASSERT_TRUE(testsupport::pump_until([&program] { return !program.arrivals().empty(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(program.garbled_bytes(), 0);
    ASSERT_EQ(program.frames_with(0xB0).size(), 1u);
    EXPECT_EQ(program.frames_with(0xB0)[0].line_rate, 38400);
    EXPECT_EQ(program.frames_with(0xB0)[0].stop_bits, 2);
}

// A pty carries bytes at no pace: what the program wrote had left its port,
// though the chip reads it late (a busy machine). A discard of the
// program's output (Stop) drops none of it, and a press's end hands it over.
TEST_F(PtyLink, WhatTheProgramWroteReachesTheChipThoughItReadsLate) {
    open("9600,n,8,1");
    send({0x7F, 0x7F});
    port_->flush_output();  // in the pty, and not yet read by the chip
    port_->discard_output();
    sim::PtyPair::hand_over_written();
    EXPECT_EQ(chip_.sync_bytes(), 2);
    EXPECT_TRUE(chip_.connected());
}

// Each piece goes out only once the port has read the one before, so the
// receiver meets the frame split at every place a piece can end.
TEST_F(PtyLink, InformationFrameInTinyPiecesIsNotLost) {
    for (const std::size_t piece : {1, 2, 3}) {
        chip_.power_on();
        rx_ = ReceiveState();
        events_.clear();
        receive_events_ = 0;
        bytes_taken_ = 0;
        largest_read_ = 0;
        chip_.set_reply_pieces(static_cast<int>(piece),
                               [this](std::size_t written) { return bytes_taken_ >= written; });
        open("9600,n,8,1");
        ASSERT_TRUE(synchronise()) << "pieces of " << piece;
        EXPECT_LE(largest_read_, piece) << "no read held two pieces";
        ASSERT_FALSE(chip_.replies().empty());
        const std::size_t sent = chip_.replies().back().size();
        EXPECT_GE(static_cast<std::size_t>(receive_events_), (sent + piece - 1) / piece);
        EXPECT_EQ(rx_.reply_count, 63);
        EXPECT_EQ(info().chip_code_1(), "F4");
        port_->close();
    }
}

TEST_F(PtyLink, ChipMisbehaviour) {
    open("4800,n,8,1");
    // A spoiled information frame is reported as a checksum error.
    chip_.inject(sim::BootLoaderSim::Fault::BadChecksum, sim::BootLoaderSim::kSyncReply);
    EXPECT_FALSE(synchronise());
    EXPECT_TRUE(rx_.reply_error);

    // The first pair unanswered, a later one answered.
    chip_.power_on();
    rx_ = ReceiveState();
    reset_link();
    chip_.inject(sim::BootLoaderSim::Fault::NoAnswer, sim::BootLoaderSim::kSyncReply);
    EXPECT_TRUE(synchronise());
    EXPECT_GE(chip_.sync_bytes(), 4);

    // A hung chip never answers; a wrong end byte is no reply either.
    chip_.power_on();
    rx_ = ReceiveState();
    reset_link();
    chip_.inject(sim::BootLoaderSim::Fault::Hang, sim::BootLoaderSim::kSyncReply);
    const std::size_t replies_before = chip_.replies().size();
    const int sync_before = chip_.sync_bytes();
    EXPECT_FALSE(synchronise(20));
    EXPECT_FALSE(rx_.reply_error);
    EXPECT_EQ(chip_.replies().size(), replies_before);
    EXPECT_GE(chip_.sync_bytes() - sync_before, 20) << "everything received is recorded";

    chip_.power_on();
    rx_ = ReceiveState();
    reset_link();
    chip_.inject(sim::BootLoaderSim::Fault::BadEndByte, sim::BootLoaderSim::kSyncReply);
    EXPECT_FALSE(synchronise(20));
    EXPECT_FALSE(rx_.reply_error);
}

TEST_F(PtyLink, WrongModelIsWhatTheChipReports) {
    chip_.profile().model_code = {0xE0, 0xA1};
    chip_.profile().letter = 'D';
    chip_.profile().version = 0x55;
    open("2400,n,8,1");
    ASSERT_TRUE(synchronise());
    EXPECT_EQ(info().chip_code_1() + info().chip_code_2(), "E0A1");
    EXPECT_EQ(info().firmware_letter(), "D");
}

TEST_F(PtyLink, LinkCheckBehindTheSyncHunt) {
    chip_.profile().flags = 0x80;  // replies follow 46h B9h and the program hunts for them
    chip_.set_reply_prefix({0x12, 0x46, 0x41});
    open("9600,n,8,1");
    ASSERT_TRUE(synchronise());
    const InfoFrame frame = info();
    ASSERT_TRUE(frame.has_flags);
    rx_.sync_hunt_mode = frame.sync_flag();
    ASSERT_TRUE(rx_.sync_hunt_mode);

    reset_link();
    const auto code =
        command_frame_model_code("F449", "", frame.chip_code_1(), frame.chip_code_2());
    send(build_command_frame(0x50, 6, 0, code, ChecksumKind::Sum8));
    ASSERT_TRUE(wait_reply(testsupport::kPeerWaitMs));
    EXPECT_EQ(rx_.reply_buffer[3], 0x8F);
    EXPECT_EQ(rx_.reply_buffer[11], 0x58) << "version";
    EXPECT_EQ(rx_.reply_buffer[12], 'H') << "letter";

    const auto frames = chip_.frames_with(0x50);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].good);
    EXPECT_EQ(sim::to_hex(frames[0].raw), "46 B9 6A 00 0C 50 06 00 36 01 F4 49 40 16");
    EXPECT_EQ(frames[0].line_rate, 9600);
}

TEST_F(PtyLink, BaudTestAndSetFollowTheChipToTheNewRate) {
    // A series-5 chip: 8-bit reload, 16-bit sums, 12 MHz. (A pseudo-terminal
    // keeps no parity bit, and some kernels refuse even parity on it, so the
    // line runs without.)
    chip_.profile().clock_hz = 12000000;
    chip_.profile().sum16 = true;
    checksum16_ = true;
    open("2400,n,8,1");
    ASSERT_TRUE(synchronise());
    const auto clock = measure_MCU_clock(info(), false, 2400, 2063);
    ASSERT_TRUE(clock);

    int max_no = 100;
    const auto choice = calculate_baud(*clock, max_no, 115200, ReloadKind::Reload8);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->rate, 57600);
    const ReloadPair reload = baud_reload(*choice, ReloadKind::Reload8);
    const QString rate_text = QString::number(choice->rate) + ",n,8,1";

    // Baud test: sent at 2400, answered at 57600, then both go back. The
    // port moves once the chip has the frame, as the chip's answer is due
    // only after its delay.
    reset_link();
    send(build_baud_test_frame(reload.TH, reload.TL,
                               baud_delay_byte("2400", 5, BaudFrame::Test, *clock),
                               clock_range_code(5, *clock), true));
    ASSERT_TRUE(chip_has(0x8F));
    reopen(rate_text);
    EXPECT_TRUE(wait_reply(testsupport::kPeerWaitMs));
    EXPECT_EQ(rx_.reply_buffer[3], 0x8F);
    reopen("2400,n,8,1");
    EXPECT_EQ(chip_.chip_rate(), 2400);

    // Baud set: the chip stays at the new rate.
    reset_link();
    send(build_baud_set_frame(reload.TH, reload.TL,
                              baud_delay_byte("2400", 5, BaudFrame::Set, *clock), true));
    ASSERT_TRUE(chip_has(0x8E));
    reopen(rate_text);
    EXPECT_TRUE(wait_reply(testsupport::kPeerWaitMs));
    EXPECT_EQ(rx_.reply_buffer[3], 0x84);
    EXPECT_NEAR(chip_.chip_rate(), 57600, 57600 * 0.025);

    const auto test_frames = chip_.frames_with(0x8F);
    ASSERT_EQ(test_frames.size(), 1u);
    EXPECT_EQ(test_frames[0].line_rate, 2400);

    // The link now works at the new rate only.
    reset_link();
    send(build_boot_frame(0x50, {}, ChecksumKind::Sum16));
    EXPECT_TRUE(wait_reply(testsupport::kPeerWaitMs));
    reopen("2400,n,8,1");
    reset_link();
    const int garbled_before = chip_.garbled_bytes();
    const std::size_t replies_before = chip_.replies().size();
    const Bytes frame = build_boot_frame(0x50, {}, ChecksumKind::Sum16);
    send(frame);
    // Once the chip has taken every byte of the frame (or answered it): it
    // answers a frame as it takes it, and this one is garbage to it.
    const auto garbled = [&] { return chip_.garbled_bytes() - garbled_before; };
    ASSERT_TRUE(testsupport::pump_until(
        [&] {
            return garbled() >= static_cast<int>(frame.size()) ||
                   chip_.replies().size() > replies_before;
        },
        testsupport::kPeerWaitMs));
    EXPECT_EQ(garbled(), static_cast<int>(frame.size()));
    EXPECT_EQ(chip_.replies().size(), replies_before);
    EXPECT_FALSE(rx_.reply_ready);
}

TEST_F(PtyLink, PortLeftAtTheOldRateHearsOnlyGarbage) {
    chip_.profile().clock_hz = 11059200;
    open("9600,n,8,1");
    ASSERT_TRUE(synchronise());
    int max_no = 100;
    const auto choice = calculate_baud(11059200, max_no, 115200, ReloadKind::Reload8);
    ASSERT_TRUE(choice);
    const ReloadPair reload = baud_reload(*choice, ReloadKind::Reload8);
    chip_.set_baud_reply_delay(50);

    reset_link();
    const std::size_t taken_before = bytes_taken_;
    send(build_baud_test_frame(reload.TH, reload.TL, 120, clock_range_code(5, 11059200), false));
    // The reply comes 50 ms after the frame, at a rate this port does not
    // run (the chip gives up waiting for it to move): judged once the port
    // has taken every byte of it.
    ASSERT_TRUE(testsupport::pump_until([this] { return chip_.replies().size() >= 2; },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(chip_.replies().size(), 2u);
    const std::size_t reply_bytes = chip_.replies().back().size();
    ASSERT_TRUE(testsupport::pump_until([&] { return bytes_taken_ >= taken_before + reply_bytes; },
                                        testsupport::kPeerWaitMs));
    EXPECT_FALSE(rx_.reply_ready) << "the reply went out at 115200";
}

// The bench's paced chip: its answers take their bytes' line time after the
// frame they answer, a baud answer waits for the program's port to reach the
// new rate for as long as that takes (not a fixed delay), and an older boot
// loader answers 80h.
TEST_F(PtyLink, PacedChipKeepsLinePaceAndWaitsForTheNewRate) {
    chip_.set_paced(10);
    chip_.profile().clock_hz = 11059200;
    chip_.profile().answers_80 = true;
    open("9600,n,8,1");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(synchronise());
    // 7Fh 7Fh in, the 65-byte information frame out: 670 bits at 9600.
    EXPECT_GE(clock.elapsed(), 69);

    int max_no = 100;
    const auto choice = calculate_baud(11059200, max_no, 115200, ReloadKind::Reload8);
    ASSERT_TRUE(choice);
    const ReloadPair reload = baud_reload(*choice, ReloadKind::Reload8);
    reset_link();
    send(build_baud_test_frame(reload.TH, reload.TL, 120, clock_range_code(5, 11059200), false));
    // Due once the frame is in, the answer finds the port at the old rate
    // and is held for its move: nothing goes out.
    ASSERT_TRUE(testsupport::pump_until(
        [this] { return chip_.answers_held_for_the_rate() > 0 || chip_.replies().size() > 1; },
        testsupport::kPeerWaitMs));
    ASSERT_EQ(chip_.replies().size(), 1u);
    EXPECT_EQ(chip_.answers_held_for_the_rate(), 1);
    reopen("115200,n,8,1");
    EXPECT_TRUE(wait_reply(testsupport::kPeerWaitMs))
        << "answered once the port runs at the new rate";
    EXPECT_EQ(rx_.reply_buffer[3], 0x8F);

    reopen("9600,n,8,1");
    reset_link();
    send(build_command_frame(0x80, 0, 0, {0xFF, 0xFF}, ChecksumKind::Sum8));
    ASSERT_TRUE(wait_reply(testsupport::kPeerWaitMs));
    EXPECT_EQ(rx_.reply_buffer[3], 0x80);

    // What the bench builds its floor from: each answer with the bytes each
    // way and the rates they crossed at.
    const auto& exchanges = chip_.exchanges();
    ASSERT_EQ(exchanges.size(), 3u);
    const auto row = [](const sim::Exchange& e) {
        return std::vector<int>{e.reply_to, static_cast<int>(e.in_bytes), e.in_rate,
                                static_cast<int>(e.out_bytes), e.out_rate};
    };
    EXPECT_EQ(row(exchanges[0]),
              (std::vector<int>{sim::BootLoaderSim::kSyncReply, 2, 9600, 65, 9600}));
    EXPECT_EQ(row(exchanges[1]), (std::vector<int>{0x8F, 14, 9600, 8, 115200}));
    EXPECT_EQ(row(exchanges[2]), (std::vector<int>{0x80, 14, 9600, 8, 9600}));
}

TEST_F(PtyLink, InternalRcChipConfirmsBeforeItsInformationFrame) {
    chip_.profile().ack80_first = true;
    chip_.profile().sum16 = true;
    chip_.profile().four_counts = true;
    chip_.profile().clock_hz = 10342396;
    chip_.profile().letter = 'Q';
    checksum16_ = true;
    open("4800,n,8,1");
    ASSERT_TRUE(synchronise());
    EXPECT_EQ(rx_.reply_buffer[3], 0x80);
    EXPECT_FALSE(chip_.connected());

    reset_link();
    Bytes confirm = build_boot_frame(0x80, {}, ChecksumKind::Sum16);
    EXPECT_EQ(sim::to_hex(confirm), "46 B9 6A 00 07 80 00 F1 16");
    send(confirm);
    ASSERT_TRUE(chip_has(0x80));
    send(Bytes(6, 0x7F));
    ASSERT_TRUE(wait_reply(testsupport::kPeerWaitMs));
    EXPECT_TRUE(chip_.connected());
    const InfoFrame frame = info();
    EXPECT_EQ(frame.firmware_letter(), "Q");
    const auto clock = measure_MCU_clock(frame, true, 4800, 2066);
    ASSERT_TRUE(clock);
    EXPECT_NEAR(static_cast<double>(*clock), 10342396.0, 2066.0);
}

}  // namespace
}  // namespace vrq
