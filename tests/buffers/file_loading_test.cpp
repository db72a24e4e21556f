// Loading files into the buffers through the window: the open buttons and
// their dialogs, loads that complete and loads that change nothing, the
// reload before a download and the guard against a second load.

#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <algorithm>
#include <functional>
#include <numeric>

#include "buffers/image_file.h"
#include "buffers/number_text.h"
#include "buffers_fixture.h"
#include "chipdb/chipdb_form.h"
#include "platform/dialogs.h"
#include "support/process_reads.h"

namespace vrq {
namespace {

// Adds bytes as unsigned: QByteArray's char may be signed, and bytes 80h to FFh would then
// subtract.
int byte_sum(const QByteArray& bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), 0,
                           [](int s, char c) { return s + static_cast<std::uint8_t>(c); });
}

// Checks only bytes.size() bytes from offset; the rest of the buffer is not looked at.
bool buffer_starts_with(const FileBuffer& buffer, const QByteArray& bytes, int offset = 0) {
    for (int i = 0; i < bytes.size(); ++i) {
        if (buffer.data[offset + i] != static_cast<std::uint8_t>(bytes[i])) return false;
    }
    return true;
}

// The checksum box shows the byte sum as seven upper-case hex digits, then 'H' and seven spaces.
// The data label stays blank because only the code file was loaded.
TEST_F(BuffersForm, CompilerOutputLoadsWithItsCheckSumAndLength) {
    const QByteArray image = data_file("blink.bin");
    EXPECT_EQ(load_file_into_buffer(f(), data_path("blink.ihx"), f().buffers.code_file),
              LoadResult::Loaded);
    EXPECT_TRUE(buffer_starts_with(f().buffers.code_file, image));
    EXPECT_TRUE(f().buffers.file_loaded);
    EXPECT_TRUE(f().buffers.code_file.loaded);
    EXPECT_EQ(c("txtFileCheckSum").text(),
              QStringLiteral("%1H       ").arg(byte_sum(image), 7, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(c("Label7", 1).caption(), "AP File effective length:  512");
    EXPECT_EQ(c("Label7", 2).caption(), "Data File effective length: ");
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();

    // The same image as a binary file (no ".hex" and no records) loads alike.
    EXPECT_EQ(load_file_into_buffer(f(), data_path("blink.bin"), f().buffers.EEPROM_file),
              LoadResult::Loaded);
    EXPECT_TRUE(buffer_starts_with(f().buffers.EEPROM_file, image));
    EXPECT_EQ(c("txtDataFileCheckSum").text().right(1), "H");  // the model's own EEPROM buffer
}

TEST_F(BuffersForm, HexContentWithoutTheSuffixLoadsAsHex) {
    // The name ends in .bin but the content is Intel HEX records, and the records are what load.
    const QString path = file("app.HEX.bin", data_file("blink.ihx"));
    EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
    EXPECT_TRUE(buffer_starts_with(f().buffers.code_file, data_file("blink.bin")));
}

TEST_F(BuffersForm, AFileThatCannotBeReadChangesNothing) {
    ASSERT_EQ(load_file_into_buffer(f(), data_path("blink.ihx"), f().buffers.code_file),
              LoadResult::Loaded);
    // A snapshot of the loaded state that each failing load below is compared against.
    const std::vector<std::uint8_t> before = f().buffers.code_file.data;
    const QString box = c("txtFileCheckSum").text();
    const std::int32_t sum = f().buffers.code_file.check_sum;

    const QString missing = dir.filePath("gone.hex");
    EXPECT_EQ(load_file_into_buffer(f(), missing, f().buffers.code_file), LoadResult::Unreadable);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("Can not read the file:\r\n" + missing));
    EXPECT_EQ(f().buffers.code_file.data, before);
    EXPECT_EQ(f().buffers.code_file.check_sum, sum);
    EXPECT_EQ(c("txtFileCheckSum").text(), box);
    EXPECT_TRUE(f().buffers.file_loaded);

    // A read that fails part way loads no part: the chip would get it short.
    h.dialogs.clear();
    const QString failing = file("build.bin", QByteArray(256 * 1024, '\x11'));
    // The read hook matches this canonical path. failing_reads is switched off right after the
    // load so that later reads in the test succeed.
    testsupport::failing_file = QFile::encodeName(QFileInfo(failing).canonicalFilePath());
    testsupport::reads_of_failing_file = 0;
    testsupport::failing_reads = true;
    EXPECT_EQ(load_file_into_buffer(f(), failing, f().buffers.code_file), LoadResult::Unreadable);
    testsupport::failing_reads = false;
    EXPECT_EQ(messages(),
              QStringList{"Can not read the file:\r\n" + failing + "\r\nInput/output error"});
    EXPECT_EQ(f().buffers.code_file.data, before);
    EXPECT_EQ(f().buffers.code_file.check_sum, sum);

    // Before any load it leaves the buffer unloaded: Download would refuse.
    h.dialogs.clear();
    // After the reset the buffer is unloaded, so the missing file leaves file_loaded false and the
    // checksum box empty.
    reset_file_buffer(f(), 0, f().buffers.code_file);
    EXPECT_EQ(load_file_into_buffer(f(), dir.filePath("gone.bin"), f().buffers.code_file),
              LoadResult::Unreadable);
    EXPECT_FALSE(f().buffers.file_loaded);
    EXPECT_FALSE(f().buffers.code_file.loaded);
    EXPECT_EQ(c("txtFileCheckSum").text(), "");
}

TEST_F(BuffersForm, AFileBeyondTheLargestSizeIsRefusedWhateverItsKind) {
    ASSERT_EQ(load_file_into_buffer(f(), data_path("blink.ihx"), f().buffers.code_file),
              LoadResult::Loaded);
    const std::vector<std::uint8_t> before = f().buffers.code_file.data;
    // A .hex name and a .bin name get the same refusal, so the size refusal does not depend on the
    // file's kind.
    for (const char* name : {"huge.hex", "huge.bin"}) {
        h.dialogs.clear();
        const QString path = dir.filePath(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(kLargestImageFile + 1));  // sparse: nothing written
        out.close();
        EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Unreadable)
            << name;
        EXPECT_EQ(messages(),
                  QStringList{"Can not read the file:\r\n" + path + "\r\nThe file is too big."})
            << name;
        EXPECT_EQ(f().buffers.code_file.data, before) << name;
    }
}

TEST_F(BuffersForm, AMalformedRecordLoadsNothingAndSaysWhere) {
    ASSERT_EQ(load_file_into_buffer(f(), data_path("blink.ihx"), f().buffers.code_file),
              LoadResult::Loaded);
    const std::vector<std::uint8_t> before = f().buffers.code_file.data;
    const QString path = file("bad.hex", ":0300100011223387\r\n:0400200011223376\r\n");
    EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Malformed);
    ASSERT_EQ(h.dialogs.shown().size(), 1);
    EXPECT_EQ(h.dialogs.shown()[0].text,
              "The file is not a valid Intel HEX file.\r\n\r\n"
              "Line 2: length byte does not match the record\r\n:0400200011223376");
    // The box's title is the file's path.
    EXPECT_EQ(h.dialogs.shown()[0].title, path);
    EXPECT_EQ(f().buffers.code_file.data, before);  // not even the good first record
}

TEST_F(BuffersForm, AHexFileWithoutDataIsRefusedAndChangesNothing) {
    ASSERT_EQ(load_file_into_buffer(f(), data_path("blink.ihx"), f().buffers.code_file),
              LoadResult::Loaded);
    const std::vector<std::uint8_t> before = f().buffers.code_file.data;
    const QString box = c("txtFileCheckSum").text();
    // Four ways to hold no data record: nothing at all, plain text, raw bytes, and only the
    // end-of-file record (type 01).
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty.hex", QByteArray()},
        {"notes.hex", "Build notes\r\nno records here\r\n"},
        {"image.hex", QByteArray("\x02\x00\x11\x75\x81\x07\x12\x00\x0B\x80\xFE", 11)},
        {"end_only.hex", ":00000001FF\r\n"},
    };
    for (const auto& k : cases) {
        h.dialogs.clear();
        const QString path = file(k.name, k.content);
        EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Malformed)
            << k.name;
        ASSERT_EQ(h.dialogs.shown().size(), 1u) << k.name;
        EXPECT_EQ(h.dialogs.shown()[0].text,
                  "The file is not a valid Intel HEX file.\r\n\r\nIt holds no data record.");
        EXPECT_EQ(h.dialogs.shown()[0].title, path);
        EXPECT_EQ(f().buffers.code_file.data, before) << k.name;
        EXPECT_EQ(c("txtFileCheckSum").text(), box) << k.name;
        EXPECT_TRUE(f().buffers.file_loaded);
    }
}

TEST_F(BuffersForm, ABadChecksumAsksOnceAndNoLoadsNothing) {
    // Record one's check byte should be 87h and is 88h. Record two sums to 03+00+20+00+11+22+33 =
    // 89h, so it calls for 77h and carries 78h. Both records are bad.
    const QString path = file("sum.hex", ":0300100011223388\n:0300200011223378\n:00000001FF\n");
    EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Stopped);
    ASSERT_EQ(h.dialogs.shown().size(), 2);
    EXPECT_EQ(h.dialogs.shown()[0].text, "The checksum is incorrect:\r\n\r\n:0300100011223388");
    EXPECT_EQ(h.dialogs.shown()[0].title, path);
    EXPECT_EQ(h.dialogs.shown()[1].text,
              "Not test Checksum any more. Continue loading the file, Please input Y.\r\n\r\n"
              "Stop loading the file. Return immediately, please input N");
    EXPECT_EQ(h.dialogs.shown()[1].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(h.dialogs.shown()[1].default_answer, platform::Answer::No);
    EXPECT_FALSE(f().buffers.file_loaded);
    EXPECT_EQ(f().buffers.code_file.data[0x10], 0);

    h.dialogs.clear();
    // Answers are used in order: Ok for the checksum box, then Yes to stop checking. After that
    // the second bad record raises no box.
    h.dialogs.answer(platform::Answer::Ok);
    h.dialogs.answer(platform::Answer::Yes);
    EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
    EXPECT_EQ(h.dialogs.shown().size(), 2);  // the second bad record loads silently
    EXPECT_EQ(f().buffers.code_file.data[0x10], 0x11);
    EXPECT_EQ(f().buffers.code_file.data[0x20], 0x11);
    EXPECT_TRUE(f().buffers.file_loaded);
}

TEST_F(BuffersForm, StartAddressBeyondTheModelsScopeIsRefused) {
    const QString path = file("one.bin", QByteArray("\x42", 1));
    c("txtAP_FileStart").set_text("F400");  // the data flash ends at F3FF
    EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Refused);
    EXPECT_EQ(messages(), QStringList{"Start Buffer Address exceeded the valid scope. \r\n"});
    EXPECT_FALSE(f().buffers.file_loaded);

    h.dialogs.clear();
    // From 100h the single byte lies inside the scope; first_address follows the start box.
    c("txtAP_FileStart").set_text("100");
    EXPECT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
    EXPECT_EQ(f().buffers.code_file.data[0x100], 0x42);
    EXPECT_EQ(f().buffers.code_file.first_address, 0x100);
}

// A record that crosses 64 KiB under segment 0 wraps to address 0: on a
// model whose code ends at FFFFh it fits, with nothing over the valid scope.
TEST_F(BuffersForm, ARecordWrappedInItsSegmentFitsA64KModel) {
    // The type 02 record sets segment 0. The data record puts AA and BB at FFFEh and FFFFh, and CC
    // and DD wrap to 0 and 1, so 10000h and 10001h stay 0. 65536 is the range 0 to FFFFh counted
    // inclusively.
    select_model("VRQ16M843ST");  // code 0 to FFFF
    h.dialogs.clear();
    const QString path =
        file("wrap.hex", ":020000020000FC\r\n:04FFFE00AABBCCDDF1\r\n:00000001FF\r\n");
    ASSERT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
    const FileBuffer& code = f().buffers.code_file;
    EXPECT_EQ(code.data[0x0000], 0xCC);
    EXPECT_EQ(code.data[0x0001], 0xDD);
    EXPECT_EQ(code.data[0xFFFE], 0xAA);
    EXPECT_EQ(code.data[0xFFFF], 0xBB);
    EXPECT_EQ(code.data[0x10000], 0x00);
    EXPECT_EQ(code.data[0x10001], 0x00);
    EXPECT_EQ(code.low_address, 0);
    EXPECT_EQ(code.high_address, 0xFFFF);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_EQ(c("Label7", 1).caption(), "AP File effective length:  65536");
    EXPECT_EQ(c("txtFileCheckSum").text(), "000030EH       ");  // AA + BB + CC + DD
}

TEST_F(BuffersForm, ALoadMergesUnlessItClearsFirst) {
    const QString a = file("a.bin", QByteArray("\x11", 1));
    const QString b = file("b.bin", QByteArray("\x22", 1));
    // Unticked, so only the first load clears: it is the first load since setup.
    c("cheClearAP_Buffer").set_value(0);
    // The first load clears although the box is unticked: nothing was loaded yet.
    f().buffers.code_file.data[0x300] = 0x77;
    ASSERT_EQ(load_file_into_buffer(f(), a, f().buffers.code_file), LoadResult::Loaded);
    EXPECT_EQ(f().buffers.code_file.data[0x300], 0);
    c("txtAP_FileStart").set_text("1000");
    // Without clearing, the second file at 1000h lands beside the first, and the range held now
    // runs from 0 to 1000h.
    ASSERT_EQ(load_file_into_buffer(f(), b, f().buffers.code_file), LoadResult::Loaded);
    EXPECT_EQ(f().buffers.code_file.data[0], 0x11);
    EXPECT_EQ(f().buffers.code_file.data[0x1000], 0x22);
    EXPECT_EQ(f().buffers.code_file.low_address, 0);
    EXPECT_EQ(f().buffers.code_file.high_address, 0x1000);

    c("cheClearAP_Buffer").set_value(1);
    // Ticked, so the buffer is cleared first: byte 0 is gone and the range starts at 1000h.
    ASSERT_EQ(load_file_into_buffer(f(), b, f().buffers.code_file), LoadResult::Loaded);
    EXPECT_EQ(f().buffers.code_file.data[0], 0);
    EXPECT_EQ(f().buffers.code_file.low_address, 0x1000);
}

// The check sum is that of what the buffer holds, which the chip gets: a
// file the range rules cut or cleared, or laid over a longer one, does not
// show the sum of the file as read.
TEST_F(BuffersForm, TheCheckSumIsThatOfWhatTheBufferHolds) {
    // Code 0 to 7FFF, data flash 8000 to F3FF, loaded with a file of its own.
    const QByteArray file_bytes = QByteArray(256, '\x5A');  // sums to 5A00h
    const QString path = file("fw.bin", file_bytes);
    const QString longer = file("long.bin", QByteArray(1000, '\x01'));
    const QString cleared =
        "The file is over the valid scope, and the exceeding part has been cleared.";
    // Traced rows: from 7F80h only 128 bytes stay in the code area, and 128 x 5Ah = 2D00h; the
    // cleared rest is told. From 8000h all 256 bytes are cleared, so the sum is 0. Over or within
    // the longer file, 5A00h plus 744 x 01h gives 5CE8h.
    const struct {
        const char* label;
        const char* start;
        bool clear_first;  // else laid over the longer file
        const char* box;
        bool told_cleared;
    } cases[] = {
        {"in the code area", "200", true, "0005A00H       ", false},
        {"half past the code area", "7F80", true, "0002D00H       ", true},
        {"wholly past the code area, in the data flash", "8000", true, "0000000H       ", true},
        // 256 bytes of 5Ah over 1000 of 01h: 5A00h and the longer one's 744 bytes after it.
        {"over a longer file", "0", false, "0005CE8H       ", false},
        // The same bytes with the longer one's first 256 before it.
        {"within a longer file", "100", false, "0005CE8H       ", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        h.dialogs.clear();
        // Each row first loads the 1000-byte file at 0 into a cleared buffer, so every case starts
        // from the same contents.
        c("cheClearAP_Buffer").set_value(1);
        c("txtAP_FileStart").set_text("0");
        ASSERT_EQ(load_file_into_buffer(f(), longer, f().buffers.code_file), LoadResult::Loaded);
        c("cheClearAP_Buffer").set_value(k.clear_first ? 1 : 0);
        c("txtAP_FileStart").set_text(k.start);
        ASSERT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
        EXPECT_EQ(c("txtFileCheckSum").text(), k.box);
        EXPECT_EQ(messages().contains(cleared), k.told_cleared)
            << messages().join("|").toStdString();
    }
}

// Intel HEX records of `count` bytes of 5Ah from `address` on (below
// 10000h), 16 a record.
QByteArray hex_records(int address, int count) {
    QByteArray text;
    for (int at = address; at < address + count; at += 16) {
        const int n = std::min(16, address + count - at);
        QByteArray record = QByteArray::number(n, 16).rightJustified(2, '0') +
                            QByteArray::number(at, 16).rightJustified(4, '0') + "00" +
                            QByteArray("5A").repeated(n);
        // The type byte 00 adds nothing to the sum. For the first record of hex_records(0x8000,
        // 32): 10h + 80h + 00h + 16 x 5Ah = 630h, so the check byte is 100h - 30h = D0h.
        const int sum = n + (at >> 8) + (at & 0xFF) + 0x5A * n;
        record += QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).rightJustified(2, '0');
        text += ":" + record.toUpper() + "\r\n";
    }
    return text;
}

// Whether a load left any byte of its file in the buffer is a fact of that
// load, as the range rules cut and clear it: not the range the buffer
// holds, which an earlier file and a serial-number field also set.
TEST_F(BuffersForm, ALoadTellsWhetherItLeftAnyOfItsFile) {
    // "One record in the code area": 7FF0h to 7FFFh survives while the 9000h record is cleared.
    // Records from FF0h run 32 bytes, to 100Fh, so their last 16 bytes reach that model's data
    // flash. An empty file still loads, and counts as cleared whole.
    const QByteArray bytes(256, '\x5A');
    const QByteArray end = ":00000001FF\r\n";
    const struct {
        const char* label;
        const char* model;
        const char* start;
        QByteArray content;  // Intel HEX where it begins with ':'
        bool cleared_whole;
    } cases[] = {
        // Code to 7FFFh, the data flash (8000h to F3FFh) from a file of its own.
        {"in the code area", "VRQ49M8K09D9", "100", bytes, false},
        {"half past the code area", "VRQ49M8K09D9", "7F80", bytes, false},
        {"wholly past the code area", "VRQ49M8K09D9", "8000", bytes, true},
        {"records all past the code area", "VRQ49M8K09D9", "0",
         hex_records(0x8000, 32) + hex_records(0x9000, 16) + end, true},
        {"one record in the code area", "VRQ49M8K09D9", "0",
         hex_records(0x9000, 16) + hex_records(0x7FF0, 16) + end, false},
        {"an empty file", "VRQ49M8K09D9", "0", QByteArray(), true},
        // Code to 3FFh, no data flash.
        {"past the code area, no data flash", "VRQ49M8974", "400", bytes, true},
        // Code to 3FFh, the data flash (1000h to 13FFh) with the code file:
        // the rules clear what lies between.
        {"between the code area and the data flash", "VRQ49M4789KT", "400", bytes, true},
        {"from the code area on into that gap", "VRQ49M4789KT", "300", bytes, false},
        {"records from that gap on into the data flash", "VRQ49M4789KT", "0",
         hex_records(0xFF0, 32) + end, false},
        {"in the data flash", "VRQ49M4789KT", "1000", bytes, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        select_model(k.model);
        c("cheClearAP_Buffer").set_value(1);
        c("txtAP_FileStart").set_text(k.start);
        // The suffix follows the content: records are saved as .hex, anything else as .bin.
        const QString path = file(k.content.startsWith(':') ? "f.hex" : "f.bin", k.content);
        ASSERT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
        EXPECT_EQ(f().buffers.code_file.file_cleared_whole, k.cleared_whole);
    }

    select_model("VRQ49M8K09D9");
    const FileBuffer& code = f().buffers.code_file;
    const QString in_area = file("in.bin", QByteArray(0x1000, '\x11'));
    const QString past = file("past.bin", bytes);
    const auto load = [this](const QString& path, const char* start) {
        c("txtAP_FileStart").set_text(start);
        ASSERT_EQ(load_file_into_buffer(f(), path, f().buffers.code_file), LoadResult::Loaded);
    };
    // Unticked, so each load below merges into what the earlier ones left.
    c("cheClearAP_Buffer").set_value(0);
    load(in_area, "0");
    EXPECT_FALSE(code.file_cleared_whole);
    // Over the earlier file the buffer's range holds code; the load did not.
    load(past, "8000");
    EXPECT_TRUE(code.file_cleared_whole);
    EXPECT_LE(code.low_address, code.high_address);
    // The next load that leaves some of its file ends it, as does a reset.
    load(past, "7F80");
    EXPECT_FALSE(code.file_cleared_whole);
    load(past, "8000");
    reset_file_buffer(f(), 0, f().buffers.code_file);
    EXPECT_FALSE(code.file_cleared_whole);
}

TEST_F(BuffersForm, OpenDialogsCarryTheirTitlesAndACancelChangesNothing) {
    // FilePath supplies the dialog's preset file name. No file is scripted for this dialog, so it
    // returns none: nothing loads, and the key keeps its value.
    f().settings.put("Settings", "FilePath", data_path("blink.ihx"));
    comLoadFile_Click(f());
    ASSERT_EQ(h.dialogs.shown().size(), 1);
    const auto& open = h.dialogs.shown()[0];
    EXPECT_EQ(open.kind, platform::ScriptedDialogs::Shown::Open);
    EXPECT_EQ(open.request.title, "Open file ( *.hex or *.bin )");
    EXPECT_EQ(open.request.filter,
              "(*.hex, *.bin)|*.hex;*.bin|(*.bin)|*.bin|(*.hex)|*.hex|All Files (*.*)|*.*");
    EXPECT_EQ(open.request.file_name, "blink.ihx");
    // Cancelled: the last code file stays the one a reload reads.
    EXPECT_EQ(f().settings.get("Settings", "FilePath", ""), data_path("blink.ihx"));
    EXPECT_FALSE(f().buffers.file_loaded);

    h.dialogs.clear();
    comLoadDataFile_Click(f());
    EXPECT_EQ(h.dialogs.shown().at(0).request.title, "Open Data file ( *.hex or *.bin )");

    h.dialogs.clear();
    // choose_file scripts the next open dialog's answer. The chosen file loads, is named in
    // Frame7's caption, and becomes code_file_path.
    h.dialogs.choose_file(data_path("blink.ihx"));
    comLoadFile_Click(f());
    EXPECT_TRUE(f().buffers.file_loaded);
    EXPECT_EQ(c("Frame7").caption(), "Program File: " + data_path("blink.ihx"));
    EXPECT_EQ(f().buffers.code_file_path, data_path("blink.ihx"));
}

TEST_F(BuffersForm, AProjectFileOpensTheProjectPageNotAnImage) {
    // Choosing a .Vrq file switches TabStrip2 to the Batch_quantity tab; nothing is loaded and
    // FilePath is left as it was.
    f().settings.put("Settings", "FilePath", data_path("blink.ihx"));
    const QString project = file("Line.Vrq", "[Project]\r\n");
    h.dialogs.choose_file(project);
    comLoadFile_Click(f());
    platform::Control& strip = c("TabStrip2");
    EXPECT_EQ(strip.tab_bar()->currentIndex(), strip.tab_index("Batch_quantity"));
    EXPECT_FALSE(f().buffers.file_loaded);
    EXPECT_EQ(f().settings.get("Settings", "FilePath", ""), data_path("blink.ihx"));

    // ".vrq" anywhere in the name (a backup copy, say) is a project too;
    // in a folder's name it is not.
    strip.tab_bar()->setCurrentIndex(0);
    h.dialogs.choose_file(file("Line.vrq.bak", "[Project]\r\n"));
    comLoadDataFile_Click(f());
    EXPECT_EQ(strip.tab_bar()->currentIndex(), strip.tab_index("Batch_quantity"));
    EXPECT_FALSE(f().buffers.EEPROM_file.loaded);
    QDir(dir.path()).mkdir("lines.VRQ");
    h.dialogs.choose_file(file("lines.VRQ/image.bin", QByteArray("\x01", 1)));
    comLoadDataFile_Click(f());
    EXPECT_TRUE(f().buffers.EEPROM_file.loaded);
}

// What names a loaded file and what it holds, on both buffer pages.
struct LoadedState {
    QString code_caption, data_caption, code_key, data_key, code_path, data_path;
    QString code_box, data_box;
    std::vector<std::uint8_t> code, data;
    bool file_loaded;

    // Collects all that a refused load must leave unchanged: both frame captions, the saved path
    // keys, both buffer paths, both checksum boxes, both buffers' bytes, and file_loaded.
    static LoadedState of(Form& f) {
        return {f.c("Frame7").caption(),
                f.c("frmDataFlash").caption(),
                f.settings.get("Settings", "FilePath", ""),
                f.settings.get("Settings", "DataFilePath", ""),
                f.buffers.code_file_path,
                f.buffers.data_file_path,
                f.c("txtFileCheckSum").text(),
                f.c("txtDataFileCheckSum").text(),
                f.buffers.code_file.data,
                f.buffers.EEPROM_file.data,
                f.buffers.file_loaded};
    }
    // Compares every field that of() collects.
    bool operator==(const LoadedState& o) const {
        return code_caption == o.code_caption && data_caption == o.data_caption &&
               code_key == o.code_key && data_key == o.data_key && code_path == o.code_path &&
               data_path == o.data_path && code_box == o.code_box && data_box == o.data_box &&
               code == o.code && data == o.data && file_loaded == o.file_loaded;
    }
};

TEST_F(BuffersForm, ARefusedFileChangesNeitherTheBufferNorWhatNamesIt) {
    const QByteArray malformed = ":0300100011223387\r\n:0400200011223376\r\n";
    const QByteArray bad_sum = ":0300100011223388\r\n";
    // Each route performs one refused load. Only the reload route uses the good code file's path
    // it is given.
    struct Route {
        const char* label;
        std::function<void(const QString& good_code)> refuse;
    };
    const Route routes[] = {
        {"code button, malformed record",
         [&](const QString&) {
             h.dialogs.choose_file(file("bad.hex", malformed));
             comLoadFile_Click(f());
         }},
        {"code button, bad checksum answered No",
         [&](const QString&) {
             h.dialogs.choose_file(file("sum.hex", bad_sum));
             comLoadFile_Click(f());
         }},
        {"code button, no data record",
         [&](const QString&) {
             h.dialogs.choose_file(file("empty.hex", ""));
             comLoadFile_Click(f());
         }},
        {"code button, start address beyond the model",
         [&](const QString&) {
             c("txtAP_FileStart").set_text("F400");
             h.dialogs.choose_file(file("fine.bin", "\x42"));
             comLoadFile_Click(f());
             // Sets the start back to 0 so the next round's good loads go to 0.
             c("txtAP_FileStart").set_text("0");
         }},
        {"EEPROM button, malformed record",
         [&](const QString&) {
             h.dialogs.choose_file(file("bad.hex", malformed));
             comLoadDataFile_Click(f());
         }},
        {"reload of a code file that went bad",
         [&](const QString& good_code) {
             // Writes malformed text under the good code file's own name, so the reload reads that
             // text.
             file(QFileInfo(good_code).fileName(), malformed);
             EXPECT_FALSE(reload_code_file(f()));
         }},
    };
    int n = 0;
    for (const Route& route : routes) {
        // Each round uses fresh names. Its record puts C0 DE 01 at 0010h with a valid check byte:
        // 03+10+C0+DE+01 = 1B2h, and 100h - B2h = 4Eh.
        const QString code = file(QStringLiteral("code%1.hex").arg(n), ":03001000C0DE014E\r\n");
        const QString data = file(QStringLiteral("data%1.bin").arg(n++), "\xDA\x7A");
        h.dialogs.choose_file(code);
        comLoadFile_Click(f());
        h.dialogs.choose_file(data);
        comLoadDataFile_Click(f());
        ASSERT_EQ(c("Frame7").caption(), "Program File: " + code);
        ASSERT_EQ(f().buffers.code_file.data[0x10], 0xC0);
        const LoadedState before = LoadedState::of(f());
        h.dialogs.clear();

        route.refuse(code);
        EXPECT_FALSE(messages().isEmpty()) << route.label;  // every refusal is told
        EXPECT_TRUE(LoadedState::of(f()) == before) << route.label;
    }
}

TEST_F(BuffersForm, AReloadReadsOnlyTheLastCodeFile) {
    const QString code = file("code.bin", QByteArray("\xC0\xDE", 2));
    const QString data = file("data.bin", QByteArray("\xDA\x7A", 2));
    h.dialogs.choose_file(code);
    comLoadFile_Click(f());
    h.dialogs.choose_file(data);
    comLoadDataFile_Click(f());
    ASSERT_TRUE(f().buffers.EEPROM_file.loaded);

    // The data file still exists, yet the reload reads only the code file's path: it fails, and
    // the buffer keeps C0h.
    QFile::remove(code);
    h.dialogs.clear();
    EXPECT_FALSE(reload_code_file(f()));
    EXPECT_EQ(messages(), QStringList{"Can not find the file."});
    EXPECT_EQ(f().buffers.code_file.data[0], 0xC0);  // never the EEPROM file

    // The same name with new bytes: the reload picks them up.
    file("code.bin", QByteArray("\xC1\xDF", 2));
    EXPECT_TRUE(reload_code_file(f()));
    EXPECT_EQ(f().buffers.code_file.data[0], 0xC1);
}

// Message boxes that, while the checksum question is open, start a second
// load as a click on an open button would.
class InterruptingDialogs : public platform::ScriptedDialogs {
  public:
    std::function<void()> during_question;

  protected:
    // Starts the nested load only at the Yes/No question, logs the box, then answers Yes to that
    // question and Ok to any other box.
    platform::Answer show_message(const QString& text, platform::Buttons buttons,
                                  const QString& title, platform::Icon icon,
                                  platform::Answer default_answer) override {
        if (buttons == platform::Buttons::YesNo && during_question) during_question();
        platform::ScriptedDialogs::show_message(text, buttons, title, icon, default_answer);
        return buttons == platform::Buttons::YesNo ? platform::Answer::Yes : platform::Answer::Ok;
    }
};

TEST(BuffersLoadGuard, ASecondLoadIsRefusedWhileOneWaitsForTheUser) {
    // Builds the Form by hand with these dialogs in place of the fixture's, and selects the model
    // with lookup_MCU_by_type.
    QTemporaryDir dir;
    platform::SettingsStore settings(dir.path());
    InterruptingDialogs dialogs;
    Form f(settings, dialogs);
    load_chip_table(f);
    ASSERT_TRUE(lookup_MCU_by_type(f, "VRQ49M8K09D9", f.chipdb.selected_model));
    const QString path = dir.filePath("sum.hex");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(":0300100011223388\n");
    out.close();
    // Starts at Loaded, so the Busy expectation fails if the nested load never runs.
    LoadResult nested = LoadResult::Loaded;
    dialogs.during_question = [&] {
        nested = load_file_into_buffer(f, QStringLiteral(VRQ_TEST_DATA_DIR "/blink.bin"),
                                       f.buffers.code_file);
    };
    // The single bad-checksum record loads after the Ok and Yes answers, so byte 10h holds 11h.
    // The nested load started during the question gets Busy, and load_running is clear again once
    // the outer load returns.
    EXPECT_EQ(load_file_into_buffer(f, path, f.buffers.code_file), LoadResult::Loaded);
    EXPECT_EQ(nested, LoadResult::Busy);
    EXPECT_EQ(f.buffers.code_file.data[0x10], 0x11);
    EXPECT_FALSE(f.buffers.load_running);
}

}  // namespace
}  // namespace vrq
