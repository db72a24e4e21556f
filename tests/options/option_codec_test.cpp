// Encoding the panel's choices into option bytes and decoding the chip's
// bytes back into the option table.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "all_option_tables.h"
#include "options/option_bytes.h"
#include "options/option_codec.h"
#include "options/option_states.h"
#include "options/option_tables.h"

namespace vrq {
namespace {

// The option class of each series 0 to 20 is passed to encode_options. Series 3 to 5 are class 1,
// series 6 to 10 are class 2, series 15 to 17 are class 4 and series 18 is class 3. Class 4 moves
// byte 8 to row 12 and needs the reordered decode.
constexpr int kClassOf[21] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0, 0, 0, 4, 4, 4, 3, 0, 0};

// Puts the panel into its layout state (each option button as its initial
// value) and then selects the named rows, clearing their partners on the same
// bit, as the panel's reader would report it.
void set_panel(OptionsState& s, int series, const std::vector<const char*>& chosen) {
    // The span bounds every loop, so rows past it in the table are never touched.
    const int table = option_table_for_series(series);
    const int span = option_table_span(table);
    for (int r = 0; r < span; ++r) {
        OptionRow* row = option_row(s, table, r);
        // Only rows whose bit_code parses are reset. The combo and level rows, which carry no bit
        // code, keep what the tables built. An initial_value of "1" becomes "True" and anything
        // else becomes "False".
        if (parse_bit_code(row->bit_code)) {
            row->current_value = row->initial_value == "1" ? "True" : "False";
        }
    }
    for (const char* key : chosen) {
        // An ASSERT here returns only from set_panel, so a missing key leaves the panel half set
        // while the calling test goes on and is marked failed.
        const int r = find_option_row(s, table, key, 0, span - 1);
        ASSERT_GE(r, 0) << key;
        const auto code = parse_bit_code(option_row(s, table, r)->bit_code);
        ASSERT_TRUE(code) << key;
        // The scan includes the chosen row itself, so it ends "True". Every other row on the same
        // byte and bit ends "False", like a radio group.
        for (int other = 0; other < span; ++other) {
            OptionRow* row = option_row(s, table, other);
            const auto c = parse_bit_code(row->bit_code);
            if (c && c->byte_row == code->byte_row && c->bit == code->bit) {
                row->current_value = other == r ? "True" : "False";
            }
        }
    }
}

// The rows of a table that the panel selected, by key.
std::map<QString, bool> selections(const OptionsState& s, int table) {
    // Only bit-coded rows are recorded, mapped to whether they read "True". The round trip takes
    // this before encoding so the decoder's "1"/"0" can be checked against it.
    std::map<QString, bool> out;
    for (int r = 0; r < option_table_span(table); ++r) {
        const OptionRow* row = option_row(s, table, r);
        if (parse_bit_code(row->bit_code)) out[row->key] = row->current_value == "True";
    }
    return out;
}

// Copies just the value field of each byte row and drops the masks and spare.
std::array<int, kOptionByteCount> values(const OptionsState& s) {
    std::array<int, kOptionByteCount> out{};
    for (int r = 0; r < kOptionByteCount; ++r) out[r] = s.option_byte_table[r].value;
    return out;
}

std::array<int, kOptionByteCount> all_255_but(const std::map<int, int>& bytes) {
    std::array<int, kOptionByteCount> out;
    out.fill(255);
    for (const auto& [row, value] : bytes) out[static_cast<size_t>(row)] = value;
    return out;
}

// Each byte becomes two uppercase hex digits and a space. This lets a failed EXPECT_EQ print the
// whole table in a form that can be compared by eye.
std::string hex(const std::array<int, kOptionByteCount>& bytes) {
    std::string out;
    for (int b : bytes) out += QString::asprintf("%02X ", b).toStdString();
    return out;
}

// The defaults, level index 0, centre 1, step 3 and trim "128", are the RC readings that the
// series 17 layout case encodes into bytes 3 and 4 as 115 and 128.
OptionPanelReadings panel_of(const char* prescaler, const char* wake_up, int low_voltage = 0,
                             int centre = 1, int step = 3, const char* trim = "128") {
    OptionPanelReadings p;
    p.wdt_prescaler_text = prescaler;
    p.wake_up_count_text = wake_up;
    p.low_voltage_index = low_voltage;
    p.rc_centre_index = centre;
    p.rc_step_index = step;
    p.rc_trim_text = trim;
    return p;
}

struct RoundTrip {
    const char* name;
    int series;
    std::vector<const char*> chosen;  // besides the layout's initial choices
    OptionPanelReadings panel;
    std::map<int, int> bytes;              // the expected option_byte_table values; the rest 255
    std::map<QString, QString> summaries;  // of the special rows after decoding
};

// These prefixes are padded to a fixed width; SummaryPrefixesHaveTheirFixedWidths pins them at 37,
// or 38 for the did-not-start form.
const QString kWdt = "Pre-scale time of WDT:               ";
const QString kWdtOff = "Pre-scale time of WDT(did not start): ";
const QString kWake = "Wait n clocks after MCU is waked up: ";
const QString kLvd = "Low Voltage detector                 ";

// Worked cases. In "combo texts outside their lists", "255" and "1000" fall back to codes 7 and 3,
// so the bytes and summaries equal the series 9 layout (256 and 32768). In "series 15 no level
// selected", index -1 gives level code 6. Byte 1's low bits become 110 (0xFE) instead of the
// layout's 101 (0xFD).
std::vector<RoundTrip> round_trips() {
    return {
        {"series 0 layout", 0, {}, panel_of("", ""), {{1, 0xF7}}, {}},
        {"series 0 double speed", 0, {"Double_speed_YES"}, panel_of("", ""), {}, {}},
        {"series 1 is default set 0", 1, {}, panel_of("256", "32768"), {}, {}},
        {"series 2 layout", 2, {}, panel_of("", ""), {{1, 0xFD}}, {}},
        {"series 2 every other choice",
         2,
         {"Double_speed_YES", "Half_Gain_YES", "P10_P11_00_Download", "AUX_RAM_Enable_NO",
          "Clear_EEPROM_FFH", "Reset_Close_WDT_NO", "P4_5_As_ALE_NO"},
         panel_of("", ""),
         {{1, 0x00}},
         {}},
        {"series 12 double speed only",
         12,
         {"Double_speed_YES"},
         panel_of("", ""),
         {{1, 0xFC}},
         {}},
        {"series 3 layout",
         3,
         {},
         panel_of("256", ""),
         {{0, 0xBF}, {8, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}}},
        {"series 5 every other choice",
         5,
         {"Interior_Oscillate", "P10_P11_00_Download", "Clear_EEPROM_00H", "Clear_Unused_AP_YES",
          "LowU_Reset_NO", "Unchangeable_WDT_YES", "Power_On_Run_WDT_YES", "Idle_Run_WDT_YES"},
         panel_of("2", ""),
         {{2, 0xFD}, {3, 0x50}, {8, 0xF4}, {16, 0xFE}},
         {{"WDT_Prescalar", kWdt + "2"}}},
        {"series 6 layout",
         6,
         {},
         panel_of("256", ""),
         {{2, 0x7D}, {3, 0xF7}, {8, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}}},
        {"series 6 every other choice",
         6,
         {"Exterior_Oscillate", "EN810_200mS_NO", "Half_Gain_YES", "P10_P11_00_Download",
          "Clear_EEPROM_00H", "LowU_Reset_YES", "Unchangeable_WDT_YES", "Power_On_Run_WDT_YES",
          "Idle_Run_WDT_NO"},
         panel_of("16", ""),
         {{0, 0xBF}, {2, 0xBF}, {3, 0x5B}, {8, 0xF4}},
         {{"WDT_Prescalar", kWdt + "16"}}},
        {"series 7 layout",
         7,
         {},
         panel_of("256", ""),
         {{1, 0x7F}, {2, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}}},
        {"series 7 every other choice",
         7,
         {"Interior_Oscillate", "P4_7_As_RESET_NO", "EN810_200mS_NO", "Half_Gain_YES",
          "P10_P11_00_Download", "Clear_EEPROM_00H", "LowU_Reset_YES", "Unchangeable_WDT_YES",
          "Power_On_Run_WDT_YES", "Idle_Run_WDT_NO"},
         panel_of("64", ""),
         {{0, 0xBE}, {1, 0xBD}, {2, 0x5D}, {8, 0xFC}},
         {{"WDT_Prescalar", kWdt + "64"}}},
        // The RC boxes have no effect on series 8.
        {"series 8 layout",
         8,
         {},
         panel_of("256", "", 0, 3, 7, "7"),
         {{0, 0xBF}, {1, 0x7F}, {2, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}}},
        {"series 8 power-on watchdog",
         8,
         {"Power_On_Run_WDT_YES", "P10_P11_00_Download"},
         panel_of("128", ""),
         {{0, 0xBF}, {1, 0x7F}, {2, 0xD6}, {8, 0xFE}},
         {{"WDT_Prescalar", kWdt + "128"}}},
        // Series 17: byte 8 programmed at row 12; bytes 3 and 4 from the RC boxes.
        {"series 17 layout",
         17,
         {"P10_P11_00_Download"},
         panel_of("256", "", 0, 1, 3, "128"),
         {{0, 0xBF}, {1, 0x7F}, {2, 0xF7}, {3, 115}, {4, 128}, {12, 0xFE}},
         {{"WDT_Prescalar", kWdtOff + "256"}}},
        {"series 9 layout",
         9,
         {},
         panel_of("256", "32768"),
         {{0, 0xBF}, {1, 0x7D}, {2, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}, {"RC30K_Divder", kWake + "32768"}}},
        {"series 9 every other choice",
         9,
         {"Exterior_Oscillate", "P4_7_As_RESET_NO", "EN810_200mS_NO", "Half_Gain_YES",
          "P10_P11_00_Download", "Clear_EEPROM_00H", "LowU_Reset_NO", "Unchangeable_WDT_YES",
          "Power_On_Run_WDT_YES", "Idle_Run_WDT_NO"},
         panel_of("8", "8192"),
         {{0, 0xDE}, {1, 0xBF}, {2, 0x5A}, {8, 0xFC}},
         {{"WDT_Prescalar", kWdt + "8"}, {"RC30K_Divder", kWake + "8192"}}},
        {"series 9 combos at their lowest",
         9,
         {},
         panel_of("2", "4096"),
         {{0, 0x8F}, {1, 0x7D}, {2, 0xF0}},
         {{"WDT_Prescalar", kWdtOff + "2"}, {"RC30K_Divder", kWake + "4096"}}},
        {"series 9 combo texts outside their lists",
         9,
         {},
         panel_of("255", "1000"),
         {{0, 0xBF}, {1, 0x7D}, {2, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}, {"RC30K_Divder", kWake + "32768"}}},
        {"series 10 layout",
         10,
         {},
         panel_of("256", "16384"),
         {{0, 0xAF}, {1, 0x7F}, {2, 0xF7}},
         {{"WDT_Prescalar", kWdtOff + "256"}, {"RC30K_Divder", kWake + "16384"}}},
        // Series 15 and 16: byte 1's low three bits from the level list, bytes 3
        // and 4 the untrimmed setting (no RC entry chosen), byte 8 at row 12.
        {"series 15 layout",
         15,
         {},
         panel_of("256", "", 0),
         {{0, 0xEF}, {1, 0xFD}, {2, 0xF7}, {3, 88}, {4, 128}},
         {{"WDT_Prescalar", kWdtOff + "256"}, {"Low_Voltage_detector", kLvd + "4.05V"}}},
        {"series 16 every other choice",
         16,
         {"P4_7_As_RESET_YES", "EN810_200mS_YES", "P10_P11_00_Download", "Clear_EEPROM_FFH",
          "LowU_Reset_NO", "LowU_Unwrite_NO", "Unchangeable_WDT_YES", "Power_On_Run_WDT_YES",
          "Idle_Run_WDT_NO"},
         panel_of("4", "", 5),
         {{0, 0x7F}, {1, 0x38}, {2, 0x59}, {3, 88}, {4, 128}, {12, 0xFC}},
         {{"WDT_Prescalar", kWdt + "4"}, {"Low_Voltage_detector", kLvd + "3.14V"}}},
        {"series 15 no level selected",
         15,
         {},
         panel_of("256", "", -1),
         {{0, 0xEF}, {1, 0xFE}, {2, 0xF7}, {3, 88}, {4, 128}},
         {{"WDT_Prescalar", kWdtOff + "256"}, {"Low_Voltage_detector", kLvd + "V"}}},
    };
}

TEST(OptionCodec, EncodesEachSeriesChoicesToTheExpectedBytesAndDecodesThemBack) {
    // One series 15 level list serves every case; only tables with a Low_Voltage_detector row read
    // it.
    const QStringList levels = low_voltage_levels(15, "VRQ15N104");
    for (const RoundTrip& t : round_trips()) {
        SCOPED_TRACE(t.name);
        // A fresh state for each case, so no case's panel or bytes carry into the next.
        OptionsState s = all_option_tables();
        set_panel(s, t.series, t.chosen);
        const int table = option_table_for_series(t.series);
        const auto chosen = selections(s, table);

        // The class comes from kClassOf, so series that share a table can still place byte 8
        // differently.
        const OptionEncoding outcome = encode_options(s, t.series, kClassOf[t.series], t.panel);
        EXPECT_TRUE(outcome.encoded);
        EXPECT_FALSE(outcome.refused) << outcome.refusal.toStdString();
        // Comparing hex strings rather than arrays puts the full expected and actual tables in the
        // failure message.
        EXPECT_EQ(hex(values(s)), hex(all_255_but(t.bytes)));

        // The chip reports what was programmed; class 4 reports it back in
        // the order the report hands it to the decoder.
        ChipOptionBytes chip{};
        for (int r = 0; r < kOptionByteCount; ++r) chip[r] = s.option_byte_table[r].value;
        // For class 4 the encoder wrote byte 8's value at row 12. The reorder moves it back into
        // slot 8 and sets slot 12 to 255 before decoding.
        if (kClassOf[t.series] == 4) chip = bytes_for_class_4_decoding(chip);
        // When decode returns false, the table must be 0 or 1, and the selection and summary
        // checks are skipped for that case.
        if (!decode_option_bytes(s, table, chip, levels)) {
            EXPECT_LE(table, 1) << "only tables 0 and 1 have no decoder";
            continue;
        }
        for (const auto& [key, selected] : chosen) {
            const int r = find_option_row(s, table, key);
            // The decoder writes "1" or "0", not the panel's "True"/"False", so this compares
            // against the decoder's form.
            EXPECT_EQ(option_row(s, table, r)->current_value, selected ? "1" : "0")
                << key.toStdString();
        }
        // Special rows are not bit-coded, so selections() misses them. They are checked here: each
        // must be marked "1" and carry its full summary text.
        for (const auto& [key, summary] : t.summaries) {
            const OptionRow* row = option_row(s, table, find_option_row(s, table, key));
            EXPECT_EQ(row->current_value, "1") << key.toStdString();
            EXPECT_EQ(row->summary, summary) << key.toStdString();
        }
    }
}

TEST(OptionCodec, SummaryPrefixesHaveTheirFixedWidths) {
    EXPECT_EQ(kWdt.size(), 37);
    EXPECT_EQ(kWdtOff.size(), 38);
    EXPECT_EQ(kWake.size(), 37);
    EXPECT_EQ(kLvd.size(), 37);
}

// Set 4's defaults leave byte 0 and byte 2 at 255. Any bit that a selection wrongly set or cleared
// would show up in the two expectations below.
TEST(OptionCodec, ABitNoSelectedRowAddressesKeepsItsDefault) {
    OptionsState s = all_option_tables();
    set_panel(s, 4, {});
    // Neither oscillator button selected: byte 2 bit 1 keeps set 4's default.
    for (const char* key : {"Interior_Oscillate", "Exterior_Oscillate"}) {
        option_row(s, 4, find_option_row(s, 4, key))->current_value = "False";
    }
    // A decoder's "1" is not a selection: only "True" counts.
    option_row(s, 4, find_option_row(s, 4, "LowU_Reset_YES"))->current_value = "1";
    // Class 1 is series 4's class in kClassOf.
    encode_options(s, 4, 1, panel_of("256", ""));
    EXPECT_EQ(s.option_byte_table[2].value, 0xFF);
    // Byte 0 staying 0xFF shows that the LowU_Reset_YES row reading "1" was ignored by the
    // encoder.
    EXPECT_EQ(s.option_byte_table[0].value, 0xFF);
}

// Encoding is idempotent: a second pass with the same panel reproduces the same values. The later
// half switches the same state to series 2 and compares it with a fresh series 2 encode.
TEST(OptionCodec, EncodingTwiceGivesTheSameBytesAndNothingLeaksFromAnotherSeries) {
    OptionsState s = all_option_tables();
    set_panel(s, 9, {"P4_7_As_RESET_NO", "Idle_Run_WDT_NO"});
    encode_options(s, 9, 2, panel_of("8", "8192"));
    const auto first = values(s);
    encode_options(s, 9, 2, panel_of("8", "8192"));
    EXPECT_EQ(values(s), first);

    OptionsState fresh = all_option_tables();
    set_panel(fresh, 2, {});
    // Re-running set_panel for series 2 resets that table's rows in s; the series 9 bytes are the
    // only leftover that could differ.
    set_panel(s, 2, {});
    encode_options(fresh, 2, 0, panel_of("", ""));
    encode_options(s, 2, 0, panel_of("", ""));
    EXPECT_EQ(values(s), values(fresh));
    for (int r = 0; r < kOptionByteCount; ++r) {
        // The whole row is compared here, masks and spare included. This proves that series 9's
        // masks were replaced too, not just the values.
        EXPECT_EQ(s.option_byte_table[r], fresh.option_byte_table[r]) << "row " << r;
    }
}

// Series 8 with class 2 keeps byte 8 at row 8. Series 17 with class 4 programs the same 0xFE at
// row 12 and leaves row 8 at 0xFF.
TEST(OptionCodec, TheMoveOfByteEightFollowsTheOptionClassGiven) {
    OptionsState s = all_option_tables();
    set_panel(s, 8, {"P10_P11_00_Download"});
    encode_options(s, 8, 2, panel_of("256", ""));
    EXPECT_EQ(s.option_byte_table[8].value, 0xFE);
    EXPECT_EQ(s.option_byte_table[12].value, 0xFF);

    // The same state is reused, so row 8 going back to 0xFF also shows that the class 4 encode
    // rewrites row 8 rather than leaving the 0xFE from the series 8 encode.
    set_panel(s, 17, {"P10_P11_00_Download"});
    encode_options(s, 17, 4, panel_of("256", ""));
    EXPECT_EQ(s.option_byte_table[8].value, 0xFF);
    EXPECT_EQ(s.option_byte_table[12].value, 0xFE);
    // Only the value moves; the masks of both rows stay.
    EXPECT_EQ(s.option_byte_table[8].or_mask, 252);
    EXPECT_EQ(s.option_byte_table[12].or_mask, 255);
    // The new states describe the bytes as the rows address them.
    EXPECT_EQ(s.new_option_states[option_state_index("P10_P11_00_Download")], "1");
    EXPECT_EQ(s.new_option_states[option_state_index("Disregard_P10_P11")], "0");
}

TEST(OptionCodec, LowVoltageLevelCodeOfEveryListIndex) {
    const struct {
        int index, code;
    } cases[] = {{0, 5},  {1, 4},  {2, 3}, {3, 2},   {4, 1},       {5, 0},      {-1, 6},
                 {-2, 7}, {-3, 5}, {6, 5}, {100, 5}, {INT_MIN, 5}, {INT_MAX, 5}};
    for (const auto& c : cases) EXPECT_EQ(low_voltage_code(c.index), c.code) << c.index;
}

TEST(OptionCodec, ComboCodes) {
    // Codes are positions in this list, so "2" is 0 and "256" is 7. Only an exact text matches.
    // Padded, empty or unlisted texts all give 7, the same as "256".
    const char* prescalers[] = {"2", "4", "8", "16", "32", "64", "128", "256"};
    for (int code = 0; code < 8; ++code) EXPECT_EQ(wdt_prescaler_code(prescalers[code]), code);
    for (const char* other : {"", " 2", "2 ", "512", "1"}) {
        EXPECT_EQ(wdt_prescaler_code(other), 7) << other;
    }
    // Likewise, 4096 to 32768 give 0 to 3, and any other text gives 3, the same as "32768".
    EXPECT_EQ(wake_up_count_code("4096"), 0);
    EXPECT_EQ(wake_up_count_code("8192"), 1);
    EXPECT_EQ(wake_up_count_code("16384"), 2);
    EXPECT_EQ(wake_up_count_code("32768"), 3);
    EXPECT_EQ(wake_up_count_code(""), 3);
    EXPECT_EQ(wake_up_count_code("4096 "), 3);
}

TEST(OptionCodec, ChosenRcEntryGoesIntoBytesThreeAndFour) {
    OptionsState s = all_option_tables();
    set_panel(s, 16, {});
    // Only entry 4 is filled; its first two fields are the bytes expected in rows 3 and 4 when it
    // is chosen.
    s.rc.rc_table[4] = {0xA0, 0x6B, 5000, 11059000};
    s.rc.rc_entry_count = 11;
    const struct {
        int chosen, byte3, byte4;
    } cases[] = {{4, 0xA0, 0x6B},  {255, 88, 128},   {20, 88, 128},
                 {13, 0xFF, 0xFF}, {19, 0xFF, 0xFF}, {-1, 0xFF, 0xFF}};
    for (const auto& c : cases) {
        s.rc.rc_chosen_entry = c.chosen;
        encode_options(s, 16, 4, panel_of("256", ""));
        EXPECT_EQ(s.option_byte_table[3].value, c.byte3) << "entry " << c.chosen;
        EXPECT_EQ(s.option_byte_table[4].value, c.byte4) << "entry " << c.chosen;
    }
}

TEST(OptionCodec, SeriesSeventeenRefusesAnRcSettingTheChipCannotTake) {
    const struct {
        const char* trim;
        int centre, step;
        bool refused;
        int byte3, byte4;
    } cases[] = {
        {"128", 1, 3, false, 115, 128},  {"0", 0, 0, false, 48, 0},
        {"255", 3, 7, false, 247, 255},  {"  200 kHz", 2, 0, false, 176, 200},
        {"12.5", 0, 0, false, 48, 12},  // a fraction rounds half to even
        {"256", 1, 3, true, 115, 255},   {"-1", 1, 3, true, 115, 255},
        {"40000", 1, 3, true, 115, 255}, {"", 1, 3, true, 115, 255},
        {"abc", 1, 3, true, 115, 255},   {"128", -1, 3, true, 255, 128},
        {"128", 4, 3, true, 255, 128},   {"128", 1, 8, true, 255, 128},
        {"128", 1, -1, true, 255, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("trim \"") + c.trim + "\" centre " + std::to_string(c.centre) +
                     " step " + std::to_string(c.step));
        OptionsState s = all_option_tables();
        set_panel(s, 17, {});
        const OptionEncoding outcome =
            encode_options(s, 17, 4, panel_of("256", "", 0, c.centre, c.step, c.trim));
        EXPECT_TRUE(outcome.encoded);
        EXPECT_EQ(outcome.refused, c.refused);
        EXPECT_EQ(outcome.refusal.isEmpty(), !c.refused);
        EXPECT_EQ(s.option_byte_table[3].value, c.byte3);
        EXPECT_EQ(s.option_byte_table[4].value, c.byte4);
        if (c.refused) {
            EXPECT_TRUE(outcome.refusal.contains("0 to 255") ||
                        outcome.refusal.contains("centre frequency"));
        }
    }
    // The exact refusal wording, quoting the trim text as typed, is pinned here even without a
    // set_panel call.
    OptionsState s = all_option_tables();
    const OptionEncoding bad = encode_options(s, 17, 4, panel_of("256", "", 0, 1, 3, "300"));
    EXPECT_EQ(bad.refusal,
              "The RC trim value \"300\" is not a number from 0 to 255; the option bytes cannot "
              "be built.");
}

TEST(OptionCodec, SeriesWithoutOptionBytesLeaveTheTableAlone) {
    // These are the series with no default set, plus -1 and 21. None is encoded, and every row,
    // masks included, keeps its junk values.
    for (int series : {14, 18, 19, 20, -1, 21}) {
        OptionsState s = all_option_tables();
        for (OptionByteRow& row : s.option_byte_table) row = {0x11, 1, 2, 0};
        const OptionEncoding outcome = encode_options(s, series, 0, panel_of("256", "32768"));
        EXPECT_FALSE(outcome.encoded) << series;
        for (const OptionByteRow& row : s.option_byte_table) {
            EXPECT_EQ(row, (OptionByteRow{0x11, 1, 2, 0}));
        }
    }
}

// Each combo-driven row names the control that feeds it and an index. Table 9's prescaler and
// table 10's wake-up count share comWDT_Prescalar at indices 0 and 1. Tables 2, 14 and 1 have no
// prescaler control.
TEST(OptionCodec, RowControlsOfTheComboOptions) {
    const OptionsState s = all_option_tables();
    const auto prescaler = option_row_control(s, 9, "WDT_Prescalar");
    ASSERT_TRUE(prescaler);
    EXPECT_EQ(prescaler->control, "comWDT_Prescalar");
    EXPECT_EQ(prescaler->index, 0);
    const auto wake = option_row_control(s, 10, "RC30K_Divder");
    ASSERT_TRUE(wake);
    EXPECT_EQ(wake->control, "comWDT_Prescalar");
    EXPECT_EQ(wake->index, 1);
    const auto level = option_row_control(s, 16, "Low_Voltage_detector");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->control, "com_RC_frequency");
    EXPECT_EQ(level->index, 4);
    EXPECT_FALSE(option_row_control(s, 2, "WDT_Prescalar"));
    EXPECT_FALSE(option_row_control(s, 14, "WDT_Prescalar"));
    EXPECT_FALSE(option_row_control(s, 1, "WDT_Prescalar"));
}

TEST(OptionCodec, LowVoltageLevelsByModelName) {
    // Series 15 with this model gives the higher list, and series 16 gives the lower list. Since
    // "VRQ1N" also gets the lower list for series 16, that list does not depend on an "L" in the
    // name. Series 17 and 9 have no list.
    EXPECT_EQ(low_voltage_levels(15, "VRQ15N104"),
              QStringList({"4.05", "3.82", "3.61", "3.43", "3.28", "3.14"}));
    EXPECT_EQ(low_voltage_levels(16, "VRQ16L204"),
              QStringList({"2.61", "2.42", "2.26", "2.12", "2.00", "1.89"}));
    EXPECT_EQ(low_voltage_levels(16, "VRQ1N"), low_voltage_levels(16, "VRQ16L204"));
    EXPECT_TRUE(low_voltage_levels(17, "VRQ17N104").isEmpty());
    EXPECT_TRUE(low_voltage_levels(9, "VRQ09N104").isEmpty());
}

// ---- Decoder ------------------------------------------------------------

ChipOptionBytes chip_bytes(const std::map<int, int>& bytes) {
    ChipOptionBytes out;
    out.fill(255);
    for (const auto& [row, value] : bytes) out[static_cast<size_t>(row)] = value;
    return out;
}

const OptionRow& row_of(const OptionsState& s, int table, const char* key) {
    // The key must exist in the table; a missing one sends -1 to option_row and the result is
    // dereferenced unchecked.
    return *option_row(s, table, find_option_row(s, table, key));
}

TEST(OptionDecoder, PolarityOfAPair) {
    OptionsState s = all_option_tables();
    // In table 6, byte 2 at 0xDF has bit 5 clear, which selects the YES row. At 0xFF the bit is
    // set and the NO row is selected instead.
    decode_option_bytes(s, 6, chip_bytes({{2, 0xDF}}), {});
    EXPECT_EQ(row_of(s, 6, "Power_On_Run_WDT_YES").current_value, "1");
    EXPECT_EQ(row_of(s, 6, "Power_On_Run_WDT_NO").current_value, "0");
    decode_option_bytes(s, 6, chip_bytes({{2, 0xFF}}), {});
    EXPECT_EQ(row_of(s, 6, "Power_On_Run_WDT_YES").current_value, "0");
    EXPECT_EQ(row_of(s, 6, "Power_On_Run_WDT_NO").current_value, "1");
}

TEST(OptionDecoder, PrescalerWakeUpCountAndTheirSummaries) {
    const struct {
        int table, prescaler_byte, prescaler_value, byte0;
        QString prescaler, wake_up;
    } cases[] = {
        {6, 2, 0x07, 0xFF, kWdt + "256", ""},
        {6, 2, 0x27, 0xFF, kWdtOff + "256", ""},
        {6, 2, 0xD8, 0xFF, kWdt + "2", ""},
        {4, 3, 0x03, 0xFF, kWdt + "16", ""},
        {5, 3, 0xFC, 0xFF, kWdtOff + "32", ""},
        {8, 2, 0xF1, 0x30, kWdtOff + "4", kWake + "32768"},
        {8, 2, 0x02, 0x00, kWdt + "8", kWake + "4096"},
        {9, 2, 0x25, 0xDF, kWdtOff + "64", kWake + "8192"},
        {9, 2, 0x25, 0xEF, kWdtOff + "64", kWake + "16384"},
        {10, 2, 0x06, 0xFF, kWdt + "128", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        OptionsState s = all_option_tables();
        decode_option_bytes(s, c.table,
                            chip_bytes({{c.prescaler_byte, c.prescaler_value}, {0, c.byte0}}),
                            low_voltage_levels(15, "VRQ15N104"));
        EXPECT_EQ(row_of(s, c.table, "WDT_Prescalar").summary, c.prescaler);
        EXPECT_EQ(row_of(s, c.table, "WDT_Prescalar").current_value, "1");
        if (!c.wake_up.isEmpty()) {
            EXPECT_EQ(row_of(s, c.table, "RC30K_Divder").summary, c.wake_up);
            EXPECT_EQ(row_of(s, c.table, "RC30K_Divder").current_value, "1");
        }
    }
}

TEST(OptionDecoder, LowVoltageLevelsIncludingTheOnesWithoutAnEntry) {
    const QStringList n_levels = low_voltage_levels(15, "VRQ15N104");
    const QStringList other_levels = low_voltage_levels(15, "VRQ15L104");
    const struct {
        int byte1;
        QStringList levels;
        QString summary;
    } cases[] = {
        {0xFD, n_levels, kLvd + "4.05V"},
        {0xF8, n_levels, kLvd + "3.14V"},
        {0x02, other_levels, kLvd + "2.12V"},
        {0xFE, n_levels, kLvd + "V"},
        {0xFF, n_levels, kLvd + "unknown"},
        {0x07, other_levels, kLvd + "unknown"},
        {0xFB, {}, kLvd + "unknown"},
        {0xFA, {"4.05", "3.82"}, kLvd + "unknown"},
        {0xFD, {" 4.05 ", "x"}, kLvd + "4.05V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte1);
        OptionsState s = all_option_tables();
        // 0xD8 in byte 2 is prescaler code 0 with bit 5 clear, so "2" without the did-not-start
        // prefix is expected in every case.
        ASSERT_TRUE(decode_option_bytes(s, 10, chip_bytes({{1, c.byte1}, {2, 0xD8}}), c.levels));
        EXPECT_EQ(row_of(s, 10, "Low_Voltage_detector").summary, c.summary);
        EXPECT_EQ(row_of(s, 10, "Low_Voltage_detector").current_value, "1");
        // The prescaler that follows is decoded whatever the level was.
        EXPECT_EQ(row_of(s, 10, "WDT_Prescalar").summary, kWdt + "2");
    }
}

// Table 4 is marked as well to show that decoding table 10 touches no other table. Within table
// 10, rows inside the span that are not decoded are emptied, and rows past the span keep "mark".
TEST(OptionDecoder, ClearsTheDecodedTableNotTheSelectedSeriesTable) {
    OptionsState s = all_option_tables();
    for (int r = 0; r < kOptionRowsPerTable; ++r) {
        s.option_table[4][r].current_value = "mark";
        s.option_table[10][r].current_value = "mark";
    }
    decode_option_bytes(s, 10, chip_bytes({}), low_voltage_levels(16, "VRQ16N"));
    for (int r = 0; r < kOptionRowsPerTable; ++r) {
        EXPECT_EQ(s.option_table[4][r].current_value, "mark") << "table 4 row " << r;
        const OptionRow& row = s.option_table[10][r];
        const bool decoded = parse_bit_code(row.bit_code) || row.key == "WDT_Prescalar" ||
                             row.key == "Low_Voltage_detector";
        if (r >= option_table_span(10)) {
            EXPECT_EQ(row.current_value, "mark") << "row " << r << " lies past the span";
        } else if (!decoded) {
            EXPECT_EQ(row.current_value, "") << "row " << r;
        }
    }
}

TEST(OptionDecoder, TableTwoChangesNoSummaryAndTablesWithoutADecoderChangeNothing) {
    OptionsState s = all_option_tables();
    const OptionsState before = s;
    // Byte 1 at 0x00 selects P4_5_As_ALE_NO. Decoding table 2 sets only current values, so every
    // summary in the table must match the tables as built.
    ASSERT_TRUE(decode_option_bytes(s, 2, chip_bytes({{1, 0x00}}), {}));
    for (int r = 0; r < kOptionRowsPerTable; ++r) {
        EXPECT_EQ(s.option_table[2][r].summary, before.option_table[2][r].summary);
    }
    EXPECT_EQ(row_of(s, 2, "P4_5_As_ALE_YES").current_value, "0");
    EXPECT_EQ(row_of(s, 2, "P4_5_As_ALE_NO").current_value, "1");
    // These table numbers, in range or not, have no decoder. decode returns false, and every row
    // of every table must still equal the state before the call.
    for (int table : {-1, 0, 1, 3, 11, 20, 21}) {
        OptionsState t = all_option_tables();
        EXPECT_FALSE(decode_option_bytes(t, table, chip_bytes({}), {})) << table;
        for (int k = 0; k < kOptionTableCount; ++k)
            for (int r = 0; r < kOptionRowsPerTable; ++r)
                EXPECT_EQ(t.option_table[k][r], before.option_table[k][r]);
    }
}

TEST(OptionDecoder, ClassFourBytesPutByteTwelveInThePlaceOfEight) {
    ChipOptionBytes bytes;
    // Each slot holds its own index, so the output shows where each byte came from.
    for (int i = 0; i < kOptionByteCount; ++i) bytes[i] = i;
    const ChipOptionBytes out = bytes_for_class_4_decoding(bytes);
    for (int i = 0; i < kOptionByteCount; ++i) {
        // Only two slots change: slot 8 takes byte 12's value and slot 12 becomes 255. Every other
        // slot passes through.
        EXPECT_EQ(out[i], i == 8 ? 12 : i == 12 ? 255 : i) << i;
    }
}

}  // namespace
}  // namespace vrq
