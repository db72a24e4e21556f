// The thread that does work which may wait long on the system: one job at
// a time, a wait for it that ends when asked to, and an owner that goes
// without waiting for a job that never ends (a look at a file system that
// does not answer while the window closes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/worker.h"
#include "support/event_pump.h"

namespace {

// A job that waits until a byte comes down a pipe, as a look waits on a
// file system that does not answer; the pipe's read end is the job's own.
struct Stuck {
    int release = -1;
    std::function<void()> job;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    Stuck() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        release = fds[1];
        job = [wait = fds[0], ended = ended] {
            char byte = 0;
            (void)::read(wait, &byte, 1);
            ::close(wait);
            *ended = true;
        };
    }
    ~Stuck() { ::close(release); }
    void let_go() const { (void)::write(release, "x", 1); }
};

TEST(Worker, RunsOneJobAtATimeAndIsWaitedForOnlyAsLongAsAsked) {
    platform::Worker worker;
    const Stuck stuck;
    ASSERT_TRUE(worker.start(stuck.job));
    EXPECT_FALSE(worker.wait(50)) << "the job still runs";
    EXPECT_TRUE(worker.busy());
    EXPECT_FALSE(worker.start([] {})) << "a second job while the first runs";
    stuck.let_go();
    EXPECT_TRUE(worker.wait(testsupport::kPeerWaitMs));
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(worker.busy_ms(), 0);
    bool ran = false;
    ASSERT_TRUE(worker.start([&ran] { ran = true; }));
    EXPECT_TRUE(worker.wait(testsupport::kPeerWaitMs));
    EXPECT_TRUE(ran);
}

// The owner goes while its job is stuck: at once, not once the job ends
// (the job is let go once the owner has gone, or after a while, so a wrong
// owner fails the bound instead of hanging).
TEST(Worker, ItsOwnerGoesWithoutWaitingForAStuckJob) {
    const Stuck stuck;
    std::atomic<bool> gone{false};
    std::thread later([&stuck, &gone] {
        for (int n = 0; n < 500 && !gone; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stuck.let_go();
    });
    const qint64 ms = testsupport::elapsed_ms([&stuck] {
        platform::Worker worker;
        ASSERT_TRUE(worker.start(stuck.job));
        EXPECT_FALSE(worker.wait(20));
    });
    gone = true;
    later.join();
    EXPECT_LT(ms, 2000) << "ms for the owner to go";
    EXPECT_TRUE(
        testsupport::pump_until([&stuck] { return stuck.ended->load(); }, testsupport::kPeerWaitMs))
        << "the job, let go, ends by itself";
}

// The window waits for a job with its events running: the job's end alone
// (on the worker's thread, with nothing else for the window to do) ends the
// wait, and a wait given up returns with the job still running.
TEST(Worker, IsWaitedForWithTheWindowServingItsEvents) {
    platform::Worker worker;
    const Stuck stuck;
    ASSERT_TRUE(worker.start(stuck.job));
    bool served = false;
    bool give_up = false;
    QTimer::singleShot(20, [&served] { served = true; });
    // A wait that missed the job's end fails here instead of hanging.
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [&give_up] { give_up = true; });
    backstop.start(testsupport::kPeerWaitMs);
    std::thread later([&stuck] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stuck.let_go();
    });
    bool ended = false;
    const qint64 ms = testsupport::elapsed_ms(
        [&] { ended = worker.wait_serving_events([&give_up] { return give_up; }); });
    later.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(served) << "the window's events ran meanwhile";
    EXPECT_LT(ms, 2500) << "ms until the wait saw the job end after 100 ms";

    backstop.stop();
    const Stuck again;
    ASSERT_TRUE(worker.start(again.job));
    // The job is let go once the wait has returned, or after a while, so a
    // wait that ignores its give-up fails here instead of hanging.
    std::atomic<bool> returned{false};
    std::thread release([&again, &returned] {
        for (int n = 0; n < testsupport::kPeerWaitMs / 10 && !returned; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        again.let_go();
    });
    QTimer::singleShot(50, [&give_up] { give_up = true; });
    EXPECT_FALSE(worker.wait_serving_events([&give_up] { return give_up; }));
    EXPECT_TRUE(worker.busy());
    returned = true;
    release.join();
    EXPECT_TRUE(worker.wait(testsupport::kPeerWaitMs));
}

}  // namespace
