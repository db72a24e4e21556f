// The thread that does work which may wait long on the system: one job at
// a time, a wait for it that ends when asked to, and an owner that goes
// without waiting for a job that never ends (a look at a file system that
// does not answer while the window closes). And the work on files run by
// file: however many files are stuck, work on another runs at once.
#include <gtest/gtest.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "buffers/image_file.h"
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

// The owner goes while its job is stuck, not once the job ends (the job is
// let go once the owner has gone, or after a while, so a wrong owner fails
// instead of hanging).
TEST(Worker, ItsOwnerGoesWithoutWaitingForAStuckJob) {
    const Stuck stuck;
    std::atomic<bool> gone{false};
    std::thread later([&stuck, &gone] {
        for (int n = 0; n < testsupport::kPeerWaitMs / 10 && !gone; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stuck.let_go();
    });
    {
        platform::Worker worker;
        ASSERT_TRUE(worker.start(stuck.job));
        EXPECT_FALSE(worker.wait(20));
    }
    const bool ended_before_the_owner_went = stuck.ended->load();
    gone = true;
    later.join();
    EXPECT_FALSE(ended_before_the_owner_went) << "the owner waited for the job";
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
    std::atomic<bool> served{false};
    bool give_up = false;
    QTimer::singleShot(20, [&served] { served = true; });
    // A wait that missed the job's end fails here instead of hanging.
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [&give_up] { give_up = true; });
    backstop.start(testsupport::kPeerWaitMs);
    // The job ends a while after the window served its event, with the wait
    // asleep by then.
    std::thread later([&stuck, &served] {
        for (int n = 0; n < testsupport::kPeerWaitMs / 10 && !served; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stuck.let_go();
    });
    bool ended = false;
    const qint64 ms = testsupport::own_ms(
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

// A job is silent for as long as the file system has not answered it: from
// its start, until a read of a file (each piece of it an answer) or another
// answer noted; then silent again from there while it waits on.
TEST(Worker, AJobIsSilentOnlySinceTheFileSystemLastAnsweredIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("fw.bin");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(200 * 1024, 'x'));
    }
    platform::Worker worker;
    // The job waits for the file system (a pipe here) until this thread has
    // looked, then reads the file and waits again.
    const Stuck silent;
    const Stuck stuck;
    std::atomic<bool> read{false};
    ASSERT_TRUE(worker.start([&file, &read, first = silent.job, then = stuck.job] {
        first();
        vrq::read_image_file_without_waiting(file);
        read = true;
        then();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(worker.silent_ms(), 100) << "nothing answered since its start";
    silent.let_go();
    ASSERT_TRUE(testsupport::pump_until([&read] { return read.load(); }, testsupport::kPeerWaitMs));
    // Both measured from the job's start and its last answer, however late
    // this thread looks (the silence first: time passing between the two
    // looks only widens the gap).
    const std::int64_t silent_ms = worker.silent_ms();
    EXPECT_GE(worker.busy_ms() - silent_ms, 99) << "the read answered";
    stuck.let_go();
    EXPECT_TRUE(worker.wait(testsupport::kPeerWaitMs));
    EXPECT_EQ(worker.silent_ms(), 0) << "no job runs";
}

// The processor time the calling thread has used, in ms.
std::int64_t processor_ms() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::int64_t{used.tv_sec} * 1000 + used.tv_nsec / 1000000;
}

// Keeps the calling thread to one processor.
void keep_to(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// A thread waits for the system while it sleeps (as for a file system's
// answer), not while it runs or waits for a processor: a busy machine makes
// no wait of a thread that only computes. Here the thread that computes
// shares its processor with another one that computes, so it waits for it
// about as long as it runs, on any machine; a busy one only makes that
// longer. The bounds leave room for what the scheduler's count lags behind.
TEST(SystemWait, CountsWaitsForTheSystemNotForTheProcessor) {
    if (!QFile::exists(QStringLiteral("/proc/thread-self/schedstat")))
        GTEST_SKIP() << "the scheduler does not tell";
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &allowed)) ++cpu;

    std::atomic<bool> competing{false};
    std::atomic<bool> done{false};
    std::thread competitor([&] {
        keep_to(cpu);
        competing = true;
        while (!done) {
        }
    });
    while (!competing) std::this_thread::yield();
    std::int64_t slept = 0;
    std::int64_t computed = 0;
    std::int64_t computed_for = 0;
    std::thread sleeper([&slept] {
        const platform::SystemWait waited;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        slept = waited.ms();
    });
    std::thread computer([&] {
        keep_to(cpu);
        const auto started = std::chrono::steady_clock::now();
        const platform::SystemWait waited;
        const std::int64_t from = processor_ms();
        while (processor_ms() - from < 100) {
        }
        computed = waited.ms();
        computed_for = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
    });
    computer.join();
    done = true;
    competitor.join();
    sleeper.join();
    EXPECT_GE(slept, 150);
    EXPECT_LT(computed, 50) << "computing 100 ms took " << computed_for << " ms";
}

// Jobs stuck on N files, as looks at files whose file systems do not
// answer: a job on one more file runs at once, on a thread of its own; no
// second job starts on a stuck file; the threads are one per stuck file
// and one for the file that answered, and once the stuck jobs have ended
// and been heard, the idle ones end but the one that works on.
TEST(FileWork, AJobOnAnotherFileRunsAtOnceHoweverManyFilesAreStuck) {
    for (const int n : {1, 4, 5, 16}) {
        SCOPED_TRACE(n);
        const auto key = [](int i) { return QString("/mnt/share%1/fw.hex").arg(i); };
        std::vector<std::unique_ptr<Stuck>> stuck;
        platform::FileWork<> work;
        int ends = 0;
        work.on_end([&ends] { ++ends; });
        for (int i = 0; i < n; ++i) {
            stuck.push_back(std::make_unique<Stuck>());
            ASSERT_TRUE(work.start(key(i), stuck.back()->job));
        }
        bool ran = false;
        ASSERT_TRUE(work.start("/home/user/fw.hex", [&ran] { ran = true; }));
        EXPECT_TRUE(work.wait("/home/user/fw.hex", testsupport::kPeerWaitMs));
        EXPECT_TRUE(ran);
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(work.busy(key(i)));
            EXPECT_FALSE(work.start(key(i), [] {})) << "a second job on a stuck file";
        }
        // The idle thread goes to the next file that answers.
        ASSERT_TRUE(work.start("/home/user/other.hex", [] {}));
        EXPECT_TRUE(work.wait("/home/user/other.hex", testsupport::kPeerWaitMs));
        EXPECT_EQ(work.threads(), static_cast<std::size_t>(n) + 1);

        for (const auto& job : stuck) job->let_go();
        for (int i = 0; i < n; ++i) EXPECT_TRUE(work.wait(key(i), testsupport::kPeerWaitMs));
        EXPECT_TRUE(
            testsupport::pump_until([&] { return ends == n + 2; }, testsupport::kPeerWaitMs))
            << ends << " ends heard";
        ASSERT_TRUE(work.start(key(0), [] {}));
        EXPECT_TRUE(work.wait(key(0), testsupport::kPeerWaitMs));
        EXPECT_EQ(work.threads(), 1u);
    }
}

// What a thread's jobs keep from one to the next: the next job on the same
// file finds it; a job on another file while the first one's is stuck has
// its own.
TEST(FileWork, AFilesJobsKeepTheirToolsAndNoOtherFilesJobUsesThem) {
    struct Count {
        int jobs = 0;
    };
    platform::FileWork<Count> work;
    int seen = -1;
    const auto count = [&seen](Count& tools) { seen = ++tools.jobs; };
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(work.start("a", count));
        ASSERT_TRUE(work.wait("a", testsupport::kPeerWaitMs));
        EXPECT_EQ(seen, n);
    }
    const Stuck stuck;
    ASSERT_TRUE(work.start("a", [&stuck](Count& tools) {
        ++tools.jobs;
        stuck.job();
    }));
    ASSERT_TRUE(work.start("b", count));
    ASSERT_TRUE(work.wait("b", testsupport::kPeerWaitMs));
    EXPECT_EQ(seen, 1) << "jobs counted on b's thread";
    stuck.let_go();
    ASSERT_TRUE(work.wait("a", testsupport::kPeerWaitMs));
    ASSERT_TRUE(work.start("a", count));
    ASSERT_TRUE(work.wait("a", testsupport::kPeerWaitMs));
    EXPECT_EQ(seen, 4);
}

// The end of each job is heard on the owner's thread, a late one too, and
// the owner may hand new jobs from there, while other files' threads are
// ending: a wait serving events for one file ends with its job, whatever
// the others do.
TEST(FileWork, JobsHandedWhereAnEndIsHeardRunWhileOtherThreadsEnd) {
    platform::FileWork<> work;
    std::vector<std::unique_ptr<Stuck>> stuck;
    for (int i = 0; i < 3; ++i) {
        stuck.push_back(std::make_unique<Stuck>());
        ASSERT_TRUE(work.start(QString("stuck%1").arg(i), stuck.back()->job));
    }
    int handed = 0;
    int heard = 0;
    std::atomic<int> ran{0};
    work.on_end([&] {
        ++heard;
        if (handed == 6) return;
        const QString key = QString("next%1").arg(handed++);
        EXPECT_TRUE(work.start(key, [&ran] { ++ran; }));
    });
    for (const auto& job : stuck) job->let_go();
    bool give_up = false;
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [&give_up] { give_up = true; });
    backstop.start(testsupport::kPeerWaitMs);
    EXPECT_TRUE(work.wait_serving_events("stuck2", [&give_up] { return give_up; }));
    // Three stuck jobs and six handed ended, each heard.
    EXPECT_TRUE(testsupport::pump_until([&] { return heard == 9; }, testsupport::kPeerWaitMs))
        << heard << " ends heard";
    EXPECT_EQ(ran, 6);
    ASSERT_TRUE(work.start("last", [] {}));
    EXPECT_TRUE(work.wait("last", testsupport::kPeerWaitMs));
    EXPECT_EQ(work.threads(), 1u) << "idle threads left";
}

}  // namespace
