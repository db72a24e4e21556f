#pragma once
// A thread of its own for work that may wait long on the system, such as a
// look at a file on a file system that stops answering (a network or FUSE
// mount whose server or daemon has gone quiet): the window's thread hands
// the work over and waits for it only as long as it chooses, so it goes on
// serving clicks and Stop whatever the system does.

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/wait.h"

namespace platform {

// How long work handed to a Worker may wait on a file system before the log
// says that the file system does not answer.
constexpr int kSilenceMsBeforeTelling = 2000;

// The job running on this thread has had an answer from the file system
// (a question answered, a piece of a file read): a job that makes progress
// is not silent (Worker::silent_ms). Nothing on a thread no Worker runs.
void note_file_system_answer();

// How long the calling thread has waited for the system since it was made
// (for a file system's answer, or asleep): the time it neither ran nor
// waited for a processor. A thread late only because the processors were
// busy has waited for nothing. Where the system does not tell (no scheduler
// statistics), the time passed.
class SystemWait {
  public:
    SystemWait();
    std::int64_t ms() const;

  private:
    std::int64_t wall_ns_ = 0;
    std::int64_t scheduled_ns_ = -1;  // run and waited to run; -1: not told
};

class Worker {
  public:
    // The thread starts with the first job handed to it.
    Worker();
    // A job still running is left to end by itself; what it uses must be
    // its own (held by the job), not the owner's.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Hands `job` to the thread, unless the job handed before still runs
    // (false then: one job at a time).
    bool start(std::function<void()> job);
    // Waits up to `ms` for the job handed last to end; whether it has. What
    // the job wrote may be read once it has ended.
    bool wait(int ms);
    // Waits for the job handed last to end as the window's waits do
    // (wait_until, no deadline): the window serves its events meanwhile, at
    // no CPU cost, and the wait returns as the job ends. It gives up as soon
    // as `give_up` holds (looked at after every batch of events): true once
    // the job has ended, false when given up.
    bool wait_serving_events(const std::function<bool()>& give_up);
    // Whether a job runs, and how long it has run so far (0 when none).
    bool busy() const;
    std::int64_t busy_ms() const;
    // How long the job running has gone without an answer from the file
    // system: since its start or its last note_file_system_answer() (0 when
    // none runs).
    std::int64_t silent_ms() const;
    // Runs `handler` on the thread that made the Worker (the window's) as
    // each job ends, from its event loop, however late the job ends: an
    // answer that came after the owner stopped waiting for it is heard.
    // Never once the Worker has gone.
    void on_end(std::function<void()> handler);

  private:
    class EndNotice;
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<EndNotice> notice_;
    std::thread thread_;
};

// Tools a job on a file needs none of.
struct NoTools {};

// Work on files, run by file: each file (its key, a path) has a thread of
// its own while work on it runs, so work stuck on a file system that does
// not answer holds up no work on another file, however many files are
// stuck. One rule for every kind of work: one job on a file at a time (a
// job handed while one on the same file runs is refused); a job runs on the
// thread that last worked on its file, while that one is still the file's,
// else on an idle thread, which leaves its file for this one, else on a new
// thread; the idle threads left beyond that end. A thread whose job is stuck
// stays that file's until the job ends. `Tools` is what each thread's jobs
// use and keep from one job to the next (so from one job on a file to the
// next), no other thread's.
//
// No cap is set on the threads. A thread stays busy only while the file
// system of its file does not answer, and a file has one job at a time, so
// the threads are the files that hang at once, plus one: each a file the
// user opened, or a place a dialog was to start in, on a mount that went
// silent. That is what the user has caused, and each costs a thread's stack
// and its tools while it hangs. A cap would put the work on the file open
// now behind files the user has left, the very wait this is here to spare.
template <class Tools = NoTools>
class FileWork {
  public:
    FileWork() = default;
    FileWork(const FileWork&) = delete;
    FileWork& operator=(const FileWork&) = delete;

    // Hands `job` (called with the thread's tools, or with none) to the
    // thread of the file `key`; false, and nothing started, while a job on
    // that file still runs.
    template <class Job>
    bool start(const QString& key, Job job) {
        const auto own = find(key);
        if (own != threads_.end() && (*own)->worker.busy()) return false;
        Thread* thread = own != threads_.end() ? own->get() : idle_or_new();
        thread->key = key;
        end_idle_but(thread);
        const bool started =
            thread->worker.start([tools = thread->tools, job = std::move(job)]() mutable {
                if constexpr (std::is_invocable_v<Job&, Tools&>) {
                    job(*tools);
                } else {
                    job();
                }
            });
        if (started) ++thread->started;
        return started;
    }
    // Whether a job on `key` runs, and how long it has run so far (0 when
    // none).
    bool busy(const QString& key) const {
        const auto own = find(key);
        return own != threads_.end() && (*own)->worker.busy();
    }
    std::int64_t busy_ms(const QString& key) const {
        const auto own = find(key);
        return own != threads_.end() ? (*own)->worker.busy_ms() : 0;
    }
    std::int64_t silent_ms(const QString& key) const {
        const auto own = find(key);
        return own != threads_.end() ? (*own)->worker.silent_ms() : 0;
    }
    // Waits up to `ms` for the job on `key` to end; whether none runs then.
    // What the job wrote may be read once it has ended.
    bool wait(const QString& key, int ms) {
        const auto own = find(key);
        return own == threads_.end() || (*own)->worker.wait(ms);
    }
    // Waits for the job on `key` to end as Worker::wait_serving_events does:
    // true once it has ended (or when none runs), false when given up.
    bool wait_serving_events(const QString& key, const std::function<bool()>& give_up) {
        // A job's end is posted to its thread's notice, which wakes the wait.
        wait_until([&] { return give_up() || !busy(key); }, kNoDeadline);
        return !give_up() && !busy(key);
    }
    // The tools of the thread that works on `key` (busy or idle), none where
    // no thread does: for what the tools let another thread do while a job
    // may be using them (FileWriteWatch::mark).
    std::shared_ptr<Tools> tools(const QString& key) const {
        const auto own = find(key);
        return own != threads_.end() ? (*own)->tools : nullptr;
    }
    // Runs `handler` on the thread that made the FileWork (the window's) as
    // each job ends, however late (see Worker::on_end).
    void on_end(std::function<void()> handler) { handler_ = std::move(handler); }
    // The threads there are now, busy or idle.
    std::size_t threads() const { return threads_.size(); }

  private:
    struct Thread {
        QString key;
        Worker worker;
        std::shared_ptr<Tools> tools = std::make_shared<Tools>();
        // Jobs handed, and ends heard (the handler has run for them): a
        // thread is ended only once the end of its last job has been heard,
        // never under the handler, nor before the owner knows the job ended.
        std::uint64_t started = 0;
        std::uint64_t heard = 0;
    };
    using Threads = std::vector<std::unique_ptr<Thread>>;

    typename Threads::const_iterator find(const QString& key) const {
        return std::find_if(threads_.begin(), threads_.end(),
                            [&key](const auto& thread) { return thread->key == key; });
    }
    Thread* idle_or_new() {
        for (const auto& thread : threads_) {
            if (!thread->worker.busy()) return thread.get();
        }
        threads_.push_back(std::make_unique<Thread>());
        Thread* made = threads_.back().get();
        made->worker.on_end([this, made] {
            // The handler may replace itself.
            const std::function<void()> run = handler_;
            if (run) run();
            ++made->heard;
        });
        return made;
    }
    void end_idle_but(const Thread* kept) {
        threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                      [kept](const auto& thread) {
                                          return thread.get() != kept &&
                                                 thread->heard == thread->started &&
                                                 !thread->worker.busy();
                                      }),
                       threads_.end());
    }

    Threads threads_;
    std::function<void()> handler_;
};

}  // namespace platform
