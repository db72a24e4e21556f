// The lock that keeps the serial numbers of a settings file to one copy of
// the program: one holder at a time, in one process as across processes
// (the killed holder is at the window: SerialJobs.AKilledCopyLeavesTheNumbersToTheNext).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <memory>

#include "platform/process_lock.h"
#include "platform/system.h"
#include "support/qt_printers.h"

namespace {
// While a test names it (its full path): the file whose reads fail, as a
// failing disk fails them, with `failing_read_error` from its
// `failing_read_from`th read on; an EINTR fails that one read alone.
std::atomic<bool> failing_preads{false};
QByteArray failing_pread_file;
int failing_read_error = EIO;
int failing_read_from = 2;
std::atomic<int> preads_of_failing_file{0};
}  // namespace

// Every pread of the process passes here (the program's too).
extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const auto system_pread = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "pread"));
    if (failing_preads.load()) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length) == failing_pread_file) {
            const int read = ++preads_of_failing_file;
            if (read == failing_read_from ||
                (read > failing_read_from && failing_read_error != EINTR)) {
                errno = failing_read_error;
                return -1;
            }
        }
    }
    return system_pread(fd, buffer, size, offset);
}

namespace platform {
namespace {

using Take = ProcessLock::Take;

TEST(ProcessLock, OneHolderAtATimeUntilItLetsGo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.lock");
    ProcessLock first(path);
    auto second = std::make_unique<ProcessLock>(path);
    EXPECT_EQ(first.take(), Take::Held);
    EXPECT_EQ(first.take(), Take::Held) << "taken again by its holder";
    EXPECT_EQ(second->take(), Take::Busy);
    EXPECT_FALSE(second->held());
    first.release();
    EXPECT_EQ(second->take(), Take::Held);
    EXPECT_EQ(first.take(), Take::Busy);
    second.reset();  // as a copy that ends
    EXPECT_EQ(first.take(), Take::Held);
}

TEST(ProcessLock, AFileThatCannotBeMadeSaysWhy) {
    ProcessLock lock("/nonexistent-folder/numbers.lock");
    EXPECT_EQ(lock.take(), Take::Failed);
    // The reason is the system's, in the user's language.
    EXPECT_EQ(lock.error(), platform::system_error_text(ENOENT));
    EXPECT_FALSE(lock.held());
}

// The text kept in the lock file comes back whole, or not at all: a read
// that fails part way (a failing disk) is told with its reason, never taken
// for the text's end; an interrupted read is read again.
TEST(ProcessLock, TheTextKeptComesBackWholeOrAReadErrorIsTold) {
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.lock");
    ProcessLock lock(path);
    ASSERT_EQ(lock.take(), Take::Held);
    QByteArray text;
    for (int line = 0; text.size() < 3 * 4096; ++line)
        text += "[Auto_Increase]\nnext_value=" + QByteArray::number(line) + "\n";
    ASSERT_TRUE(lock.write_text(text)) << lock.error().toStdString();
    failing_pread_file = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    const struct {
        int error;
        bool read;
    } rows[] = {{EIO, false}, {EINTR, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        failing_read_error = row.error;
        preads_of_failing_file = 0;
        failing_preads = true;
        QByteArray read = "left over";
        const bool done = lock.read_text(read);
        failing_preads = false;
        EXPECT_GE(preads_of_failing_file.load(), 2) << "the read did not reach the failure";
        EXPECT_EQ(done, row.read);
        if (row.read) {
            EXPECT_EQ(read, text);
        } else {
            EXPECT_TRUE(read.isEmpty()) << "part of the text was kept";
            EXPECT_EQ(lock.error(), system_error_text(EIO));
        }
    }
}

}  // namespace
}  // namespace platform
