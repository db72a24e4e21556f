// The RC frequency reports: the next frequency and its error, the blind-zone
// warning, the failed trim, and the tests on the chip's replies.
#include <gtest/gtest.h>

#include <vector>

#include "options/option_numbers.h"
#include "options/rc_report.h"

namespace vrq {
namespace {

// Returns a trim state with three entries in which entry 2 is chosen and holds the given
// frequency. The error is in hundredths of a percent: 10 prints as ".1%" and 1 as ".01%". low and
// high become the blind-zone bounds in Hz.
RcTrimState chosen(int frequency, int error, int low = 0, int high = 0) {
    RcTrimState rc;
    rc.rc_entry_count = 3;
    rc.rc_chosen_entry = 2;
    rc.rc_table[2].frequency = frequency;
    rc.rc_frequency_error = error;
    rc.rc_blind_zone_low = low;
    rc.rc_blind_zone_high = high;
    return rc;
}

// number_text drops the zero before the point (0.1 gives ".1"), trailing zeros and the sign of
// negative zero. report_number_text adds one blank where a non-negative number would carry its
// sign, so " 3.5" and "-3.5" take the same width.
TEST(ReportNumbers, TextsOfTheLog) {
    const struct {
        double value;
        const char* plain;
        const char* report;  // with the sign's place
    } cases[] = {{11.059, "11.059", " 11.059"},
                 {0.1, ".1", " .1"},
                 {0.9216, ".9216", " .9216"},
                 {-0.05, "-.05", "-.05"},
                 {0, "0", " 0"},
                 {-0.0, "0", " 0"},
                 {7.234, "7.234", " 7.234"},
                 {12, "12", " 12"},
                 {-3.5, "-3.5", "-3.5"},
                 {0.26, ".26", " .26"},
                 {123456.789, "123456.789", " 123456.789"}};
    // Each value is checked in both forms, and the value is streamed so a failure names its case.
    for (const auto& c : cases) {
        EXPECT_EQ(number_text(c.value), c.plain) << c.value;
        EXPECT_EQ(report_number_text(c.value), c.report) << c.value;
    }
}

// OK Count after one more chip: the number its text starts with, read as
// every box's number is, plus one, counted exactly at any length.
TEST(ReportNumbers, ACountOneMore) {
    // The cases show the rules. Tab, no-break and ideographic blanks before the number are
    // skipped, and text after it is ignored. Text with no number, including full-width digits,
    // counts as 0. Digits are carried exactly at 310 places. The result is written as
    // report_number_text writes it, so "12.50" gives " 13.5", "-1.5" gives "-.5" and "-0.000"
    // gives " 1".
    const struct {
        QString count;
        QString next;
    } cases[] = {
        {"0", " 1"},
        {" 12 ", " 13"},
        {"12 chips", " 13"},
        {"\t12", " 13"},
        {"\u00A012", " 13"},
        {"\u300012", " 13"},  // an ideographic blank
        {"999999999999999", " 1000000000000000"},
        {" 1000000000000000", " 1000000000000001"},
        {QString(310, '9'), " 1" + QString(310, '0')},
        {"0099", " 100"},
        {"12.50", " 13.5"},
        {".5", " 1.5"},
        {"+4", " 5"},
        {"-3", "-2"},
        {"-1", " 0"},
        {"-1.5", "-.5"},
        {"-0.25", " .75"},
        {"-0.1234567890123456789", " .8765432109876543211"},
        {"-.00000000000000000001", " .99999999999999999999"},
        {"-0.000", " 1"},
        {"-" + QString(310, '0') + "1", " 0"},
        {"", " 1"},
        {"abc", " 1"},
        {"\uFF11\uFF12", " 1"},  // full-width digits are no digits
    };
    for (const auto& c : cases) EXPECT_EQ(counted_on(c.count), c.next) << c.count.toStdString();
}

TEST(NextRcFrequencyReport, FrequencyAndErrorLines) {
    // 11059200 Hz prints with three decimals as 11.059MHz, and an error of 10 prints as ".1%".
    // Below the warning threshold the report is ok, gives no beeps and has four lines, the first
    // of them blank.
    const RcFrequencyReport report = report_next_RC_frequency(chosen(11059200, 10));
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.beeps, 0);
    EXPECT_EQ(report.lines, QStringList({
                                "",
                                "   Next time the RC oscillator frequency: ",
                                "                 11.059MHz (For reference only)",
                                "   Frequency error: .1%   (For reference only)",
                            }));
}

TEST(NextRcFrequencyReport, ErrorTexts) {
    const struct {
        int error;
        const char* line;
    } cases[] = {
        {0, "   Frequency error: 0%   (For reference only)"},
        {-5, "   Frequency error:-.05%   (For reference only)"},
        {25, "   Frequency error: .25%   (For reference only)"},
        {-25, "   Frequency error:-.25%   (For reference only)"},
        {1, "   Frequency error: .01%   (For reference only)"},
    };
    for (const auto& c : cases) {
        const RcFrequencyReport report = report_next_RC_frequency(chosen(11059200, c.error));
        EXPECT_TRUE(report.ok) << c.error;
        ASSERT_EQ(report.lines.size(), 4) << c.error;
        EXPECT_EQ(report.lines[3], c.line);
    }
}

TEST(NextRcFrequencyReport, WarnsOfTheBlindZoneFromAnErrorOf026Percent) {
    // An error of 26 hundredths (0.26%) of either sign already warns, as does 10000. The report is
    // then not ok, beeps three times and adds three lines. A blind zone starting at 0 Hz prints as
    // "0MHz".
    for (int error : {26, -26, 10000}) {
        const RcFrequencyReport report =
            report_next_RC_frequency(chosen(7300000, error, 0, 7234000));
        EXPECT_FALSE(report.ok) << error;
        EXPECT_EQ(report.beeps, 3);
        ASSERT_EQ(report.lines.size(), 7);
        EXPECT_EQ(report.lines[2], "                 7.3MHz (For reference only)");
        EXPECT_EQ(report.lines[4], "You set the frequency of the RC oscillator frequency");
        // fromUtf8 is needed because these expected lines hold non-ASCII bytes that must be read
        // as UTF-8.
        EXPECT_EQ(report.lines[5], QString::fromUtf8("may be blind in this MCU\xEF\xBC\x8C"));
        EXPECT_EQ(report.lines[6],
                  QString::fromUtf8("The frequency blind\xEF\xBC\x9A 0MHz ~ 7.234MHz"));
    }
    // The zone bounds are rounded to three decimals and trailing zeros are dropped: 11998408 gives
    // 11.998, and 12499500 gives 12.500, printed "12.5".
    const RcFrequencyReport report =
        report_next_RC_frequency(chosen(11400000, 300, 11998408, 12499500));
    EXPECT_EQ(report.lines[6],
              QString::fromUtf8("The frequency blind\xEF\xBC\x9A 11.998MHz ~ 12.5MHz"));
}

TEST(NextRcFrequencyReport, WithoutAChosenEntryItSaysTrimmingFailed) {
    // The no-entry marker, indices 13 and 20, and a negative index each fail. The result is the
    // same every time: not ok, three beeps, and the failure line as the only line.
    for (int entry : {kNoRcEntry, 13, 20, -1}) {
        RcTrimState rc = chosen(11059200, 0);
        rc.rc_chosen_entry = entry;
        const RcFrequencyReport report = report_next_RC_frequency(rc);
        EXPECT_FALSE(report.ok) << entry;
        EXPECT_EQ(report.beeps, 3);
        EXPECT_EQ(report.lines, QStringList({rc_trimming_failed_line()}));
    }
    // The wording is pinned here, so any change to the text fails this test.
    EXPECT_EQ(rc_trimming_failed_line(),
              "RC oscillator trimming failed: no frequency setting was chosen.");
}

// Builds a 64-byte info reply: 68h at byte 0, the length byte at byte 2, the factory frequency in
// bytes 46..49 and the last frequency in bytes 50..53, each most significant byte first. All other
// bytes are zero. The cast to unsigned keeps the shift defined for values with the top bit set.
std::vector<std::uint8_t> info_frame(int length_byte, int factory, int last) {
    std::vector<std::uint8_t> r(64, 0);
    r[0] = 0x68;
    r[2] = static_cast<std::uint8_t>(length_byte);
    for (int i = 0; i < 4; ++i) {
        r[46 + i] = static_cast<std::uint8_t>(static_cast<unsigned>(factory) >> (24 - 8 * i));
        r[50 + i] = static_cast<std::uint8_t>(static_cast<unsigned>(last) >> (24 - 8 * i));
    }
    return r;
}

// The version is compared as text, so "10.0" sorts below "6.3", "6.A" sorts above it, and ""
// fails. Index 0 needs a length byte of at least 57 and index 1 at least 14. Indices 2 and -1
// never enable the display. Only the length byte varies here; the buffer stays 64 bytes.
TEST(RcFrequencyDisplay, EnabledByFirmwareTextAndReplyLength) {
    const struct {
        int index;
        const char* version;
        int length;
        bool enabled;
    } cases[] = {
        {0, "6.2", 80, false}, {0, "6.3", 57, true},   {0, "6.3", 56, false},
        {0, "7.0", 60, true},  {0, "", 60, false},     {0, "10.0", 60, false},  // compared as texts
        {1, "6.3", 14, true},  {1, "6.3", 13, false},  {1, "6.A", 20, true},
        {2, "6.3", 60, false}, {-1, "6.3", 60, false},
    };
    for (const auto& c : cases) {
        const auto r = info_frame(c.length, 0, 0);
        EXPECT_EQ(
            enable_disp_RC_frequency(c.index, c.version, r.data(), static_cast<int>(r.size())),
            c.enabled)
            << c.index << " " << c.version << " " << c.length;
    }
    // A size of 2 ends before the length byte at position 2, and a null reply is refused, so both
    // give false.
    const auto r = info_frame(60, 0, 0);
    EXPECT_FALSE(enable_disp_RC_frequency(0, "6.3", r.data(), 2));
    EXPECT_FALSE(enable_disp_RC_frequency(0, "6.3", nullptr, 64));
}

// Two breaks come only when both frequencies are at least 2000000; 1999999 in either field gives
// 0. A value with its top bit set also gives 0.
TEST(RcFrequencyDisplay, FactoryFrequenciesGiveTwoLineBreaksWhenBothArePlausible) {
    const struct {
        int factory, last, breaks;
    } cases[] = {{11000000, 11000000, 2},
                 {2000000, 2000000, 2},
                 {1999999, 11000000, 0},
                 {11000000, 1999999, 0},
                 {static_cast<int>(0x80000000u), 11000000, 0}};
    for (const auto& c : cases) {
        const auto r = info_frame(60, c.factory, c.last);
        EXPECT_EQ(factory_RC_frequency_line_breaks(r.data(), static_cast<int>(r.size())), c.breaks)
            << c.factory << " " << c.last;
    }
    // 54 is the smallest size that still holds byte 53, the last byte of the last-frequency field.
    const auto r = info_frame(60, 11000000, 11000000);
    EXPECT_EQ(factory_RC_frequency_line_breaks(r.data(), 53), 0);  // reply ends before byte 53
    EXPECT_EQ(factory_RC_frequency_line_breaks(r.data(), 54), 2);
}

}  // namespace
}  // namespace vrq
