// The download flow's decisions on plain data: the plan, the erase frame and
// range, the block frames with their echo and wait, the chip-type check, the
// code range, the placing of read option bytes and the small gates.
#include <gtest/gtest.h>

#include "chipdb/chip_lookup.h"
#include "download/block_frames.h"
#include "download/download_plan.h"
#include "download/download_rules.h"
#include "download/erase_frames.h"
#include "sim/hex_text.h"

namespace vrq {
namespace {

// Builds plan inputs whose EEPROM area starts one address past the code area's end and always ends
// at F3FFh; the firmware version defaults to "5.8".
DownloadPlanInputs plan_inputs(std::int32_t AP_end, std::int32_t file_end, const char* letter,
                               const char* version = "5.8") {
    DownloadPlanInputs in;
    in.AP_end = AP_end;
    in.EEPROM_start = AP_end + 1;
    in.EEPROM_end = 0xF3FF;
    in.file_end = file_end;
    in.firmware_letter = letter;
    in.firmware_version = version;
    return in;
}

// The code area's size is AP_end + 1, so 8191 gives 8192. The call returns false while the file
// ends inside the code area, and true in the cases below where it runs past it.
TEST(DownloadPlan, SplitsTheFileAtTheCodeAreasEnd) {
    DownloadJob job;
    // The file fills the code area exactly.
    EXPECT_FALSE(plan_download_job(job, plan_inputs(8191, 8191, "G")));
    EXPECT_EQ(job.kind, "AP_FILE");
    EXPECT_EQ(job.AP_count, 8192);
    EXPECT_FALSE(job.has_EEPROM_seg);
    // With no EEPROM segment, the next-segment address stays at the area's start.
    EXPECT_EQ(job.EEPROM_seg_next, job.EEPROM_start);
    EXPECT_FALSE(job.clear_unused_AP);

    // A shorter file: the unused rest is erased (the area ends below 3800h).
    plan_download_job(job, plan_inputs(8191, 4095, "G"));
    // file_end 4095 gives 4096 bytes to send, leaving 8192 − 4096 unused bytes in the code area.
    EXPECT_EQ(job.AP_count, 4096);
    EXPECT_TRUE(job.clear_unused_AP);

    // A large code area follows Clear_Unused_AP_YES.
    DownloadPlanInputs big = plan_inputs(61439, 20000, "K");
    // The state is read as text, where "0" and "1" switch the erasing of the rest.
    big.clear_unused_AP_state = "0";
    plan_download_job(job, big);
    EXPECT_FALSE(job.clear_unused_AP);
    big.clear_unused_AP_state = "1";
    plan_download_job(job, big);
    EXPECT_TRUE(job.clear_unused_AP);

    // Letters before C never erase the rest.
    for (const char* letter : {"A", "B"}) {
        plan_download_job(job, plan_inputs(8191, 100, letter));
        EXPECT_FALSE(job.clear_unused_AP) << letter;
    }

    // Clearing must reset the kind to empty and the count to zero, so a later plan starts from
    // nothing.
    clear_download_job(job);
    EXPECT_TRUE(job.kind.isEmpty());
    EXPECT_EQ(job.AP_count, 0);
}

TEST(DownloadPlan, LettersDAndECorrectTheEEPROMArea) {
    DownloadJob job;
    // For letter E at version 6.1, the EEPROM area keeps its start at AP_end + 1 (12287 + 1 =
    // 3000h), but its end is moved from the given F3FFh to 6FFFh.
    DownloadPlanInputs e = plan_inputs(12287, 20000, "E", "6.1");
    plan_download_job(job, e);
    EXPECT_EQ(job.EEPROM_start, 0x3000);
    EXPECT_EQ(job.EEPROM_end, 0x6FFF);
    EXPECT_TRUE(job.has_EEPROM_seg);
    // The segment runs from the first byte past the code area, 12288, up to the file's end, 20000;
    // the next address is one past that.
    EXPECT_EQ(job.EEPROM_seg_start, 12288);
    EXPECT_EQ(job.EEPROM_seg_end, 20000);
    EXPECT_EQ(job.EEPROM_seg_next, 20001);

    // For letter D the area ends at 5119, which is 4096 bytes from its start at 1024. The file's
    // end of 6000 is cut back to that.
    EXPECT_TRUE(plan_download_job(job, plan_inputs(1023, 6000, "D")));
    EXPECT_EQ(job.EEPROM_end, 5119);
    EXPECT_EQ(job.EEPROM_seg_end, 5119) << "clipped to the area";
    EXPECT_EQ(job.EEPROM_seg_next, 5120);

    // The same letter E with version 5.0 ends the area at 2FFFh, not 6FFFh, so the version chooses
    // the end.
    EXPECT_TRUE(plan_download_job(job, plan_inputs(1023, 0x3000, "E", "5.0")));
    EXPECT_EQ(job.EEPROM_end, 0x2FFF);
}

TEST(EraseFrame, SectorCountsByLetterAndModel) {
    // For C 3.2, only the last argument changes the count: 1FFFh gives 16 and 1FFFFh gives 255.
    // For C 2.5, the model name decides between 30 and 126.
    EXPECT_EQ(erase_sector_count("C", "3.2", "VRQ16M89SM", 0x1FFF), 16);
    EXPECT_EQ(erase_sector_count("C", "3.2", "VRQ16M89SM", 0x1FFFF), 255);
    EXPECT_EQ(erase_sector_count("C", "2.5", "VRQ16M89SM", 0), 30);
    EXPECT_EQ(erase_sector_count("C", "2.5", "VRQ16RJ843ST+", 0), 126);
    EXPECT_EQ(erase_sector_count("A", "", "VRQ16RJ89KT", 0), 16);
    EXPECT_EQ(erase_sector_count("B", "", "VRQ16RJ843L9", 0), 124);
    EXPECT_EQ(erase_sector_count("A", "", "VRQ16M843ST", 0), 255);
    EXPECT_EQ(erase_sector_count("I", "6.1", "VRQ49M8K71D9", 0x1FFF), 255);
}

TEST(EraseFrame, ShortAndLongForms) {
    // Traced checksum: 6Ah+00h+0Dh+84h+10h+6×33h = 23Dh, whose low byte 3Dh sits before the
    // closing 16h. Byte 4, 0Dh = 13, is the frame size 15 less 2.
    const Bytes c = build_erase_frame("C", "3.2", 2, false, 16, {0x10000, 0x10000});
    EXPECT_EQ(sim::to_hex(c), "46 B9 6A 00 0D 84 10 33 33 33 33 33 33 3D 16");

    const Bytes e = build_erase_frame("E", "5.6", 4, false, 255, {0x1000, 0x6FFF});
    ASSERT_EQ(e.size(), 15u);
    // Bytes 6 to 12 are the sector count FFh (255), then the start 001000h and the end 006FFFh as
    // three big-endian bytes each.
    EXPECT_EQ(sim::to_hex(Bytes(e.begin() + 6, e.begin() + 13)), "FF 00 10 00 00 6F FF");

    struct Case {
        const char* letter;
        const char* version;
        int series;
        bool sum16;
        std::size_t size;
        int length;
        int padding;
    };
    // Each row gives the frame size, the length byte (always the size less 2) and how many padding
    // bytes start at byte 24. A padding of zero means none.
    const Case cases[] = {{"G", "5.5", 5, true, 142, 140, 115},
                          {"I", "6.1", 7, false, 141, 139, 115},
                          {"R", "6.3", 16, false, 61, 59, 34},
                          {"H", "5.6", 6, true, 16, 14, 0}};
    for (const Case& k : cases) {
        const Bytes f = build_erase_frame(k.letter, k.version, k.series, k.sum16, 255, {0, 0});
        ASSERT_EQ(f.size(), k.size) << k.letter;
        EXPECT_EQ(f[4], k.length);
        // Padding counts down from 80h. With 115 bytes the last one is 128 − 114 = 14.
        if (k.padding > 0) {
            EXPECT_EQ(f[24], 0x80);
            EXPECT_EQ(f[24 + k.padding - 1], 128 - (k.padding - 1));
        }
        std::uint32_t sum = 0;
        // The checksum takes two bytes when sum16 is set or the series is 15 or 16. So the R row
        // at series 16 uses two bytes though its sum16 is false.
        const bool two = k.sum16 || k.series == 15 || k.series == 16;
        // The checksum sits just before the closing 16h, and the sum covers bytes 2 up to it.
        const std::size_t end = f.size() - 1 - (two ? 2 : 1);
        for (std::size_t i = 2; i < end; ++i) sum += f[i];
        if (two) {
            EXPECT_EQ((f[end] << 8) | f[end + 1], static_cast<int>(sum & 0xFFFF));
        } else {
            EXPECT_EQ(f[end], sum & 0xFF);
        }
        EXPECT_EQ(f.back(), 0x16);
    }
}

TEST(EraseRange, FromThePlanAndTheKeepEEPROMBit) {
    DownloadJob job;
    // With the rest cleared, erasing starts at the first unused address, AP_count 1000h, and runs
    // to the EEPROM area's end.
    job.clear_unused_AP = true;
    job.AP_count = 0x1000;
    job.EEPROM_start = 0x2000;
    job.EEPROM_end = 0x6FFF;
    EraseRangeInputs in;
    in.firmware_letter = "E";
    in.chip_option_bytes.fill(0);
    EraseRange r = erase_range(job, in);
    EXPECT_EQ(r.start, 0x1000);
    EXPECT_EQ(r.end, 0x6FFF);
    // Bit 02h of option byte 8 stops the range at the EEPROM area's start, 2000h, instead of its
    // end.
    in.chip_option_bytes[8] = 0x02;  // keep the EEPROM area
    r = erase_range(job, in);
    EXPECT_EQ(r.start, 0x1000);
    EXPECT_EQ(r.end, 0x2000) << "up to the EEPROM area's start";

    // Before letter D the frame carries no range.
    in.firmware_letter = "C";
    r = erase_range(job, in);
    // 10000h in both ends is the no-range value that the short frame in
    // EraseFrame.ShortAndLongForms also carries.
    EXPECT_EQ(r.start, 0x10000);
    EXPECT_EQ(r.end, 0x10000);
}

TEST(EraseRange, Series11To13UseTheirOwnBitInBothBranches) {
    DownloadJob job;
    job.has_EEPROM_seg = true;
    job.EEPROM_seg_end = 0x3FFF;
    job.EEPROM_start = 0x2000;
    job.EEPROM_end = 0xF3FF;
    EraseRangeInputs in;
    in.firmware_letter = "M";
    in.series_11_to_13 = true;
    in.chip_option_bytes.fill(0);
    in.chip_option_bytes[8] = 0x02;  // not the bit of these series
    // Erasing starts one past the EEPROM segment's end, 3FFFh + 1 = 4000h. Byte 8's bit 02h is
    // ignored for these series.
    EraseRange r = erase_range(job, in);
    EXPECT_EQ(r.start, 0x4000);
    EXPECT_EQ(r.end, 0xF3FF) << "keep bit (byte 1 bit 3) clear: erase to the end";
    // Setting bit 08h of byte 1 moves the end to 4000h, the same as the start.
    in.chip_option_bytes[1] = 0x08;
    r = erase_range(job, in);
    EXPECT_EQ(r.end, 0x4000);
}

TEST(BlockFrames, BootLoaderAndDemoForms) {
    // An all-FFh image makes the sums easy to check: 128 × FFh = 7F80h.
    std::vector<std::uint8_t> image(0x2000, 0xFF);
    const BlockFrame one = build_block_frame(0x1000, 128, 0x00, image, false);
    ASSERT_EQ(one.frame.size(), 142u);
    // Header: length 8Ch (the size 142 less 2), then the retry code 00h, the address 00001000h in
    // four bytes, and the block length 0080h.
    EXPECT_EQ(sim::to_hex(Bytes(one.frame.begin(), one.frame.begin() + 12)),
              "46 B9 6A 00 8C 00 00 00 10 00 00 80");
    EXPECT_EQ(sim::to_hex(Bytes(one.frame.end() - 2, one.frame.end())), "06 16");
    // The boot-loader echo is the low byte of the data sum: 7F80h becomes 80h.
    EXPECT_EQ(one.echo_sum, 0x80);

    // The true flag adds one byte: the size grows to 143 and the length byte to 8Dh.
    const BlockFrame two = build_block_frame(0x1000, 128, 0x00, image, true);
    ASSERT_EQ(two.frame.size(), 143u);
    EXPECT_EQ(two.frame[4], 0x8D);
    EXPECT_EQ(sim::to_hex(Bytes(two.frame.end() - 3, two.frame.end())), "81 07 16");
    EXPECT_EQ(build_block_frame(0x1000, 128, 0x30, image, true).frame[5], 0x30) << "a retry";

    const BlockFrame demo = build_demo_block_frame(0x1000, 128, 0xB3, image);
    // The demo header carries 8Eh, the whole size of 142, then the command byte given (B3h), a
    // four-byte address and a two-byte length.
    ASSERT_EQ(demo.frame.size(), 142u);
    EXPECT_EQ(sim::to_hex(Bytes(demo.frame.begin(), demo.frame.begin() + 11)),
              "5A A5 00 8E B3 00 00 10 00 00 80");
    EXPECT_EQ(sim::to_hex(Bytes(demo.frame.end() - 3, demo.frame.end())), "82 50 16");
    // The demo echo keeps the full 16-bit sum, 7F80h.
    EXPECT_EQ(demo.echo_sum, 0x7F80);
}

TEST(BlockFrames, ABlockPastTheImagesEndIsPaddedWithTheFillByte) {
    std::vector<std::uint8_t> image(0x100, 0xAA);
    // Asking for 32 bytes at F0h of a 100h-byte image gives 16 image bytes (F0h to FFh) and then
    // 16 fill bytes.
    const Bytes bytes = image_bytes(image, 0xF0, 32);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[15], 0xAA);
    EXPECT_EQ(bytes[16], kBufferFillByte);
    EXPECT_EQ(bytes[31], kBufferFillByte);
    const BlockFrame frame = build_block_frame(0xF0, 32, 0x00, image, false);
    // The expected echo is the low byte of the 16 image bytes' sum: 16 × AAh = AA0h, giving A0h.
    EXPECT_EQ(frame.echo_sum, (16 * 0xAA) & 0xFF);
}

TEST(BlockFrames, RepliesThatAcceptABlock) {
    const auto reply = [](std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); };
    // Newer boot loaders: code 00h and the echo.
    Bytes r = reply({0x68, 0x00, 0x07, 0x00, 0x80, 0x87, 0x16});
    // With the newer flag set, byte 3 must be 00h and byte 4 must equal the echo.
    EXPECT_TRUE(block_reply_accepts(r.data(), 7, true, 0x80));
    EXPECT_FALSE(block_reply_accepts(r.data(), 7, true, 0x81));
    r = reply({0x68, 0x00, 0x07, 0x80, 0x80, 0x07, 0x16});
    EXPECT_FALSE(block_reply_accepts(r.data(), 7, true, 0x80)) << "code 80h";
    // Older ones: the short acknowledgement takes any block.
    r = reply({0x68, 0x00, 0x06, 0x80, 0xEE, 0x16});
    // The older form accepts a 6-byte reply with 80h in byte 3, whatever echo is expected. A
    // 7-byte reply must echo in byte 4.
    EXPECT_TRUE(block_reply_accepts(r.data(), 6, false, 0x12));
    r = reply({0x68, 0x00, 0x07, 0x80, 0x12, 0x01, 0x16});
    EXPECT_TRUE(block_reply_accepts(r.data(), 7, false, 0x12));
    EXPECT_FALSE(block_reply_accepts(r.data(), 7, false, 0x13));
    r = reply({0x68, 0x00, 0x06, 0x81, 0xEF, 0x16});
    EXPECT_FALSE(block_reply_accepts(r.data(), 6, false, 0x12));
    // The ISP DEMO reply carries the 16-bit echo in bytes 5 and 6.
    r = reply({0x5A, 0xA5, 0x00, 0x0A, 0xB3, 0x7F, 0x80, 0x00, 0x00, 0x16});
    // The demo echo is compared big-endian: 7Fh in byte 5, 80h in byte 6.
    EXPECT_TRUE(demo_block_reply_accepts(r.data(), 10, 0x7F80));
    EXPECT_FALSE(demo_block_reply_accepts(r.data(), 10, 0x7F81));
    // A bare answer has no echo: its bytes 5 and 6 are its own sum.
    r = reply({0x5A, 0xA5, 0x00, 0x08, 0xB3, 0x01, 0xBA, 0x16});
    // Here 5Ah+A5h+00h+08h+B3h = 1BAh, so the 8-byte reply is refused even though 01BAh equals the
    // echo passed.
    EXPECT_FALSE(demo_block_reply_accepts(r.data(), 8, 0x01BA));
}

TEST(BlockFrames, ReplyWaitFollowsClockAndRate) {
    // At 11.0592 MHz the wait grows as the baud rate falls: 1200, 3000 and 5000 ms. A 2 MHz clock
    // at 115200 waits 4000 ms.
    EXPECT_EQ(block_reply_timeout_ms(11059200, 115200), 1200);
    EXPECT_EQ(block_reply_timeout_ms(11059200, 2400), 3000);
    EXPECT_EQ(block_reply_timeout_ms(11059200, 1200), 5000);
    EXPECT_EQ(block_reply_timeout_ms(24000000, 4800), 2000);
    EXPECT_EQ(block_reply_timeout_ms(2000000, 115200), 4000);
    EXPECT_EQ(block_reply_timeout_ms(24000000, 57600), 1000);
}

// The alternative MCU code defaults to empty, so only the J case below sets one.
ChipTypeFacts facts(const char* letter, int series, const char* chip_code, const char* code,
                    const char* alt = "") {
    ChipTypeFacts c;
    c.firmware_letter = letter;
    c.selected_series = series;
    c.chip_code = chip_code;
    c.selected_MCU_code = code;
    c.selected_alt_MCU_code = alt;
    return c;
}

TEST(ChipType, RulesByLetter) {
    // For C, equal codes pass only at series 11. Series 5 with the same codes fails.
    EXPECT_TRUE(chip_type_matches(facts("C", 11, "F401", "F401")));
    EXPECT_FALSE(chip_type_matches(facts("C", 5, "F401", "F401")));
    // J accepts a chip code that matches the alternative code rather than the main one.
    EXPECT_TRUE(chip_type_matches(facts("J", 8, "D2FE", "D262", "D2FE")));
    EXPECT_FALSE(chip_type_matches(facts("I", 7, "D168", "D164")));
    // For I, matching codes still fail at series 8.
    EXPECT_FALSE(chip_type_matches(facts("I", 8, "D164", "D164")));
    EXPECT_TRUE(chip_type_matches(facts("P", 3, "1234", "ABCD"))) << "no test for P";

    // Letter A compares block sizes only: 512 against 128 fails and 128 against 128 passes.
    ChipTypeFacts a = facts("A", 4, "", "");
    a.chip_block_size = 512;
    a.pc_block_size = 128;
    EXPECT_FALSE(chip_type_matches(a));
    a.chip_block_size = 128;
    EXPECT_TRUE(chip_type_matches(a));

    ChipTypeFacts b = facts("B", 1, "", "");
    b.detected_model_name = "VRQ16RJ843KT";
    b.device_box_text = "VRQ16RJ843L9";
    EXPECT_TRUE(chip_type_matches(b));
    b.device_box_text = "VRQ16RJ81KT";
    EXPECT_FALSE(chip_type_matches(b));

    // Letter E compares the detected MCU type with the selected one.
    ChipTypeFacts e = facts("E", 4, "", "");
    e.detected_MCU_type = "VRQ49M8274KT";
    e.selected_MCU_type = "VRQ49M8274KT";
    EXPECT_TRUE(chip_type_matches(e));
    e.selected_MCU_type = "VRQ49M8279KT";
    EXPECT_FALSE(chip_type_matches(e));
}

// Letter F takes the flash size from the chip table, by the detected model.
TEST(ChipType, LetterFTakesTheFlashSizeFromTheChipTable) {
    ChipTable table;
    load_chip_table(table);
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"VRQ49M8243KT", true},    // 16 KB
        {"VRQ49M8297KT", true},    // 20 KB
        {"VRQ49M8292KT", true},    // 24 KB
        {"VRQ49M8291KT", true},    // 28 KB
        {"VRQ49RJ8291KT", true},   // 28 KB
        {"VRQ49M8249KT", false},   // 12 KB
        {"VRQ49M8274KT", false},   // 1 KB
        {"VRQ49M8K21L", false},    // 48 KB
        {"VRQ49RJ8K09D9", false},  // 32 KB
        {"VRQ40N743", false},      // 16 KB, but another family
    };
    for (const auto& k : cases) {
        ModelRecord model;
        int block = 0;
        // Every name must be in the table, and its code area's end becomes the detected AP_end
        // checked below.
        ASSERT_TRUE(lookup_MCU_by_type(table, k.name, model, block)) << k.name;
        ChipTypeFacts f = facts("F", 9, "", "");
        f.detected_model_name = k.name;
        f.detected_AP_end = model.AP_end;
        EXPECT_EQ(chip_type_matches(f), k.accepted) << k.name;
    }
    // A name the table does not know has no size.
    ChipTypeFacts unknown = facts("F", 9, "", "");
    // detected_AP_end is left at its default, since the table has no size for this name.
    unknown.detected_model_name = "VRQ49M8216KT";
    EXPECT_FALSE(chip_type_matches(unknown));
}

TEST(CodeRange, TopAddressBySeriesAndFirmware) {
    // Series 6 at 6.1 gives 13FFh unless the flag is set, in which case the given top 17FFh is
    // kept.
    EXPECT_EQ(code_range_top(6, "6.1", false, 0x17FF), 0x13FF);
    EXPECT_EQ(code_range_top(6, "6.1", true, 0x17FF), 0x17FF);
    EXPECT_EQ(code_range_top(3, "5.0", false, 0x13FF), 0x13FF);
    // For series 3, version 5.0 keeps the given 13FFh but 5.1 raises it to 5DFFh.
    EXPECT_EQ(code_range_top(3, "5.1", false, 0x13FF), 0x5DFF);
    // At series 4, the given top decides: 3C00h gives 6FFFh and 3BFFh gives 5DFFh.
    EXPECT_EQ(code_range_top(4, "5.6", false, 0x3C00), 0x6FFF);
    EXPECT_EQ(code_range_top(4, "5.6", false, 0x3BFF), 0x5DFF);
    EXPECT_EQ(code_range_top(7, "6.1", false, 0xF3FF), 0xF3FF);
    EXPECT_EQ(code_range_top(17, "", false, 0x07FF), 0x2FFF);
    // -1 is the result for series 2 here.
    EXPECT_EQ(code_range_top(2, "6.1", false, 0x1FFF), -1);
}

TEST(OptionPlacement, ByClassSeriesAndFirmware) {
    std::vector<std::uint8_t> reply(40, 0);
    // Reply bytes 13 to 28 hold their own index, so each placed value shows which reply byte it
    // came from.
    for (int i = 13; i <= 28; ++i)
        reply[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    ChipOptionBytes bytes{};
    bytes.fill(0x77);

    OptionPlacement seven{0, 7, "I", "6.1"};
    // Series 7 copies reply bytes 13–16 into bytes 0–3 and 17–18 into bytes 8–9, leaving byte 4
    // untouched.
    EXPECT_EQ(place_option_bytes(reply.data(), 40, seven, bytes), std::optional<bool>(true));
    EXPECT_EQ(bytes[0], 13);
    EXPECT_EQ(bytes[3], 16);
    EXPECT_EQ(bytes[8], 17);
    EXPECT_EQ(bytes[9], 18);
    EXPECT_EQ(bytes[4], 0x77);

    bytes.fill(0x77);
    EXPECT_EQ(place_option_bytes(reply.data(), 40, {0, 5, "G", "5.7"}, bytes),
              std::optional<bool>(true));
    // Before version 5.8, byte 0 is set to 255 and reply byte 13 goes to byte 2. From 5.8 on, byte
    // 0 takes reply byte 19.
    EXPECT_EQ(bytes[0], 255) << "older layout";
    EXPECT_EQ(bytes[2], 13);
    EXPECT_EQ(bytes[11], 17);
    bytes.fill(0x77);
    place_option_bytes(reply.data(), 40, {0, 5, "G", "5.8"}, bytes);
    EXPECT_EQ(bytes[0], 19) << "newer layout";
    EXPECT_EQ(bytes[9], 24);
    bytes.fill(0x77);
    place_option_bytes(reply.data(), 40, {0, 6, "H", "5.8"}, bytes);
    EXPECT_EQ(bytes[0], 19);

    bytes.fill(0x77);
    // A first field of 4 with series 16 copies sixteen reply bytes, 13–28, into bytes 0–15 and
    // returns false.
    EXPECT_EQ(place_option_bytes(reply.data(), 40, {4, 16, "R", "6.3"}, bytes),
              std::optional<bool>(false));
    EXPECT_EQ(bytes[0], 13);
    EXPECT_EQ(bytes[15], 28);
    EXPECT_EQ(bytes[16], 0x77);

    // A reply too short for its layout is no reply: nothing is placed.
    bytes.fill(0x77);
    // Series 7 reads up to reply byte 18, so a length of 18 is too short and 19 is enough.
    EXPECT_EQ(place_option_bytes(reply.data(), 18, seven, bytes), std::nullopt);
    EXPECT_EQ(bytes[0], 0x77);
    EXPECT_EQ(bytes[1], 0x77);
    EXPECT_EQ(place_option_bytes(reply.data(), 19, seven, bytes), std::optional<bool>(true));
    EXPECT_EQ(bytes[9], 18);
    bytes.fill(0x77);
    EXPECT_EQ(place_option_bytes(reply.data(), 13, {0, 0, "A", "3.0"}, bytes), std::nullopt)
        << "every layout's report reads byte 13";
}

TEST(Gates, FirmwareAndErase) {
    // D at 4.9 fails while C at 4.0 passes, so the gate depends on the letter as well as the
    // version. An empty version fails.
    EXPECT_FALSE(firmware_gate_passes("D", "4.9"));
    EXPECT_TRUE(firmware_gate_passes("C", "4.0"));
    EXPECT_FALSE(firmware_gate_passes("C", ""));
    EXPECT_TRUE(firmware_gate_passes("I", "A.1"));

    // Erasing needs version 0.3 or later. An empty version is refused.
    EXPECT_TRUE(erase_supported("A.1")) << "a version with a hex digit is still erased";
    EXPECT_TRUE(erase_supported("0.3"));
    EXPECT_FALSE(erase_supported("0.2"));
    EXPECT_FALSE(erase_supported(""));
    // Each version character is read as a hex digit, so "6.A" becomes 6Ah.
    EXPECT_EQ(firmware_version_byte("6.A"), 0x6A);
}

TEST(Gates, KilobyteLabel) {
    // Bytes are shown as kilobytes with three decimals, and 512 has no leading zero: .500K.
    EXPECT_EQ(kilobyte_text(512), ".500K");
    EXPECT_EQ(kilobyte_text(2048), "2.000K");
    EXPECT_EQ(kilobyte_text(65536), "64.000K");
}

}  // namespace
}  // namespace vrq
