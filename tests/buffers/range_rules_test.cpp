// The range rules that fit a loaded file to the selected model: what they
// cut, what they clear and the exact messages they leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "buffers/buffers_state.h"
#include "buffers/image_loader.h"
#include "buffers/range_rules.h"
#include "chipdb/chip_lookup.h"
#include "chipdb/chip_table.h"
#include "chipdb/model_rules.h"

#include "support/qt_printers.h"

namespace vrq {
namespace {

// The exact text that rules A and B leave when they cut a file and clear what lay past the cut.
// The tests compare messages with it word for word, so any change to the wording breaks them.
const QString kOverCleared =
    "The file is over the valid scope, and the exceeding part has been cleared.";

// A buffer as a loader leaves it: bytes at the given addresses, last address set.
FileBuffer loaded(const char* kind, std::initializer_list<int> addresses, int last) {
    // An "AP_FILE" gets the code buffer size and any other kind gets the EEPROM buffer size. The
    // value 0x5A marks each stored byte, so a test can tell a kept byte (0x5A) from a cleared one
    // (0).
    FileBuffer b(kind, std::string(kind) == "AP_FILE" ? kCodeBufferSize : kEEPROMBufferSize);
    for (int a : addresses) b.data[a] = 0x5A;
    // Loads start at address 0 here. The rules below only move last_address, and one test sets
    // first_address again to be sure.
    b.first_address = 0;
    b.last_address = last;
    return b;
}

// A series-7 model with code up to 0x1FFF and a data area of 0x2000-0x23FF held in its own buffer.
// own_EEPROM_buffer is the flag that sends these loads through rule A.
LoadModel own_EEPROM_model() {
    LoadModel m;
    m.series = 7;
    m.AP_end = 0x1FFF;
    m.EEPROM_start = 0x2000;
    m.EEPROM_end = 0x23FF;
    m.ISP_end = 0xFFFF;
    m.own_EEPROM_buffer = true;
    return m;
}

// A hex file ending at 0x5000: everything past AP_end (0x2000 and 0x5000) is zeroed and
// last_address falls to 0x1FFF. The code file's checksum suffix is padded with blanks, unlike the
// data file's.
TEST(RuleA, CodeBeyondTheCodeAreaIsCutClearedAndReported) {
    FileBuffer b = loaded("AP_FILE", {0x1FFF, 0x2000, 0x5000}, 0x5000);
    const RangeOutcome out = apply_range_rules(b, own_EEPROM_model(), LoaderKind::Hex);
    EXPECT_EQ(b.last_address, 0x1FFF);
    EXPECT_EQ(b.data[0x1FFF], 0x5A);
    EXPECT_EQ(b.data[0x2000], 0);  // the message says cleared: it is
    EXPECT_EQ(b.data[0x5000], 0);
    EXPECT_EQ(out.messages, QStringList{kOverCleared});
    EXPECT_EQ(out.title, "Open HEX file");
    EXPECT_EQ(out.check_sum_suffix, "H       ");
}

// The data file counts from 0, so the 0x400-byte area 0x2000-0x23FF ends at 0x3FF. The byte at
// 0x400 is one past it and is cleared.
TEST(RuleA, EEPROMFileIsCutToTheDataAreaAndItsBoxEndsInH) {
    FileBuffer b = loaded("Data_File", {0x3FF, 0x400}, 0x400);
    const RangeOutcome out = apply_range_rules(b, own_EEPROM_model(), LoaderKind::Binary);
    EXPECT_EQ(b.last_address, 0x3FF);
    EXPECT_EQ(b.data[0x3FF], 0x5A);
    EXPECT_EQ(b.data[0x400], 0);
    EXPECT_EQ(out.messages, QStringList{kOverCleared});
    EXPECT_EQ(out.title, "Open BIN file");
    EXPECT_EQ(out.check_sum_suffix, "H");

    // A data file ending at 511 lies inside 0x3FF, so it gets no message and keeps its last
    // address.
    FileBuffer fits = loaded("Data_File", {0x3FF}, 511);
    EXPECT_TRUE(apply_range_rules(fits, own_EEPROM_model(), LoaderKind::Binary).messages.isEmpty());
    EXPECT_EQ(fits.last_address, 511);
}

TEST(RuleB, SmallDataAreaCutsAtTheCodeEndAndClearsTheGap) {
    LoadModel m;
    m.series = 4;
    m.AP_end = 0x07FF;
    m.EEPROM_start = 0x1000;
    // 0x1020 - 0x1000 = 0x20, too small a data area for a buffer of its own. So rule B cuts the
    // 0x0FFF load back to AP_end 0x07FF and clears 0x900 in between.
    m.EEPROM_end = 0x1020;  // 32 bytes: no EEPROM buffer of its own
    FileBuffer b = loaded("AP_FILE", {0x7FF, 0x900}, 0x0FFF);
    const RangeOutcome out = apply_range_rules(b, m, LoaderKind::Binary);
    EXPECT_EQ(b.last_address, 0x07FF);
    EXPECT_EQ(b.data[0x900], 0);
    EXPECT_EQ(b.data[0x7FF], 0x5A);
    EXPECT_EQ(out.messages, QStringList{kOverCleared});
}

// Code up to 0x1FFF, data area 0x2000-0x37FF, ISP at 0x3C00-0x3FFF, file limit 0x3C00. Rule C
// picks its case from the series and the loader kind.
LoadModel series_model(int series, const char* name = "VRQ16M89SM") {
    LoadModel m;
    m.series = series;
    m.name = name;
    m.AP_end = 0x1FFF;
    m.range_end = 0x1FFF;
    m.EEPROM_start = 0x2000;
    m.EEPROM_end = 0x37FF;
    m.ISP_start = 0x3C00;
    m.ISP_end = 0x3FFF;
    m.file_limit = 0x3C00;
    return m;
}

// Clearing runs from range_end + 1 (0x2000) to ISP_start - 1 (0x3BFF), so the byte at 0x3C00
// survives. The load's last address 0x3C00 reaches the file limit, so it is reported and set to
// EEPROM_end.
TEST(RuleC, BinaryOfSeries1IsCutAtTheRangeEndWithTheDataAreaCleared) {
    FileBuffer b = loaded("AP_FILE", {0x1FFF, 0x2800, 0x3BFF, 0x3C00}, 0x3C00);
    const RangeOutcome out = apply_range_rules(b, series_model(1), LoaderKind::Binary);
    EXPECT_EQ(b.data[0x1FFF], 0x5A);
    EXPECT_EQ(b.data[0x2800], 0);
    EXPECT_EQ(b.data[0x3BFF], 0);
    EXPECT_EQ(b.data[0x3C00], 0x5A);    // from ISP_start - 1 down only
    EXPECT_EQ(b.last_address, 0x37FF);  // over: the last address becomes the data area's end
    EXPECT_EQ(out.messages,
              QStringList{"    File over the valid scope.\r\n\r\n\r\n          Continue"});
}

TEST(RuleC, BinaryOfSeries2ReportsTheDataAreaAndTheFileLimit) {
    FileBuffer b = loaded("AP_FILE", {0x2100}, 0x2100);
    // Last address 0x2100 lies in the data area and below the file limit. The data is kept and
    // only the data message is given.
    RangeOutcome out = apply_range_rules(b, series_model(2), LoaderKind::Binary);
    EXPECT_EQ(b.data[0x2100], 0x5A);
    EXPECT_EQ(b.last_address, 0x2100);
    EXPECT_EQ(out.messages,
              QStringList{"   Data Memory contain datas.\r\n\r\n\r\n          Continue"});

    // An empty file whose last address reaches the limit gets both texts joined into one message,
    // and is cut to 0x37FF.
    FileBuffer over = loaded("AP_FILE", {}, 0x3C00);
    out = apply_range_rules(over, series_model(2), LoaderKind::Binary);
    EXPECT_EQ(over.last_address, 0x37FF);
    EXPECT_EQ(out.messages,
              QStringList{"    File over the valid scope.\r\n\r\n\r\n"
                          "   Data Memory contain datas.\r\n\r\n\r\n          Continue"});

    // With no_file_limit set, a load ending at 0x2100, past range_end 0x1FFF, counts as over the
    // scope. It gets no data message.
    LoadModel unlimited = series_model(2);
    unlimited.no_file_limit = true;
    FileBuffer cut = loaded("AP_FILE", {}, 0x2100);
    out = apply_range_rules(cut, unlimited, LoaderKind::Binary);
    EXPECT_EQ(out.messages,
              QStringList{"    File over the valid scope.\r\n\r\n\r\n          Continue"});
}

// For these two models the range end is 0x3FFF and clearing stops at 0x7FFF. The byte at 0x8000
// and a binary's last address are left alone.
TEST(RuleC, TheTwoLargeModelsJudgeTheExtentAndClearUpTo7FFF) {
    LoadModel m = series_model(2, "VRQ16M88ST+");
    m.range_end = 0x3FFF;
    m.file_limit = 0xF400;
    m.EEPROM_end = 0xF3FF;
    FileBuffer b = loaded("AP_FILE", {0x3FFF, 0x4000, 0x7FFF, 0x8000}, 0x8000);
    b.first_address = 0;
    RangeOutcome out = apply_range_rules(b, m, LoaderKind::Binary);
    EXPECT_EQ(b.data[0x3FFF], 0x5A);
    EXPECT_EQ(b.data[0x4000], 0);
    EXPECT_EQ(b.data[0x7FFF], 0);
    EXPECT_EQ(b.data[0x8000], 0x5A);
    EXPECT_EQ(b.last_address, 0x8000);  // these two keep their last address
    EXPECT_EQ(out.messages,
              QStringList{"    File over the valid scope.\r\n\r\n\r\n"
                          "   Data Memory contain datas.\r\n\r\n\r\n          Continue"});

    // For a hex load, last_address is set to EEPROM_end 0xF3FF, above the file's own end at
    // 0x9000. Hex messages use one leading blank and an eight-blank Continue.
    FileBuffer hex = loaded("AP_FILE", {0x4000, 0x9000}, 0x9000);
    out = apply_range_rules(hex, m, LoaderKind::Hex);
    EXPECT_EQ(hex.data[0x4000], 0);
    EXPECT_EQ(hex.data[0x9000], 0x5A);
    EXPECT_EQ(hex.last_address, 0xF3FF);
    EXPECT_EQ(out.messages, QStringList{" File over the valid scope.\r\n\r\n\r\n"
                                        " Data Memory contain datas.\r\n\r\n\r\n        Continue"});
}

// The last address 0x1FFF equals the range end, yet the hex rule still finds stored bytes at
// 0x2400 and 0x3000. It clears them and moves last_address to 0x37FF.
TEST(RuleC, HexOfSeries1FindsBytesAboveTheRangeAndClearsThem) {
    FileBuffer b = loaded("AP_FILE", {0x1FFF, 0x2400, 0x3000}, 0x1FFF);
    const RangeOutcome out = apply_range_rules(b, series_model(1), LoaderKind::Hex);
    EXPECT_EQ(b.data[0x1FFF], 0x5A);
    EXPECT_EQ(b.data[0x2400], 0);
    EXPECT_EQ(b.data[0x3000], 0);
    EXPECT_EQ(b.last_address, 0x37FF);
    EXPECT_EQ(out.messages, QStringList{" File over the valid scope.\r\n\r\n\r\n        Continue"});

    // A byte just past the range is found and cleared alike.
    FileBuffer next = loaded("AP_FILE", {0x1FFF, 0x2000}, 0x1FFF);
    apply_range_rules(next, series_model(1), LoaderKind::Hex);
    EXPECT_EQ(next.data[0x2000], 0);

    // With no byte above 0x1FFF, a hex load gets no message and its last address is unchanged.
    FileBuffer clean = loaded("AP_FILE", {0x1FFF}, 0x1FFF);
    EXPECT_TRUE(apply_range_rules(clean, series_model(1), LoaderKind::Hex).messages.isEmpty());
    EXPECT_EQ(clean.last_address, 0x1FFF);
}

TEST(RuleC, HexOfSeries2ReportsDataBelowTheFileLimit) {
    FileBuffer b = loaded("AP_FILE", {0x3BFF}, 0x1000);
    // The byte at 0x3BFF is one below the file limit 0x3C00. It counts as data, is kept, and only
    // the data message is given.
    const RangeOutcome out = apply_range_rules(b, series_model(12), LoaderKind::Hex);
    EXPECT_EQ(b.data[0x3BFF], 0x5A);
    EXPECT_EQ(out.messages, QStringList{" Data Memory contain datas.\r\n\r\n\r\n        Continue"});
}

// Code ends at 0x1FFF and the data area starts at 0x3000, leaving a gap of 0x2000-0x2FFF that rule
// D clears.
LoadModel gap_model(const char* name = "VRQ67M84KT") {
    LoadModel m;
    m.series = 3;
    m.name = name;
    m.AP_end = 0x1FFF;
    m.EEPROM_start = 0x3000;
    m.EEPROM_end = 0x33FF;
    return m;
}

// Gap bytes are zeroed, 0x3100 inside the data area stays, and 0x3500 past EEPROM_end brings
// last_address to 0x33FF. All three findings share one message.
TEST(RuleD, GapDataAndOverflowMakeOneCentredMessage) {
    FileBuffer b = loaded("AP_FILE", {0x1FFF, 0x2000, 0x2FFF, 0x3100, 0x3500}, 0x3500);
    const RangeOutcome out = apply_range_rules(b, gap_model(), LoaderKind::Hex);
    EXPECT_EQ(b.data[0x1FFF], 0x5A);
    EXPECT_EQ(b.data[0x2000], 0);
    EXPECT_EQ(b.data[0x2FFF], 0);
    EXPECT_EQ(b.data[0x3100], 0x5A);
    EXPECT_EQ(b.last_address, 0x33FF);
    // The widest line is the gap text with its CR LF: 46 characters, 18 blanks.
    EXPECT_EQ(out.messages, QStringList{"    File over the valid scope(2000 -- 2FFF).\r\n"
                                        "Data Memory contain datas.\r\n\r\n"
                                        "    File over the valid scope.\r\n\r\n"
                                        "\r\n" +
                                        QString(18, ' ') + "Continue"});
}

// A "YXO" name still has its gap cleared, but no message is left at all.
TEST(RuleD, ModelsNamedYXOAreClearedWithoutAWord) {
    FileBuffer b = loaded("AP_FILE", {0x2000}, 0x1FFF);
    const RangeOutcome out = apply_range_rules(b, gap_model("YXO49M8K71D9"), LoaderKind::Hex);
    EXPECT_EQ(b.data[0x2000], 0);
    EXPECT_TRUE(out.messages.isEmpty());
}

TEST(RuleD, BinaryReachesTheDataAreaOnlyPastItsFirstByte) {
    FileBuffer at = loaded("AP_FILE", {}, 0x3000);
    // A binary whose last address is exactly EEPROM_start 0x3000 raises nothing. One byte further,
    // at 0x3001, brings the data message.
    EXPECT_TRUE(apply_range_rules(at, gap_model(), LoaderKind::Binary).messages.isEmpty());
    FileBuffer past = loaded("AP_FILE", {}, 0x3001);
    // 28 characters wide: 9 blanks.
    EXPECT_EQ(apply_range_rules(past, gap_model(), LoaderKind::Binary).messages,
              QStringList{"Data Memory contain datas.\r\n\r\n\r\n" + QString(9, ' ') + "Continue"});
}

// These facts are read from the loaded chip table. The range end 8191 is 0x1FFF, and the same
// record under a "YXO" name loses its own EEPROM buffer.
TEST(ModelFacts, EEPROMBufferAndRangeEndFollowTheChipTable) {
    ChipTable table;
    load_chip_table(table);
    ModelRecord m;
    int block = 0;
    ASSERT_TRUE(lookup_MCU_by_type(table, "VRQ49M8K71D9", m, block));
    EXPECT_TRUE(has_EEPROM_buffer(m));
    EXPECT_EQ(shown_code_range_end(m, "VRQ49M8K71D9"), 8191);
    EXPECT_TRUE(make_load_model(m, "VRQ49M8K71D9", 8191).own_EEPROM_buffer);
    EXPECT_FALSE(make_load_model(m, "YXO49M8K71D9", 8191).own_EEPROM_buffer);

    ASSERT_TRUE(lookup_MCU_by_type(table, "VRQ16M84SM", m, block));
    EXPECT_FALSE(has_EEPROM_buffer(m));  // series 2 keeps its data area in the code buffer
    // A series-6 record with a data area of 0..100 has no buffer of its own, while 0..101 has one.
    // no_EEPROM_buffer overrides the size.
    m.series = 6;
    m.EEPROM_start = 0;
    m.EEPROM_end = 100;
    EXPECT_FALSE(has_EEPROM_buffer(m));
    m.EEPROM_end = 101;
    EXPECT_TRUE(has_EEPROM_buffer(m));
    m.no_EEPROM_buffer = true;
    EXPECT_FALSE(has_EEPROM_buffer(m));
}

// A project's code image is never shorter than 512 bytes, because no load
// leaves less: the loaders end a load at address 511 at the least, and no
// model's rules cut it back further. Tried for every model of the chip
// table with files that end at 511 and just past each of the model's bounds.
TEST(ModelFacts, NoModelCutsACodeLoadBelowAddress511) {
    // The loaders' floor that this test depends on. If the constant changes, the 511 used below
    // must follow it.
    EXPECT_EQ(kMinimumLastAddress, 511);
    ChipTable table;
    load_chip_table(table);
    int models = 0;
    for (int series = 0; series < ChipTable::kSeriesCount; ++series) {
        for (int row = 0; row < ChipTable::kRowCount; ++row) {
            const QString name = table.cell(series, row, ChipTable::MCU_type);
            // Only a name's first row is tried, so a model listed on several rows is not run
            // twice.
            const std::optional<ChipRowRef> found = find_MCU_type(table, name);
            // A name on several rows is the model of its first row.
            if (!found || found->series != series || found->row != row) continue;
            ModelRecord m;
            int block = 0;
            ASSERT_TRUE(lookup_MCU_by_type(table, name, m, block)) << name.toStdString();
            // file_limit is filled in from code_area_limits before the load model is built, so the
            // rules see the limit they use in practice.
            m.file_limit = code_area_limits(m, name).file_limit;
            const LoadModel model = make_load_model(m, name, shown_code_range_end(m, name));
            // 511 and 0x12000 are the lowest and highest ends tried. The set drops duplicate ends
            // coming from equal bounds.
            std::set<std::int64_t> lasts = {511, 0x12000};
            for (const std::int64_t bound :
                 {std::int64_t{m.AP_end}, std::int64_t{model.range_end},
                  std::int64_t{m.file_limit} - 1, std::int64_t{m.EEPROM_start},
                  std::int64_t{m.EEPROM_end}, std::int64_t{m.ISP_start}, std::int64_t{m.ISP_end}}) {
                // Each bound plus one lies just past it, e.g. AP_end 0x1FFF gives 0x2000.
                // file_limit - 1 + 1 lands on the limit itself. Anything outside [511, 0x12000] is
                // clamped into it.
                lasts.insert(std::clamp<std::int64_t>(bound + 1, 511, 0x12000));
            }
            for (const std::int64_t last : lasts) {
                for (const LoaderKind loader : {LoaderKind::Binary, LoaderKind::Hex}) {
                    const int end = static_cast<int>(last);
                    // Bytes at 0 and at the end give the hex rules something to find above every
                    // bound.
                    FileBuffer b = loaded("AP_FILE", {0, end}, end);
                    apply_range_rules(b, model, loader);
                    EXPECT_GE(b.last_address, 511) << name.toStdString() << " " << end;
                }
            }
            ++models;
        }
    }
    // This guards against an empty or unread table, which would let every loop pass without
    // checking anything.
    EXPECT_GT(models, 100);
}

// Whether anything of a file is left: some address it was stored at, at or
// below the load's last address, that no cleared range covers, however the
// rules noted the ranges they cleared (in any order, one after the other).
TEST(RangeRules, AFileIsLeftWhereAnyOfItsAddressesIsNeitherCutNorCleared) {
    // Each case gives the ranges a file was written to, the ranges noted as cleared, the load's
    // last address, and whether some byte survives.
    const struct {
        const char* label;
        std::vector<AddressRange> written;
        std::vector<AddressRange> cleared;
        std::int32_t last;
        bool held;
    } cases[] = {
        {"one byte, at the last address", {{0x100, 0x100}}, {}, 0x100, true},
        {"past the last address", {{0x101, 0x180}}, {}, 0x100, false},
        {"all cleared", {{0x100, 0x200}}, {{0x100, 0x2FF}}, 0x400, false},
        {"cleared by two ranges, the later noted first",
         {{0x100, 0x200}},
         {{0x200, 0x300}, {0x100, 0x1FF}},
         0x400,
         false},
        {"a byte between two cleared ranges",
         {{0x100, 0x200}},
         {{0x1A1, 0x300}, {0x100, 0x19F}},
         0x400,
         true},
        {"the last byte not cleared", {{0x100, 0x200}}, {{0x100, 0x1FF}}, 0x400, true},
        {"a second run left", {{0x100, 0x1FF}, {0x800, 0x800}}, {{0x100, 0x7FF}}, 0x800, true},
        {"nothing stored", {}, {}, 0x400, false},
    };
    // Only the cleared list of the outcome is filled in. holds_any_of is judged on that list and
    // on the last address alone.
    for (const auto& k : cases) {
        RangeOutcome outcome;
        outcome.cleared = k.cleared;
        EXPECT_EQ(holds_any_of(k.written, outcome, k.last), k.held) << k.label;
    }
}

}  // namespace
}  // namespace vrq
