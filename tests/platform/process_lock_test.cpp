// The lock that keeps the serial numbers of a settings file to one copy of
// the program: one holder at a time, in one process as across processes
// (the killed holder is at the window: SerialJobs.AKilledCopyLeavesTheNumbersToTheNext).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <memory>

#include "platform/process_lock.h"
#include "platform/system.h"
#include "support/qt_printers.h"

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

}  // namespace
}  // namespace platform
