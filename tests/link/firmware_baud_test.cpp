// Firmware-version facts, the baud-rate choice with its frame bytes, and the
// filler timing tables.
#include <gtest/gtest.h>

#include "link/baud.h"
#include "link/filler_tables.h"
#include "link/firmware_facts.h"
#include "link/receiver.h"

namespace vrq {
namespace {

// Version text puts the high and low hex digit of the byte on either side of a point, and a zero
// byte gives no text. Tenths are the digit before the point times ten plus the digit after, so
// "5.7" gives 57. A non-decimal digit after the point adds nothing, and one before it gives 0.
TEST(FirmwareFacts, VersionTextAndTenths) {
    EXPECT_EQ(firmware_version_text(0x57), "5.7");
    EXPECT_EQ(firmware_version_text(0x6A), "6.A");
    EXPECT_EQ(firmware_version_text(0x05), "0.5");
    EXPECT_EQ(firmware_version_text(0x00), "");
    EXPECT_EQ(firmware_version_tenths("5.5"), 55);
    EXPECT_EQ(firmware_version_tenths("5.7"), 57);
    EXPECT_EQ(firmware_version_tenths("5.8"), 58);
    EXPECT_EQ(firmware_version_tenths(""), 0);
    EXPECT_EQ(firmware_version_tenths("5.A"), 50);
    EXPECT_EQ(firmware_version_tenths("A.5"), 0);
}

// Option_Orde returns 1 and writes 5 to its type only for the letter and version pairs below that
// are new enough. The letter must match case, so "d" at 5.8 gives 0.
TEST(FirmwareFacts, OptionOrder) {
    struct Case {
        const char* letter;
        const char* version;
        int result;
    };
    const Case cases[] = {{"D", "5.4", 0}, {"D", "5.5", 1}, {"E", "6.0", 1},
                          {"F", "5.5", 1}, {"G", "5.7", 0}, {"G", "5.8", 1},
                          {"H", "5.8", 0}, {"d", "5.8", 0}, {"C", "9.9", 0}};
    for (const Case& c : cases) {
        // Starting type at -1 proves the call writes it on every path, 0 included.
        int type = -1;
        EXPECT_EQ(Option_Orde(c.letter, c.version, type), c.result) << c.letter << " " << c.version;
        EXPECT_EQ(type, c.result ? 5 : 0) << c.letter << " " << c.version;
    }
    // newer_option_order differs from Option_Orde: "H" passes here from 5.8, while Option_Orde
    // rejects "H" at that same version.
    EXPECT_TRUE(newer_option_order("H", "5.8"));
    EXPECT_FALSE(newer_option_order("H", "5.7"));
    EXPECT_TRUE(newer_option_order("G", "5.8"));
    EXPECT_FALSE(newer_option_order("I", "6.0"));
}

TEST(FirmwareFacts, SizeLimitOfOlderBootLoaders) {
    struct Case {
        const char* version;
        int limit;
    };
    // Of the listed versions only 1.9, 2.4 and 2.6 get 1024; the others, the empty version
    // included, get 2048.
    const Case cases[] = {{"1.8", 2048}, {"2.5", 2048}, {"1.9", 1024}, {"2.4", 1024},
                          {"2.6", 1024}, {"2.7", 2048}, {"", 2048},    {"3.9", 2048}};
    for (const Case& c : cases) {
        // A seed of 7 shows that each listed version overwrites the limit, while "4.0" below
        // leaves it alone.
        int limit = 7;
        get_firmware_size_limit(c.version, limit);
        EXPECT_EQ(limit, c.limit) << c.version;
    }
    int limit = 7;
    get_firmware_size_limit("4.0", limit);
    EXPECT_EQ(limit, 7) << "version 4.0 keeps the previous limit";
}

TEST(FirmwareFacts, SyncModeOfOlderBootLoaders) {
    ReceiveState rx;
    // All three receive flags start set so the 3.9 call shows it clears each one; 4.0 leaves them
    // and the flag untouched.
    rx.sync_hunt_mode = rx.sync1_seen = rx.sync2_seen = true;
    bool flag = true;
    set_sync_mode_by_firmware("4.0", rx, flag);
    EXPECT_TRUE(rx.sync_hunt_mode);
    EXPECT_TRUE(flag);
    set_sync_mode_by_firmware("3.9", rx, flag);
    EXPECT_FALSE(rx.sync_hunt_mode);
    EXPECT_FALSE(rx.sync1_seen);
    EXPECT_FALSE(rx.sync2_seen);
    EXPECT_FALSE(flag);
}

TEST(FirmwareFacts, FactorySerialNumber) {
    // The expected text is the seven bytes at indices 4 through 10, written as upper-case hex
    // pairs. A length of 10 does not reach index 10, so that call gives empty text.
    const std::uint8_t reply[] = {0x68, 0x00, 0x0E, 0x00, 0x01, 0x23, 0x45,
                                  0x67, 0x89, 0xAB, 0xCD, 0x00, 0x16};
    EXPECT_EQ(factory_serial_number_text(reply, sizeof reply), "0123456789ABCD");
    EXPECT_EQ(factory_serial_number_text(reply, 10), "") << "a reply too short holds no number";
}

// --- baud rate -------------------------------------------------------------------

struct BaudCase {
    // Label printed with each failing expectation.
    const char* what;
    std::int64_t clock;
    ReloadKind kind;
    // Highest rate the search may choose.
    int top;
    // Expected reload count n. The 8-bit rate is clock / (16 n) and the 16-bit rate is clock / (32
    // n), as the bounds test below spells out.
    int divisor;
    int rate;
    // Mode code expected in the choice: 0xC0 with an 8-bit reload, -1 with a 16-bit one.
    int mode;
};

// Worked case: 12 MHz with a 16-bit reload and n = 10 gives 12000000 / 320 = 37500 Hz, 2.3 % under
// 38400. 115200 would need n = 3.26, and neither 3 nor 4 comes close enough, so the search settles
// on 38400.
TEST(BaudCalculation, WorkedExamples) {
    const auto R8 = ReloadKind::Reload8;
    const auto R16 = ReloadKind::Reload16;
    const BaudCase cases[] = {
        {"11.0592 MHz, 8-bit", 11059200, R8, 115200, 6, 115200, 0xC0},
        {"12 MHz, 8-bit", 12000000, R8, 115200, 13, 57600, 0xC0},
        {"12 MHz, 16-bit", 12000000, R16, 115200, 10, 38400, -1},
        {"7.3728 MHz, 16-bit: n must be above 2", 7372800, R16, 115200, 4, 57600, -1},
        {"7.3728 MHz, 8-bit", 7372800, R8, 115200, 4, 115200, 0xC0},
        {"3.579545 MHz, 8-bit: 11520", 3579545, R8, 115200, 19, 11520, 0xC0},
        {"1 MHz, 8-bit: 12800", 1000000, R8, 115200, 5, 12800, 0xC0},
        {"12 MHz, 8-bit, top 38400", 12000000, R8, 38400, 20, 38400, 0xC0},
    };
    for (const BaudCase& c : cases) {
        // Seeded at 100 so each case shows that the call writes the chosen candidate's index back
        // into max_no, and that baud_candidate maps that index back to the rate.
        int max_no = 100;
        const auto choice = calculate_baud(c.clock, max_no, c.top, c.kind);
        ASSERT_TRUE(choice) << c.what;
        EXPECT_EQ(choice->divisor, c.divisor) << c.what;
        EXPECT_EQ(choice->rate, c.rate) << c.what;
        EXPECT_EQ(choice->mode_code, c.mode) << c.what;
        EXPECT_EQ(max_no, choice->index) << c.what;
        EXPECT_EQ(baud_candidate(max_no), c.rate) << c.what;
    }
    // 3579545 / (16 x 19) = 11774.8 Hz, which is 2.21 % above 11520, matching the error the choice
    // reports.
    int max_no = 11;
    const auto small = calculate_baud(3579545, max_no, 115200, ReloadKind::Reload8);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->error_percent, 2.21, 0.01);
}

TEST(BaudCalculation, BoundsAreStrict) {
    // 16-bit reload: an error of exactly 4 % does not fit. 32 x 3 x 115200 x
    // 1.04 = 11501568 Hz gives exactly +4 % at 115200 with n = 3.
    int max_no = 11;
    auto choice = calculate_baud(11501568, max_no, 115200, ReloadKind::Reload16);
    ASSERT_TRUE(choice);
    EXPECT_NE(choice->rate, 115200);
    max_no = 11;
    // One hertz less puts the error just under +4 %, so 115200 is taken.
    choice = calculate_baud(11501567, max_no, 115200, ReloadKind::Reload16);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->rate, 115200);
    // 8-bit reload: exactly -2.5 % (16 x 1 x 115200 x 0.975 = 1797120 Hz).
    max_no = 11;
    choice = calculate_baud(1797120, max_no, 115200, ReloadKind::Reload8);
    ASSERT_TRUE(choice);
    EXPECT_NE(choice->rate, 115200);
    max_no = 11;
    // One hertz more lifts the error just above -2.5 %, so 115200 fits.
    choice = calculate_baud(1797121, max_no, 115200, ReloadKind::Reload8);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->rate, 115200);
}

TEST(BaudCalculation, NoneWhenNothingFits) {
    // A limit of 0 finds nothing and leaves it 0. A limit of 100 that finds nothing still comes
    // back as 11.
    int max_no = 0;
    EXPECT_FALSE(calculate_baud(12000000, max_no, 115200, ReloadKind::Reload8));
    EXPECT_EQ(max_no, 0);

    max_no = 100;
    EXPECT_FALSE(calculate_baud(1000, max_no, 115200, ReloadKind::Reload16)) << "a clock too slow";
    EXPECT_EQ(max_no, 11) << "MaxNo comes back held to 11";

    max_no = 100;
    // Zero, negative and very large clocks all give no choice rather than a divisor.
    EXPECT_FALSE(calculate_baud(0, max_no, 115200, ReloadKind::Reload8));
    max_no = 100;
    EXPECT_FALSE(calculate_baud(-5, max_no, 115200, ReloadKind::Reload8));
    max_no = 100;
    EXPECT_FALSE(calculate_baud(5000000000LL, max_no, 115200, ReloadKind::Reload8))
        << "beyond any clock a chip can report";
    max_no = 100;
    EXPECT_FALSE(calculate_baud(12000000, max_no, 1000, ReloadKind::Reload8))
        << "top below every rate";
}

TEST(BaudCalculation, ReloadIsAlwaysAPairOfBytes) {
    // Series 0, 2 and 12 take a 16-bit reload; series 3 and 15 take an 8-bit one.
    EXPECT_EQ(reload_kind_for_series(0), ReloadKind::Reload16);
    EXPECT_EQ(reload_kind_for_series(2), ReloadKind::Reload16);
    EXPECT_EQ(reload_kind_for_series(12), ReloadKind::Reload16);
    EXPECT_EQ(reload_kind_for_series(3), ReloadKind::Reload8);
    EXPECT_EQ(reload_kind_for_series(15), ReloadKind::Reload8);

    int max_no = 100;
    auto choice = calculate_baud(12000000, max_no, 115200, ReloadKind::Reload16);
    // With n = 10 the 16-bit pair is 0x10000 - 10 = 0xFFF6, split into TH 0xFF and TL 0xF6.
    ReloadPair pair = baud_reload(*choice, ReloadKind::Reload16);
    EXPECT_EQ(pair.TH, 0xFF);
    EXPECT_EQ(pair.TL, 0xF6);
    max_no = 100;
    choice = calculate_baud(12000000, max_no, 115200, ReloadKind::Reload8);
    // With n = 13 the 8-bit pair carries the mode code 0xC0 in TH and 256 - 13 = 0xF3 in TL.
    pair = baud_reload(*choice, ReloadKind::Reload8);
    EXPECT_EQ(pair.TH, 0xC0);
    EXPECT_EQ(pair.TL, 0xF3);

    // Every clock from 100 kHz to 200 MHz gives byte values or none.
    for (std::int64_t clock = 100000; clock <= 200000000; clock = clock * 21 / 20) {
        for (const ReloadKind kind : {ReloadKind::Reload16, ReloadKind::Reload8}) {
            // Reset each pass because calculate_baud rewrites the limit; the clock steps up by 5 %
            // each round.
            int limit = 100;
            const auto found = calculate_baud(clock, limit, 115200, kind);
            if (!found) continue;
            const ReloadPair p = baud_reload(*found, kind);
            EXPECT_TRUE(p.TH >= 0 && p.TH <= 255 && p.TL >= 0 && p.TL <= 255) << clock;
        }
    }
}

// Codes fall from 135 toward 128 as the clock rises, with break points set by the series. For
// example, series 1 gives 130 at 4.5 MHz, while series 5 still gives 131 at 12 MHz.
TEST(BaudFrames, ClockRangeCode) {
    struct Case {
        int series;
        double mhz;
        int code;
    };
    const Case cases[] = {{0, 40, 128},  {1, 4.4, 131},  {1, 4.5, 130},    {1, 14, 130},
                          {1, 15, 129},  {1, 29, 129},   {1, 30, 128},     {2, 5, 131},
                          {2, 6, 130},   {11, 10, 130},  {12, 11, 129},    {13, 19, 129},
                          {2, 20, 128},  {5, 1, 135},    {5, 2, 134},      {5, 3, 133},
                          {5, 4, 132},   {5, 6, 132},    {5, 7, 131},      {5, 12, 131},
                          {5, 13, 130},  {6, 20, 130},   {7, 21, 129},     {10, 24, 129},
                          {15, 25, 128}, {5, 12.0, 131}, {3, 11.0592, 131}};
    for (const Case& c : cases)
        EXPECT_EQ(clock_range_code(c.series, c.mhz * 1e6), c.code) << c.series << " " << c.mhz;
}

TEST(BaudFrames, DelayByteAndPause) {
    // The delay byte depends on the rate text, the series, the frame kind and the clock. Series 1
    // Test frames give 255 at 9600 and 19200.
    EXPECT_EQ(baud_delay_byte("1200", 1, BaudFrame::Test, 11e6), 80);
    EXPECT_EQ(baud_delay_byte("1200", 1, BaudFrame::Set, 11e6), 90);
    EXPECT_EQ(baud_delay_byte("2400", 1, BaudFrame::Set, 11e6), 140);
    EXPECT_EQ(baud_delay_byte("9600", 1, BaudFrame::Test, 11e6), 255);
    EXPECT_EQ(baud_delay_byte("19200", 1, BaudFrame::Test, 11e6), 255);
    EXPECT_EQ(baud_delay_byte("9600", 5, BaudFrame::Test, 11e6), 120);
    EXPECT_EQ(baud_delay_byte("4800", 5, BaudFrame::Set, 11e6), 80);
    EXPECT_EQ(baud_delay_byte("2400", 5, BaudFrame::Test, 11e6), 45);
    EXPECT_EQ(baud_delay_byte("1200", 5, BaudFrame::Test, 11e6), 40);
    EXPECT_EQ(baud_delay_byte("57600", 5, BaudFrame::Test, 11e6), 200);
    // Text not in the list, as with the leading space here, falls to the same 200 that 57600 gets.
    EXPECT_EQ(baud_delay_byte(" 2400", 5, BaudFrame::Test, 11e6), 200) << "compared as text";
    // Above 68 MHz the value doubles and stays a byte.
    EXPECT_EQ(baud_delay_byte("2400", 5, BaudFrame::Test, 68000001), 90);
    // At exactly 68 MHz there is no doubling; the bound is strict.
    EXPECT_EQ(baud_delay_byte("2400", 5, BaudFrame::Test, 68000000), 45);
    // Doubling is capped at 255, so the value still fits in one byte.
    EXPECT_EQ(baud_delay_byte("57600", 5, BaudFrame::Set, 80e6), 255);
    EXPECT_EQ(baud_delay_byte("9600", 1, BaudFrame::Set, 80e6), 255);

    EXPECT_EQ(baud_pause_ms("1200", 1, BaudFrame::Test), 20);
    EXPECT_EQ(baud_pause_ms("1200", 1, BaudFrame::Set), 20);
    EXPECT_EQ(baud_pause_ms("4800", 1, BaudFrame::Test), 40);
    EXPECT_EQ(baud_pause_ms("38400", 1, BaudFrame::Test), 30);
    // For series 3 a Test frame waits far longer than a Set frame at the same rate: 120 ms against
    // 20 ms at 9600.
    EXPECT_EQ(baud_pause_ms("9600", 3, BaudFrame::Test), 120);
    EXPECT_EQ(baud_pause_ms("4800", 3, BaudFrame::Test), 140);
    EXPECT_EQ(baud_pause_ms("2400", 3, BaudFrame::Test), 160);
    EXPECT_EQ(baud_pause_ms("1200", 3, BaudFrame::Test), 220);
    EXPECT_EQ(baud_pause_ms("19200", 3, BaudFrame::Test), 150);
    EXPECT_EQ(baud_pause_ms("9600", 3, BaudFrame::Set), 20);
    EXPECT_EQ(baud_pause_ms("4800", 3, BaudFrame::Set), 40);
    EXPECT_EQ(baud_pause_ms("2400", 3, BaudFrame::Set), 60);
    EXPECT_EQ(baud_pause_ms("1200", 3, BaudFrame::Set), 120);
    EXPECT_EQ(baud_pause_ms("115200", 3, BaudFrame::Set), 120);
}

TEST(BaudFrames, ByteNineCaps) {
    // With 0xFF first, byte 9 of these 14-byte frames follows the second argument. Here 0 gives
    // 254 in a Test frame but 255 in a Set frame, 129 gives 254 in both, and 255 gives 2 in both.
    EXPECT_EQ(build_baud_test_frame(0xFF, 0, 45, 0x80, false)[9], 254);
    EXPECT_EQ(build_baud_set_frame(0xFF, 0, 45, false)[9], 255);
    EXPECT_EQ(build_baud_test_frame(0xFF, 129, 45, 0x80, false)[9], 254);
    EXPECT_EQ(build_baud_set_frame(0xFF, 129, 45, false)[9], 254);
    EXPECT_EQ(build_baud_test_frame(0xFF, 255, 45, 0x80, false)[9], 2);
    EXPECT_EQ(build_baud_set_frame(0xFF, 255, 45, false)[9], 2);
    EXPECT_EQ(build_baud_test_frame(0xFF, 0, 45, 0x80, false).size(), 14u);
    EXPECT_EQ(build_baud_set_frame(0xFF, 0, 45, true).size(), 14u);
}

TEST(BaudFrames, OtherSpeedReload) {
    // 0xFFFD is a reload of 3 counts.
    int th = 0xFF, tl = 0xFD, oth = 0, otl = 0;
    // Without the flag the other pair gets twice the count, 0x10000 - 6 = 0xFFFA, and TH and TL
    // are kept.
    set_other_speed_reload(th, tl, oth, otl, false);
    EXPECT_EQ(oth, 0xFF);
    EXPECT_EQ(otl, 0xFA);
    EXPECT_EQ(th, 0xFF);
    EXPECT_EQ(tl, 0xFD);

    th = 0xFF, tl = 0xFD, oth = 0, otl = 0;
    // With the flag the other pair takes the current reload, and the current one is halved.
    set_other_speed_reload(th, tl, oth, otl, true);
    EXPECT_EQ(oth, 0xFF);
    EXPECT_EQ(otl, 0xFD);
    EXPECT_EQ(th, 0xFF);
    EXPECT_EQ(tl, 0xFE);  // 3 / 2 rounds to 2

    // An 8-bit reload's mode code in TH makes r meaningless; the values stay bytes.
    th = 0x00, tl = 0x10, oth = -1, otl = -1;
    set_other_speed_reload(th, tl, oth, otl, false);
    EXPECT_TRUE(oth >= 0 && oth <= 255 && otl >= 0 && otl <= 255);
}

// --- filler tables ------------------------------------------------------------

TEST(FillerTables, LookupsAndIndices) {
    // The table index is the baud index times 7 plus the frequency index. 2400 Bd is row 1 and
    // 11.0592 MHz is column 2, so 1 x 7 + 2 = 9.
    EXPECT_EQ(get_7F_table_index(2400, 11059200), 9);
    EXPECT_EQ(get_7F_delay_a(2400, 11059200), 8);
    EXPECT_EQ(get_7F_delay_b(2400, 11059200), 10);
    EXPECT_EQ(get_7F_number_a(2400, 11059200), 20);
    EXPECT_EQ(get_7F_number_b(2400, 11059200), 50);

    // Each range includes its lower bound. Any clock under 6 MHz, negative ones included, gives 0.
    EXPECT_EQ(get_frequency_index(5999999), 0);
    EXPECT_EQ(get_frequency_index(6000000), 1);
    EXPECT_EQ(get_frequency_index(8399999), 1);
    EXPECT_EQ(get_frequency_index(8400000), 2);
    EXPECT_EQ(get_frequency_index(12000000), 3);
    EXPECT_EQ(get_frequency_index(17000000), 4);
    EXPECT_EQ(get_frequency_index(24000000), 5);
    EXPECT_EQ(get_frequency_index(33999999), 5);
    EXPECT_EQ(get_frequency_index(34000000), 6);
    EXPECT_EQ(get_frequency_index(-1), 0);

    EXPECT_EQ(get_baud_index(1200), 0);
    EXPECT_EQ(get_baud_index(9600), 3);
    EXPECT_EQ(get_baud_index(14400), 4);
    // Every rate from 14400 up shares index 4.
    EXPECT_EQ(get_baud_index(115200), 4);

    // Row 4 spans indices 28 to 34 and holds 255 in all four tables.
    for (int f = 0; f < 7; ++f) {
        const int i = 28 + f;
        EXPECT_EQ(table_7F_delay_befor_send_a(i), 255);
        EXPECT_EQ(table_7F_delay_befor_send_b(i), 255);
        EXPECT_EQ(table_7F_number_a(i), 255);
        EXPECT_EQ(table_7F_number_b(i), 255);
    }
    // Corners of each table.
    EXPECT_EQ(table_7F_delay_befor_send_a(0), 16);
    EXPECT_EQ(table_7F_delay_befor_send_b(22), 65);
    EXPECT_EQ(table_7F_number_a(6), 23);
    EXPECT_EQ(table_7F_number_b(21), 90);
    // Indices outside 0 to 34 give -1.
    EXPECT_EQ(table_7F_number_a(35), -1);
    EXPECT_EQ(table_7F_number_b(-1), -1);
}

TEST(FillerTables, ChangeDelay) {
    // All twenty entries are 2, so each clamped lookup below returns 2 whatever index it lands on.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(delay_delay_BGP_change(i), 2);
    EXPECT_EQ(delay_delay_BGP_change(20), -1);
    EXPECT_EQ(get_BGP_change_delay(3, 250), 2);   // index 15 + 4 = 19
    EXPECT_EQ(get_BGP_change_delay(-1, 0), 2);    // index held at 0
    EXPECT_EQ(get_BGP_change_delay(9, 1000), 2);  // index held at 19
    EXPECT_EQ(get_BGP_change_delay(0, -100), 2);  // floor of a negative quotient
}

}  // namespace
}  // namespace vrq
