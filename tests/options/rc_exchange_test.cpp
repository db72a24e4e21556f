// The internal-RC trimming exchange: its frames and setting values on their
// own, and the whole exchange in a series-15 connection against the
// simulated boot loader, which measures its own oscillator.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

#include "link/filler_tables.h"
#include "link/form_link_fixture.h"
#include "options/option_exchange.h"
#include "options/rc_exchange.h"
#include "options/rc_report.h"
#include "options/rc_trim.h"
#include "sim/sim_option_commands.h"

namespace vrq {
namespace {

std::vector<std::pair<int, int>> settings_of(const std::vector<RCMeasurePoint>& points) {
    std::vector<std::pair<int, int>> s;
    for (const RCMeasurePoint& p : points) s.emplace_back(p.frqs_code, p.trim);
    return s;
}

bool sum16_ok(const Bytes& frame) {
    if (frame.size() < 5) return false;
    unsigned sum = 0;
    for (std::size_t i = 2; i + 3 < frame.size(); ++i) sum += frame[i];
    return frame[frame.size() - 3] == ((sum >> 8) & 0xFF) &&
           frame[frame.size() - 2] == (sum & 0xFF) && frame.back() == 0x16;
}

TEST(RCFrames, FrqsCodes) {
    const int s15[] = {24, 88, 152, 216};
    const int s16[] = {24, 88, 160, 224};
    for (int band = 0; band < 4; ++band) {
        EXPECT_EQ(get_FRQS(15, band), s15[band]);
        EXPECT_EQ(get_FRQS(16, band), s16[band]);
    }
}

TEST(RCFrames, SurveyPointsByTarget) {
    using Settings = std::vector<std::pair<int, int>>;
    struct Case {
        int series;
        int target_hz;
        int clock_hz;
        Settings expected;
    };
    const Case cases[] = {
        // One band for both: 7500 kHz.
        {15, 7500000, 12000000, {{24, 0}, {24, 128}, {24, 128}, {24, 255}, {88, 0}, {88, 128}}},
        // 7,500,500 Hz is 7500 kHz (half to even); 7,501,500 Hz is 7502.
        {15, 7500500, 12000000, {{24, 0}, {24, 128}, {24, 128}, {24, 255}, {88, 0}, {88, 128}}},
        {15, 7501500, 12000000, {{24, 128}, {24, 255}, {88, 0}, {88, 128}, {88, 0}, {88, 128}}},
        // Band 3: the fourth point stops at trim 160.
        {15,
         35000000,
         12000000,
         {{216, 0}, {216, 128}, {216, 128}, {216, 160}, {88, 0}, {88, 128}}},
        {16,
         35000000,
         24000000,
         {{224, 0}, {224, 128}, {224, 128}, {224, 160}, {160, 0}, {160, 128}}},
        {16,
         18000000,
         24000000,
         {{88, 128}, {88, 255}, {160, 0}, {160, 128}, {160, 0}, {160, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target_hz);
        RcTrimState rc;
        set_FRQS_for_download_clock(rc, c.series, c.clock_hz);
        set_FRQS_for_target_frequency(rc, c.series, c.target_hz);
        const std::vector<RCMeasurePoint> points = RC_survey_points(rc);
        EXPECT_EQ(settings_of(points), c.expected);
        for (const RCMeasurePoint& p : points) {
            EXPECT_EQ(
                p.change_delay,
                get_BGP_change_delay(static_cast<int>(std::nearbyint(p.frqs_code / 64.0)), p.trim));
        }
    }
}

TEST(RCFrames, MeasureAndSettingFrames) {
    const BaudSetupBytes b = {1, 2, 3, 4, 5, 6, 7};
    RcTrimState rc;
    set_FRQS_for_download_clock(rc, 15, 12000000);
    set_FRQS_for_target_frequency(rc, 15, 11059200);
    const Bytes survey = build_RC_measure_frame(b, 0x06, RC_survey_points(rc));
    ASSERT_EQ(survey.size(), 44u);
    EXPECT_EQ(survey[4], 0x2A);
    EXPECT_EQ(survey[5], 0x65);
    EXPECT_EQ(Bytes(survey.begin() + 6, survey.begin() + 13), Bytes({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Bytes(survey.begin() + 13, survey.begin() + 17), Bytes({0xFF, 0x06, 0xFF, 6}));
    EXPECT_EQ(Bytes(survey.begin() + 17, survey.begin() + 21), Bytes({88, 0, 2, 0}));
    EXPECT_TRUE(sum16_ok(survey));

    rc.rc_estimate = RCEntry{88, 92, 0, 0};
    const std::vector<RCMeasurePoint> window = RC_refine_points(rc, 11);
    const Bytes refine = build_RC_measure_frame(b, 0x0A, window);
    ASSERT_EQ(refine.size(), 64u);
    EXPECT_EQ(refine[4], 0x3E);
    EXPECT_EQ(refine[16], 0x0B);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(refine[17 + 4 * i], 88);
        EXPECT_EQ(refine[18 + 4 * i], 92 + i);
        EXPECT_EQ(refine[19 + 4 * i], refine[19]) << "one change delay for the window";
    }
    EXPECT_TRUE(sum16_ok(refine));
    EXPECT_TRUE(build_RC_measure_frame(b, 0, {}).empty());
    EXPECT_TRUE(
        build_RC_measure_frame(b, 0, RC_refine_points(rc, kMaxRCMeasurePoints + 1)).empty());

    const Bytes setting = build_RC_setting_frame(b, 0x83, 12);
    ASSERT_EQ(setting.size(), 20u);
    EXPECT_EQ(setting[4], 0x12);
    EXPECT_EQ(setting[5], 0x8E);
    EXPECT_EQ(Bytes(setting.begin() + 13, setting.begin() + 17), Bytes({0x83, 12, 0xFF, 0x00}));
    EXPECT_TRUE(sum16_ok(setting));
}

TEST(RCFrames, DividerCodes) {
    const std::pair<std::int64_t, int> cases[] = {{1000000, 135},  {1499999, 135},  {1500000, 134},
                                                  {3000000, 133},  {6000000, 132},  {12000000, 131},
                                                  {12499999, 131}, {12500000, 130}, {20000000, 130},
                                                  {24000000, 129}, {24500000, 128}};
    for (const auto& [clock, code] : cases) EXPECT_EQ(get_RC_divider_code(clock), code) << clock;
}

// A download-clock line through (trim 0, offset) with `slope` Hz per step.
RcTrimState with_clock_line(int offset, int slope, int code) {
    RcTrimState rc;
    RCTrimFit& fit = rc.rc_download_clock_fit;
    fit.points[0] = RCEntry{code, 0, 0, offset};
    fit.points[1] = RCEntry{code, 128, 0, offset + 128 * slope};
    fit.offset = offset;
    fit.slope = slope;
    return rc;
}

TEST(RCFrames, SettingValues) {
    struct Case {
        const char* what;
        int offset, slope, code, clock, top;
        BaudSetupBytes expected;
    };
    const Case cases[] = {
        // Base 12,000,000 Hz at trim 128; 312.5 clocks per bit round to 312:
        // prescaler 4, reload 256 - 78.
        {"12 MHz, 38400", 8000000, 31250, 88, 12000000, 38400, {88, 128, 4, 178, 53, 0xD8, 0xF0}},
        // 24 MHz: the 10 ms reload is B1E0h.
        {"24 MHz, 57600",
         16000000,
         62500,
         160,
         24000000,
         57600,
         {160, 128, 5, 173, 53, 0xB1, 0xE0}},
        // Fewer than 100 clocks per bit: no prescaler.
        {"slow base", 2000000, 7812, 88, 3000000, 38400, {88, 128, 0, 256 - 78, 53, 0xF6, 0x3C}},
        // Outside trims 32..128 the base trim is 64: 4,064,000 Hz, 106 clocks
        // per bit, prescaler 2.
        {"base trim 64", 4000000, 1000, 88, 12000000, 38400, {88, 64, 2, 256 - 53, 53, 0xD8, 0xF0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RcTrimState rc = with_clock_line(c.offset, c.slope, c.code);
        BaudSetupBytes b{};
        compute_RC_setting_values(rc, b, c.clock, c.top);
        EXPECT_EQ(b, c.expected);
    }
    // No slope: b0..b3 keep what the information frame gave.
    RcTrimState flat = with_clock_line(12000000, 0, 88);
    BaudSetupBytes b = {9, 9, 9, 9, 9, 9, 9};
    compute_RC_setting_values(flat, b, 12000000, 38400);
    EXPECT_EQ(b, (BaudSetupBytes{9, 9, 9, 9, 53, 0xD8, 0xF0}));
}

// ---- The exchange in a series-15 connection -------------------------------------

constexpr int kTarget = 11059200;

class RCTrimming : public FormLink {
  protected:
    void SetUp() override {
        FormLink::SetUp();
        select("VRQ48N474");  // series 15, code F281
        rates("4800", "115200");
        f().c("Option1", 1).set_value(-1);  // 12 MHz download clock: top rate 38400
        f().c("com_RC_frequency", 5).set_text("11.0592");
        auto& p = chip().profile();
        p.model_code = {0xF2, 0x81};
        p.version = 0x63;
        p.letter = 'Q';
        p.sum16 = true;
        p.ack80_first = true;
        p.four_counts = true;
        f().options.RC_adjust_mode = true;
        f().options.rc.rc_chosen_entry = kNoRcEntry;  // as the press does
        take_target_RC_frequency(f());                // as every chip does
    }
    void TearDown() override {
        f().options.RC_adjust_mode = false;
        FormLink::TearDown();
    }
    sim::OptionCommands& chip_options() { return chip().option_commands(); }
    static double chip_oscillator(int code, int trim) {
        return sim::OptionCommands::default_oscillator(code, trim);
    }
};

TEST_F(RCTrimming, Series15IsTrimmedAndMovesToTheTopRate) {
    ASSERT_EQ(get_target_RC_frequency(f()), kTarget);
    ASSERT_EQ(connect(), 0) << log().toStdString();

    // The survey: one band (11059 kHz), six settings, with the fillers and
    // the delay byte of 4800 baud and this target.
    const auto& measures = chip_options().measures;
    ASSERT_EQ(measures.size(), 2u);
    const auto& survey = measures[0];
    ASSERT_EQ(survey.points.size(), 6u);
    const std::pair<int, int> survey_settings[] = {{88, 0},   {88, 128}, {88, 128},
                                                   {88, 255}, {88, 0},   {88, 128}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(survey.points[i].frqs_code, survey_settings[i].first);
        EXPECT_EQ(survey.points[i].trim, survey_settings[i].second);
    }
    EXPECT_EQ(survey.filler_delay, get_7F_delay_a(4800, kTarget));
    EXPECT_EQ(survey.fillers_seen, get_7F_number_a(4800, kTarget));
    EXPECT_EQ(chip().frames_with(0x65)[0].raw.size(), 44u);

    // The refinement: eleven consecutive trims of the low band's code.
    const auto& refine = measures[1];
    ASSERT_EQ(refine.points.size(), 11u);
    const int first = refine.points[0].trim;
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(refine.points[i].frqs_code, 88);
        EXPECT_EQ(refine.points[i].trim, first + i);
    }
    EXPECT_EQ(refine.filler_delay, get_7F_delay_b(4800, kTarget));
    EXPECT_EQ(refine.fillers_seen, get_7F_number_b(4800, kTarget));
    EXPECT_EQ(chip().frames_with(0x65)[1].raw.size(), 64u);

    // The chosen entry: a trim of the window whose real frequency is within
    // one measuring step of the best the window holds.
    const RcTrimState& rc = f().options.rc;
    ASSERT_GE(rc.rc_chosen_entry, 0);
    ASSERT_LT(rc.rc_chosen_entry, 11);
    const RCEntry& chosen = rc.rc_table[static_cast<std::size_t>(rc.rc_chosen_entry)];
    double best = 1e12;
    for (int t = first; t < first + 11; ++t)
        best = std::min(best, std::abs(chip_oscillator(88, t) - kTarget));
    const double measuring_step = 4 * 2066.0;
    EXPECT_LE(std::abs(chip_oscillator(88, chosen.trim) - kTarget), best + measuring_step);
    EXPECT_LT(std::abs(rc.rc_frequency_error), kRcErrorWarningLimit);
    EXPECT_GE(chosen.trim, first);
    EXPECT_LT(chosen.trim, first + 11);

    // The setting frame: the base setting for 12 MHz, the divider for 38400,
    // and the link moved there.
    ASSERT_EQ(chip_options().settings.size(), 1u);
    const sim::RCSetting& setting = chip_options().settings[0];
    EXPECT_EQ(setting.b[0], 88);
    EXPECT_EQ(setting.b[1], rc.rc_base_setting.trim);
    EXPECT_NEAR(rc.rc_base_setting.frequency, 12000000, 120000);
    EXPECT_EQ(setting.b[2], 4);
    EXPECT_NEAR(setting.b[3], 178, 1);
    EXPECT_EQ(setting.b[4], 53);
    EXPECT_EQ(setting.b[5], 0xD8);
    EXPECT_EQ(setting.b[6], 0xF0);
    EXPECT_EQ(setting.divider_code, 0x83);
    EXPECT_EQ(setting.k, 12);
    EXPECT_EQ(chip().frames_with(0x8E).back().raw.size(), 20u);
    EXPECT_EQ(newbaud_, 38400);
    EXPECT_EQ(f().port.baud_rate(), 38400);
    EXPECT_NEAR(chip().chip_rate(), 38400, 38400 * 0.025);
    EXPECT_TRUE(chip().frames_with(0x8F).empty());

    // The chosen setting goes into option bytes 3 and 4, and the report
    // after the download gives it without a warning.
    ASSERT_TRUE(encode_options(f()));
    EXPECT_EQ(f().options.option_byte_table[3].value, 88);
    EXPECT_EQ(f().options.option_byte_table[4].value, chosen.trim);
    platform::reset_beep_count();
    EXPECT_TRUE(report_next_RC_frequency(f()));
    EXPECT_TRUE(logged("   Next time the RC oscillator frequency: "));
    EXPECT_EQ(platform::beep_count(), 0);
}

// A refinement whose measurements give no usable entry: the connection goes
// on with the untrimmed setting, and the report after the download says
// that trimming failed instead of ending the run without a word.
TEST_F(RCTrimming, FailedChoiceIsReported) {
    chip_options().tamper_measure = [](int index, sim::Bytes& data) {
        if (index == 1) data[10] = 0;  // position 14: no entries
    };
    ASSERT_EQ(connect(), 0) << log().toStdString();
    EXPECT_EQ(chip_options().measures.size(), 2u);
    EXPECT_EQ(f().options.rc.rc_chosen_entry, kNoRcEntry);
    ASSERT_TRUE(encode_options(f()));
    EXPECT_EQ(f().options.option_byte_table[3].value, 88);
    EXPECT_EQ(f().options.option_byte_table[4].value, 128);

    platform::reset_beep_count();
    EXPECT_FALSE(report_next_RC_frequency(f()));
    EXPECT_EQ(log_lines().last().toStdString(), rc_trimming_failed_line().toStdString());
    EXPECT_EQ(platform::beep_count(), 3);
}

// No answer to the survey: "Connection failed.(End: ...)" and the handshake
// fails without a message of its own; no refinement is asked for.
TEST_F(RCTrimming, UnansweredSurveyFailsTheConnection) {
    chip().inject(sim::BootLoaderSim::Fault::NoAnswer, 0x65, 1);
    EXPECT_EQ(connect(), -1);
    EXPECT_EQ(chip_options().measures.size(), 1u);
    EXPECT_TRUE(log_lines().last().startsWith("Connection failed.(End: "))
        << log_lines().last().toStdString();
    EXPECT_TRUE(chip().frames_with(0x8E).empty());
}

// A survey answered by a good frame of another code: no refinement is asked
// for and nothing is logged, and the connection goes on to the setting frame
// with the values it holds, those of the information frame; here they bring
// the chip to the top rate.
TEST_F(RCTrimming, ASurveyAnsweredWithAnotherCodeEndsTheTrimmingQuietly) {
    const double hz = chip_oscillator(88, 128);
    const int reload = 256 - static_cast<int>(std::lround(hz / (4 * 38400.0)));
    chip().profile().tail = {88, 128, 4, static_cast<std::uint8_t>(reload), 0, 0, 0};
    chip_options().measure_code = 0x66;

    ASSERT_EQ(connect(), 0) << log().toStdString();

    EXPECT_EQ(chip_options().measures.size(), 1u) << "no refinement";
    EXPECT_EQ(f().options.rc.rc_chosen_entry, kNoRcEntry);
    ASSERT_EQ(chip_options().settings.size(), 1u);
    const sim::RCSetting& setting = chip_options().settings[0];
    EXPECT_EQ(setting.b[0], 88);
    EXPECT_EQ(setting.b[1], 128);
    EXPECT_EQ(setting.b[2], 4);
    EXPECT_EQ(setting.b[3], reload);
    EXPECT_EQ(newbaud_, 38400);
    EXPECT_TRUE(QRegularExpression(
                    R"(^We are trying to connect to target MCU again\.\.\.\[\d\d:\d\d\] \)$)")
                    .match(log_lines().last())
                    .hasMatch())
        << log().toStdString();
    EXPECT_EQ(platform::beep_count(), 0);
}

// Once the window is closing the box's check does not run (no message may
// open), so its text is no target: none is taken, and the chip's turn ends.
TEST_F(RCTrimming, ATargetThatCannotBeCheckedIsNotTaken) {
    f().c("com_RC_frequency", 5).set_text("50");
    f().shell.window_closing = true;
    EXPECT_FALSE(take_target_RC_frequency(f()));
    f().shell.window_closing = false;
    EXPECT_EQ(get_target_RC_frequency(f()), kTarget) << "the last checked target stays";
    EXPECT_EQ(f().c("com_RC_frequency", 5).text(), "50");
    EXPECT_TRUE(h_.dialogs.messages().isEmpty());
}

}  // namespace
}  // namespace vrq
