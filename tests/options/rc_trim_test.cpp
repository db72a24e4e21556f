// The RC measurement table, the trim lines, the estimate and its window, the
// download setting, the nearest entry and the blind zone.
#include <gtest/gtest.h>

#include <vector>

#include "options/option_codec.h"
#include "options/option_tables.h"
#include "options/rc_trim.h"

namespace vrq {
namespace {

// One measured setting. measure_reply packs it into four bytes: frqs, trim, then the count high
// byte first.
struct Point {
    int frqs, trim, count;  // count as the chip sends it, before the baud factor
};

// A measurement reply as the receiver holds it: 68h at position 0, the reply
// code 65h at 3, the entry count at 14, then four bytes per entry, the sum
// and the end byte.
std::vector<std::uint8_t> measure_reply(const std::vector<Point>& points, int announced = -1) {
    std::vector<std::uint8_t> r(15, 0);
    r[0] = 0x68;
    r[3] = 0x65;
    // announced lets a test claim more entries than it sends; a negative value means the real
    // count. The count is cut to one byte.
    r[14] = static_cast<std::uint8_t>(announced < 0 ? points.size() : announced);
    for (const Point& p : points) {
        r.push_back(static_cast<std::uint8_t>(p.frqs));
        r.push_back(static_cast<std::uint8_t>(p.trim));
        // A count above 0xFFFF loses its upper bits here.
        r.push_back(static_cast<std::uint8_t>(p.count >> 8));
        r.push_back(static_cast<std::uint8_t>(p.count & 0xFF));
    }
    // The length byte is the size of the header and entries plus one, taken before the sum and end
    // bytes are added. For one entry it is 20.
    r[2] = static_cast<std::uint8_t>(r.size() + 1);
    // The sum is a fixed pair of bytes, not computed from the reply. The end byte 16h follows it.
    r.push_back(0x12);
    r.push_back(0x34);
    r.push_back(0x16);
    return r;
}

RcParse parse(RcTrimState& rc, const std::vector<std::uint8_t>& reply, const char* baud,
              int target) {
    return parse_RC_table(rc, reply.data(), static_cast<int>(reply.size()), baud, target);
}

// The text is read in MHz and returned in Hz: 11.0592 gives 11059200. The comma in "12,5" ends the
// number, so it reads as 12. Text with no number gives 0. The true flag selects the 24 MHz
// download clock, false the 12 MHz one.
TEST(RcTrimNumbers, TargetFrequencyFromTheBoxText) {
    EXPECT_EQ(get_target_RC_frequency("11.0592"), 11059200);
    EXPECT_EQ(get_target_RC_frequency("4.5000"), 4500000);
    EXPECT_EQ(get_target_RC_frequency(" 45"), 45000000);
    // White space around the number, as Next Value is read.
    EXPECT_EQ(get_target_RC_frequency("\t12"), 12000000);
    EXPECT_EQ(get_target_RC_frequency(QStringLiteral("\u00A012")), 12000000);
    EXPECT_EQ(get_target_RC_frequency(QStringLiteral("\u3000 12\t")), 12000000);
    EXPECT_EQ(get_target_RC_frequency("12,5"), 12000000);
    EXPECT_EQ(get_target_RC_frequency("7.5005"), 7500500);
    EXPECT_EQ(get_target_RC_frequency(""), 0);
    EXPECT_EQ(get_target_RC_frequency("MHz"), 0);
    EXPECT_EQ(get_target_RC_frequency("99999"), 0);  // beyond 32 bits
    EXPECT_EQ(get_download_clock(true), 24000000);
    EXPECT_EQ(get_download_clock(false), 12000000);
}

// The factor goes by the number in the text: "11520" gives 10 and "2400 " still gives 2. The
// conversion constant matches only the listed texts, so both of those fall back to 2061, as ""
// does.
TEST(RcTrimNumbers, ConversionAndBaudFactors) {
    const struct {
        const char* baud;
        int ca, factor;
    } cases[] = {
        {"115200", 2101, 96}, {"57600", 2080, 48}, {"38400", 2075, 32}, {"28800", 2072, 24},
        {"19200", 2070, 16},  {"14400", 2068, 12}, {"9600", 2068, 8},   {"4800", 2066, 4},
        {"2400", 2063, 2},    {"1200", 2061, 1},   {"11520", 2061, 10}, {"", 2061, 0},
        {"2400 ", 2061, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set_fquency_CA(c.baud), c.ca) << c.baud;
        EXPECT_EQ(rc_baud_factor(c.baud), c.factor) << c.baud;
    }
    // The result is (count + 6) * constant: (9320 + 6) * 2063 = 19239538. The sum may reach 32767
    // but not 32768.
    EXPECT_EQ(set_test_RC_pa(9320, 2063), 19239538);
    EXPECT_EQ(set_test_RC_pa(32761, 2101), (32761 + 6) * 2101);
    EXPECT_FALSE(set_test_RC_pa(32762, 2063));  // the sum leaves 16 bits
}

TEST(RcTable, CountsBecomeFrequenciesByTheBaudRate) {
    RcTrimState rc;
    // 0x1234 is 4660. At 2400 baud the factor of 2 makes it 9320, and (9320 + 6) * 2063 gives
    // 19239538. That lone entry is chosen.
    ASSERT_EQ(parse(rc, measure_reply({{0x58, 0x10, 0x1234}}), "2400", 19000000), RcParse::ok);
    EXPECT_EQ(rc.rc_entry_count, 1);
    EXPECT_EQ(rc.rc_table[0], (RCEntry{0x58, 0x10, 9320, 19239538}));
    EXPECT_EQ(rc.rc_chosen_entry, 0);

    // At 1200 baud the factor is 1. At "11520" it is 10, so 1000 becomes 10006 before the constant
    // is applied.
    ASSERT_EQ(parse(rc, measure_reply({{0x18, 0, 1000}}), "1200", 0), RcParse::ok);
    EXPECT_EQ(rc.rc_table[0].frequency, 1006 * 2061);
    ASSERT_EQ(parse(rc, measure_reply({{0x18, 0, 1000}}), "11520", 0), RcParse::ok);
    EXPECT_EQ(rc.rc_table[0].frequency, 10006 * 2061);
}

// The error is in hundredths of a percent: (11070000 - 11059200) / 11059200 is 0.098%, giving 10.
// For 5 MHz against 11.0592 MHz, -54.79% gives -5479. With a target of 0 the nearest entry, 8 MHz
// at index 1, is still chosen, but no error is set.
TEST(RcTable, NearestEntryAndItsError) {
    const struct {
        std::vector<int> frequencies;
        int target, chosen, error;
    } cases[] = {
        {{11070000}, 11059200, 0, 10},
        {{10000000, 11070000, 12000000}, 11059200, 1, 10},
        {{11049200, 11069200}, 11059200, 0, -9},  // equal distances: the earlier entry
        {{11069200, 11049200}, 11059200, 0, 9},
        {{}, 11059200, kNoRcEntry, kNoRcFrequencyError},
        {{40000000}, 11059200, kNoRcEntry, kNoRcFrequencyError},    // too far to be chosen
        {{9000000, 8000000, 12000000}, 0, 1, kNoRcFrequencyError},  // no target
        {{5000000, 48000000}, 11059200, 0, -5479},
    };
    for (const auto& c : cases) {
        RcTrimState rc;
        rc.rc_entry_count = static_cast<int>(c.frequencies.size());
        for (size_t i = 0; i < c.frequencies.size(); ++i)
            rc.rc_table[i].frequency = c.frequencies[i];
        // Stale values are planted so that every case shows both fields being overwritten.
        rc.rc_chosen_entry = 7;
        rc.rc_frequency_error = 123;
        choose_RC_entry(rc, c.target);
        EXPECT_EQ(rc.rc_chosen_entry, c.chosen) << c.target;
        EXPECT_EQ(rc.rc_frequency_error, c.error) << c.target;
    }
}

TEST(RcTable, AnErrorBeyondSixteenBitsKeepsTheErrorHeld) {
    // Both entries are far above the target. Entry 1 is nearer and is chosen, but its error of
    // about 1790000 hundredths does not fit, so the no-error marker stays.
    RcTrimState rc;
    rc.rc_entry_count = 2;
    rc.rc_table[0].frequency = 19000000;  // +18,000 % of 100 kHz: no 16-bit error
    rc.rc_table[1].frequency = 18000000;
    choose_RC_entry(rc, 100000);
    EXPECT_EQ(rc.rc_chosen_entry, 1);
    EXPECT_EQ(rc.rc_frequency_error, kNoRcFrequencyError);
}

TEST(RcTable, RepliesThatCannotBeParsedWhole) {
    const std::vector<Point> thirteen(13, Point{0x58, 1, 2000});
    std::vector<Point> fourteen = thirteen;
    fourteen.push_back({0x58, 2, 2000});

    const struct {
        const char* name;
        std::vector<std::uint8_t> reply;
        const char* baud;
        RcParse result;
        int entry_count;  // -1: unchanged
        int stored;       // entries written
    } cases[] = {
        {"thirteen entries", measure_reply(thirteen), "2400", RcParse::ok, 13, 13},
        {"fourteen entries", measure_reply(fourteen), "2400", RcParse::too_many_entries, 14, 13},
        {"count with its top bit set",
         measure_reply({{0x58, 1, 2000}, {0x58, 2, 0x8000}, {0x58, 3, 2000}}), "2400",
         RcParse::bad_count, 3, 1},
        {"count overflowing with the baud factor", measure_reply({{0x58, 1, 2000}, {0x58, 2, 400}}),
         "115200", RcParse::bad_count, 2, 0},
        {"count overflowing when 6 is added", measure_reply({{0x58, 1, 16381}}), "2400",
         RcParse::bad_count, 1, 0},
        {"reply cut inside the entries",
         [] {
             auto r = measure_reply({{0x58, 1, 2000}, {0x58, 2, 2000}});
             // 22 bytes: the 15-byte header, one whole entry and three bytes of the second.
             r.resize(15 + 4 + 3);
             return r;
         }(),
         "2400", RcParse::too_short, -1, 0},
        {"reply without an entry count", std::vector<std::uint8_t>(14, 0x65), "2400",
         RcParse::too_short, -1, 0},
        {"more entries announced than sent", measure_reply({{0x58, 1, 2000}}, 3), "2400",
         RcParse::too_short, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RcTrimState rc;
        // Every field starts with a marker, so the checks show exactly which parts parse_RC_table
        // wrote.
        rc.rc_entry_count = 99;
        rc.rc_chosen_entry = 4;
        rc.rc_frequency_error = 12;
        const RCEntry marker{1, 2, 3, 4};
        rc.rc_table.fill(marker);
        EXPECT_EQ(parse(rc, c.reply, c.baud, 4200000), c.result);
        EXPECT_EQ(rc.rc_entry_count, c.entry_count < 0 ? 99 : c.entry_count);
        for (int i = 0; i < kRcTableSize; ++i) {
            EXPECT_EQ(rc.rc_table[i] == marker, i >= c.stored) << "entry " << i;
        }
        // The three outcomes: ok chooses afresh; too_short touches nothing; a partly written table
        // drops the earlier choice and error.
        if (c.result == RcParse::ok) {
            EXPECT_EQ(rc.rc_chosen_entry, 0);
        } else if (c.result == RcParse::too_short) {
            // No reply: the earlier choice still matches the table.
            EXPECT_EQ(rc.rc_chosen_entry, 4);
            EXPECT_EQ(rc.rc_frequency_error, 12);
        } else {
            // The table changed under the earlier choice: it is dropped.
            EXPECT_EQ(rc.rc_chosen_entry, kNoRcEntry);
            EXPECT_EQ(rc.rc_frequency_error, kNoRcFrequencyError);
        }
    }
}

// A series-15 chip at 2400 baud trimmed towards 11.0592 MHz with a 12 MHz
// download clock: the survey (band 1 for both target bands and the download
// clock), the lines, the estimate and its window, the blind zone and the
// download setting, then the refinement over the window and the chosen entry,
// which the encoder writes into option bytes 3 and 4.
TEST(RcTrimming, SurveyFitAndRefinementOfAMeasuredChip) {
    // The target is 11059200 Hz.
    const int target = get_target_RC_frequency("11.0592");
    RcTrimState rc;
    // At 2400 baud the factor is 2 and the constant 2063: 1936 gives (3872 + 6) * 2063 = 8000314,
    // 2905 gives 11998408 and 3875 gives 16000628. Entries 0 and 1 feed the low band, entry 2 the
    // high band, and entry 5 is the second download-clock point.
    const auto survey = measure_reply({{88, 0, 1936},
                                       {88, 128, 2905},
                                       {88, 128, 2905},
                                       {88, 255, 3875},
                                       {88, 0, 1936},
                                       {88, 128, 2905}});
    ASSERT_EQ(
        collect_RC_trim_points(rc, survey.data(), static_cast<int>(survey.size()), "2400", target),
        RcParse::ok);
    EXPECT_EQ(rc.rc_table[0].frequency, 8000314);
    EXPECT_EQ(rc.rc_table[1].frequency, 11998408);
    EXPECT_EQ(rc.rc_table[3].frequency, 16000628);
    // Entry 1 is nearest. (11998408 - 11059200) / 11059200 is 8.49%, giving 849.
    EXPECT_EQ(rc.rc_chosen_entry, 1);
    EXPECT_EQ(rc.rc_frequency_error, 849);
    EXPECT_EQ(rc.rc_low_band_fit.points[1], rc.rc_table[1]);
    EXPECT_EQ(rc.rc_high_band_fit.points[0], rc.rc_table[2]);
    EXPECT_EQ(rc.rc_download_clock_fit.points[1], rc.rc_table[5]);

    ASSERT_TRUE(fit_RC_lines(rc));
    // The slope is the frequency gained per trim step: (11998408 - 8000314) / 128 = 31235.1. The
    // low band's offset is its trim-0 point.
    EXPECT_EQ(rc.rc_low_band_fit.slope, 31235);  // 31235.109
    EXPECT_EQ(rc.rc_low_band_fit.offset, 8000314);
    EXPECT_EQ(rc.rc_high_band_fit.slope, 31514);  // 31513.543
    // The offset is taken back to trim 0 with the rounded slope: 11998408 - 128 * 31514 = 7964616.
    EXPECT_EQ(rc.rc_high_band_fit.offset, 7964616);
    EXPECT_EQ(rc.rc_download_clock_fit.slope, 31235);

    estimate_RC_trim(rc, target);
    // On the low line, (11059200 - 8000314) / 31235 is 97.93.
    EXPECT_EQ(rc.rc_estimate.frqs_code, 88);
    EXPECT_EQ(rc.rc_estimate.trim, 97);  // floor(97.93)
    // The window of 11 is moved back so that it spans trims 92 to 102 around the estimate. The
    // refinement below measures exactly those trims.
    ASSERT_TRUE(center_RC_trim_window(rc, 11));
    EXPECT_EQ(rc.rc_estimate.trim, 92);  // 91.5 rounds to the even 92
    set_RC_blind_zone(rc);
    // The zone runs from the low band's second point to the high band's first. Both are 11998408
    // here, so it has no width.
    EXPECT_EQ(rc.rc_blind_zone_low, 11998408);
    EXPECT_EQ(rc.rc_blind_zone_high, 11998408);
    // On the download-clock line, (12000000 - 8000314) / 31235 gives trim 128. The frequency then
    // comes from the line: 8000314 + 128 * 31235 = 11998394.
    compute_base_trim(rc, get_download_clock(false));
    EXPECT_EQ(rc.rc_base_setting.frqs_code, 88);
    EXPECT_EQ(rc.rc_base_setting.trim, 128);
    EXPECT_EQ(rc.rc_base_setting.frequency, 11998394);

    const int counts[11] = {2630, 2638, 2645, 2653, 2660, 2668, 2676, 2683, 2691, 2698, 2706};
    std::vector<Point> window;
    for (int i = 0; i < 11; ++i) window.push_back({88, rc.rc_estimate.trim + i, counts[i]});
    const auto refinement = measure_reply(window);
    ASSERT_EQ(parse(rc, refinement, "2400", target), RcParse::ok);
    EXPECT_EQ(rc.rc_entry_count, 11);
    // Entry 6 is trim 98: 2676 * 2 = 5352, and (5352 + 6) * 2063 = 11053554. (11053554 - 11059200)
    // / 11059200 is -0.051%.
    EXPECT_EQ(rc.rc_chosen_entry, 6);
    EXPECT_EQ(rc.rc_table[6], (RCEntry{88, 98, 5352, 11053554}));
    EXPECT_EQ(rc.rc_frequency_error, -5);  // -5.105

    OptionsState s;
    build_all_option_tables(s);
    s.rc = rc;
    OptionPanelReadings panel;
    panel.wdt_prescaler_text = "256";
    // The encoder takes the chosen entry's frqs code and trim into option bytes 3 and 4.
    encode_options(s, 15, 4, panel);
    EXPECT_EQ(s.option_byte_table[3].value, 88);
    EXPECT_EQ(s.option_byte_table[4].value, 98);
}

TEST(RcTrimming, ASurveyThatFailsToParseLeavesTheFitPointsAlone) {
    RcTrimState rc;
    rc.rc_low_band_fit.points[0].frqs_code = 24;
    // The first count has its top bit set, so the survey is refused. The fit point planted with
    // code 24 must come through unchanged.
    const auto bad = measure_reply({{88, 0, 0x9000}, {88, 128, 2905}});
    EXPECT_EQ(collect_RC_trim_points(rc, bad.data(), static_cast<int>(bad.size()), "2400", 0),
              RcParse::bad_count);
    EXPECT_EQ(rc.rc_low_band_fit.points[0], (RCEntry{24, 0, 0, 0}));
}

TEST(RcTrimming, LinesWithEqualTrimsKeepTheirOwnAndLaterLines) {
    RcTrimState rc;
    // The low band spans trims 0 to 128, giving (12000000 - 8000000) / 128 = 31250. Both high-band
    // points share trim 128, so no slope can be fitted. fit_RC_lines returns false, leaves the
    // high band's 5 and 6, and leaves the download clock line after it unfitted with 7 and 8.
    rc.rc_low_band_fit.points = {RCEntry{88, 0, 0, 8000000}, RCEntry{88, 128, 0, 12000000}};
    rc.rc_high_band_fit.points = {RCEntry{88, 128, 0, 12000000}, RCEntry{88, 128, 0, 12000000}};
    rc.rc_high_band_fit.slope = 5;
    rc.rc_high_band_fit.offset = 6;
    rc.rc_download_clock_fit.points = rc.rc_low_band_fit.points;
    rc.rc_download_clock_fit.slope = 7;
    rc.rc_download_clock_fit.offset = 8;
    EXPECT_FALSE(fit_RC_lines(rc));
    EXPECT_EQ(rc.rc_low_band_fit.slope, 31250);
    EXPECT_EQ(rc.rc_high_band_fit.slope, 5);
    EXPECT_EQ(rc.rc_high_band_fit.offset, 6);
    EXPECT_EQ(rc.rc_download_clock_fit.slope, 7);
    EXPECT_EQ(rc.rc_download_clock_fit.offset, 8);
}

TEST(RcTrimming, EstimateChoosesTheBandAndClipsTheTrim) {
    RcTrimState rc;
    rc.rc_low_band_fit = {
        {RCEntry{24, 0, 0, 4000000}, RCEntry{24, 128, 0, 6000000}}, 15625, 4000000};
    rc.rc_high_band_fit = {
        {RCEntry{88, 0, 0, 7000000}, RCEntry{88, 128, 0, 11000000}}, 31250, 7000000};
    rc.rc_table[0].frequency = 4000000;
    rc.rc_table[1].frequency = 6000000;
    rc.rc_table[2].frequency = 7000000;
    rc.rc_table[3].frequency = 11000000;
    // The band follows the nearest of the four table entries: entries 0 and 1 give the low band, 2
    // and 3 the high band. The trim is (target - offset) / slope, floored and clipped to 0..255.
    // For example, (6400000 - 4000000) / 15625 = 153.6 gives 153, and 13000000 / 31250 = 416
    // becomes 255.
    const struct {
        int target, frqs, trim;
    } cases[] = {
        {5000000, 24, 64},    // low band
        {3000000, 24, 0},     // below the line's trim 0
        {6400000, 24, 153},   // entry 1 nearest: the low band
        {6900000, 88, 0},     // entry 2 nearest: the high band, clipped to 0
        {20000000, 88, 255},  // above trim 255
        {10000000, 88, 96},   // high band
        {6500000, 24, 160},   // equal distance to entries 1 and 2: the earlier, low band
        {60000000, 88, 255},  // none near enough: the high band
    };
    for (const auto& c : cases) {
        rc.rc_estimate = {};
        estimate_RC_trim(rc, c.target);
        EXPECT_EQ(rc.rc_estimate.frqs_code, c.frqs) << c.target;
        EXPECT_EQ(rc.rc_estimate.trim, c.trim) << c.target;
    }
    // With a zero slope the band code is still set, but the trim stays at its earlier 77.
    rc.rc_low_band_fit.slope = 0;
    rc.rc_estimate = {0, 77, 0, 0};
    estimate_RC_trim(rc, 5000000);
    EXPECT_EQ(rc.rc_estimate.frqs_code, 24);
    EXPECT_EQ(rc.rc_estimate.trim, 77);
}

TEST(RcTrimming, RefinementWindow) {
    const struct {
        int estimate, points, first;
    } cases[] = {{250, 11, 245}, {3, 11, 0},  {100, 11, 94},  {101, 11, 96},
                 {255, 1, 255},  {0, 256, 0}, {244, 11, 238}, {249, 11, 245}};
    for (const auto& c : cases) {
        RcTrimState rc;
        rc.rc_estimate.trim = c.estimate;
        ASSERT_TRUE(center_RC_trim_window(rc, c.points));
        EXPECT_EQ(rc.rc_estimate.trim, c.first) << c.estimate << " " << c.points;
        EXPECT_LE(rc.rc_estimate.trim + c.points - 1, 255);
    }
    RcTrimState rc;
    rc.rc_estimate.trim = 100;
    // A window of 0 or more than 256 points is refused, and the estimate stays at 100.
    EXPECT_FALSE(center_RC_trim_window(rc, 0));
    EXPECT_FALSE(center_RC_trim_window(rc, 257));
    EXPECT_EQ(rc.rc_estimate.trim, 100);
}

TEST(RcTrimming, BlindZoneByTheWindowsFirstSetting) {
    RcTrimState rc;
    // The low band runs from 4 MHz to 7.234 MHz and the high band starts at 7.5 MHz. Code 24 with
    // a trim below 128 gives the zone below the low band, 0..4 MHz. A trim of 128 or more, code
    // 88, or code 24 with its top bit set gives the gap between the bands.
    rc.rc_low_band_fit.points = {RCEntry{24, 0, 0, 4000000}, RCEntry{24, 255, 0, 7234000}};
    rc.rc_high_band_fit.points = {RCEntry{88, 0, 0, 7500000}, RCEntry{88, 128, 0, 11000000}};
    const struct {
        int frqs, trim, low, high;
    } cases[] = {{24, 127, 0, 4000000},
                 {24, 128, 7234000, 7500000},
                 {88, 0, 7234000, 7500000},
                 {0x18 | 0x80, 5, 7234000, 7500000}};
    for (const auto& c : cases) {
        rc.rc_estimate = {c.frqs, c.trim, 0, 0};
        set_RC_blind_zone(rc);
        EXPECT_EQ(rc.rc_blind_zone_low, c.low) << c.frqs << "/" << c.trim;
        EXPECT_EQ(rc.rc_blind_zone_high, c.high) << c.frqs << "/" << c.trim;
    }
}

TEST(RcTrimming, DownloadSettingOutsideTrims32To128FallsBackTo64) {
    RcTrimState rc;
    // The line gives 10 MHz at trim 0 and rises 100 kHz per trim. Trim 140 is above 128, so the
    // trim falls back to 64, and the frequency is recomputed for it: 10 MHz + 64 * 100 kHz = 16.4
    // MHz.
    rc.rc_download_clock_fit = {{RCEntry{160, 0, 0, 0}, RCEntry{}}, 100000, 10000000};
    compute_base_trim(rc, 24000000);  // trim 140 on the line
    EXPECT_EQ(rc.rc_base_setting, (RCEntry{160, 64, 0, 16400000}));
    compute_base_trim(rc, 12000000);  // trim 20
    EXPECT_EQ(rc.rc_base_setting.trim, 64);
    compute_base_trim(rc, 13250000);  // trim 32.5 -> 32
    EXPECT_EQ(rc.rc_base_setting.trim, 32);
    EXPECT_EQ(rc.rc_base_setting.frequency, 13200000);
    // With a zero slope only the frqs code follows the line's first point. The trim of 32 and the
    // 13200000 Hz from the previous call are kept.
    rc.rc_download_clock_fit.slope = 0;
    rc.rc_download_clock_fit.points[0].frqs_code = 88;
    compute_base_trim(rc, 12000000);
    EXPECT_EQ(rc.rc_base_setting, (RCEntry{88, 32, 0, 13200000}));
}

}  // namespace
}  // namespace vrq
