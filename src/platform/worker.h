#pragma once
// A thread of its own for work that may wait long on the system, such as a
// look at a file on a file system that stops answering (a network or FUSE
// mount whose server or daemon has gone quiet): the window's thread hands
// the work over and waits for it only as long as it chooses, so it goes on
// serving clicks and Stop whatever the system does.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// How long work handed to a Worker may wait on a file system before the log
// says that the file system does not answer.
constexpr int kSilenceMsBeforeTelling = 2000;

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

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace platform
