#pragma once
// A thread of its own for work that may wait long on the system, such as a
// look at a file on a file system that stops answering (a network or FUSE
// mount whose server or daemon has gone quiet): the window's thread hands
// the work over and waits for it only as long as it chooses, so it goes on
// serving clicks and Stop whatever the system does.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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

// Workers for work on files, each busy with one file at a time (its key, a
// path): work on one file never waits behind work stuck on another, whose
// file system does not answer. The lane of a key is the one last given it
// while that one still works on it, else an idle lane (the first one, where
// it is idle), else a new one, up to `most` lanes: where that many are stuck
// on other files, none. `Tools` is what each lane's jobs use and keep from
// one job to the next (and no other lane's).
template <class Tools>
class WorkerLanes {
  public:
    struct Lane {
        QString key;
        Worker worker;
        std::shared_ptr<Tools> tools = std::make_shared<Tools>();
    };

    explicit WorkerLanes(std::size_t most) : most_(most) {
        lanes_.push_back(std::make_unique<Lane>());
    }

    // The lane for work on `key` now: busy still with earlier work on the
    // same key (the caller waits for it, or not), or idle and given the key;
    // nullptr where `most` lanes are busy with other keys.
    Lane* lane_for(const QString& key) {
        if (Lane* own = lane_of(key)) return own;
        for (const auto& lane : lanes_) {
            if (lane->worker.busy()) continue;
            lane->key = key;
            return lane.get();
        }
        if (lanes_.size() >= most_) return nullptr;
        lanes_.push_back(std::make_unique<Lane>());
        lanes_.back()->key = key;
        return lanes_.back().get();
    }
    // The lane that was last given `key`, if it still has it.
    Lane* lane_of(const QString& key) const {
        for (const auto& lane : lanes_) {
            if (lane->key == key) return lane.get();
        }
        return nullptr;
    }
    // The lane work goes to while no file system hangs.
    Lane& first() const { return *lanes_.front(); }
    const std::vector<std::unique_ptr<Lane>>& lanes() const { return lanes_; }

  private:
    std::size_t most_;
    std::vector<std::unique_ptr<Lane>> lanes_;
};

// Lanes whose jobs need no tools of their own.
struct NoTools {};

}  // namespace platform
