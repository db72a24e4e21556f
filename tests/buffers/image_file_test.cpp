// Reading a code or EEPROM file from disk before any loader sees it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "buffers/image_file.h"

#include "support/qt_printers.h"

namespace vrq {
namespace {

struct SizeCase {
    const char* label;
    qint64 size;
    qint64 largest;
    ImageFile::Status status;
};

TEST(ImageFile, ReadsWhatTheFileHoldsAndRefusesABiggerOneUnread) {
    QTemporaryDir dir;
    const SizeCase cases[] = {
        {"empty", 0, 100, ImageFile::Read},
        {"exactly the largest", 100, 100, ImageFile::Read},
        {"one byte more", 101, 100, ImageFile::TooBig},
        {"a small file", 1000, kLargestImageFile, ImageFile::Read},
        {"beyond the largest image", kLargestImageFile + 1, kLargestImageFile, ImageFile::TooBig},
    };
    for (const SizeCase& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.label) + ".bin");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Written bytes for a small file, a sparse file for a huge one.
        if (c.size <= 1000) {
            out.write(QByteArray(static_cast<int>(c.size), '\x5A'));
        } else {
            ASSERT_TRUE(out.resize(c.size));
        }
        out.close();

        const ImageFile file = read_image_file(path, c.largest);
        EXPECT_EQ(file.status, c.status) << c.label;
        if (c.status == ImageFile::Read) {
            EXPECT_EQ(file.content, QByteArray(static_cast<int>(c.size), '\x5A')) << c.label;
            // Room for what the file holds, not for the largest file there could be.
            EXPECT_LE(file.content.capacity(), 2 * c.size + 64) << c.label;
        } else {
            EXPECT_TRUE(file.content.isEmpty()) << c.label;
        }
    }
}

TEST(ImageFile, ADeviceThatNeverEndsIsCutOffAtTheLargestSize) {
    const ImageFile file = read_image_file("/dev/zero", 200 * 1024);
    EXPECT_EQ(file.status, ImageFile::TooBig);
    EXPECT_TRUE(file.content.isEmpty());
}

TEST(ImageFile, AMissingFileSaysWhy) {
    QTemporaryDir dir;
    const ImageFile file = read_image_file(dir.filePath("gone.hex"));
    EXPECT_EQ(file.status, ImageFile::Unreadable);
    EXPECT_FALSE(file.error.isEmpty());
}

}  // namespace
}  // namespace vrq
