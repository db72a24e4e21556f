#include "platform/worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/wait.h"

namespace platform {

namespace {

// When the job running on this thread, where a Worker runs it, last had an
// answer (now_ns()).
thread_local std::atomic<std::int64_t>* running_job_answered = nullptr;

// The steady clock, in nanoseconds.
std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the scheduler tells of this thread: the nanoseconds it has run and
// waited to run (-1 where it does not tell), and how often it was given a
// processor.
struct Scheduled {
    std::int64_t ns = -1;
    qulonglong turns = 0;
};

Scheduled scheduled() {
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stats.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = stats.readLine().simplified().split(' ');
    if (fields.size() < 3) return {};
    bool ran_ok = false;
    bool waited_ok = false;
    bool turns_ok = false;
    const qlonglong ran = fields[0].toLongLong(&ran_ok);
    const qlonglong waited = fields[1].toLongLong(&waited_ok);
    const qulonglong turns = fields[2].toULongLong(&turns_ok);
    if (!ran_ok || !waited_ok || !turns_ok) return {};
    return {ran + waited, turns};
}

// The clock and the scheduler's count, read together: where the thread
// lost its processor between the two, its wait for it again would count as
// a wait for the system at the start, or be taken off one at the end, so
// they are read again. Of the two counts around the clock, the start takes
// the later, the end the earlier: a turn lost between them anyway only
// lengthens the wait measured, never shortens it.
struct Reading {
    std::int64_t wall_ns = 0;
    std::int64_t scheduled_ns = -1;
};

Reading read_now(bool at_start) {
    constexpr int kTries = 5;
    Reading reading;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const Scheduled before = scheduled();
        reading.wall_ns = now_ns();
        const Scheduled after = scheduled();
        if (before.ns < 0 || after.ns < 0) {
            reading.scheduled_ns = -1;
            break;
        }
        reading.scheduled_ns = at_start ? after.ns : before.ns;
        if (before.turns == after.turns) break;
    }
    return reading;
}

}  // namespace

SystemWait::SystemWait() {
    const Reading start = read_now(true);
    wall_ns_ = start.wall_ns;
    scheduled_ns_ = start.scheduled_ns;
}

std::int64_t SystemWait::ms() const {
    const Reading end = read_now(false);
    std::int64_t waited = end.wall_ns - wall_ns_;
    if (scheduled_ns_ >= 0 && end.scheduled_ns >= 0) waited -= end.scheduled_ns - scheduled_ns_;
    return std::max<std::int64_t>(waited, 0) / 1000000;
}

void note_file_system_answer() {
    if (running_job_answered) running_job_answered->store(now_ns(), std::memory_order_relaxed);
}

// Lives on the owner's thread and takes the posted news of a job's end
// there.
class Worker::EndNotice : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        // The handler may replace itself, or end the owner's use of it.
        const std::function<void()> run = handler;
        if (run) run();
        return true;
    }
    std::function<void()> handler;
};

struct Worker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;  // handed and not yet taken by the thread
    bool running = false;       // handed and not yet ended
    bool stop = false;
    std::chrono::steady_clock::time_point started;
    // When the job running last had an answer from the file system (its
    // start at first), in now_ns().
    std::atomic<std::int64_t> answered{0};
    // Told as a job ends, on the owner's thread: the window's wait for it
    // sleeps in the event loop, and a late job's answer is heard there.
    QObject* notice = nullptr;

    // The thread's loop: it holds the shared part itself, so it may outlive
    // the Worker when its last job is still running at the end.
    static void run(const std::shared_ptr<Shared>& self) {
        std::unique_lock<std::mutex> lock(self->mutex);
        for (;;) {
            self->changed.wait(lock, [&] { return self->stop || self->job; });
            if (!self->job) return;
            std::function<void()> job = std::move(self->job);
            self->job = nullptr;
            lock.unlock();
            running_job_answered = &self->answered;
            job();
            running_job_answered = nullptr;
            job = nullptr;  // what it holds goes before the owner hears it ended
            lock.lock();
            self->running = false;
            if (self->notice) QCoreApplication::postEvent(self->notice, new QEvent(QEvent::User));
            self->changed.notify_all();
        }
    }
};

Worker::Worker() : shared_(std::make_shared<Shared>()), notice_(std::make_unique<EndNotice>()) {
    shared_->notice = notice_.get();
}

Worker::~Worker() {
    {
        // No news of a job's end goes to the notice once it is gone.
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->notice = nullptr;
    }
    if (!thread_.joinable()) return;  // never handed a job
    bool idle = false;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
        idle = !shared_->running;
    }
    shared_->changed.notify_all();
    // A job that waits on a file system that does not answer may never end:
    // the window closes all the same.
    if (idle) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool Worker::start(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->running) return false;
        shared_->job = std::move(job);
        shared_->running = true;
        shared_->started = std::chrono::steady_clock::now();
        shared_->answered.store(now_ns(), std::memory_order_relaxed);
    }
    // The thread comes with the first job: a window whose watcher is never
    // switched on never runs one.
    if (!thread_.joinable()) {
        thread_ = std::thread([shared = shared_] { Shared::run(shared); });
    } else {
        shared_->changed.notify_all();
    }
    return true;
}

bool Worker::wait(int ms) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return shared_->changed.wait_for(lock, std::chrono::milliseconds(ms),
                                     [&] { return !shared_->running; });
}

bool Worker::wait_serving_events(const std::function<bool()>& give_up) {
    // The job's end is posted to the notice, which wakes the wait.
    wait_until([&] { return give_up() || !busy(); }, kNoDeadline);
    return !give_up() && !busy();
}

void Worker::on_end(std::function<void()> handler) {
    notice_->handler = std::move(handler);
}

bool Worker::busy() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->running;
}

std::int64_t Worker::busy_ms() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->running) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 shared_->started)
        .count();
}

std::int64_t Worker::silent_ms() const {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->running) return 0;
    return (now_ns() - shared_->answered.load(std::memory_order_relaxed)) / 1000000;
}

}  // namespace platform
