// Writing the option bytes after programming (8Dh) against the simulated
// boot loader: one connected chip per group, its frame, its reply codes, the
// read-back and the comparison; and the frames on their own.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "download/connect_services.h"
#include "link/form_link_fixture.h"
#include "options/option_exchange.h"
#include "options/option_states.h"
#include "sim/hex_text.h"
#include "sim/sim_option_commands.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

const QString kFailedLine = QStringLiteral("Setting options failed!");
const QString kOkLine = QStringLiteral("Setting options OK. ");

std::string hex(const Bytes& bytes) {
    return sim::to_hex(bytes);
}

// ---- The frames ---------------------------------------------------------------

OptionByteTable table_of(std::initializer_list<int> values) {
    OptionByteTable t{};
    int r = 0;
    for (const int v : values) t[static_cast<std::size_t>(r++)].value = v;
    return t;
}

TEST(SetOptionsFrames, GroupsAAndB) {
    // 6A 00 07 8D 40 add up to 13Eh.
    EXPECT_EQ(hex(build_set_options_frame_A(0x40, false)), "46 B9 6A 00 07 8D 40 3E 16");
    EXPECT_EQ(hex(build_set_options_frame_A(0x48, true)), "46 B9 6A 00 08 8D 48 01 47 16");
    EXPECT_EQ(hex(build_set_options_frame_B(0xFD, 0xFF, 0xF4, 0xFF, false)),
              "46 B9 6A 00 0A 8D FD FF F4 FF F0 16");
    const Bytes b11 = build_set_options_frame_B(0xFD, 0xFF, 0xF4, 0xFF, true);
    EXPECT_EQ(b11.size(), 13u);
    EXPECT_EQ(b11[4], 0x0B);
}

TEST(SetOptionsFrames, Series0Byte) {
    EXPECT_EQ(series_0_option_byte("VRQ16M843ST", false), 0x40);
    EXPECT_EQ(series_0_option_byte("VRQ16M843ST", true), 0x48);
    EXPECT_EQ(series_0_option_byte("VRQ16RA89HMK", false), 0x20);
    EXPECT_EQ(series_0_option_byte("VRQ16M81HMK", true), 0x28);
    // Exact names only.
    EXPECT_EQ(series_0_option_byte("VRQ16M81HMK ", true), 0x48);
    EXPECT_EQ(series_0_option_byte("vrq16m81hmk", false), 0x40);
}

TEST(SetOptionsFrames, GroupsCAndD) {
    const OptionByteTable t = table_of({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                        0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20});
    const std::uint32_t clock = option_frame_clock(11059200.5);  // half to even: 11059200
    EXPECT_EQ(clock, 11059200u);
    EXPECT_EQ(option_frame_clock(11059201.5), 11059202u);
    EXPECT_EQ(option_frame_clock(0), 0u);
    EXPECT_EQ(option_frame_clock(-5), 0u);

    const Bytes c4 = build_set_options_frame_C(4, t, clock, false);
    ASSERT_EQ(c4.size(), 40u);
    EXPECT_EQ(hex(Bytes(c4.begin(), c4.begin() + 15)),
              "46 B9 6A 00 26 8D 12 13 18 1A 1B 00 A8 C0 00");
    EXPECT_EQ(c4[15], 0x10);
    EXPECT_EQ(c4[30], 0x1F);
    EXPECT_EQ(hex(Bytes(c4.begin() + 31, c4.begin() + 38)), "00 A8 C0 00 FF FF FF");
    EXPECT_EQ(c4.back(), 0x16);

    const Bytes c6 = build_set_options_frame_C(6, t, clock, true);
    ASSERT_EQ(c6.size(), 41u);
    EXPECT_EQ(c6[4], 0x27);
    EXPECT_EQ(c6[10], 0x10) << "series 6 carries byte 0 at offset 10";

    const Bytes d = build_set_options_frame_D(t, clock);
    ASSERT_EQ(d.size(), 29u);
    EXPECT_EQ(d[4], 0x1B);
    EXPECT_EQ(d[6], 0x10);
    EXPECT_EQ(d[21], 0x1F);
    EXPECT_EQ(hex(Bytes(d.begin() + 22, d.begin() + 26)), "00 A8 C0 00");
    unsigned sum = 0;
    for (std::size_t i = 2; i < 26; ++i) sum += d[i];
    EXPECT_EQ(d[26], (sum >> 8) & 0xFF);
    EXPECT_EQ(d[27], sum & 0xFF);
}

TEST(SetOptionsFrames, Groups) {
    const struct {
        int series;
        SetOptionsGroup group;
    } cases[] = {
        {0, SetOptionsGroup::A},     {1, SetOptionsGroup::None},  {2, SetOptionsGroup::B},
        {11, SetOptionsGroup::B},    {13, SetOptionsGroup::B},    {3, SetOptionsGroup::C},
        {6, SetOptionsGroup::C},     {7, SetOptionsGroup::D},     {10, SetOptionsGroup::D},
        {14, SetOptionsGroup::None}, {15, SetOptionsGroup::D},    {17, SetOptionsGroup::D},
        {18, SetOptionsGroup::None}, {-1, SetOptionsGroup::None}, {21, SetOptionsGroup::None}};
    for (const auto& c : cases) EXPECT_EQ(set_options_group(c.series), c.group) << c.series;
}

// ---- The exchange ---------------------------------------------------------------

// A chip as the boot loader describes itself, and where it reports its
// option bytes.
struct Model {
    const char* name;
    int series;
    sim::Bytes code;
    char letter;
    std::uint8_t version;
    bool sum16;
    bool rc_family = false;
};

// A chip of the chosen model, connected read-only at the starting rate, as
// the link is left when the image has been programmed.
class SetOptions : public FormLink {
  protected:
    sim::OptionCommands& chip_options() { return chip().option_commands(); }

    // Selects the model, lets the chip hold the bytes the panel encodes to
    // (with `differ` changed), and connects.
    void connect_chip(const Model& m, std::initializer_list<std::pair<int, int>> differ,
                      const std::function<void()>& panel = {}) {
        select(m.name);
        if (panel) panel();
        rates("9600", "115200");
        auto& p = chip().profile();
        p.model_code = m.code;
        p.letter = m.letter;
        p.version = m.version;
        p.sum16 = m.sum16;
        p.ack80_first = m.rc_family;
        p.four_counts = m.rc_family;
        chip_options().series = m.series;
        ASSERT_TRUE(encode_options(f()));
        std::array<int, 16> held{};
        for (int n = 0; n < 16; ++n) held[n] = f().options.option_byte_table[n].value;
        for (const auto& [byte, value] : differ) held[byte] = value;
        chip_options().hold(held);
        chip().power_on();
        ASSERT_EQ(connect(true), 0) << log().toStdString();
        f().c("textMsg").set_text("");
        platform::reset_beep_count();
    }

    // The option bytes as they go out now.
    OptionByteTable bytes_to_send() {
        encode_options(f());
        return f().options.option_byte_table;
    }

    bool run() {
        f().download.options_ok = false;
        set_chip_options(f());
        return f().link.reply_ready;
    }

    void expect_failed(int frames) {
        EXPECT_EQ(log_lines().last().toStdString(), kFailedLine.toStdString());
        EXPECT_EQ(platform::beep_count(), 3);
        EXPECT_EQ(static_cast<int>(chip().frames_with(0x8D).size()), frames);
    }
};

const Model kSeries0{"VRQ16M843ST", 0, {0xFF}, 'A', 0x30, false};
const Model kSeries2{"VRQ16M84SM", 2, {0xF0, 0x01}, 'C', 0x40, false};
const Model kSeries4{"VRQ49M8274KT", 4, {0xE0, 0x61}, 'D', 0x54, false};  // older layout
const Model kSeries6{"VRQ49M8974KT", 6, {0xE1, 0x61}, 'H', 0x58, true};   // newer layout
const Model kSeries7{"VRQ49M8K71D9", 7, {0xD1, 0x64}, 'I', 0x61, true};
const Model kSeries15{"VRQ48N474", 15, {0xF2, 0x81}, 'Q', 0x63, true, true};

// Group A: one byte, three tries of 50 ms, the read-back's line with the time.
TEST_F(SetOptions, GroupAWritesTheSeries0Byte) {
    connect_chip(kSeries0, {});
    f().c("Option0", 0).set_value(-1);  // 6 clocks
    ASSERT_TRUE(run()) << log().toStdString();
    const auto frames = chip().frames_with(0x8D);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(hex(frames[0].raw), "46 B9 6A 00 07 8D 48 46 16");
    EXPECT_TRUE(f().download.options_ok);
    EXPECT_TRUE(QRegularExpression(R"(^Lock Chip, set 6 Clocks OK\. \(End: \d\d:\d\d:\d\d\)$)")
                    .match(log_lines().last())
                    .hasMatch())
        << log_lines().last().toStdString();
    EXPECT_EQ(chip().profile().option_byte, 0x48);

    // 12 clocks: the line starts with " (End: "; no answer at all: three
    // frames, then the failure.
    f().c("Option0", 1).set_value(-1);
    ASSERT_TRUE(run());
    EXPECT_TRUE(log_lines().last().startsWith(" (End: "));
    EXPECT_EQ(hex(chip().frames_with(0x8D).back().raw), "46 B9 6A 00 07 8D 40 3E 16");
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8D, 3);
    EXPECT_FALSE(run());
    expect_failed(5);
    EXPECT_FALSE(f().download.options_ok);
}

// Group B: byte 1 decides. A read-back that differs starts the second pass,
// whose read-back waits for its own frame's answer; two differing read-backs
// are a failure.
TEST_F(SetOptions, GroupBPassesAndReadBacks) {
    struct Case {
        const char* what;
        int unstored;
        bool ok;
        int frames;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"first write takes", 0, true, 1, {"8D", "8D written", "50"}},
        {"second pass takes", 1, true, 2, {"8D", "8D not written", "50", "8D", "8D written", "50"}},
        {"neither takes",
         2,
         false,
         2,
         {"8D", "8D not written", "50", "8D", "8D not written", "50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormLink::SetUp();
        chip_options().writes.clear();
        connect_chip(kSeries2, {{1, 0x00}});
        chip_options().trace.clear();
        chip_options().unstored_writes = c.unstored;
        chip_options().write_time_ms = 120;  // the answer comes late
        const std::size_t before = chip().frames_with(0x8D).size();
        f().link.new_baud_TH = 0xFF;
        f().link.new_baud_TL = 0xF4;
        f().link.other_speed_TH = 0xFF;
        f().link.other_speed_TL = 0xFA;
        const int byte1 = bytes_to_send()[1].value;

        EXPECT_EQ(run(), c.ok) << log().toStdString();
        EXPECT_EQ(chip().frames_with(0x8D).size() - before, static_cast<std::size_t>(c.frames));
        EXPECT_EQ(chip_options().trace, c.trace);
        const auto frame = chip().frames_with(0x8D).back();
        EXPECT_EQ(frame.data, (sim::Bytes{static_cast<std::uint8_t>(byte1), 0xFF, 0xF4, 0xFF}));
        if (c.ok) {
            EXPECT_EQ(log_lines().last().toStdString(), kOkLine.toStdString());
            EXPECT_EQ(platform::beep_count(), 0);
            EXPECT_TRUE(f().download.options_ok);
        } else {
            EXPECT_EQ(log_lines().last().toStdString(), kFailedLine.toStdString());
            EXPECT_EQ(platform::beep_count(), 3);
        }
        TearDown();
    }
}

TEST_F(SetOptions, GroupBSkipsAChipThatHoldsTheByteAndSendsDoubleSpeedReload) {
    connect_chip(kSeries2, {});
    f().link.reply_ready = false;
    EXPECT_TRUE(run());
    EXPECT_TRUE(f().download.options_ok);
    EXPECT_TRUE(chip().frames_with(0x8D).empty());
    EXPECT_EQ(chip().frames_with(0x82).size(), 1u) << "only the end command";
    EXPECT_EQ(log(), "");

    // Double speed chosen: the other speed's reload goes with the byte.
    f().c("Option0", 0).set_value(-1);
    f().link.new_baud_TH = 0xFF;
    f().link.new_baud_TL = 0xF4;
    f().link.other_speed_TH = 0xFF;
    f().link.other_speed_TL = 0xE8;
    chip_options().hold({-1, 0x00, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    f().options.chip_option_bytes[1] = 0x00;
    EXPECT_TRUE(run()) << log().toStdString();
    EXPECT_EQ(f().options.new_option_states[0], "1");
    const auto frames = chip().frames_with(0x8D);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[1], 0xFF);
    EXPECT_EQ(frames[0].data[2], 0xE8);
}

// Group C, older boot loader: 80h counts, 81h asks again (one more try per
// answer, at most kMaxOptionFrameRepeats in all), the read-back by 50h.
TEST_F(SetOptions, GroupCOlderLoaderRepeatsAndItsCap) {
    struct Case {
        const char* what;
        std::deque<std::uint8_t> codes;
        int unstored;
        bool ok;
        int frames;
        int reads;
    };
    const std::deque<std::uint8_t> always_again(20, 0x81);
    const std::deque<std::uint8_t> just_within(kMaxOptionFrameRepeats, 0x81);
    const Case cases[] = {
        {"written at once", {}, 0, true, 1, 1},
        {"81h three times", {0x81, 0x81, 0x81}, 0, true, 4, 1},
        {"81h up to the cap", just_within, 0, true, kMaxOptionFrameRepeats + 1, 1},
        {"81h without end", always_again, 0, false, kMaxOptionFrameRepeats + 1, 0},
        {"another code twice per pass", {0x8F, 0x8F, 0x8F, 0x8F}, 0, false, 4, 0},
        {"read-back differs", {}, 1, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormLink::SetUp();
        connect_chip(kSeries4, {{8, 0x00}});
        const std::size_t frames = chip().frames_with(0x8D).size();
        const std::size_t reads = chip().frames_with(0x50).size();
        chip_options().next_codes = c.codes;
        chip_options().unstored_writes = c.unstored;

        EXPECT_EQ(run(), c.ok) << log().toStdString();
        EXPECT_EQ(chip().frames_with(0x8D).size() - frames, static_cast<std::size_t>(c.frames));
        EXPECT_EQ(chip().frames_with(0x50).size() - reads, static_cast<std::size_t>(c.reads));
        EXPECT_EQ(log_lines().last().toStdString(), (c.ok ? kOkLine : kFailedLine).toStdString());
        EXPECT_EQ(platform::beep_count(), c.ok ? 0 : 3);
        const auto frame = chip().frames_with(0x8D).back();
        ASSERT_EQ(frame.raw.size(), 40u);
        EXPECT_EQ(frame.data[4], bytes_to_send()[11].value) << "series 4: byte 11 at offset 10";
        TearDown();
    }
}

// Older boot loaders up to 3.6 get byte 3 as FFh; below 3.2 nothing is
// compared.
TEST_F(SetOptions, GroupCOldVersions) {
    Model old = kSeries4;
    old.version = 0x31;
    connect_chip(old, {{8, 0x00}});
    chip_options().unstored_writes = 1;  // differs, but cannot be compared
    EXPECT_TRUE(run()) << log().toStdString();
    EXPECT_EQ(chip().frames_with(0x8D).back().data[1], 0xFF) << "byte 3";
    EXPECT_FALSE(log().contains("Setting options"));
    EXPECT_EQ(platform::beep_count(), 0);
}

// Boot loaders 3.2 to 3.6 are sent byte 3 as FFh and store it so. The
// read-back is held against the panel's own byte 3: where the panel asks for
// FFh the options are set; any other byte 3 did not reach the chip, and the
// write has failed. Series 6 starts with byte 3 at F7h (the watchdog stops
// in idle mode), so there even the starting choices cannot be set.
TEST_F(SetOptions, GroupCByte3OfBootLoadersUpTo36) {
    struct Case {
        const char* what;
        Model model;
        bool change_byte_3;
        bool ok;
    };
    Model series4 = kSeries4;  // older boot loader: read back with 50h
    series4.version = 0x36;
    // Newer boot loaders: the answer to 8Dh carries the options.
    const Model series5{"VRQ49M8372KT", 5, {0xE6, 0x64}, 'F', 0x36, true};
    Model series6 = kSeries6;
    series6.version = 0x36;
    const Case cases[] = {
        {"series 4, byte 3 as it starts", series4, false, true},
        {"series 4, byte 3 changed", series4, true, false},
        {"series 5, byte 3 as it starts", series5, false, true},
        {"series 5, byte 3 changed", series5, true, false},
        {"series 6, byte 3 as it starts", series6, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormLink::SetUp();
        connect_chip(c.model, {{8, 0x00}});
        if (c.change_byte_3) f().c("Option11", 0).set_value(-1);  // watchdog at power-up
        const int byte3 = bytes_to_send()[3].value;
        if (c.model.series != 6) {
            ASSERT_EQ(byte3 == 0xFF, !c.change_byte_3) << byte3;
        }
        ASSERT_EQ(f().chipdb.selected_model.newer_loader, c.model.series != 4);
        const std::size_t frames = chip().frames_with(0x8D).size();

        EXPECT_EQ(run(), c.ok) << log().toStdString();
        ASSERT_EQ(chip().frames_with(0x8D).size() - frames, 1u);
        EXPECT_EQ(chip().frames_with(0x8D).back().data[1], 0xFF) << "byte 3 as sent";
        EXPECT_EQ(chip_options().reported_bytes()[3], 0xFF) << "byte 3 as the chip holds it";
        EXPECT_EQ(f().options.option_byte_table[3].value, byte3) << "re-encoded from the panel";
        EXPECT_EQ(log_lines().last().toStdString(), (c.ok ? kOkLine : kFailedLine).toStdString());
        EXPECT_EQ(platform::beep_count(), c.ok ? 0 : 3);
        TearDown();
    }
}

// A chip on its external clock that already holds the bytes gets no frame;
// one on its internal oscillator always gets it.
TEST_F(SetOptions, GroupCSkipsOnlyOnTheExternalClock) {
    connect_chip(kSeries4, {}, [this] { f().c("Option0", 1).set_value(-1); });  // external
    ASSERT_NE(f().options.chip_option_bytes[2] & 0x02, 0);
    f().link.reply_ready = false;
    EXPECT_TRUE(run());
    EXPECT_TRUE(f().download.options_ok);
    EXPECT_TRUE(chip().frames_with(0x8D).empty());
    EXPECT_EQ(log(), "");

    FormLink::SetUp();
    connect_chip(kSeries4, {}, [this] { f().c("Option0", 0).set_value(-1); });  // internal
    ASSERT_EQ(f().options.chip_option_bytes[2] & 0x02, 0);
    EXPECT_TRUE(run()) << log().toStdString();
    EXPECT_EQ(chip().frames_with(0x8D).size(), 1u);
    EXPECT_EQ(log_lines().last().toStdString(), kOkLine.toStdString());
}

// Group C, newer boot loader: the 50h answer carries the options; any other
// code ends the pass, and the second pass tries again.
TEST_F(SetOptions, GroupCNewerLoader) {
    connect_chip(kSeries6, {{9, 0x00}});
    chip_options().next_codes = {0x80};
    const std::size_t reads = chip().frames_with(0x50).size();
    ASSERT_TRUE(run()) << log().toStdString();
    EXPECT_EQ(log_lines().last().toStdString(), kOkLine.toStdString());
    EXPECT_EQ(chip().frames_with(0x8D).size(), 2u);
    EXPECT_EQ(chip().frames_with(0x50).size(), reads) << "the answer itself is read back";
    const auto frame = chip().frames_with(0x8D).back();
    ASSERT_EQ(frame.raw.size(), 41u);
    EXPECT_EQ(frame.data[4], bytes_to_send()[0].value) << "series 6: byte 0 at offset 10";
    const std::uint32_t clock = option_frame_clock(f().link.MCU_clock);
    EXPECT_EQ(chip_options().writes.back().clock, clock);
    EXPECT_EQ(chip_options().writes.back().clock_again, clock);

    chip_options().next_codes = {0x80, 0x80};
    EXPECT_FALSE(run());
    expect_failed(4);
}

// Group D: series 7 compares six bytes; series 15 to 17 all sixteen, and a
// difference clears options_ok.
TEST_F(SetOptions, GroupDReadBacks) {
    connect_chip(kSeries7, {{0, 0x00}});
    ASSERT_TRUE(run()) << log().toStdString();
    EXPECT_EQ(log_lines().last().toStdString(), kOkLine.toStdString());
    const auto frame = chip().frames_with(0x8D).back();
    EXPECT_EQ(frame.raw.size(), 29u);

    FormLink::SetUp();
    connect_chip(kSeries15, {{5, 0x00}});
    ASSERT_EQ(f().shell.detected_option_class, 4);
    const OptionByteTable sent = bytes_to_send();
    EXPECT_EQ(sent[8].value, 255) << "class 4: byte 8 sits in row 12";
    ASSERT_TRUE(run()) << log().toStdString();
    EXPECT_EQ(log_lines().last().toStdString(), kOkLine.toStdString());
    EXPECT_TRUE(f().download.options_ok);
    const auto written = chip_options().writes.back();
    for (int n = 0; n < 16; ++n) EXPECT_EQ(written.bytes[n], sent[n].value) << n;

    chip_options().unstored_writes = 1;
    chip_options().hold({0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    EXPECT_FALSE(run());
    EXPECT_FALSE(f().download.options_ok);
    EXPECT_EQ(log_lines().last().toStdString(), kFailedLine.toStdString());
}

// A read-back too short for the bytes its layout reads is no read-back.
TEST_F(SetOptions, ShortReadBackIsNoReply) {
    connect_chip(kSeries15, {{5, 0x00}});
    chip_options().options_reply_cut = 1;  // index 28 missing
    EXPECT_FALSE(run());
    EXPECT_EQ(log_lines().last().toStdString(), kFailedLine.toStdString());
    EXPECT_FALSE(f().download.options_ok);

    // The same through the read-options command.
    chip().profile().read_options_code = 0x50;
    chip().set_handler(0x50, [](sim::BootLoaderSim& c, const sim::ReceivedFrame&) {
        sim::Bytes data = c.read_options_data();
        data.resize(data.size() - 1);
        return std::optional<sim::Reply>(sim::Reply{0x50, data});
    });
    read_options(f(), 0);
    EXPECT_FALSE(f().link.reply_ready);
    EXPECT_FALSE(f().download.options_ok);
}

// Series 17: an RC trim outside 0..255 refuses the bytes; nothing is sent.
TEST_F(SetOptions, RefusedSeries17OptionsAreNeverSent) {
    const Model series17{"VRQ48N79KT", 17, {0xD4, 0x42}, 'Q', 0x63, true, true};
    connect_chip(series17, {{5, 0x00}}, [this] {
        f().c("com_RC_frequency", 1).set_list_index(1);
        f().c("com_RC_frequency", 2).set_list_index(3);
        f().c("txt_RC_frequency").set_text("128");
    });
    f().c("txt_RC_frequency").set_text("300");
    EXPECT_FALSE(encode_options(f()));
    EXPECT_TRUE(f().options.encode_refusal.contains("\"300\""))
        << f().options.encode_refusal.toStdString();
    EXPECT_FALSE(run());
    EXPECT_TRUE(chip().frames_with(0x8D).empty());
    const QStringList lines = log_lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2].toStdString(), f().options.encode_refusal.toStdString());
    EXPECT_EQ(lines.last().toStdString(), kFailedLine.toStdString());
    EXPECT_EQ(platform::beep_count(), 3);

    f().c("txt_RC_frequency").set_text("128");
    EXPECT_TRUE(encode_options(f()));
    EXPECT_TRUE(f().options.encode_refusal.isEmpty());
    EXPECT_EQ(f().options.option_byte_table[4].value, 128);
}

// The encoder takes the panel as it is at the call, whatever the option
// table's values were left as by an earlier read (a layout empties them).
TEST_F(SetOptions, EncoderReadsThePanelItself) {
    select("VRQ49M8K71D9");  // series 7: bit 1 of byte 1 is the clock source
    for (const int external : {0, 1}) {
        f().c("Option0", external).set_value(-1);
        for (OptionRow& row : f().options.option_table[6]) row.current_value.clear();
        ASSERT_TRUE(encode_options(f()));
        EXPECT_EQ(f().options.option_byte_table[1].value & 0x02, external != 0 ? 0x02 : 0x00);
    }
    // A refusal is shown as it stands, with three beeps.
    select("VRQ48N79KT");
    f().c("com_RC_frequency", 1).set_list_index(0);
    f().c("com_RC_frequency", 2).set_list_index(0);
    f().c("txt_RC_frequency").set_text("256");
    EXPECT_FALSE(encode_options(f()));
    report_options_refused(f());
    EXPECT_EQ(log_lines().last().toStdString(), f().options.encode_refusal.toStdString());
    EXPECT_EQ(platform::beep_count(), 3);
}

// Stop ends the tries at once: no further frame, and no failure line (the
// chip did not fail; the Download command tells the Stop).
TEST_F(SetOptions, StopEndsTheExchange) {
    connect_chip(kSeries7, {{0, 0x00}});
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x8D, -1);
    // Clicked once the chip has the first frame, whenever a loaded machine
    // gets that far.
    testsupport::OwnTime since_stop;
    testsupport::when(
        &f().window, [this] { return chip().frames_with(0x8D).size() == 1; },
        [this, &since_stop] {
            since_stop.restart();
            f().download.stop_requested = true;
        },
        testsupport::kJobWaitMs);
    EXPECT_FALSE(run());
    // Far below the 2500 ms a try waits for its answer, which a Stop
    // ignored would have run out.
    EXPECT_LT(since_stop.ms(), 2000);
    EXPECT_EQ(chip().frames_with(0x8D).size(), 1u);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(platform::beep_count(), 0);
}

// A Stop that came before the exchange, in each group's own exchange: no
// frame at all, and the port the Stop closed stays closed.
struct StopBeforeRow {
    const char* label;
    const Model* model;
    std::pair<int, int> differ;  // so that the chip does not hold the bytes already
};

void PrintTo(const StopBeforeRow& row, std::ostream* out) {
    *out << row.label;
}

class SetOptionsAfterAStop : public SetOptions,
                             public ::testing::WithParamInterface<StopBeforeRow> {};

TEST_P(SetOptionsAfterAStop, SendsNoFrameAndLeavesThePortClosed) {
    const StopBeforeRow& row = GetParam();
    connect_chip(*row.model, {row.differ});
    f().download.stop_requested = true;
    f().port.close();
    EXPECT_FALSE(run());
    EXPECT_TRUE(chip().frames_with(0x8D).empty());
    EXPECT_FALSE(f().port.is_open()) << "the port the Stop closed was opened again";
    EXPECT_EQ(log(), "");
    EXPECT_EQ(platform::beep_count(), 0);
}

const StopBeforeRow kStopBeforeRows[] = {
    {"Series0GroupA", &kSeries0, {0, 0x00}},
    {"Series2GroupB", &kSeries2, {1, 0x00}},
    {"Series7GroupD", &kSeries7, {0, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(Groups, SetOptionsAfterAStop, ::testing::ValuesIn(kStopBeforeRows),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SetOptions, SeriesWithoutFrameOnlyClearsOptionsOk) {
    select("VRQ16M843ST");
    f().chipdb.selected_model.series = 1;
    f().link.reply_ready = true;
    f().download.options_ok = true;
    set_chip_options(f());
    EXPECT_FALSE(f().download.options_ok);
    EXPECT_TRUE(f().link.reply_ready);
    EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace vrq
