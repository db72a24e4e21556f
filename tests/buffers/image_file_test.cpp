// Reading a code or EEPROM file from disk before any loader sees it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

#include "buffers/image_file.h"
#include "platform/system.h"

#include "support/process_reads.h"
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

// The two ways a file is read: by the user's open, and by the program itself.
struct Reader {
    const char* label;
    ImageFile (*read)(const QString& path, qint64 largest);
};
const Reader kReaders[] = {
    {"read_image_file", read_image_file},
    {"read_image_file_without_waiting", read_image_file_without_waiting},
};

// A file that cannot be opened, by either reader, says the system's reason:
// only a file another program holds (a lease not given back) is told as
// held, never a missing one, nor one the path leads through a file to.
TEST(ImageFile, AFileThatCannotBeOpenedSaysTheSystemsReason) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Unopenable {
        const char* label;
        QString path;
        int error;
    };
    const Unopenable cases[] = {
        {"missing", dir.filePath("gone.hex"), ENOENT},
        {"through a file", dir.filePath("plain/fw.hex"), ENOTDIR},
    };
    for (const Reader& reader : kReaders) {
        for (const Unopenable& k : cases) {
            SCOPED_TRACE(std::string(reader.label) + ", " + k.label);
            const ImageFile file = reader.read(k.path, kLargestImageFile);
            EXPECT_EQ(file.status, ImageFile::Unreadable);
            EXPECT_EQ(file.error, platform::system_error_text(k.error));
            EXPECT_TRUE(file.content.isEmpty());
        }
    }
}

// A read that fails part way (a failing disk, a FUSE file system) leaves no
// image: the part read, loaded, would be programmed short.
TEST(ImageFile, AReadThatFailsPartWayKeepsNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("build.bin");
    // Far more than one read of the reader takes.
    QByteArray image(1024 * 1024, '\0');
    for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(image), image.size());
    }
    testsupport::failing_file = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    for (const Reader& reader : kReaders) {
        testsupport::reads_of_failing_file = 0;
        testsupport::failing_reads = true;
        const ImageFile failed = reader.read(path, kLargestImageFile);
        testsupport::failing_reads = false;
        EXPECT_EQ(testsupport::reads_of_failing_file.load(), 2) << reader.label;
        EXPECT_EQ(failed.status, ImageFile::Unreadable) << reader.label;
        EXPECT_TRUE(failed.content.isEmpty()) << reader.label;
        EXPECT_EQ(failed.error, "Input/output error") << reader.label;

        const ImageFile again = reader.read(path, kLargestImageFile);
        EXPECT_EQ(again.status, ImageFile::Read) << reader.label;
        EXPECT_EQ(again.content, image) << reader.label;
    }
}

// A rebuild of the same size within the same second is another file: its
// stamp keeps the time below the second, as finely as the file system does.
TEST(ImageFile, AStampTellsTimesApartBelowASecond) {
    QTemporaryDir dir;
    const QString path = dir.filePath("build.hex");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(QByteArray(40, 'A')), 40);
    }
    const QByteArray name = QFile::encodeName(path);
    const std::int64_t second = 1700000000;
    // The same second each time, the time below it apart by a millisecond,
    // a microsecond and a nanosecond.
    const long nanoseconds[] = {250000000, 251000000, 251001000, 251001001};
    std::optional<FileStamp> before;
    for (const long below : nanoseconds) {
        const struct timespec set[2] = {{second, below}, {second, below}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), set, 0), 0);
        struct stat about {};
        ASSERT_EQ(::stat(name.constData(), &about), 0);
        if (about.st_mtim.tv_nsec != below) GTEST_SKIP() << "the file system keeps no nanoseconds";
        for (const Reader& reader : kReaders) {
            const ImageFile file = reader.read(path, kLargestImageFile);
            ASSERT_TRUE(file.stamp) << reader.label;
            EXPECT_EQ(file.stamp->time_ns, second * 1000000000 + below)
                << reader.label << " " << below;
            EXPECT_EQ(file.stamp->size, 40) << reader.label;
            if (before) {
                EXPECT_NE(*file.stamp, *before) << reader.label << " " << below;
            }
        }
        before = file_stamp(about);
    }
}

}  // namespace
}  // namespace vrq
