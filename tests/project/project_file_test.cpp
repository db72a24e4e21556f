// The project file's text on its own: image lines, header lines, versions
// and the end of the file.
#include <gtest/gtest.h>

#include "chipdb/chip_lookup.h"
#include "chipdb/chip_table.h"
#include "project/project_file.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ImageCase {
    const char* line;
    std::size_t capacity;
    std::optional<Bytes> bytes;
};

TEST(ProjectImageLine, DecodesPairsAndRefusesAnythingElse) {
    const ImageCase kCases[] = {
        {"00FF0a", 8, Bytes{0x00, 0xFF, 0x0A}},
        {"0aFf7", 8, Bytes{0x0A, 0xFF, 0x07}},  // a single last digit stands for itself
        {"  1234\t", 8, Bytes{0x12, 0x34}},     // blanks around the line
        {"1234", 2, Bytes{0x12, 0x34}},         // exactly the buffer
        {"123456", 2, std::nullopt},            // one byte more than the buffer
        {"", 8, std::nullopt},
        {"0G", 8, std::nullopt},
        {"12 34", 8, std::nullopt},
        {"12-4", 8, std::nullopt},
    };
    for (const ImageCase& k : kCases) {
        EXPECT_EQ(decode_image_line(QString::fromLatin1(k.line), k.capacity), k.bytes) << k.line;
    }
}

TEST(ProjectHeader, SplitsAtTheFirstColonAndEndsAtEnd) {
    int end = 0;
    const std::vector<KeyedLine> rows =
        split_header({"continued first", "VER: 1.2", "File_Name: Program File: C:\\a:b.hex ",
                      "  more text  ", " Key :  value  ", "End", "after: end"},
                     &end);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].key, "");
    EXPECT_EQ(rows[0].value, "continued first");
    EXPECT_EQ(rows[2].key, "File_Name");
    EXPECT_EQ(rows[2].value, "Program File: C:\\a:b.hex");
    EXPECT_EQ(rows[3].key, "File_Name") << "a line without a colon keeps the key before it";
    EXPECT_EQ(rows[3].value, "more text");
    EXPECT_EQ(rows[4].key, " Key ") << "keys are not trimmed";
    EXPECT_EQ(end, 5);

    split_header({"END ", "end"}, &end);
    EXPECT_EQ(end, 1) << "\"END \" with a blank does not end the header";
    split_header({"a: 1"}, &end);
    EXPECT_EQ(end, -1);
}

// The shortest code image a load leaves: bytes 0 to 511, here 01 02 and zeros.
const QByteArray kCode = "0102" + QByteArray(2 * 510, '0');

Bytes code_bytes() {
    Bytes bytes(512, 0);
    bytes[0] = 1;
    bytes[1] = 2;
    return bytes;
}

class ProjectRead_ : public ::testing::Test {
  protected:
    void SetUp() override { load_chip_table(table); }

    // A series-1 project (no option lines) whose first line and tail are given.
    QByteArray file(const QString& first, const QByteArray& tail = kCode) {
        return (first + "\r\nMCU_Type: VRQ16RJ843KT\r\nbuffer_check_sum:  3\r\nEND\r\n")
                   .toLatin1() +
               tail;
    }
    ProjectRead read(const QByteArray& bytes) { return read_project_file(bytes, table, 1024, 8); }

    ChipTable table;
};

TEST_F(ProjectRead_, VersionsFromOneTwoOnLoad) {
    for (const char* version : {"VER: 1.2", "VER: 1.25", "VER: 2"}) {
        const ProjectRead r = read(file(version));
        EXPECT_EQ(r.fault, ProjectFault::None) << version;
        EXPECT_FALSE(r.old_format);
        EXPECT_EQ(r.model, "VRQ16RJ843KT");
        EXPECT_EQ(r.code, code_bytes());
    }
    for (const char* version : {"VER: 1.1", "VER: ", "VER: 1.2a"}) {
        EXPECT_EQ(read(file(version)).fault, ProjectFault::OldVersion) << version;
    }
    // Any other first key is the old form, whose model line is "MCU type".
    const ProjectRead old = read(file("ver: 1.2"));
    EXPECT_TRUE(old.old_format);
    EXPECT_EQ(old.fault, ProjectFault::NoModel);
}

TEST_F(ProjectRead_, WhatFollowsTheCodeImage) {
    // Nothing: no EEPROM image.
    const ProjectRead code_only = read(file("VER: 1.2"));
    EXPECT_EQ(code_only.fault, ProjectFault::None);
    EXPECT_FALSE(code_only.eeprom.has_value());
    // A line end starts an EEPROM section, whose image line ends in a line
    // end of its own: anything less is a file cut short.
    for (const char* tail :
         {"\r\n", "\r", "\n", "\r\n\r\n", "\r\nData_File_Begin:\r\n",
          "\r\nData_File_Begin:\r\nsum:  255\r\n", "\r\nData_File_Begin:\r\nsum:  255\r\nFF"}) {
        EXPECT_EQ(read(file("VER: 1.2", kCode + tail)).fault, ProjectFault::Incomplete) << tail;
    }
    // So is a file that ends at its "END" line.
    EXPECT_EQ(read(file("VER: 1.2", "")).fault, ProjectFault::Incomplete);
    QByteArray at_end = file("VER: 1.2", "");
    at_end.chop(2);
    EXPECT_EQ(read(at_end).fault, ProjectFault::Incomplete);
    for (const char* tail : {"\r\nData_File_Begin:\r\nsum:  255\r\nFF\r",
                             "\r\nData_File_Begin:\r\nsum:  255\r\nFF\r\nData_Fi"}) {
        const ProjectRead whole = read(file("VER: 1.2", kCode + tail));
        EXPECT_EQ(whole.fault, ProjectFault::None) << tail;
        EXPECT_EQ(whole.eeprom, (Bytes{0xFF})) << tail;
    }
    // The section's first line is not read; the sum stands after the colon.
    const ProjectRead r = read(file("VER: 1.2", kCode + "\r\nanything\r\nsum:  255 \r\nFF\r\n"));
    EXPECT_EQ(r.fault, ProjectFault::None);
    EXPECT_EQ(r.eeprom, (Bytes{0xFF}));
    EXPECT_EQ(read(file("VER: 1.2", kCode + "\r\nData_File_Begin:\r\n255\r\nFF\r\n")).fault,
              ProjectFault::EEPROMImage);
    EXPECT_EQ(read(file("VER: 1.2",
                        kCode + "\r\nData_File_Begin:\r\nx: 9\r\n" + QByteArray(18, '1') + "\r\n"))
                  .fault,
              ProjectFault::EEPROMImage)
        << "nine bytes for an eight-byte buffer";
}

// No load leaves the code buffer holding fewer than 512 bytes, so a shorter
// code image was cut inside the zero bytes that end it (which keep the sum).
TEST_F(ProjectRead_, ACodeImageShorterThanEveryLoadLeavesWasCut) {
    struct Cut {
        int digits;
        ProjectFault fault;
    };
    const Cut kCuts[] = {
        {2 * 512, ProjectFault::None},
        {2 * 512 - 1, ProjectFault::None},  // a single last digit is byte 511
        {2 * 511, ProjectFault::Incomplete},
        {2 * 300, ProjectFault::Incomplete},
        {4, ProjectFault::Incomplete},
        {3, ProjectFault::CodeImage},  // the 02 is gone: the sum tells first
    };
    for (const Cut& cut : kCuts) {
        const ProjectRead r = read(file("VER: 1.2", kCode.left(cut.digits)));
        EXPECT_EQ(r.fault, cut.fault) << cut.digits;
        if (cut.fault == ProjectFault::None) {
            EXPECT_EQ(r.code, code_bytes()) << cut.digits;
        }
    }
    // The same in an old file, and a cut with an EEPROM section after it.
    const QByteArray old =
        "MCU type: VRQ16RJ843KT\r\nbuffer_check_sum:  3\r\nEND\r\n" + kCode.left(600);
    EXPECT_EQ(read(old).fault, ProjectFault::Incomplete);
    EXPECT_EQ(
        read(file("VER: 1.2", kCode.left(600) + "\r\nData_File_Begin:\r\nsum:  255\r\nFF\r\n"))
            .fault,
        ProjectFault::Incomplete);
}

TEST_F(ProjectRead_, LinesEndInCRLFInLFOrInALoneCR) {
    const QByteArray crlf =
        file("VER: 1.2", kCode + "\r\nData_File_Begin:\r\nsum:  255\r\nFF\r\nData_File_End\r\n");
    for (const char* line_end : {"\r\n", "\n", "\r"}) {
        QByteArray bytes = crlf;
        bytes.replace("\r\n", line_end);
        const ProjectRead r = read(bytes);
        EXPECT_EQ(r.fault, ProjectFault::None) << int(line_end[0]);
        EXPECT_FALSE(r.old_format);
        EXPECT_EQ(r.model, "VRQ16RJ843KT");
        EXPECT_EQ(r.code, code_bytes());
        EXPECT_EQ(r.eeprom, (Bytes{0xFF}));
    }
}

TEST_F(ProjectRead_, TheEdgesOfTheFile) {
    // An editor's UTF-8 byte-order mark is no part of the first key.
    const ProjectRead marked = read("\xEF\xBB\xBF" + file("VER: 1.2"));
    EXPECT_EQ(marked.fault, ProjectFault::None);
    EXPECT_FALSE(marked.old_format);
    EXPECT_EQ(marked.code, code_bytes());

    // Without an "END" line there is no image to read.
    QByteArray no_end = file("VER: 1.2");
    no_end.replace("END\r\n", "");
    EXPECT_EQ(read(no_end).fault, ProjectFault::NoEnd);

    // Without a sum line the image must sum to 0.
    QByteArray no_sum = file("VER: 1.2", QByteArray(2 * 512, '0'));
    no_sum.replace("buffer_check_sum:  3\r\n", "");
    const ProjectRead zeros = read(no_sum);
    EXPECT_EQ(zeros.fault, ProjectFault::None);
    EXPECT_EQ(zeros.code, Bytes(512, 0));
    no_sum[no_sum.size() - 1] = '1';
    EXPECT_EQ(read(no_sum).fault, ProjectFault::CodeImage);
}

TEST(ProjectText, OneLinePerValueInLatin1) {
    ProjectContent content;
    content.header = {{"File_Name", "Program File: /tmp/a\nEND\r\nb/ü€.hex"}};
    content.code = {0x0A};
    EXPECT_EQ(project_file_text(content),
              QByteArray("VER: 1.2\r\nFile_Name: Program File: /tmp/a END  b/\xFC?.hex\r\n"
                         "buffer_check_sum:  10\r\nEND\r\n0A"));
}

}  // namespace
}  // namespace vrq
